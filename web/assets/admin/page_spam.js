// Spam: repeated texts that were ignored, with block and clear.
import { S, t, act } from './shell.js';
import { toast, table, askPassword, button, hint, askYes } from './ui.js';
import { row, cell } from './page_common.js';
import { oneLine } from './cells.js';

export function build(root) {
  root.appendChild(hint(t('hint_spam_tab')));
  const tbl = table({
    columns: [{ key: 'time', label: t('col_time') }, { key: 'number', label: t('col_number') }, { key: 'name', label: t('col_name') },
      { key: 'text', label: t('col_repeated') }, { key: 'status', label: t('col_status') }],
    empty: t('empty_spam'),
    selectable: true,
  });
  root.appendChild(tbl.node);
  root.appendChild(row(
    button(t('btn_block_selected'), async () => {
      const r = tbl.selectedRow();
      if (!r) return toast(t('m_select_row'), true);
      const who = r.jid;
      if (await askYes(t('q_block_title', { who }), true, t('q_block_text'))) await act('block', { jid: who });
    }, 'warn'),
    button(t('btn_clear_log'), async () => {
      if (!(await askYes(t('q_clear_spam'), true, t('q_clear_spam_text')))) return;
      const password = await askPassword(t('q_clear_spam'));
      if (password !== null && password !== undefined) await act('clear_spam', { password });
    }, 'danger'),
  ));
  let last = null;
  return {
    update() {
      if (S.spam === last) return;
      last = S.spam;
      tbl.update((S.spam || []).map((e) => ({
        jid: String(e.jid ?? ''), time: e.time || '', number: e.number || '', name: e.name || '-',
        text: oneLine(e.message), status: e.is_blocked ? cell(t('st_blocked'), 'bad') : '',
      })), (r) => r.jid);
    },
  };
}
