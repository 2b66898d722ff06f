// The settings page as data: every sub-page, its groups and fields, and the one
// read-back that turns what the fields hold into the save_settings request.
// No DOM here, so node can test it.

// Field kinds: check, num, text, select, secret, area, datetime, hours, and
// custom (drawn by the page itself; `key` names the part).
const check = (key, extra) => ({ key, ctl: 'check', label: 'opt_' + key, ...extra });
const num = (key, label, def, extra) => ({ key, ctl: 'num', label, def, ...extra });
const text = (key, label, def, extra) => ({ key, ctl: 'text', label, def, ...extra });
const pick = (key, label, opts, def, extra) => ({ key, ctl: 'select', label, opts, def, ...extra });
const custom = (key, extra) => ({ key, ctl: 'custom', ...extra });
const hours = (key) => ({ key, ctl: 'hours' });
const fixed = (...values) => values.map((v) => [v, v]);

const BEHAVIOUR = ['bot_enabled', 'otp_enabled', 'mark_as_read', 'auto_start_bot',
  'auto_restart_engine', 'minimize_to_tray', 'start_with_os'];
// Switches of the desktop window alone: a headless server has no tray.
const DESKTOP_ONLY = ['minimize_to_tray', 'start_with_os'];

export const SUB_PAGES = [
  { key: 'set_general', groups: [
    { title: 'grp_app', fields: [
      custom('language', { label: 'lbl_language', hint: 'hint_admin_lang', ex: 'ex_lang_admin' }),
      custom('theme', { label: 'lbl_theme', ex: 'ex_theme_admin' }),
      pick('time_zone', 'lbl_time_zone', 'zones', 'auto', { ex: 'ex_time_zone' }),
      pick('shop_country', 'lbl_shop_country', 'countries', null, { hint: 'hint_shop_country' }),
      custom('topic', { label: 'lbl_topic', hint: 'hint_topic', ex: 'ex_topic' }),
    ] },
    { title: 'grp_general', fields: [
      num('delay_seconds', 'lbl_delay', 0, { top: true, min: 0, hint: 'hint_delay', ex: 'ex_delay' }),
      num('spam_delay', 'lbl_spam', 0, { top: true, min: 0, hint: 'hint_spam' }),
      pick('seen_delay_mode', 'lbl_seen_delay', [['off', 'web_srv_off'], ['fixed', 'lbl_seen_fixed'],
        ['random', 'lbl_seen_random']], 'random', { hint: 'hint_seen_delay', ex: 'ex_seen_delay' }),
      num('seen_delay_fixed', 'lbl_seen_fixed', 5, { min: 1, max: 60, when: ['seen_delay_mode', 'fixed'] }),
      num('seen_delay_min', 'lbl_seen_random', 1, { min: 1, max: 60, when: ['seen_delay_mode', 'random'] }),
      num('seen_delay_max', 'lbl_seen_to', 5, { min: 1, max: 60, when: ['seen_delay_mode', 'random'] }),
      text('menu_keywords', 'lbl_menu_words', '', { ex: 'ex_menu_words' }),
    ] },
    { title: 'grp_behaviour', fields: BEHAVIOUR.map((k) => check(k, { tip: 'tip_' + k, hint: 'tip_' + k,
      desktop: DESKTOP_ONLY.includes(k) })) },
    { title: 'grp_bot_hours', fields: [hours('wa_hours'), hours('web_hours')], ex: 'ex_bot_hours' },
  ] },
  { key: 'set_verification', groups: [
    { title: 'grp_verification', fields: [
      text('default_country_code', 'lbl_country', '92', { hint: 'hint_country', ex: 'ex_country' }),
      num('otp_expiry_minutes', 'lbl_otp_expiry', 10, { min: 1, max: 120, ex: 'ex_otp_expiry' }),
      num('otp_max_attempts', 'lbl_otp_attempts', 5, { min: 1, max: 20, ex: 'ex_otp_attempts' }),
    ] },
  ] },
  { key: 'set_messages', groups: [
    { title: 'set_messages', fields: [custom('messages', { hint: 'hint_messages_lang', ex: 'ex_messages' })] },
  ] },
  { key: 'set_identity', groups: [
    { title: 'grp_identity', fields: [
      text('bot_name', 'lbl_bot_name', '', { ph: 'ph_bot_name', hint: 'hint_identity_style', ex: 'ex_bot_name' }),
      custom('logo', { label: 'lbl_logo', ex: 'ex_logo' }),
      check('menu_with_logo', { ex: 'ex_menu_with_logo' }),
      check('menu_poll', { hint: 'hint_menu_poll', ex: 'ex_menu_poll' }),
    ] },
  ] },
  { key: 'set_ai', groups: [
    { title: 'grp_ai', fields: [
      check('ai_enabled', { ex: 'ex_ai_enabled' }),
      pick('ai_engine', 'lbl_ai_engine', fixed('builtin', 'gemini'), 'builtin', { hint: 'hint_ai_engine' }),
      { key: 'gemini_key', ctl: 'secret', label: 'lbl_gemini_key', ex: 'ex_gemini' },
      check('gemini_key_clear', { label: 'opt_remove_saved' }),
      text('gemini_model', 'lbl_gemini_model', 'gemini-2.5-flash'),
    ] },
    { title: 'grp_voice', fields: [
      check('voice_enabled', { ex: 'ex_voice' }),
      pick('voice_engine', 'lbl_voice_engine', fixed('offline', 'gemini'), 'offline'),
      pick('voice_model', 'lbl_voice_model', fixed('base', 'small', 'medium'), 'small', { hint: 'hint_voice_model' }),
      pick('voice_language', 'lbl_voice_language', fixed('ur', 'auto', 'hi', 'en'), 'ur', { ex: 'ex_voice_language' }),
      num('voice_menu_max_seconds', 'lbl_voice_menu_max', 15, { min: 3, max: 120 }),
      num('voice_complaint_max_seconds', 'lbl_voice_complaint_max', 60, { min: 5, max: 300, ex: 'ex_voice_limits' }),
    ] },
    { title: 'grp_ai_test', fields: [custom('ai_test', { hint: 'hint_ai_test' })] },
  ] },
  { key: 'set_complaints', groups: [
    { title: 'grp_complaints', fields: [check('complaints_enabled', { hint: 'hint_complaints_on', ex: 'ex_complaints_enabled' })] },
  ] },
  { key: 'set_credits', groups: [
    { title: 'grp_credits', fields: [
      check('credits_enabled', { hint: 'hint_credits', ex: 'ex_credits_enabled' }),
      text('credit_word', 'lbl_credit_word', 'Credit', { suggest: ['Credit', 'Coin', 'Token', 'Points'], ex: 'ex_credit_word' }),
      num('credit_start', 'lbl_credit_start', 0, { min: 0, ex: 'ex_credit_start' }),
      text('credit_menu_style', 'lbl_credit_style', '', { ex: 'ex_credit_style' }),
      custom('credit_preview', { label: 'lbl_credit_preview' }),
    ] },
    { title: 'grp_subs', fields: [
      check('subs_enabled', { ex: 'ex_subs_enabled' }),
      check('subs_zero_credits', { ex: 'ex_subs_zero_credits' }),
      num('subs_start_days', 'lbl_subs_start_days', 0, { min: 0, ex: 'ex_subs_start_days' }),
      text('subs_menu_style', 'lbl_subs_style', '', { ex: 'ex_subs_style' }),
      text('subs_expired_style', 'lbl_subs_expired_style', ''),
    ] },
  ] },
  { key: 'tab_orders', groups: [
    { title: 'grp_orders', fields: [
      check('orders_enabled', { ex: 'ex_orders_enabled' }),
      custom('currency_line', { label: 'lbl_currency' }),
      num('delivery_charge', 'lbl_delivery_charge', 0, { min: 0, step: '0.01', ex: 'ex_delivery_charge' }),
      check('order_ask_delivery', { ex: 'ex_order_ask_delivery' }),
    ] },
    { title: 'grp_order_hours', fields: [hours('order_hours')], ex: 'ex_order_hours' },
  ] },
  { key: 'set_closure', groups: [
    { title: 'set_closure', fields: [
      check('closure_on', { hint: 'hint_closure' }),
      custom('closure_state'),
      check('closure_wa'),
      check('closure_web'),
      { key: 'closure_from', ctl: 'datetime', label: 'lbl_closure_from', def: '' },
      { key: 'closure_to', ctl: 'datetime', label: 'lbl_closure_to', def: '' },
      pick('closure_tz', 'lbl_hours_tz', 'closure_zones', ''),
      { key: 'closure_msg', ctl: 'area', label: 'lbl_closure_msg', def: '', rows: 4, hint: 'hint_closure_tags', ex: 'ex_closure' },
    ] },
  ] },
  { key: 'set_database', groups: [
    { title: 'grp_mysql', fields: [
      custom('mysql_detect', { label: 'lbl_mysql_server' }),
      check('mysql_enabled'),
      text('mysql_host', 'lbl_mysql_host', '127.0.0.1'),
      num('mysql_port', 'lbl_mysql_port', 3306, { min: 1, max: 65535 }),
      text('mysql_user', 'lbl_mysql_user', ''),
      { key: 'mysql_password', ctl: 'secret', label: 'lbl_mysql_pass' },
      check('mysql_password_clear', { label: 'opt_remove_saved' }),
      custom('mysql_test', { hint: 'hint_mysql_save_first', ex: 'ex_mysql' }),
      custom('mysql_rules', { hint: 'hint_mysql_rules' }),
    ] },
  ] },
  { key: 'set_broadcast', groups: [
    { title: 'grp_sendall_safety', hint: 'hint_bc_safety', ex: 'ex_bc_safety', fields: [
      num('bc_delay_min', 'lbl_bc_delay_min', 8, { min: 3, max: 300 }),
      num('bc_delay_max', 'lbl_bc_delay_max', 15, { min: 3, max: 600 }),
      num('bc_batch_size', 'lbl_bc_batch', 20, { min: 0, max: 500 }),
      num('bc_batch_pause', 'lbl_bc_pause', 60, { min: 0, max: 3600 }),
      num('bc_daily_limit', 'lbl_bc_day', 150, { min: 0, max: 100000 }),
    ] },
    { title: 'grp_broadcast_rules', hint: 'hint_broadcast_rules', ex: 'ex_bc_quota', fields: [
      num('bc_monthly_quota', 'lbl_bc_quota', 35, { min: 0, max: 10000, hint: 'hint_bc_quota' }),
      num('bc_list_max', 'lbl_bc_list_max', 256, { min: 1, max: 5000 }),
    ] },
    { title: 'grp_contacts', fields: [
      text('customer_prefix', 'lbl_customer_prefix', 'Customer', { hint: 'hint_customer_prefix', ex: 'ex_customer_prefix' }),
      check('sync_contacts', { hint: 'hint_sync_contacts' }),
    ] },
  ] },
  { key: 'set_website', groups: [
    { title: 'grp_web_site', fields: [
      text('web_business_name', 'lbl_web_business', '', { ph: 'ph_web_business', ex: 'ex_web_business' }),
      pick('web_theme', 'lbl_web_theme', 'web_themes', 'auto'),
      check('web_allow_new'),
      num('web_port', 'lbl_web_port', 8765, { min: 1024, max: 65535, hint: 'hint_web_port', ex: 'ex_web_port' }),
      num('web_chat_keep_days', 'lbl_web_chat_keep', 30, { min: 0, ex: 'ex_web_chat_keep' }),
      check('web_autostart_tunnel', { label: 'opt_web_autostart' }),
    ] },
  ] },
  { key: 'set_security', groups: [
    { title: 'grp_my_account', keep: true, fields: [custom('my_password', { hint: 'hint_password', ex: 'ex_password' })] },
    { title: 'grp_autolock', fields: [
      num('auto_lock_minutes', 'lbl_autolock', 0, { min: 0, hint: 'hint_autolock', ex: 'ex_autolock' }),
      custom('lock_now'),
    ] },
  ] },
  { key: 'grp_backup', groups: [
    { title: 'grp_backup', fields: [custom('backups')] },
  ] },
];

