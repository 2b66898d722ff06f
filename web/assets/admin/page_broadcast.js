// Broadcast: send one WhatsApp broadcast to a list, the lists read from the
// phone with their people, and the broadcast history.
import { S, t, act } from './shell.js';
import { el, toast, table, group, grid, formRows, subPages, button, input, hint, askYes } from './ui.js';
import { area, select, setOptions, row, cell } from './page_common.js';
import { campaignTone, campaignCounts, idDigits, quotaView } from './cells.js';

// The campaigns of one kind, with their buttons (send-to-all history on the
// members page; broadcast history here, which only deletes).
export function campaignTable(kind) {
  const node = el('div', 'campaigns');
  const tbl = table({
    columns: [{ key: 'name', label: t('col_campaign') }, { key: 'target', label: t('col_target') },
      { key: 'sent', label: t('col_sent') }, { key: 'delivered', label: t('col_delivered') },
      { key: 'seen', label: t('col_seen') }, { key: 'failed', label: t('col_failed') },
      { key: 'status', label: t('col_status') }, { key: 'created', label: t('col_created') }],
    empty: t('empty_campaigns'),
    selectable: true,
  });
  node.appendChild(tbl.node);
  const send = (doWhat) => () => {
    const r = tbl.selectedRow();
    if (!r) return toast(t('m_select_row'), true);
    return act('campaign', { id: r.id, do: doWhat });
  };
  node.appendChild(kind === 'send_all'
    ? row(button(t('btn_pause'), send('pause')), button(t('btn_resume'), send('resume'), 'ghost'),
      button(t('btn_cancel_campaign'), send('cancel'), 'warn'), button(t('btn_delete'), send('delete'), 'danger'))
    : row(button(t('btn_delete'), send('delete'), 'danger')));
  let last = null;
  let lastLinked = null;
  const update = () => {
    // A running send waits while WhatsApp is not linked, and says so.
    const linked = String(S.engine?.state ?? '') === 'connected';
    if (S.campaigns === last && linked === lastLinked) return;
    last = S.campaigns;
    lastLinked = linked;
    tbl.update((S.campaigns || []).filter((c) => c && (c.kind || 'send_all') === kind).map((c) => {
      const n = campaignCounts(c);
      const state = (c.state || 'running') === 'running' && !linked ? 'waiting' : c.state;
      return {
        id: c.id, name: c.name || '', target: c.target || '', sent: n.sent, delivered: String(n.delivered),
        seen: String(n.seen), failed: String(n.failed),
        status: cell(t('cs_' + state), kind === 'send_all' ? campaignTone(state) : 'info'),
        created: c.created || '',
      };
    }), (r) => r.id);
  };
  return { node, update };
}

function buildSend(node) {
  const g = grid('split');
  const list = select([]);
  const name = input('text', '', t('ph_campaign_name'));
  const msg = area(t('ph_broadcast_msg'), 6);
  const sendBtn = button(t('btn_send_broadcast'), async () => {
    const lists = S.lists || [];
    if (!lists.length || !list.value) return toast(t('hint_make_list_first'), true);
    if (!msg.value.trim()) return toast(t('m_msg_empty'), true);
    const qv = quotaView(S.quota);
    if (!(await askYes(t('q_send_broadcast'), false, t('q_send_broadcast_text', { u: qv.used + 1, q: qv.shown })))) return;
    const r = await act('broadcast', { list: list.value, name: name.value, message: msg.value });
    if (r && r.ok) {
      msg.value = '';
      name.value = '';
    }
  });
  const form = el('div', 'bc-form');
  form.appendChild(formRows([
    { label: t('lbl_broadcast_list'), field: list },
    { label: t('lbl_campaign_name'), field: name },
    { label: '', field: msg, full: true },
  ]));
  form.appendChild(hint(t('hint_broadcast_one_message')));
  form.appendChild(row(sendBtn));
  const quota = group(t('grp_broadcast_quota'));
  const used = el('div', 'quota-used');
  const left = el('div', 'quota-left');
  quota.body.appendChild(used);
  quota.body.appendChild(left);
  quota.body.appendChild(hint(t('hint_broadcast_rules')));
  g.appendChild(form);
  g.appendChild(quota.node);
  node.appendChild(g);

  let listKey = null;
  return () => {
    const lists = S.lists || [];
    // Rebuilt only when the number of lists changes, keeping the chosen one.
    if (listKey !== lists.length) {
      listKey = lists.length;
      setOptions(list, lists.map((l) => [String(l.jid ?? l.id ?? ''), (l.name || '') + ' (' + listCount(l) + ')']));
    }
    const qv = quotaView(S.quota);
    used.textContent = t('lbl_quota', { u: qv.used, q: qv.shown });
    left.textContent = qv.left === null ? '' : t('lbl_quota_left', { n: qv.left });
    left.hidden = qv.left === null;
    sendBtn.disabled = !lists.length || qv.spent;
  };
}

function listCount(l) {
  return l.readable === false || !Array.isArray(l.recipients) ? '?' : String(l.recipients.length);
}

function buildLists(node) {
  node.appendChild(hint(t('hint_phone_lists')));
  node.appendChild(row(button(t('btn_refresh_lists'), () => act('refresh_lists', {}))));
  const g = grid('split');
  const people = el('div', 'list-people');
  const tbl = table({
    columns: [{ key: 'name', label: t('col_list') }, { key: 'people', label: t('col_people') }, { key: 'updated', label: t('col_updated') }],
    empty: t('empty_phone_lists'),
    selectable: true,
    onSelect: () => drawPeople(),
  });
  const who = table({ columns: [{ key: 'name', label: t('col_name') }, { key: 'mobile', label: t('col_mobile') }], empty: t('empty_list_people') });
  const none = hint(t('hint_select_list'));
  people.appendChild(none);
  people.appendChild(who.node);
  g.appendChild(tbl.node);
  g.appendChild(people);
  node.appendChild(g);

  function drawPeople() {
    const r = tbl.selectedRow();
    const l = r && (S.lists || []).find((x) => String(x.jid ?? x.id) === r.id);
    none.hidden = !!l;
    who.node.hidden = !l;
    if (!l) return;
    const byDigits = new Map();
    for (const m of S.members || []) {
      const d = idDigits(m.mobile_number);
      if (d && !byDigits.has(d)) byDigits.set(d, m);
    }
    who.update((Array.isArray(l.recipients) ? l.recipients : []).map((r, i) => {
      const d = idDigits(r);
      const m = byDigits.get(d);
      return { k: i, name: (m && m.name) || '-', mobile: '+' + d };
    }), (r) => r.k);
  }
  return () => {
    tbl.update((S.lists || []).map((l) => ({ id: String(l.jid ?? l.id ?? ''), name: l.name || '', people: listCount(l), updated: l.updated || '' })), (r) => r.id);
    drawPeople();
  };
}

function buildHistory(node) {
  const c = campaignTable('broadcast');
  node.appendChild(c.node);
  return c.update;
}

export function build(root) {
  const updates = [];
  const sub = (key, fn) => ({ key, label: t(key), build: (node) => updates.push(fn(node)) });
  const pages = subPages([sub('sub_bc_send', buildSend), sub('sub_bc_lists', buildLists), sub('sub_bc_history', buildHistory)]);
  root.appendChild(pages.node);
  return {
    update() {
      for (const u of updates) u();
    },
  };
}
