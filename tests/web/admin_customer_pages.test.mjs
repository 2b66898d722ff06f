// Members, broadcast, complaints, orders, spam and logs pages in a real browser
// against the real program.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { AdminPanel, STAFF_PW, actionsOf, shopDocs } from './admin_panel_fixture.mjs';

const docs = shopDocs();
docs.a1.registered_users[0].name = 'Ali "Boss"';
docs.a1.settings = { ...docs.a1.settings, bc_monthly_quota: 0, credits_enabled: true };
docs.a1.pending_verifications = { '923007770000@s.whatsapp.net': { step: 'awaiting_otp', phone: '+923007770000', code: '123456' } };
docs.a1.blocked_users = ['923008880000@s.whatsapp.net'];
docs.a1.outgoing_history = [
  { id: 'q2', to: '+923001110001', jid: '923001110001@s.whatsapp.net', message: 'two\nlines', time: '02/01/2026 10:00:00 AM', status: 'seen', status_time: '02/01/2026 10:01:00 AM' },
  { id: 'q1', to: '+923001110002', jid: '923001110002@s.whatsapp.net', message: 'odd', time: '01/01/2026 10:00:00 AM', status: 'weird' },
];
docs.a1.campaigns.push({ id: 'c2', kind: 'send_all', name: 'All hands', target: 'all', state: 'running', created: '03/01/2026', recipients: [{ jid: 'a', status: 'seen' }, { jid: 'b', status: 'delivered' }, { jid: 'c' }] });
// The spam log lists the last day only.
docs.a1.spam_logs[0].timestamp = Date.now();
docs.a1.wa_broadcast_lists = [
  { jid: '111@broadcast', name: 'VIP', recipients: ['923001110002@s.whatsapp.net', '4477:3@s.whatsapp.net'], updated: '01/01/2026 10:00:00 AM', readable: true },
];

const panel = new AdminPanel();
let page;
before(async () => {
  await panel.start({ docs });
  page = await panel.tab();
  await panel.signIn(page);
});
after(async () => panel.close());

async function open(area) {
  await page.click(`.tabs button[data-area=${area}]`);
  await page.waitForSelector(`.page-${area}`);
}
// The members page's shown sub-page.
const M = '.page-members .subpage:not([hidden])';
const rowsOf = (sel) => page.$$eval(`${sel} tbody tr[data-i]`, (rows) => rows.map((r) => [...r.children].map((td) => td.textContent)));
const lastAction = (name) => actionsOf(page).filter((a) => a.action === name).at(-1);
// Resolves after the page has asked for the state `n` more times.
async function polls(n) {
  const count = () => page.apiCalls.filter((c) => c.path.startsWith('/admin/api/state')).length;
  const target = count() + n;
  while (count() < target) await page.waitForTimeout(100);
  await page.waitForTimeout(200);
}

test('members: a search numbers the rows it keeps while the CSV holds every member', async () => {
  await open('members');
  await page.fill('.page-members [name=search]', ' member ');
  await page.waitForFunction(() => document.querySelectorAll('.page-members .subpage:not([hidden]) tbody tr[data-i]').length === 2);
  assert.deepEqual((await rowsOf(M)).map((r) => r.slice(0, 2)), [['1', 'Member 2'], ['2', 'Member 3']]);
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('.page-members button:text-is("Export CSV")')]);
  assert.equal(dl.suggestedFilename(), 'members.csv');
  const csv = fs.readFileSync(await dl.path(), 'utf8');
  assert.ok(csv.startsWith('\uFEFF"Name","Mobile number"'));
  const lines = csv.slice(1).split('\r\n');
  assert.equal(lines.length, 4);
  assert.ok(lines[1].startsWith('"Ali ""Boss""","+923001110001"'), lines[1]);
  await page.fill('.page-members [name=search]', '');
});

test('members: pending, blocked, sent messages and send-to-all history', async () => {
  await open('members');
  const sub = async (name) => {
    await page.click(`.page-members .subbar button:text-is("${name}")`);
    return rowsOf('.page-members .subpage:not([hidden])');
  };
  assert.deepEqual(await sub('Pending verification'), [['923007770000@s.whatsapp.net', 'Code sent', '+923007770000']]);
  await page.click('.page-members .subpage:not([hidden]) tbody tr[data-i]');
  await page.click('.page-members .subpage:not([hidden]) button:text-is("Reset")');
  await page.waitForFunction(() => /Nobody/.test(document.querySelector('.page-members .subpage:not([hidden]) tbody').textContent));
  assert.equal(lastAction('clear_pending').jid, '923007770000@s.whatsapp.net');
  assert.deepEqual(await sub('Blocked'), [['923008880000@s.whatsapp.net']]);
  assert.deepEqual((await sub('Sent from software')).map((r) => [r[2], r[3]]), [['two lines', '\u2713\u2713  Seen'], ['odd', '\u23F3  Queued']]);
  const hist = await sub('Send to all history');
  assert.deepEqual(hist.map((r) => r.slice(0, 7)), [['All hands', 'all', '2/3', '2', '1', '0', 'Waiting for WhatsApp: starts when it links']]);
  await page.click('.page-members .subbar button:text-is("Members")');
});

