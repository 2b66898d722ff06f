// Members: the member list with its actions and credits box, pending
// verifications, blocked ids, the outbox and the send-to-all history.
import { S, t, act, level } from './shell.js';
import { el, formDialog, dialog, toast, table, group, formRows, example, subPages, download, button, input, hint, askYes, toned } from './ui.js';
import { row, cell } from './page_common.js';
import { filterMembers } from './filters.js';
import { membersCsv } from './csv.js';
import { outboxStatus, oneLine } from './cells.js';
import { campaignTable } from './page_broadcast.js';

const dash = (v) => (v === undefined || v === null || v === '' ? '-' : String(v));

// The table's columns read each member only for the rows in view, so a list of
// thousands costs one small object per row.
const MEMBER_COLUMNS = [
  ['pos', '#', (r) => String(r.i + 1)],
  ['name', 'col_name', (r) => dash(r.m.name)],
  ['mobile', 'col_mobile', (r) => r.m.mobile_number || ''],
  ['wa', 'col_wa_name', (r) => dash(r.m.wa_name)],
  ['registered', 'col_registered', (r) => r.m.registered_at || ''],
  ['status', 'col_status', (r) => (r.m.is_blocked ? cell(t('st_blocked'), 'bad') : cell(t('st_active'), 'ok'))],
  ['web', 'col_website', (r) => (r.m.web_blocked ? cell(t('web_blocked_short'), 'bad') : cell(t('web_allowed_short'), 'ok'))],
  ['credits', 'col_credits', (r) => String(r.m.credits ?? 0)],
  ['sub', 'col_subscription', (r) => cell(r.m.sub_text || '', r.m.sub_active ? 'ok' : 'off')],
  ['lid', 'col_lid', (r) => dash(r.m.lid)],
  ['pn', 'col_phone_jid', (r) => dash(r.m.pn_jid)],
];

function findMember(jid) {
  return (S.members || []).find((m) => m.jid === jid);
}

async function prompt(title, key, label, value, long) {
  const r = await formDialog(title, [{ key, label, value: value || '', long: !!long }]);
  return r ? r[key] : null;
}

// Send to all: who receives it and how long it takes, as the server counts them,
// and a button that says so.
async function sendAll() {
  const all = S.sendall || {};
  const n = Number(all.recipients ?? 0);
  const msg = el('textarea');
  msg.placeholder = t('ph_broadcast_msg');
  const st = S.settings || {};
  const lines = [];
  if (S.settings)
    lines.push(t('lbl_rule_summary', { a: st.bc_delay_min ?? '', b: st.bc_delay_max ?? '', n: st.bc_batch_size ?? '', p: st.bc_batch_pause ?? '' }));
  lines.push(t('lbl_eta', { n, m: all.minutes ?? 0 }));
  const limit = Number(all.day_limit ?? 0);
  lines.push(t('lbl_usage_day', { n: all.today ?? 0, l: limit === 0 ? '\u221E' : limit }));
  const go = await dialog({
    title: t('dlg_send_all_title'),
    body: [el('b', 'send-all-to', t('lbl_send_all_to', { n })), msg, hint(t('hint_broadcast_name_tag')),
      el('div', 'pre send-all-eta', lines.join('\n')), hint(t('hint_send_all_rules')),
      ...(String(S.engine?.state ?? '') === 'connected' ? [] : [toned(t('cs_waiting'), 'wait')])],
    buttons: [
      { text: t('btn_send_to_n', { n }), value: true },
      { text: t('btn_cancel'), value: false, ghost: true },
    ],
  });
  const text = msg.value.trim();
  if (!go) return;
  if (!text) return toast(t('m_msg_empty'), true);
  await act('send_all', { message: text });
}

