// The chat screen: the header with its menus, the reconnecting banner, the message
// list and the composer (text, the menu button, the microphone).
import { app, me, t, ui } from './state.js';
import { el, icon, iconButton, button, str } from './dom.js';
import { autosize, sendMenu, sendText } from './send.js';
import { loadHistory } from './history.js';
import { askClear, logout, showProfile } from './dialogs.js';
import { setupMic } from './voice.js';

export function showChat() {
  const shell = el('div', 'shell chat');
  const head = el('header', 'hdr');
  const logo = el('img', 'logo');
  logo.src = '/logo.svg';
  logo.alt = '';
  const who = el('div', 'who');
  ui.status = el('div', 'status', t('web_online'));
  who.append(el('div', 'name', str(me.business)), ui.status);
  const menuBtn = iconButton('menu', t('web_menu'), 'menu-btn');
  const moreBtn = iconButton('more', t('web_more'), 'more-btn');
  moreBtn.setAttribute('aria-haspopup', 'menu');
  const pop = el('div', 'pop');
  pop.setAttribute('role', 'menu');
  pop.hidden = true;
  const entries = [
    ['\u{1F464} ' + t('web_profile'), showProfile],
    ['\u{1F9F9} ' + t('web_clear_chat'), askClear],
    [t('web_show_menu'), sendMenu],
    [t('web_logout'), logout],
  ];
  entries.forEach(function (e) {
    const b = button('pop-item', e[0], function () {
      pop.hidden = true;
      e[1]();
    });
    b.setAttribute('role', 'menuitem');
    pop.appendChild(b);
  });
  moreBtn.addEventListener('click', function (ev) {
    ev.stopPropagation();
    pop.hidden = !pop.hidden;
  });
  document.addEventListener('click', function (ev) {
    if (!pop.hidden && !pop.contains(ev.target)) pop.hidden = true;
  });
  menuBtn.addEventListener('click', sendMenu);
  head.append(logo, who, menuBtn, moreBtn, pop);

  ui.banner = el('div', 'banner', t('web_reconnecting'));
  ui.banner.hidden = true;

  ui.list = el('div', 'list');
  ui.list.setAttribute('role', 'log');
  ui.list.setAttribute('aria-live', 'polite');
  ui.typing = el('div', 'row bot typing');
  ui.typing.hidden = true;
  const dots = el('div', 'bubble dots');
  dots.append(el('span', 'dot'), el('span', 'dot'), el('span', 'dot'));
  ui.typing.appendChild(dots);
  ui.list.appendChild(ui.typing);

  const comp = el('div', 'composer');
  const cMenu = iconButton('menu', t('web_menu'), 'c-menu');
  cMenu.addEventListener('click', sendMenu);
  ui.input = el('textarea', 'input');
  ui.input.rows = 1;
  ui.input.maxLength = 1000;
  ui.input.placeholder = t('web_type_message');
  ui.input.addEventListener('input', autosize);
  ui.input.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) {
      e.preventDefault();
      sendText(ui.input.value);
    }
  });
  const send = iconButton('send', t('web_send'), 'send');
  send.addEventListener('click', function () {
    sendText(ui.input.value);
  });
  comp.append(cMenu, ui.input);
  if (me.voice && navigator.mediaDevices && navigator.mediaDevices.getUserMedia && window.MediaRecorder) {
    const mic = iconButton('mic', t('web_voice'), 'mic');
    mic.appendChild(icon('stop'));
    comp.appendChild(mic);
    setupMic(mic);
  }
  comp.appendChild(send);

  shell.append(head, ui.banner, ui.list, comp);
  app.replaceChildren(shell);
  loadHistory().then(function () {
    ui.input.focus();
  });
}