test('members: the credits box redraws its balance and history after each action', async () => {
  await page.click(`${M} tbody tr[data-i]:has(td:text-is("Member 2"))`);
  await page.click('.page-members button:text-is("Credits")');
  await page.waitForSelector('.dlg .balance');
  assert.match(await page.textContent('.dlg .balance'), /: 2 /);
  await page.click('.dlg button:text-is("Add")');
  await page.waitForFunction(() => /: 102 /.test(document.querySelector('.dlg .balance').textContent));
  await page.fill('.dlg input[type=number] >> nth=0', '30');
  await page.click('.dlg button:text-is("Cut")');
  await page.waitForFunction(() => /: 72 /.test(document.querySelector('.dlg .balance').textContent));
  const hist = await rowsOf('.dlg');
  assert.deepEqual(hist.map((r) => [r[1], r[2]]), [['-30', '72'], ['+100', '102']]);
  assert.deepEqual([lastAction('credit_cut').amount, lastAction('credit_cut').jid], [30, '923001110002@s.whatsapp.net']);
  await page.click('.dlg-buttons button:text-is("Close")');
});

test('broadcast: no quota shows infinity and leaves the button on; list people are matched to members', async () => {
  await open('broadcast');
  assert.match(await page.textContent('.page-broadcast .quota-used'), /∞/);
  assert.equal(await page.isDisabled('.page-broadcast button:text-is("Send broadcast")'), false);
  const before = actionsOf(page).length;
  await page.click('.page-broadcast button:text-is("Send broadcast")');
  await page.waitForFunction(() => [...document.querySelectorAll('.toast.error')].some((n) => n.textContent === 'The message is empty.'));
  assert.equal(actionsOf(page).length, before);
  await page.fill('.page-broadcast textarea', 'Eid sale');
  await page.fill('.page-broadcast input[placeholder]', 'Eid');
  await page.click('.page-broadcast button:text-is("Send broadcast")');
  assert.match(await page.textContent('.dlg'), / of ∞ /);
  await page.click('.dlg button:text-is("Yes")');
  while (!lastAction('broadcast')) await page.waitForTimeout(50);
  assert.deepEqual(lastAction('broadcast'), { action: 'broadcast', acc: '', list: '111@broadcast', name: 'Eid', message: 'Eid sale' });
  await page.click('.page-broadcast button:text-is("Broadcast lists")');
  await page.click('.page-broadcast tbody tr[data-i]:has(td:text-is("VIP"))');
  assert.deepEqual(await rowsOf('.page-broadcast .list-people'), [['Member 2', '+923001110002'], ['-', '+4477']]);
});

test('complaints: a note being typed survives the polls', async () => {
  await open('complaints');
  await page.click('.page-complaints tbody tr[data-i]');
  await page.waitForFunction(() => document.querySelector('.page-complaints textarea').value === 'Call back');
  assert.equal(await page.getAttribute('.page-complaints audio', 'src'), '/admin/media/voice_1.ogg');
  await page.fill('.page-complaints textarea', 'Typing a reply');
  await polls(2);
  assert.equal(await page.inputValue('.page-complaints textarea'), 'Typing a reply');
  await page.selectOption('.page-complaints .group select', 'in_progress');
  await page.click('.page-complaints button:text-is("Save")');
  await page.waitForFunction(() => /In progress/.test(document.querySelector('.page-complaints tbody').textContent));
  assert.deepEqual(lastAction('complaint_update'), { action: 'complaint_update', acc: '', id: 'C-1', status: 'in_progress', note: 'Typing a reply' });
});