// Every field of every sub-page, in page order.
export function allFields() {
  const out = [];
  for (const p of SUB_PAGES) for (const g of p.groups) out.push(...g.fields);
  return out;
}

const missing = (v) => v === undefined || v === null;

// What a field shows for the state `S`: the stored value, else its default.
// Check boxes give booleans, selections and texts give text, hours give the
// stored values of the box's five keys.
export function shownValue(field, S) {
  const settings = (S && S.settings) || {};
  if (field.ctl === 'hours') {
    const out = {};
    for (const part of ['_on', '_days', '_from', '_to', '_tz']) {
      const k = field.key + part;
      if (!missing(settings[k])) out[k] = settings[k];
    }
    return out;
  }
  if (field.ctl === 'secret') return '';
  const raw = field.top ? (S || {})[field.key] : settings[field.key];
  if (field.ctl === 'check') return raw === true || raw === 1 || raw === '1' || raw === 'true';
  if (missing(raw) || (field.ctl === 'select' && raw === '' && field.def !== '')) {
    if (field.key === 'shop_country') return String((S && S.choices && S.choices.shop_country) || 'PK');
    return missing(field.def) ? '' : String(field.def);
  }
  return String(raw);
}

// Whether a field can be changed given what the other fields hold now
// (`valueOf(key)`): the seen-delay numbers follow the chosen mode.
export function usable(field, valueOf) {
  if (!field.when) return true;
  return valueOf(field.when[0]) === field.when[1];
}

