// The admin panel's shell: requests, sign-in, the poll, the chosen account, the
// frame, navigation by permission level, notices, and the pages' build/update cycle.
import { toneOf, shortLabel, noticeLevel, NOTICE_LEVELS } from './status.js';
import * as ui from './ui.js';
import { parseShared } from './split.js';
import { T, S, CSRF, ACC, current, built, EMOJI, t, setTexts, setState, setCsrf, setAcc, setCurrent, setBuilt,
  setEmoji } from './state.js';

// Live bindings, read-only for the pages: held in state.js, which the UI kit reads too.
export { T, S, CSRF, ACC, current, built, EMOJI, t } from './state.js';

export const AREAS = Object.freeze([
  'overview', 'connection', 'members', 'broadcast', 'rules', 'settings',
  'spam', 'complaints', 'logs', 'orders', 'admin',
]);
// The same list the server refuses to anyone but the Master Admin.
export const MASTER_ONLY = Object.freeze([
  'logout_whatsapp', 'acc_add', 'acc_remove', 'domain_request', 'plugin_install', 'sub_request', 'sub_rename',
]);
export const POLL_MS = 3000;
const REQUEST_MS = 30000;

const TAB_ICONS = {
  overview: 'M3 12l9-8 9 8M5 10v10h5v-6h4v6h5V10',
  connection: 'M9 15l6-6M7 11l-2 2a3.5 3.5 0 0 0 5 5l2-2M17 13l2-2a3.5 3.5 0 0 0-5-5l-2 2',
  members: 'M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM2 21v-1a6 6 0 0 1 12 0v1M16 3a4 4 0 0 1 0 8M18 14a6 6 0 0 1 4 6v1',
  broadcast: 'M3 10v4l13 5V5zM16 9a3 3 0 0 1 0 6M6 15l1 5h3l-1-4',
  rules: 'M4 6h16M4 12h10M4 18h7M17 15l2 2 3-4',
  settings: 'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19 12l2-1-2-4-2 1-2-2V4h-4l-1 2-2 1-2-1-2 4 2 1v2l-2 1 2 4 2-1 2 2v2h4l1-2 2-1 2 1 2-4-2-1z',
  spam: 'M12 3l8 3v6c0 5-4 8-8 9-4-1-8-4-8-9V6zM9 9l6 6M15 9l-6 6',
  complaints: 'M4 4h16v12H8l-4 4zM12 7v4M12 13v1',
  logs: 'M6 3h9l4 4v14H6zM9 10h7M9 14h7M9 18h4',
  orders: 'M3 4h2l3 12h11l2-8H7M10 20a1 1 0 1 0 0-2 1 1 0 0 0 0 2M17 20a1 1 0 1 0 0-2 1 1 0 0 0 0 2',
  admin: 'M12 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 21v-1a6 6 0 0 1 9-5M17 14v7M14 17h6',
};

const SERVED_TITLE = document.title;
const PAGES = {};
let topicCheck = null;

// Requests carry the epoch they were sent in: an answer that comes back after an
// account switch, a sign-out or a boot belongs to the old view and is dropped.
let epoch = 0;
let sentSeq = 0;
let drawnSeq = 0;
let pollTimer = null;
let frame = null;
let lastRead = null;
const poppedNotices = new Set();

// ---------------------------------------------------------------- pages

export function register(area, page) {
  PAGES[area] = page;
}

export function onTopicCheck(fn) {
  topicCheck = fn;
}

// ---------------------------------------------------------------- requests

function readAcc() {
  try {
    return sessionStorage.getItem('qel_acc') || '';
  } catch {
    return '';
  }
}

async function send(path, init = {}) {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), REQUEST_MS);
  try {
    const res = await fetch(path, { credentials: 'same-origin', cache: 'no-store', ...init, signal: ctl.signal });
    return { status: res.status, text: await res.text(), csrf: res.headers.get('X-CSRF-Token') };
  } catch {
    return { status: 0, text: '' };
  } finally {
    clearTimeout(timer);
  }
}