test('logs: a box scrolled up stays where it is while lines arrive; at the end it follows', async () => {
  await open('logs');
  const box = '.page-logs .subpage:not([hidden]) .logbox';
  const more = (n) => page.evaluate(async (n) => {
    const shell = await import('/static/admin/shell.js');
    for (let i = 0; i < n; i++) await shell.quiet('menu_preview', {});
  }, n);
  await more(60);
  await page.waitForFunction((b) => { const n = document.querySelector(b); return n && n.scrollHeight > n.clientHeight + 200; }, box);
  const atEnd = () => page.$eval(box, (n) => n.scrollHeight - n.scrollTop - n.clientHeight <= 30);
  await page.$eval(box, (n) => { n.scrollTop = 40; });
  const seen = await page.textContent(box);
  await more(5);
  await page.waitForFunction(([b, s]) => document.querySelector(b).textContent !== s, [box, seen]);
  assert.equal(await page.$eval(box, (n) => n.scrollTop), 40);
  await page.$eval(box, (n) => { n.scrollTop = n.scrollHeight; });
  const last = await page.$eval(box, (n) => n.textContent);
  await more(5);
  await page.waitForFunction(([b, l]) => document.querySelector(b).textContent !== l, [box, last]);
  assert.equal(await atEnd(), true);
  // The error log of this unrevealed session is not in the page at all.
  await page.click('.page-logs button:text-is("Errors")');
  assert.match(await page.textContent('.page-logs .subpage:not([hidden])'), /dd\/mm\/yyyy/);
  assert.deepEqual(await page.faults(), []);
});

test('spam: blocking asks first; clearing the log asks the password again', async () => {
  await open('spam');
  await page.click('.page-spam button:text-is("Block selected")');
  await page.waitForSelector('.toast.error');
  await page.click('.page-spam tbody tr[data-i]');
  await page.click('.page-spam button:text-is("Block selected")');
  await page.click('.dlg button:text-is("Yes")');
  await page.waitForFunction(() => /Blocked/.test(document.querySelector('.page-spam tbody').textContent));
  assert.equal(lastAction('block').jid, '923009999999@s.whatsapp.net');
  await page.click('.page-spam button:text-is("Clear log")');
  await page.click('.dlg button:text-is("Yes")');
  await page.fill('.dlg input[type=password]', 'not-it');
  await page.click('.dlg button:text-is("OK")');
  await page.waitForFunction(() => document.querySelectorAll('.toast.error').length > 1);
  assert.equal(lastAction('clear_spam').password, 'not-it');
  assert.equal(await page.locator('.page-spam tbody tr[data-i]').count(), 1);
});

test('level 1: picking a member, a rule or an order wakes no control', async () => {
  const viewer = await panel.tab();
  await panel.signIn(viewer, 'viewer', STAFF_PW);
  await viewer.click('.tabs button[data-area=members]');
  await viewer.click(`${M} tbody tr[data-i]`);
  assert.deepEqual(await viewer.$$eval('.page-members .subpage:not([hidden]) button', (b) => b.filter((x) => !x.disabled).map((x) => x.textContent)), []);
  await viewer.click('.tabs button[data-area=rules]');
  await viewer.click('.page-rules tbody tr[data-i]:has(td:text-is("Opening hours  ▸ 1"))');
  await viewer.waitForFunction(() => document.querySelector('.page-rules [name=question]').value === 'Opening hours');
  assert.deepEqual(await viewer.$$eval('.page-rules :is(button, input, select, textarea)', (b) => b.filter((x) => !x.disabled).map((x) => x.textContent || x.name)), []);
  await viewer.click('.tabs button[data-area=orders]');
  await viewer.click('.page-orders tbody tr[data-i]');
  await viewer.waitForFunction(() => /O-1/.test(document.querySelector('.page-orders .detail-title').textContent));
  const controls = await viewer.$$eval('.page-orders .group :is(button, select, textarea, input)', (n) => n.map((x) => [x.textContent || x.tagName, x.disabled]));
  assert.ok(controls.length >= 6);
  assert.deepEqual(controls.filter(([, d]) => !d), []);
  assert.deepEqual(await viewer.faults(), []);
  await viewer.close();
});

// After the view-only test, which needs the order still pending.
test('orders: completing the pending order sends the staff note and leaves the pending list', async () => {
  await open('orders');
  assert.equal(await page.inputValue('.page-orders select >> nth=0'), 'pending');
  await page.click('.page-orders tbody tr[data-i]');
  await page.waitForFunction(() => /O-1 - Burger/.test(document.querySelector('.page-orders .detail-title').textContent));
  await page.fill('.page-orders textarea', 'Rider sent');
  await page.click('.page-orders .group button:text-is("Completed")');
  await page.waitForFunction(() => /Choose an order/.test(document.querySelector('.page-orders .detail-title').textContent));
  assert.deepEqual(lastAction('order_update'), { action: 'order_update', acc: '', id: 'O-1', status: 'completed', note: 'Rider sent' });
  await page.selectOption('.page-orders select >> nth=0', 'all');
  assert.match((await rowsOf('.page-orders'))[0][5], /Completed/);
});
