// The page's start and sign-in: what the server says of the visitor, then the chat
// or the login with a WhatsApp code (the phone step, then the code step).
import { app, me, setMe, setTexts, t } from './state.js';
import { button, el, str } from './dom.js';
import { api } from './api.js';
import { closeDialog } from './dialogs.js';
import { showChat } from './screen.js';

let phoneTyped = '';

export function start() {
  closeDialog();
  api('/api/me')
    .then(function (j) {
      if (j._status !== 200 || !j.strings) throw new Error('no page information');
      setTexts(j.strings && typeof j.strings === 'object' ? j.strings : {});
      setMe(j);
      document.title = str(j.business);
      if (j.logged_in) showChat();
      else showLogin(false);
    })
    .catch(function () {
      app.replaceChildren();
      app.textContent = 'Offline';
    })
    .finally(function () {
      app.dataset.ready = '1';
    });
}

function focusLater(input) {
  setTimeout(function () {
    input.focus();
  }, 30);
}

function showLogin(codeStep) {
  const shell = el('div', 'shell');
  const wrap = el('div', 'login');
  const card = el('div', 'card');
  const logo = el('img', 'login-logo');
  logo.src = '/logo.svg';
  logo.alt = '';
  card.append(logo, el('h1', null, str(me.business)));
  const err = el('p', 'err');
  err.setAttribute('role', 'alert');
  let input, btn, go;
  if (!codeStep) {
    card.appendChild(el('p', 'intro', t('web_login_intro')));
    input = el('input', 'field');
    input.type = 'tel';
    input.inputMode = 'tel';
    input.autocomplete = 'tel';
    input.dir = 'ltr';
    input.placeholder = '+92 300 1234567';
    input.value = phoneTyped;
    btn = button('btn', t('web_send_code'));
    card.append(input, btn, err, el('p', 'note', t(me.allow_new ? 'web_login_note' : 'web_members_only_note')));
    if (!me.online) err.textContent = t('web_offline');
    go = function () {
      const v = input.value.trim();
      phoneTyped = v;
      if (!v || btn.disabled) return;
      btn.disabled = true;
      api('/api/auth/request', { phone: v }).then(
        function (j) {
          btn.disabled = false;
          if (j.ok) {
            me.masked = str(j.masked);
            showLogin(true);
          } else err.textContent = str(j.message) || t('web_error');
        },
        function () {
          btn.disabled = false;
          err.textContent = t('web_error');
        },
      );
    };
  } else {
    const sent = el('p', 'intro', t('web_code_sent', { phone: me.masked || '' }));
    input = el('input', 'field code');
    input.type = 'text';
    input.inputMode = 'numeric';
    input.autocomplete = 'one-time-code';
    input.maxLength = 6;
    input.dir = 'ltr';
    input.placeholder = '\u2022\u2022\u2022\u2022\u2022\u2022';
    btn = button('btn', t('web_verify'));
    const back = button('link', t('web_change_number'), function () {
      showLogin(false);
    });
    card.append(sent, input, btn, err, back);
    go = function () {
      if (btn.disabled) return;
      btn.disabled = true;
      api('/api/auth/verify', { phone: phoneTyped, code: input.value }).then(
        function (j) {
          btn.disabled = false;
          if (j.ok) start();
          else err.textContent = str(j.message) || t('web_error');
        },
        function () {
          btn.disabled = false;
          err.textContent = t('web_error');
        },
      );
    };
  }
  btn.addEventListener('click', go);
  input.addEventListener('keydown', function (e) {
    if (e.key === 'Enter') {
      e.preventDefault();
      go();
    }
  });
  wrap.appendChild(card);
  shell.appendChild(wrap);
  app.replaceChildren(shell);
  focusLater(input);
}
