// The pages' protected parts (the QR code, the components, the error and system
// logs): hidden under a lock card until the Master Admin's credentials reveal them.
import { S, t, quiet, forgetPages, refresh } from './shell.js';
import { el, button, input, hint, dialog, toast } from './ui.js';

const DUMMY_LOG = 'dd/mm/yyyy hh:mm:ss [info] ········ ················ ········';

// A part that stays hidden until the session is revealed with the Master Admin's
// credentials. kind "components" follows the `locked` flag of `plugins`; any other
// kind (the error and system logs) follows `revealed`. While hidden, only placeholder
// content is drawn under a lock card; once revealed, `realBuild(box)` builds the real
// part (its result is given back as `real`) followed by "Hide again".
// What each cover says it hides.
const COVER_HINTS = { qr: 'hint_protected_qr', components: 'hint_protected_comps' };

export function hiddenPart(kind, realBuild) {
  const isComponents = kind === 'components';
  const hidden = isComponents ? !S || !S.plugins || !!S.plugins.locked : !S || !S.revealed;
  const node = el('div', 'hidden-part');
  if (!hidden) {
    const box = el('div', 'real');
    node.appendChild(box);
    const real = realBuild ? realBuild(box) : undefined;
    const row = el('div', 'row');
    row.appendChild(
      button(t('btn_hide_protected'), async () => {
        await quiet('hide', {});
        forgetPages();
        await refresh();
      }, 'ghost'),
    );
    node.appendChild(row);
    return { node, real, hidden: false };
  }
  node.classList.add('locked');
  const cover = el('div', 'blurred');
  cover.setAttribute('aria-hidden', 'true');
  if (kind === 'qr') {
    cover.appendChild(el('div', 'qr-blank'));
  } else if (isComponents) {
    const names = Array.isArray(S?.plugins?.names) ? S.plugins.names : [];
    for (const name of names) {
      const r = el('div', 'comp-row');
      r.append(el('b', null, name), el('span', 'tone-off', '\u25CF \u25CF \u25CF'));
      const b = button(t('btn_install'), null, 'ghost');
      b.disabled = true;
      r.appendChild(b);
      cover.appendChild(r);
    }
  } else {
    const box = el('div', 'logbox');
    for (let i = 0; i < 14; i++) box.appendChild(el('div', 'logline', DUMMY_LOG));
    cover.appendChild(box);
  }
  const card = el('div', 'lockcard');
  card.append(el('div', 'lock-icon', '\u{1F512}'), el('b', null, t('lbl_protected')), hint(t(COVER_HINTS[kind] || 'hint_protected')));
  card.appendChild(button(t('btn_show_protected'), () => askReveal()));
  node.append(cover, card);
  return { node, real: undefined, hidden: true };
}

export async function askReveal() {
  const user = input('text');
  user.autocomplete = 'off';
  const pw = input('password');
  pw.autocomplete = 'off';
  const form = el('div', 'form');
  form.append(el('div', 'hint full', t('m_master_creds')), el('label', null, t('ph_username')), user);
  form.append(el('label', null, t('ph_password')), pw);
  const ok = await dialog({
    title: t('btn_show_protected'),
    body: form,
    buttons: [
      { text: t('btn_ok'), value: true },
      { text: t('btn_cancel'), value: false, ghost: true },
    ],
  });
  if (!ok) return;
  const r = await quiet('reveal', { username: user.value.trim(), password: pw.value });
  if (!r.ok) toast(r.message || t('m_web_error'), true);
  forgetPages();
  await refresh();
}