function buildMembers(node) {
  const search = input('search', '', t('ph_search_members'));
  search.name = 'search';
  const tbl = table({
    columns: MEMBER_COLUMNS.map(([key, label, value]) => ({ key, label: key === 'pos' ? label : t(label), value })),
    empty: t('empty_members'),
    selectable: true,
    onSelect: () => actions(),
  });
  const sel = () => {
    const r = tbl.selectedRow();
    return r ? r.m : null;
  };

  const addBtn = button(t('btn_add_contact'), async () => {
    // A refused number keeps the form open with what was typed.
    await formDialog(t('btn_add_contact'), [
      { key: 'name', label: t('col_name'), value: '' },
      { key: 'number', label: t('col_mobile'), value: '+92' },
    ], '', async (r) => !!(await act('add_contact', { name: r.name, number: r.number })).ok);
  }, 'ghost');
  const allBtn = button(t('btn_send_all'), sendAll);
  const csvBtn = button(t('btn_export_csv'), () => {
    download('members.csv', membersCsv(S.members, S.credit_label), 'text/csv');
  }, 'ghost');

  const msgBtn = button(t('btn_message'), async () => {
    const m = sel();
    if (!m) return;
    const msg = await prompt(t('dlg_msg_title'), 'message', t('col_message'), '', true);
    if (msg) await act('send_message', { jid: m.jid, message: msg });
  });
  const renameBtn = button(t('btn_rename'), async () => {
    const m = sel();
    if (!m) return;
    const name = await prompt(t('btn_rename'), 'name', t('col_name'), m.name);
    if (name !== null) await act('rename', { jid: m.jid, name });
  }, 'ghost');
  const creditsBtn = button(t('btn_credits'), () => {
    const m = sel();
    if (m) creditsBox(m.jid);
  }, 'ghost');
  const blockBtn = button(t('btn_block'), async () => {
    const m = sel();
    if (!m) return;
    if (m.is_blocked) return act('unblock', { jid: m.jid });
    const who = m.name || m.mobile_number || m.jid;
    if (await askYes(t('q_block_title', { who }), true, t('q_block_text'))) await act('block', { jid: m.jid });
  }, 'warn');
  const webBtn = button(t('btn_web_block'), async () => {
    const m = sel();
    if (m) await act(m.web_blocked ? 'web_allow' : 'web_block', { jid: m.jid });
  }, 'ghost');
  const clearBtn = button(t('btn_web_chat_clear'), async () => {
    const m = sel();
    if (!m) return;
    const who = m.name || m.mobile_number || m.jid;
    if (await askYes(t('q_web_chat_clear', { who }), true, t('q_web_chat_clear_text'))) await act('web_chat_clear', { jid: m.jid });
  }, 'ghost');
  const delBtn = button(t('btn_delete'), async () => {
    const m = sel();
    if (!m) return;
    const who = m.name || m.mobile_number || m.jid;
    if (await askYes(t('q_delete_title', { who }), true, t('q_delete_text'))) await act('delete_member', { jid: m.jid });
  }, 'danger');
  const memberButtons = [msgBtn, renameBtn, creditsBtn, blockBtn, webBtn, clearBtn, delBtn];

  function actions() {
    const m = sel();
    // Selecting a row must not wake the buttons of a view-only user.
    for (const b of memberButtons) b.disabled = !m || level('members') < 2;
    blockBtn.textContent = m && m.is_blocked ? t('btn_unblock') : t('btn_block');
    webBtn.textContent = m && m.web_blocked ? t('btn_web_allow') : t('btn_web_block');
  }

  let lastQuery = null;
  let lastMembers = null;
  function draw() {
    const q = search.value;
    if (q === lastQuery && S.members === lastMembers) return;
    lastQuery = q;
    lastMembers = S.members;
    tbl.update(filterMembers(S.members, q).map((m, i) => ({ m, i })), (r) => r.m.jid);
    actions();
  }
  search.addEventListener('input', draw);

  node.appendChild(row(search, addBtn, allBtn, csvBtn));
  node.appendChild(tbl.node);
  node.appendChild(row(...memberButtons));
  return draw;
}

function buildPending(node) {
  node.appendChild(hint(t('hint_pending')));
  const tbl = table({
    columns: [{ key: 'jid', label: t('col_jid') }, { key: 'step', label: t('col_step') }, { key: 'num', label: t('col_number') }],
    empty: t('empty_pending'),
    selectable: true,
  });
  node.appendChild(tbl.node);
  node.appendChild(row(button(t('btn_reset'), () => {
    const r = tbl.selectedRow();
    if (!r) return toast(t('m_select_row'), true);
    return act('clear_pending', { jid: r.jid });
  }, 'ghost')));
  return () => tbl.update((S.pending || []).map((p) => ({
    jid: p.jid,
    step: cell(t(p.step === 'awaiting_otp' ? 'step_code' : 'step_number'), 'wait'),
    num: dash(p.phone),
  })), (r) => r.jid);
}

function buildBlocked(node) {
  node.appendChild(hint(t('hint_blocked')));
  const tbl = table({ columns: [{ key: 'jid', label: t('col_jid') }], empty: t('empty_blocked'), selectable: true });
  node.appendChild(tbl.node);
  node.appendChild(row(button(t('btn_unblock'), () => {
    const r = tbl.selectedRow();
    if (!r) return toast(t('m_select_row'), true);
    return act('unblock', { jid: r.jid });
  })));
  return () => tbl.update((S.blocked || []).map((jid) => ({ jid: String(jid) })), (r) => r.jid);
}

