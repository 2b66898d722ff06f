// The message list: each message's row (text, picture, voice, buttons, menu card),
// the day lines, the typing dots and what the list has shown so far.
import { t, ui } from './state.js';
import { dayLabel, lineDir } from './format.js';
import { el, button, isolated, ownUrl, pageRtl, plainText, str, richText } from './dom.js';

let seen = new Set();
let lastDay = '';
// The newest and oldest message times shown, the newest answer's, and the dots' state.
export let lastTs = 0;
export let firstTs = 0;
export let lastBotTs = 0;
export let typingShown = false;

// What a tap on a menu option or a message's button does: send.js's sendText, handed
// in by the entry (send.js imports this module, so this one cannot import it).
let choose = function () {};
export function onChoose(fn) {
  choose = fn;
}

export function setFirstTs(ts) {
  firstTs = ts;
}

// After the chat was cleared: nothing counts as shown any more.
export function forgetShown() {
  seen = new Set();
  lastDay = '';
  firstTs = 0;
}

export function scrollEnd() {
  ui.list.scrollTop = ui.list.scrollHeight;
}

export function showTyping(on) {
  typingShown = on;
  ui.typing.hidden = !on;
  ui.status.textContent = on ? t('web_typing') : t('web_online');
  if (on) {
    ui.list.appendChild(ui.typing);
    scrollEnd();
  }
}

export function insertRow(row) {
  if (ui.typing.parentNode === ui.list) ui.list.insertBefore(row, ui.typing);
  else ui.list.appendChild(row);
}

export function dayLine(label) {
  const d = el('div', 'day');
  const span = el('span', null, label);
  span.dir = 'auto';
  d.appendChild(span);
  return d;
}

export function tsOf(m) {
  return typeof m.ts === 'number' && isFinite(m.ts) && m.ts > 0 ? m.ts : 0;
}

function idOf(m) {
  return m.id == null || m.id === '' ? '' : String(m.id);
}

// Records a message's id; false when it is no message or was shown already.
export function firstSight(m) {
  if (!m || typeof m !== 'object') return false;
  const id = idOf(m);
  if (id) {
    if (seen.has(id)) return false;
    seen.add(id);
  }
  return true;
}

export function addMessage(m, compact) {
  if (!firstSight(m)) return;
  const id = idOf(m);
  const ts = tsOf(m);
  if (ts) {
    if (ts > lastTs) lastTs = ts;
    if (!firstTs || ts < firstTs) firstTs = ts;
  }
  if (m.from !== 'user' && id) {
    showTyping(false);
    lastBotTs = Math.max(lastBotTs, ts || Date.now());
    removeRetry();
  }
  const day = dayLabel(ts || Date.now(), Date.now(), t('web_today'));
  if (day !== lastDay) {
    insertRow(dayLine(day));
    lastDay = day;
  }
  insertRow(buildRow(m, compact));
  if (!compact) scrollEnd();
}

export function addLocal(text) {
  addMessage({ from: 'bot', text: text, time: '' }, false);
}

function lazyImage(src, cls) {
  const img = el('img', cls);
  img.loading = 'lazy';
  img.alt = '';
  img.src = src;
  return img;
}

export function buildRow(m, compact) {
  const row = el('div', 'row ' + (m.from === 'user' ? 'me' : 'bot'));
  const bubble = el('div', 'bubble');
  const menu = m.menu && typeof m.menu === 'object' && !Array.isArray(m.menu) ? m.menu : null;
  const items = menu && Array.isArray(menu.items) ? menu.items : [];
  if (menu && compact) {
    bubble.classList.add('compact');
    bubble.appendChild(
      button('pill', '\u{1F4CB} ' + t('web_menu') + ' (' + items.length + ')', function () {
        const full = buildRow(m, false);
        row.replaceWith(full);
      }),
    );
  } else if (menu) {
    bubble.classList.add('card-menu');
    if (ownUrl(menu.logo)) bubble.appendChild(lazyImage(menu.logo, 'menu-logo'));
    if (str(menu.header)) bubble.appendChild(richText(el('div', 'menu-head'), str(menu.header)));
    items.forEach(function (it) {
      if (!it || typeof it !== 'object') return;
      const opt = button('opt');
      // The row reads as a line of a text reply would: number first on its side.
      opt.dir = lineDir(str(it.question), pageRtl(), false);
      const num = isolated('list', 'ltr', str(it.n) + '.');
      num.classList.add('num');
      opt.appendChild(num);
      if (ownUrl(it.image)) opt.appendChild(lazyImage(it.image, 'thumb'));
      else opt.appendChild(el('span', 'emo', str(it.emoji)));
      opt.appendChild(plainText(el('span', 'q'), str(it.question) + (it.sub ? '  \u25B8' : '')));
      opt.addEventListener('click', function () {
        choose(str(it.token) || str(it.n), (str(it.emoji) + ' ' + str(it.question)).trim());
      });
      bubble.appendChild(opt);
    });
    if (str(menu.level)) {
      const nav = el('div', 'nav');
      const back = '\u2B05 ' + t('web_back');
      const home = '\u{1F3E0} ' + t('web_main_menu');
      // The arrow is a picture of a direction: it turns round in a mirrored page.
      const backBtn = button('pill', null, function () {
        choose('#b', back);
      });
      backBtn.append(el('span', 'arrow', '\u2B05'), ' ' + t('web_back'));
      nav.append(
        backBtn,
        button('pill', home, function () {
          choose('menu', home);
        }),
      );
      bubble.appendChild(nav);
    }
    if (str(menu.footer)) bubble.appendChild(richText(el('div', 'menu-foot'), str(menu.footer)));
  } else {
    if (ownUrl(m.image)) {
      const img = lazyImage(m.image, 'pic');
      img.addEventListener('load', scrollEnd, { once: true });
      bubble.appendChild(img);
    }
    if (ownUrl(m.audio)) {
      const au = el('audio', 'voice');
      au.controls = true;
      au.preload = 'metadata';
      au.src = m.audio;
      bubble.appendChild(au);
    }
    if (str(m.text)) bubble.appendChild(richText(el('div', 'txt'), str(m.text), m.from === 'user'));
    const buttons = Array.isArray(m.buttons) ? m.buttons : [];
    const bar = el('div', 'btns');
    buttons.forEach(function (b) {
      if (!b || typeof b !== 'object') return;
      const label = str(b.label) || str(b.send);
      if (!label) return;
      const pill = button('pill', label, function () {
        choose(str(b.send) || label, label);
      });
      pill.dir = 'auto';
      bar.appendChild(pill);
    });
    if (bar.childNodes.length) bubble.appendChild(bar);
  }
  if (str(m.time)) {
    const time = el('span', 'time', str(m.time));
    time.dir = 'auto';
    bubble.appendChild(time);
  }
  row.appendChild(bubble);
  return row;
}

export function showAll(list, historyLoad) {
  let lastMenu = -1;
  if (historyLoad)
    list.forEach(function (m, i) {
      if (m && m.menu) lastMenu = i;
    });
  list.forEach(function (m, i) {
    addMessage(m, historyLoad && !!(m && m.menu) && i !== lastMenu);
  });
}

export function removeRetry() {
  if (ui.retry) ui.retry.remove();
  ui.retry = null;
}
