// The list-and-detail layout of the complaints and orders pages: a filtered
// table on the left, the selected record on the right. The detail is drawn
// again only when the record's id or `updated` changes, so a note being typed
// survives the polls.
import { S, t, act } from './shell.js';
import { el, table, group, grid, example, formDialog } from './ui.js';
import { area, select, row } from './page_common.js';
import { byStatus } from './filters.js';

export function channelText(ch) {
  return ch === 'web' ? t('ch_web') : 'WhatsApp';
}

// page: { listKey, filter: [[value, key]], filterStart, columns, empty, rows(list),
//   title, selectKey, statuses: [[value, key]], noteKey, notePlaceholder, buttons(ctx),
//   exampleKey, head(rec) -> [title, line], body(rec, box), canEdit() }
export function buildSplit(root, page) {
  const g = grid('split');
  const left = el('div', 'split-left');
  const topHint = el('div', 'hint');
  left.appendChild(topHint);
  const filter = select(page.filter.map(([v, k]) => [v, t(k)]));
  filter.value = page.filterStart;
  left.appendChild(row(el('span', 'lbl', t('lbl_show')), filter));
  const tbl = table({ columns: page.columns, empty: t(page.empty), selectable: true, onSelect: () => drawDetail() });
  left.appendChild(tbl.node);

  const grp = group(t(page.title));
  const title = el('div', 'detail-title');
  const line = el('div', 'muted');
  const box = el('div', 'detail-body');
  const status = select(page.statuses.map(([v, k]) => [v, t(k)]));
  const note = area(page.notePlaceholder ? t(page.notePlaceholder) : '', 3);
  const ctx = { status, note, rec: null, clear: () => { tbl.selected = null; drawDetail(); } };
  const buttons = page.buttons(ctx);
  for (const n of [title, line, box, status, note, row(...buttons), example(t(page.exampleKey))]) grp.body.appendChild(n);
  g.appendChild(left);
  g.appendChild(grp.node);
  root.appendChild(g);

  const records = () => S[page.listKey] || [];
  let shownKey = null;
  function drawDetail() {
    // Only a record the filter still shows stays selected.
    const row = tbl.selectedRow();
    const rec = row ? records().find((r) => r && String(r.id) === row.id) || null : null;
    ctx.rec = rec;
    const key = rec ? String(rec.id) + '\n' + String(rec.updated ?? '') : null;
    const editable = !!rec && page.canEdit();
    for (const c of [status, note, ...buttons]) c.disabled = !editable;
    if (key === shownKey) return;
    shownKey = key;
    if (!rec) {
      title.textContent = t(page.selectKey);
      line.textContent = '';
      while (box.firstChild) box.removeChild(box.firstChild);
      note.value = '';
      return;
    }
    const [tt, ll] = page.head(rec);
    title.textContent = tt;
    line.textContent = ll;
    page.body(rec, box);
    status.value = rec.status;
    note.value = rec[page.noteKey] ?? '';
  }

  let lastList = null;
  let lastFilter = null;
  filter.addEventListener('change', () => update());
  function update() {
    page.top(topHint);
    if (records() !== lastList || filter.value !== lastFilter) {
      lastList = records();
      lastFilter = filter.value;
      tbl.update(page.rows(byStatus(records(), filter.value)), (r) => r.id);
    }
    drawDetail();
  }
  return { update };
}

// A message to the record's customer, prompted.
export async function messageTo(jid) {
  if (!jid) return;
  const r = await formDialog(t('dlg_msg_title'), [{ key: 'message', label: t('col_message'), value: '', long: true }]);
  if (r && r.message) await act('send_message', { jid, message: r.message });
}
