// Orders: the list (pending first shown) and the selected order; level 2 edits.
import { S, t, act, level } from './shell.js';
import { el, button, askYes } from './ui.js';
import { cell } from './page_common.js';
import { orderTone, oneLine } from './cells.js';
import { buildSplit, channelText, messageTo } from './page_detail.js';

export function build(root) {
  const save = (ctx, status) => act('order_update', { id: ctx.rec.id, status, note: ctx.note.value });
  return buildSplit(root, {
    listKey: 'orders',
    filter: [['all', 'of_all'], ['pending', 'ost_pending'], ['completed', 'ost_completed'], ['cancelled', 'ost_cancelled']],
    filterStart: 'pending',
    columns: [{ key: 'id', label: t('col_order') }, { key: 'time', label: t('col_time') }, { key: 'name', label: t('col_name') },
      { key: 'mobile', label: t('col_mobile') }, { key: 'item', label: t('col_item') },
      { key: 'status', label: t('col_status') }, { key: 'note', label: t('col_note') }],
    empty: 'empty_orders',
    rows: (list) => list.map((o) => ({
      id: String(o.id), time: o.created || '', name: o.name || '-', mobile: o.phone || '', item: o.item || '',
      status: cell(t('ost_' + o.status), orderTone(o.status)), note: oneLine(o.note),
    })),
    top: (node) => {
      node.textContent = S.orders_on ? '' : t('hint_orders_off');
      node.hidden = !!S.orders_on;
    },
    title: 'col_order',
    selectKey: 'lbl_select_order',
    statuses: [['pending', 'ost_pending'], ['completed', 'ost_completed'], ['cancelled', 'ost_cancelled']],
    noteKey: 'admin_note',
    exampleKey: 'ex_orders_tab',
    canEdit: () => level('orders') >= 2,
    head: (o) => [String(o.id) + ' - ' + (o.item || ''),
      [o.name || '-', o.phone || '', channelText(o.channel), o.created || ''].join(' \u00B7 ')],
    body: (o, box) => {
      while (box.firstChild) box.removeChild(box.firstChild);
      box.appendChild(el('div', 'textbox', o.note ? String(o.note) : '-'));
    },
    buttons: (ctx) => [
      button(t('ost_completed'), () => save(ctx, 'completed')),
      button(t('btn_save'), () => save(ctx, ctx.status.value), 'ghost'),
      button(t('btn_message'), () => messageTo(ctx.rec && ctx.rec.jid), 'ghost'),
      button(t('btn_delete'), async () => {
        const id = ctx.rec.id;
        if (!(await askYes(t('q_delete_order', { id }), true, ''))) return;
        const r = await act('order_delete', { id });
        if (r && r.ok) ctx.clear();
      }, 'danger'),
    ],
  });
}
