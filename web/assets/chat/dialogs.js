// The dialogs and the more menu's entries: the profile with the WhatsApp picture,
// clearing the chat, signing out.
import { me, t, ui } from './state.js';
import { el, icon, button, str } from './dom.js';
import { api, reload } from './api.js';
import { forgetShown } from './messages.js';
import { loadHistory } from './history.js';
import { stopPoll } from './poll.js';

let dialog = null; // the open dialog's close function

export function closeDialog() {
  if (dialog) dialog();
  dialog = null;
}

function openDialog(box, onClose) {
  closeDialog();
  const veil = el('div', 'veil');
  box.classList.add('dialog');
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  veil.appendChild(box);
  let closed = false;
  const close = function () {
    if (closed) return;
    closed = true;
    veil.remove();
    if (onClose) onClose();
    if (dialog === close) dialog = null;
  };
  veil.addEventListener('click', function (e) {
    if (e.target === veil) close();
  });
  document.body.appendChild(veil);
  dialog = close;
  return close;
}

export function showProfile() {
  const box = el('div', 'profile');
  const pic = el('div', 'avatar');
  pic.appendChild(icon('person'));
  const digits = str(me.phone).replace(/\D/g, '');
  const num = el('div', 'phone', digits ? '+' + digits : '');
  num.dir = 'ltr';
  const name = str(me.wa_name) || str(me.name);
  box.append(pic, el('div', 'pname', name), el('div', 'muted', t('web_logged_in_as')), num);
  let isOpen = true;
  const close = openDialog(box, function () {
    isOpen = false;
  });
  box.appendChild(button('btn', t('web_close'), close));
  function ask(left) {
    if (!isOpen) return;
    fetch('/api/avatar', { cache: 'no-store', credentials: 'same-origin' })
      .then(function (r) {
        if (!isOpen) return;
        if (r.status === 200)
          return r.blob().then(function (b) {
            const img = el('img', 'avatar-img');
            img.alt = '';
            img.src = URL.createObjectURL(b);
            pic.replaceChildren(img);
          });
        if (r.status === 202 && left > 0)
          setTimeout(function () {
            ask(left - 1);
          }, 2000);
      })
      .catch(function () {});
  }
  ask(6);
}

export function askClear() {
  const box = el('div', 'confirm');
  box.append(el('h2', null, t('web_clear_q')), el('p', 'muted', t('web_clear_note')));
  const row = el('div', 'dialog-btns');
  const close = openDialog(box);
  row.append(
    button('btn', t('web_yes'), function () {
      close();
      api('/api/chat/clear', {}).then(function (j) {
        if (j._status === 401) return reload();
        if (!j.ok) return;
        Array.from(ui.list.childNodes).forEach(function (n) {
          if (n !== ui.typing) n.remove();
        });
        forgetShown();
        ui.older = null;
        ui.retry = null;
        loadHistory();
      }, function () {});
    }),
    button('btn ghost', t('web_no'), close),
  );
  box.appendChild(row);
}

export function logout() {
  stopPoll();
  api('/api/auth/logout', {}).then(reload, function () {});
}