function asMap(text) {
  try {
    const v = JSON.parse(text);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

// GET without a body, else POST as JSON with the CSRF header. The answer as a map
// (an empty one when it is not JSON) with `_status`.
export async function api(path, body) {
  const init =
    body === undefined
      ? {}
      : {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': CSRF },
          body: JSON.stringify(body),
        };
  const r = await send(path, init);
  const out = asMap(r.text);
  out._status = r.status;
  return out;
}

export function isMaster() {
  return S?.me?.role === 'master';
}

// The signed-in user's level (0..2) for a permission area.
export function level(area) {
  const v = Number(S?.me?.levels?.[area]);
  return v >= 2 ? 2 : v >= 1 ? 1 : 0;
}

// An answer's message with the keys it corrected on a line under it.
export function withCorrections(r) {
  const msg = String(r?.message ?? '');
  const keys = Array.isArray(r?.corrected) ? r.corrected.map(String) : [];
  return keys.length ? msg + '\n' + t('m_restore_corrected', { keys: keys.join(', ') }) : msg;
}

// What a backup file holds, counted in the browser; '' for a file that is no
// document (the server then says why).
export async function backupCounts(file) {
  let doc = null;
  try {
    doc = JSON.parse(await file.text());
  } catch {
    return '';
  }
  if (!doc || typeof doc !== 'object' || Array.isArray(doc)) return '';
  const n = (k) => {
    const v = doc[k];
    return Array.isArray(v) ? v.length : v && typeof v === 'object' ? Object.keys(v).length : 0;
  };
  return t('q_restore_counts', { m: n('registered_users'), o: n('orders'), c: n('complaints'), r: n('faqs') });
}

// Runs an action: master-only pre-check, sign-in box on 401, one refresh and resend
// on 403, the answer's message shown, then a refresh.
export async function act(action, data = {}) {
  if (MASTER_ONLY.includes(action) && !isMaster()) {
    const message = t('m_master_only');
    ui.toast(message, true);
    return { ok: false, message };
  }
  let r = await api('/admin/api/action', { action, acc: ACC, ...data });
  if (r._status === 403) {
    await refresh();
    r = await api('/admin/api/action', { action, acc: ACC, ...data });
  }
  if (r._status === 401) {
    signIn(r.message);
    return r;
  }
  if (r.message) ui.toast(withCorrections(r), !r.ok);
  // No answer of the action route at all (network, timeout, a server fault): say so.
  else if (!Object.prototype.hasOwnProperty.call(r, 'ok')) ui.toast(t('m_web_error'), true);
  await refresh();
  return r;
}

// The same request without messages, refresh or retries.
export function quiet(action, data = {}) {
  return api('/admin/api/action', { action, acc: ACC, ...data });
}

// A file sent outside the action route, as `act` does: the sign-in box on 401, and
// on a stale token (403) one refresh, which carries the current token, and one resend.
async function sendFile(path, headers, file) {
  const once = () => send(path, { method: 'POST', headers: { ...headers, 'X-CSRF-Token': CSRF }, body: file });
  let r = await once();
  if (r.status === 403) {
    await refresh();
    r = await once();
  }
  const out = asMap(r.text);
  out._status = r.status;
  if (r.status === 401) signIn(out.message);
  return out;
}

export function upload(file, kind) {
  return sendFile('/admin/api/upload?kind=' + encodeURIComponent(kind),
    { 'Content-Type': file.type || 'application/octet-stream' }, file);
}

// Restore from a backup file. The password goes percent-encoded as UTF-8: a header
// cannot carry text outside Latin-1 as it is.
export function restoreFile(file, password) {
  return sendFile('/admin/api/restore?acc=' + encodeURIComponent(ACC),
    { 'Content-Type': 'application/json', 'X-Admin-Password': encodeURIComponent(password) }, file);
}

// The emoji groups, fetched once per page load; any answer but a list counts as none.
export async function loadEmoji() {
  if (EMOJI) return EMOJI;
  const r = await send('/admin/api/emoji');
  let v = null;
  try {
    v = JSON.parse(r.text);
  } catch {
    v = null;
  }
  setEmoji(r.status === 200 && Array.isArray(v) ? v : []);
  return EMOJI;
}

async function loadTexts() {
  const r = await send('/admin/api/strings');
  const texts = asMap(r.text);
  delete texts._status;
  setTexts(texts);
}

// ---------------------------------------------------------------- state

const LISTS = ['members', 'pending', 'blocked', 'outbox', 'faqs', 'complaints', 'orders', 'spam', 'lists',
  'campaigns', 'backups', 'credit_log', 'users', 'wa_admins'];
const MAPS = ['settings', 'defaults', 'sendall'];

function fillMissing(d) {
  for (const k of LISTS) if (!Array.isArray(d[k])) d[k] = [];
  for (const k of MAPS) if (!d[k] || typeof d[k] !== 'object' || Array.isArray(d[k])) d[k] = {};
  if (!d.quota || typeof d.quota !== 'object') d.quota = { used: 0, quota: 0 };
  const c = d.choices && typeof d.choices === 'object' ? d.choices : {};
  for (const k of ['langs', 'themes', 'time_zones']) if (!Array.isArray(c[k])) c[k] = [];
  d.choices = c;
  return d;
}

// The versions of the state's parts this page holds ({epoch, view, m, h: key -> hash},
// null for none): the server sends only the parts that moved since, the members as
// what changed in them.
let held = null;

function haveHeader(my) {
  if (!held || held.epoch !== my) return 'none';
  let out = 'v=' + held.view + ';m=' + held.m;
  for (const [k, v] of Object.entries(held.l)) out += ';' + k + '=' + v;
  for (const [k, v] of Object.entries(held.h)) out += ';' + k + '=' + v;
  return out;
}

// The member list after the changes `d` ({rows: [[position, row]], removed, count}),
// or null when they do not fit the list held (a whole state is asked for then).
function mergeRows(list, d) {
  if (!Array.isArray(list) || !d || !Array.isArray(d.rows) || !Array.isArray(d.removed)) return null;
  const out = new Array(d.count);
  const gone = new Set(d.removed.map(String));
  for (const [, row] of d.rows) gone.add(String(row?.jid));
  const kept = list.filter((r) => !gone.has(String(r?.jid)));
  let k = 0;
  let j = 0;
  for (let i = 0; i < d.count; i++) {
    if (j < d.rows.length && d.rows[j][0] === i) out[i] = d.rows[j++][1];
    else if (k < kept.length) out[i] = kept[k++];
    else return null;
  }
  return k === kept.length && j === d.rows.length ? out : null;
}

// The log rings after the lines each kind lacked ({"<kind index>": {drop, add}}).
function mergeLogs(logs, d) {
  if (!logs || typeof logs !== 'object') return null;
  const out = {};
  for (const [i, kind] of Object.keys(logs).entries()) {
    const c = d[String(i)];
    if (c && !Array.isArray(logs[kind])) return null;
    out[kind] = c ? logs[kind].slice(c.drop).concat(c.add) : logs[kind];
  }
  return out;
}

// The whole state from the last one and an answer of the parts that moved, in the
// last one's key order.
function mergeState(prev, got, q) {
  const out = {};
  for (const k of Object.keys(prev)) {
    if (k in got) out[k] = got[k];
    else if (k === 'members' && q.members) {
      const rows = mergeRows(prev.members, q.members);
      if (!rows) return null;
      out[k] = rows;
    } else if (k === 'logs' && q.logs) {
      const logs = mergeLogs(prev.logs, q.logs);
      if (!logs) return null;
      out[k] = logs;
    } else if (q.own && q.own[k] && prev[k] && typeof prev[k] === 'object') {
      out[k] = { ...prev[k], ...q.own[k] };
    } else out[k] = prev[k];
  }
  for (const k of Object.keys(got)) if (!(k in out)) out[k] = got[k];
  return out;
}

// Asks for the state of the chosen account and draws it. Answers of an older epoch,
// and answers overtaken by a later one already drawn, are dropped.
export async function refresh() {
  const my = epoch;
  const seq = ++sentSeq;
  const r = await send('/admin/api/state?acc=' + encodeURIComponent(ACC), { headers: { 'X-State-Have': haveHeader(my) } });
  if (my !== epoch || seq < drawnSeq) return;
  if (r.status === 401) {
    signIn(asMap(r.text).message);
    return;
  }
  if (r.status !== 200) return;
  const started = performance.now();
  // Parts equal to the last state keep its objects, unparsed: pages skip lists that
  // did not change. Only a state of the same epoch (same account) is compared.
  let read;
  try {
    read = parseShared(r.text, lastRead && lastRead.epoch === my ? lastRead : null);
  } catch {
    return;
  }
  let doc = read.doc;
  if (!doc || typeof doc !== 'object' || Array.isArray(doc)) return;
  const q = doc._q && typeof doc._q === 'object' ? doc._q : null;
  delete doc._q;
  if (q && !q.full) {
    const prev = held && held.epoch === my && S ? S : null;
    doc = prev ? mergeState(prev, doc, q) : null;
    if (!doc) {
      // What came does not fit what is held: the next answer is a whole one.
      held = null;
      lastRead = null;
      return refresh();
    }
  }
  const parsed = performance.now();
  drawnSeq = seq;
  lastRead = { epoch: my, raws: read.raws, doc };
  if (q) held = { epoch: my, view: q.view, m: q.m || '', l: q.l || {}, h: q.full || !held ? { ...q.h } : { ...held.h, ...q.h } };
  if (r.csrf) setCsrf(r.csrf);
  else if (doc.csrf) setCsrf(String(doc.csrf));
  setState(fillMissing(doc));
  const filled = performance.now();
  document.documentElement.dir = S.app?.rtl ? 'rtl' : 'ltr';
  if (!frame) buildFrame();
  render();
  if (topicCheck)
    try {
      topicCheck();
    } catch (e) {
      console.error(e);
    }
  const end = performance.now();
  // The page's own cost of a state, for the benchmark.
  performance.measure('qv-state', { start: started, end });
  performance.measure('qv-state-parse', { start: started, end: parsed });
  performance.measure('qv-state-fill', { start: parsed, end: filled });
  performance.measure('qv-state-draw', { start: filled, end });
}

// Forgets the built pages: the current one is built again on the next render.
export function forgetPages() {
  setBuilt({});
}

// After a language or business-topic change: new texts, and the frame is built again.
export async function reload() {
  epoch++;
  await loadTexts();
  document.title = (T.admin_panel || 'Admin') + ' - ' + SERVED_TITLE;
  setState(null);
  frame = null;
  forgetPages();
  await refresh();
}

// Makes another account the chosen one (empty: the account serving the panel).
export function chooseAccount(id) {
  setAcc(id ? String(id) : '');
  try {
    if (ACC) sessionStorage.setItem('qel_acc', ACC);
    else sessionStorage.removeItem('qel_acc');
  } catch {
    // no storage: the choice lasts until the page is left
  }
  epoch++;
  forgetPages();
  return refresh();
}

function stopPoll() {
  if (pollTimer) clearInterval(pollTimer);
  pollTimer = null;
}

// ---------------------------------------------------------------- sign-in

function logoImg(cls) {
  const logo = ui.el('img', cls);
  logo.src = '/logo.svg';
  logo.alt = '';
  return logo;
}

// `why`: the server's word on why the session ended, shown above the fields.
export function signIn(why) {
  stopPoll();
  epoch++;
  setState(null);
  frame = null;
  forgetPages();
  const app = ui.clear(document.getElementById('app'));
  const box = ui.el('div', 'login');
  const head = ui.el('div', 'login-title');
  head.append(logoImg('logo'), ui.el('span', null, SERVED_TITLE));
  const user = ui.input('text', '', t('ph_username'));
  user.autocomplete = 'username';
  user.name = 'username';
  const pw = ui.input('password', '', t('ph_password'));
  pw.autocomplete = 'current-password';
  pw.name = 'password';
  const err = ui.el('div', 'login-error tone-bad');
  const go = ui.button(t('btn_login'), async () => {
    go.disabled = true;
    const r = await api('/admin/api/login', { username: user.value.trim(), password: pw.value });
    go.disabled = false;
    if (r.ok) {
      setCsrf(String(r.csrf || ''));
      boot();
    } else {
      err.textContent = r.message ? String(r.message) : '';
      pw.value = '';
    }
  });
  user.addEventListener('keydown', (e) => e.key === 'Enter' && pw.focus());
  pw.addEventListener('keydown', (e) => e.key === 'Enter' && go.click());
  box.append(head, ui.el('div', 'hint', t('admin_login_sub')));
  if (why) box.append(ui.el('div', 'login-why tone-bad', String(why)));
  box.append(user, pw, go, err);
  app.appendChild(box);
  user.focus();
}

// A tab in the background asks once in this many polls, and at once when shown.
const HIDDEN_EVERY = 20;
let skipped = 0;

function onShown() {
  if (!document.hidden && pollTimer && !ui.dialogOpen()) {
    skipped = 0;
    refresh();
  }
}

async function boot() {
  await reload();
  stopPoll();
  document.removeEventListener('visibilitychange', onShown);
  document.addEventListener('visibilitychange', onShown);
  pollTimer = setInterval(() => {
    if (document.hidden && ++skipped < HIDDEN_EVERY) return;
    skipped = 0;
    if (!ui.dialogOpen()) refresh();
  }, POLL_MS);
}

export async function start() {
  setAcc(readAcc());
  await loadTexts();
  const r = await send('/admin/api/state', { headers: { 'X-State-Have': 'none' } });
  if (r.status === 401) signIn(asMap(r.text).message);
  else boot();
}

// ---------------------------------------------------------------- frame

function buildFrame() {
  const app = ui.clear(document.getElementById('app'));
  const f = {};
  f.root = ui.el('div', 'frame');
  const bar = ui.el('div', 'titlebar');
  const logo = logoImg('logo');
  f.appName = ui.el('b', 'app-name', S.app?.name ?? '');
  bar.append(logo, f.appName, ui.el('span', 'muted', t('admin_panel')), ui.el('span', 'spacer'));
  f.picker = ui.el('select', 'acc-picker');
  f.picker.title = t('adm_acc_view');
  f.pickerSig = null;
  f.picker.addEventListener('change', () => chooseAccount(f.picker.value));
  const about = ui.button('\u24D8 ' + t('act_about'), showAbout, 'bar-btn');
  f.bell = ui.button('\u{1F514}', showNotices, 'bar-btn');
  f.bell.title = t('act_notices', { company: S.app?.company ?? '' });
  f.chip = ui.el('span', 'chip');
  f.user = ui.el('span', 'user');
  const out = ui.button(t('web_logout'), async () => {
    await api('/admin/api/logout', {});
    setCsrf('');
    signIn();
  }, 'bar-btn');
  bar.append(f.picker, about, f.bell, f.chip, f.user, out);
  f.tabs = ui.el('nav', 'tabs');
  f.tabButtons = AREAS.map((area, i) => {
    const b = ui.button('', () => {
      setCurrent(i);
      forgetPages();
      render();
    }, 'tab');
    b.dataset.area = area;
    b.append(ui.icon(TAB_ICONS[area]), ui.el('span', null, t('tab_' + area)));
    f.tabs.appendChild(b);
    return b;
  });
  f.area = ui.el('main', 'page-area');
  const sb = ui.el('div', 'statusbar');
  f.sbState = ui.el('span');
  f.sbErrors = ui.el('span', 'tone-bad');
  f.sbMembers = ui.el('span');
  f.sbRules = ui.el('span');
  f.sbTime = ui.el('span');
  f.sbVersion = ui.el('span');
  sb.append(f.sbState, ui.el('span', 'spacer'), f.sbErrors, f.sbMembers, f.sbRules, f.sbTime, f.sbVersion);
  f.root.append(bar, f.tabs, f.area, sb);
  app.appendChild(f.root);
  frame = f;
}

function accountName() {
  return String(S.number?.name ?? '');
}

function renderChrome() {
  const f = frame;
  const engine = S.engine && typeof S.engine === 'object' ? S.engine : {};
  const label = shortLabel(t, engine);
  f.chip.textContent = '\u25CF ' + label;
  f.chip.className = 'chip tone-' + toneOf(engine.state);
  f.user.textContent =
    '\u{1F464} ' + t('lbl_logged_in', { u: S.me?.username ?? '', r: t('role_' + (S.me?.role ?? '')) });
  const all = Array.isArray(S.number?.all) ? S.number.all : [];
  const sig = JSON.stringify(all.map((a) => [a?.id, a?.name]));
  if (sig !== f.pickerSig) {
    f.pickerSig = sig;
    ui.clear(f.picker);
    for (const a of all) f.picker.appendChild(new Option(`${a?.name ?? ''} (${a?.id ?? ''})`, String(a?.id ?? '')));
  }
  f.picker.hidden = all.length < 2;
  if (S.number?.id !== undefined) f.picker.value = String(S.number.id);
  f.sbState.textContent = all.length > 1 ? `WhatsApp (${accountName()}): ${label}` : `WhatsApp: ${label}`;
  // Errors only, not warnings; hidden from a user without the logs' rights.
  const errors = Number(S.log_counts?.errors) || 0;
  f.sbErrors.textContent = errors > 0 && level('logs') > 0 ? t('log_error') + ': ' + errors : '';
  // A count the user may not see shows no number rather than a false 0.
  f.sbMembers.textContent = level('members') > 0 ? t('sb_members', { n: (S.members || []).length }) : '';
  f.sbRules.textContent = level('rules') > 0 ? t('sb_rules', { n: (S.faqs || []).length }) : '';
  f.sbTime.textContent = S.time == null ? '' : String(S.time);
  f.sbVersion.textContent = 'v' + (S.app?.version ?? '');
  const notices = Array.isArray(S.notices) ? S.notices : [];
  const unseen = notices.filter((n) => !n?.seen && !poppedNotices.has(n?.id)).length;
  f.bell.hidden = notices.length === 0;
  f.bell.textContent = '\u{1F514}' + (unseen ? ' ' + unseen : '');
  f.bell.classList.toggle('hot', unseen > 0);
}

function applyReadOnly(area, ro) {
  area.classList.toggle('ro', ro);
  if (!ro) return;
  for (const n of area.querySelectorAll('button, input, select, textarea'))
    if (!n.closest('.subbar, .lockcard, .keep')) n.disabled = true;
}

// Draws the chrome and the current page from S.
export function render() {
  if (!frame || !S) return;
  renderChrome();
  if (level(AREAS[current]) < 1) {
    const first = AREAS.findIndex((a) => level(a) > 0);
    setCurrent(first < 0 ? 0 : first);
    forgetPages();
  }
  AREAS.forEach((a, i) => {
    frame.tabButtons[i].hidden = level(a) < 1;
    frame.tabButtons[i].classList.toggle('on', i === current);
  });
  const areaName = AREAS[current];
  const lv = level(areaName);
  // Hidden parts are drawn at build time: a page built from a state with other
  // hidden parts (a poll sent before a reveal or hide) is built again.
  const hidden = `${!!S.revealed}|${!S.plugins || !!S.plugins.locked}`;
  let page = built[current];
  if (page && (page.level !== lv || page.hidden !== hidden)) page = null;
  if (!page) {
    ui.clear(frame.area);
    setBuilt({});
    frame.area.classList.remove('ro');
    const root = ui.el('div', 'page page-' + areaName);
    frame.area.appendChild(root);
    let obj = null;
    try {
      obj = PAGES[areaName] ? PAGES[areaName].build(root) : null;
    } catch (e) {
      console.error(e);
    }
    page = { level: lv, hidden, obj: obj || {} };
    built[current] = page;
  }
  try {
    if (page.obj.update) page.obj.update();
  } catch (e) {
    console.error(e);
  }
  applyReadOnly(frame.area, lv === 1);
  popNotice();
}

// ---------------------------------------------------------------- about, notices

function showAbout() {
  const logo = logoImg('logo big');
  const about = S?.about ?? {};
  ui.dialog({
    title: t('act_about'),
    body: [logo, ui.el('b', null, `${about.name ?? S?.app?.name ?? ''} ${about.version ?? S?.app?.version ?? ''}`),
      ui.el('div', 'pre', about.text ?? '')],
    buttons: [{ text: t('btn_close'), value: true }],
  });
}

export function noticeBox(n) {
  const lv = noticeLevel(n?.level);
  const box = ui.el('div', 'notice notice-' + lv);
  box.style.borderLeftColor = NOTICE_LEVELS[lv].color;
  box.appendChild(ui.el('div', 'tone-' + NOTICE_LEVELS[lv].tone, t('notice_' + lv) + '  \u00B7  ' + (n?.time ?? '')));
  if (n?.title) box.appendChild(ui.el('b', null, n.title));
  box.appendChild(ui.el('div', 'pre', n?.body ?? ''));
  return box;
}

function markSeen(n) {
  if (poppedNotices.has(n.id)) return;
  poppedNotices.add(n.id);
  n.seen = true;
  quiet('notice_seen', { id: n.id });
}

function popNotice() {
  if (ui.dialogOpen()) return;
  const list = Array.isArray(S?.notices) ? S.notices : [];
  let last = null;
  for (const n of list) if (n && !n.seen && !poppedNotices.has(n.id)) last = n;
  if (!last) return;
  poppedNotices.add(last.id);
  last.seen = true;
  if (frame) renderChrome();
  ui.dialog({
    title: t('ttl_notice', { company: S.app?.company ?? '' }),
    body: noticeBox(last),
    buttons: [{ text: t('btn_got_it'), value: true }],
  }).then(() => quiet('notice_seen', { id: last.id }));
}

function showNotices() {
  const list = Array.isArray(S?.notices) ? S.notices : [];
  const body = [ui.el('div', 'hint', t('hint_notices'))];
  if (!list.length) body.push(ui.el('div', 'muted', t('empty_notices')));
  for (const n of list) {
    body.push(noticeBox(n));
    if (n && !n.seen) markSeen(n);
  }
  if (frame) renderChrome();
  ui.dialog({ title: t('act_notices', { company: S.app?.company ?? '' }), body, buttons: [{ text: t('btn_close'), value: true }] });
}