function buildOutbox(node) {
  node.appendChild(hint(t('hint_status_ticks')));
  const tbl = table({
    columns: [{ key: 'time', label: t('col_time') }, { key: 'to', label: t('col_to') }, { key: 'msg', label: t('col_message') },
      { key: 'status', label: t('col_status') }, { key: 'updated', label: t('col_updated') }],
    empty: t('empty_outbox'),
  });
  node.appendChild(tbl.node);
  return () => tbl.update((S.outbox || []).map((o, i) => {
    const [sign, key, tone] = outboxStatus(o.status);
    return {
      k: i, time: o.time || '', to: o.to || o.jid || '', msg: oneLine(o.message ?? o.text),
      status: cell(sign + '  ' + t(key), tone), updated: o.status_time || '',
    };
  }), (r) => r.k);
}

function buildSendAll(node) {
  const c = campaignTable('send_all');
  node.appendChild(c.node);
  return c.update;
}

// The credits and subscription box of one member; redrawn after each of its actions.
function creditsBox(jid) {
  const m0 = findMember(jid) || {};
  const body = el('div', 'credits-box');
  if (!(S.settings && S.settings.credits_enabled)) body.appendChild(hint(t('hint_credit_off')));
  const balance = el('div', 'balance');
  body.appendChild(balance);
  const amount = input('number');
  amount.min = '0';
  amount.value = '100';
  const note = input('text', '', 'Easypaisa Rs. 500');
  body.appendChild(formRows([{ label: t('lbl_credit_amount'), field: amount }, { label: t('lbl_credit_note'), field: note }]));
  body.appendChild(example(t('ex_credit_amount')));
  const whole = (f) => {
    const n = Math.trunc(Number(f.value));
    return Number.isFinite(n) ? n : 0;
  };
  const run = async (action, extra) => {
    await act(action, { jid, note: note.value, ...extra });
    redraw();
  };
  body.appendChild(row(
    button(t('btn_credit_add'), () => run('credit_add', { amount: whole(amount) })),
    button(t('btn_credit_cut'), () => run('credit_cut', { amount: whole(amount) }), 'warn'),
    button(t('btn_credit_set'), () => run('credit_set', { amount: whole(amount) }), 'ghost'),
  ));
  const subs = group(t('grp_subs'));
  const subLine = el('div', 'sub-line');
  subs.body.appendChild(subLine);
  const days = input('number');
  days.min = '1';
  days.value = '30';
  const date = input('text', '', '2026-12-31');
  subs.body.appendChild(formRows([{ label: t('lbl_sub_days'), field: days }, { label: t('btn_sub_set'), field: date }]));
  subs.body.appendChild(example(t('ex_sub_days')));
  subs.body.appendChild(row(
    button(t('btn_sub_add'), () => run('sub_add', { days: whole(days) })),
    button(t('btn_sub_set'), () => run('sub_set', { date: date.value }), 'ghost'),
    button(t('btn_sub_end'), () => run('sub_end', {}), 'warn'),
  ));
  body.appendChild(subs.node);
  body.appendChild(el('div', 'lbl', t('lbl_credit_history')));
  const hist = table({
    columns: [{ key: 'time', label: t('col_time') }, { key: 'change', label: t('col_change') },
      { key: 'bal', label: t('col_balance') }, { key: 'why', label: t('col_reason') }],
    empty: t('empty_credit_log'),
  });
  body.appendChild(hist.node);

  function redraw() {
    const m = findMember(jid) || m0;
    balance.textContent = t('lbl_credit_balance', { n: m.credits ?? 0, label: S.credit_label || '' });
    subLine.textContent = t('lbl_sub_status', { s: m.sub_text || '' });
    hist.update((S.credit_log || []).filter((e) => e && e.jid === jid).map((e, i) => {
      const ch = Number(e.delta) || 0;
      return { k: i, time: e.time || '', change: (ch > 0 ? '+' : '') + ch, bal: String(e.balance ?? ''), why: e.reason || "" };
    }), (r) => r.k);
  }
  redraw();
  return dialog({
    title: t('ttl_credits', { name: m0.name || m0.mobile_number || jid }),
    body,
    buttons: [{ text: t('btn_close'), value: null, ghost: true }],
  });
}

export function build(root) {
  const updates = [];
  const sub = (key, fn) => ({
    key,
    label: t(key),
    build: (node) => updates.push(fn(node)),
  });
  const pages = subPages([
    sub('sub_members', buildMembers), sub('sub_pending', buildPending), sub('sub_blocked', buildBlocked),
    sub('sub_outbox', buildOutbox), sub('sub_sendall', buildSendAll),
  ]);
  root.appendChild(pages.node);
  return {
    update() {
      for (const u of updates) u();
    },
  };
}

