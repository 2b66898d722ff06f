// Complaints: the list with a status filter and the selected complaint.
import { S, t, act, level } from './shell.js';
import { el, button, askYes } from './ui.js';
import { cell } from './page_common.js';
import { complaintTone, oneLine } from './cells.js';
import { buildSplit, channelText, messageTo } from './page_detail.js';

const MIC = '\u{1F3A4} ';

export function build(root) {
  let audio = null;
  return buildSplit(root, {
    listKey: 'complaints',
    filter: [['all', 'cf_all'], ['new', 'cst_new'], ['in_progress', 'cst_in_progress'], ['resolved', 'cst_resolved']],
    filterStart: 'all',
    columns: [{ key: 'id', label: t('col_complaint') }, { key: 'time', label: t('col_time') }, { key: 'name', label: t('col_name') },
      { key: 'mobile', label: t('col_mobile') }, { key: 'channel', label: t('col_channel') },
      { key: 'status', label: t('col_status') }, { key: 'msg', label: t('col_message') }],
    empty: 'empty_complaints',
    rows: (list) => list.map((c) => ({
      id: String(c.id), time: c.created || '', name: c.name || '-', mobile: c.phone || '', channel: channelText(c.channel),
      status: cell(t('cst_' + c.status), complaintTone(c.status)), msg: (c.audio_url ? MIC : '') + oneLine(c.text),
    })),
    top: (node) => { node.textContent = t(S.complaints_on ? 'hint_complaints_on' : 'hint_complaints_off'); },
    title: 'grp_complaint',
    selectKey: 'lbl_select_complaint',
    statuses: [['new', 'cst_new'], ['in_progress', 'cst_in_progress'], ['resolved', 'cst_resolved']],
    noteKey: 'note',
    notePlaceholder: 'ph_complaint_note',
    exampleKey: 'ex_complaints',
    canEdit: () => level('complaints') >= 2,
    head: (c) => [String(c.id) + ' - ' + (c.name || c.phone || ''), [c.phone || '', channelText(c.channel), c.created || ''].join(' \u00B7 ')],
    body: (c, box) => {
      while (box.firstChild) box.removeChild(box.firstChild);
      const text = c.text ? String(c.text) : (c.audio_url ? t('lbl_voice_only') : '');
      box.appendChild(el('div', 'textbox', text));
      audio = null;
      if (c.audio_url) {
        audio = el('audio');
        audio.controls = true;
        audio.preload = 'none';
        audio.src = c.audio_url;
        box.appendChild(audio);
      }
    },
    buttons: (ctx) => [
      button(t('btn_save'), () => act('complaint_update', { id: ctx.rec.id, status: ctx.status.value, note: ctx.note.value })),
      button(t('btn_message'), () => messageTo(ctx.rec && ctx.rec.jid), 'ghost'),
      button(t('btn_delete'), async () => {
        const id = ctx.rec.id;
        if (!(await askYes(t('q_delete_complaint', { id }), true, t('q_delete_complaint_text')))) return;
        const r = await act('complaint_delete', { id });
        if (r && r.ok) ctx.clear();
      }, 'danger'),
    ],
  });
}
