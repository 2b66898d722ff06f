// The admin panel's entry: the shell and one module per page.
import { start, register } from './admin/shell.js';
import * as overview from './admin/page_overview.js';
import * as connection from './admin/page_connection.js';
import * as members from './admin/page_members.js';
import * as broadcast from './admin/page_broadcast.js';
import * as rules from './admin/page_rules.js';
import * as settings from './admin/page_settings.js';
import * as spam from './admin/page_spam.js';
import * as complaints from './admin/page_complaints.js';
import * as logs from './admin/page_logs.js';
import * as orders from './admin/page_orders.js';
import * as admin from './admin/page_admin.js';

register('overview', overview);
register('connection', connection);
register('members', members);
register('broadcast', broadcast);
register('rules', rules);
register('settings', settings);
register('spam', spam);
register('complaints', complaints);
register('logs', logs);
register('orders', orders);
register('admin', admin);
start();