// The options of a selection as [value, text-or-key, isKey] rows.
export function optionsOf(field, choices) {
  const c = choices || {};
  const rows = (list) => (Array.isArray(list) ? list : []).filter(Array.isArray)
    .map((r) => [String(r[0]), r[0] === 'auto' ? 'tz_auto' : String(r[1] ?? r[0]), r[0] === 'auto']);
  if (field.opts === 'zones') return rows(c.time_zones);
  if (field.opts === 'closure_zones') return [['', 'tz_business', true], ...rows(c.time_zones)];
  if (field.opts === 'countries') return rows(c.countries);
  if (field.opts === 'web_themes') return [['auto', 'web_theme_auto', true], ...rows(c.themes)];
  return field.opts.map(([v, k]) => [v, k, k !== v]);
}

const whole = (t) => {
  const n = Math.trunc(Number(String(t ?? '').trim()));
  return Number.isFinite(n) ? n : 0;
};
const decimal = (t) => {
  const n = Number(String(t ?? '').trim());
  return Number.isFinite(n) ? n : 0;
};

// Reads a number field the way it is saved: whole numbers, except fields whose
// step has a decimal point; an empty or unreadable field counts as 0.
export function numberOf(field, raw) {
  return field.step && String(field.step).includes('.') ? decimal(raw) : whole(raw);
}

