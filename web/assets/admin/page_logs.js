// Logs: activity, error and system; the last two only in a revealed session.
import { S, t, act, quiet } from './shell.js';
import { toast, download, askPassword, subPages, logBox, button, hint } from './ui.js';
import { hiddenPart } from './page_protected.js';
import { row } from './page_common.js';

const KINDS = ['activity', 'error', 'system'];

function buttons(kind) {
  return row(
    button(t('btn_download_log'), async () => {
      const r = await quiet('log_file', { kind });
      if (r && r.ok) download(String(r.file || kind + '.log'), String(r.text ?? ''), 'text/plain');
      else toast((r && r.message) || t('m_web_error'), true);
    }, 'ghost'),
    button(t('btn_clear_log_file'), async () => {
      const password = await askPassword(t('q_clear_log', { k: t('log_' + kind) }));
      if (password !== null && password !== undefined) await act('clear_log', { kind, password });
    }, 'danger'),
  );
}

export function build(root) {
  const updates = [];
  const real = (kind) => (node) => {
    node.appendChild(buttons(kind));
    const box = logBox();
    node.appendChild(box.node);
    let last = null;
    updates.push(() => {
      const lines = (S.logs && S.logs[kind]) || [];
      if (lines === last) return;
      last = lines;
      box.set(lines);
    });
  };
  const pages = subPages(KINDS.map((kind) => ({
    key: 'log_' + kind,
    label: t('log_' + kind),
    build: (node) => {
      node.appendChild(hint(t('hint_log_' + kind)));
      if (kind === 'activity') real(kind)(node);
      else node.appendChild(hiddenPart(kind, real(kind)).node);
    },
  })));
  root.appendChild(pages.node);
  return {
    update() {
      for (const u of updates) u();
    },
  };
}