// The body of save_settings. `valueOf(field)` gives what a field's control
// holds (a boolean for tick boxes, the five-key map for timing boxes, text
// otherwise); `texts` the bot texts by key; `logo` the logo's stored name.
export function buildSave(valueOf, texts, logo) {
  const settings = {};
  let delaySeconds = 0;
  let spamDelay = 0;
  for (const f of allFields()) {
    if (f.ctl === 'custom') continue;
    const raw = valueOf(f);
    if (raw === undefined) continue;
    if (f.top) {
      if (f.key === 'delay_seconds') delaySeconds = whole(raw);
      else spamDelay = whole(raw);
    } else if (f.ctl === 'hours') {
      Object.assign(settings, raw);
    } else if (f.ctl === 'check') {
      settings[f.key] = raw === true;
    } else if (f.ctl === 'num') {
      settings[f.key] = numberOf(f, raw);
    } else {
      settings[f.key] = String(raw);
    }
  }
  if ('bc_delay_min' in settings && settings.bc_delay_max < settings.bc_delay_min)
    settings.bc_delay_max = settings.bc_delay_min;
  for (const [k, v] of Object.entries(texts || {})) settings[k] = String(v);
  settings.bot_logo = String(logo ?? '');
  return { delay_seconds: delaySeconds, spam_delay: spamDelay, settings };
}

// The credit preview: the bot's name, the menu line with its two tags filled,
// and the start of the welcome text.
export function creditPreview(name, style, word, welcome) {
  const line = String(style ?? '').split('{label}').join(word ?? '').split('{credits}').join('1000');
  const w = Array.from(String(welcome ?? ''));
  return `${name}\n${line}\n${w.slice(0, 60).join('')}...`;
}
