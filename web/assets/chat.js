// The customer chat page: login with a WhatsApp code, then the chat with the bot.
// Every text reaches the page through textContent; nothing is parsed as markup.
'use strict';
(function () {
  // ---------------------------------------------------------------- pure parts

  // WhatsApp-style emphasis, code and links, as a list of pieces:
  // {k: 'text'|'b'|'i'|'s'|'code'|'link', v: text}; emphasis also carries `c`, the
  // pieces of its own text, so marks nest ("_0 or *back*_"). A mark opens only where
  // a word starts and closes where one ends, on the same line, so "snake_case" and
  // "2*3*4" stay as written.
  var MARKS = { '*': 'b', _: 'i', '~': 's' };
  var WORD = /[\p{L}\p{N}\p{M}]/u;
  var LINK = /^https?:\/\/\S+/;
  function wordAt(s, i) {
    return i >= 0 && i < s.length && WORD.test(s.charAt(i));
  }
  function blankAt(s, i) {
    return i < 0 || i >= s.length || /\s/.test(s.charAt(i));
  }
  // Where the mark opened at `i` closes, or -1.
  function closeOf(s, i) {
    var ch = s.charAt(i);
    for (var j = i + 2; j < s.length; j++) {
      var c = s.charAt(j);
      if (c === '\n') return -1;
      if (c === ch && !blankAt(s, j - 1) && !wordAt(s, j + 1)) return j;
    }
    return -1;
  }
  function scanRich(text) {
    var s = String(text == null ? '' : text);
    var out = [];
    var plain = '';
    function flush() {
      if (plain) out.push({ k: 'text', v: plain });
      plain = '';
    }
    var i = 0;
    while (i < s.length) {
      var ch = s.charAt(i);
      if (s.startsWith('```', i)) {
        var end = s.indexOf('```', i + 4);
        if (end > i + 3) {
          flush();
          out.push({ k: 'code', v: s.slice(i + 3, end) });
          i = end + 3;
          continue;
        }
      }
      if (ch === 'h' && !wordAt(s, i - 1)) {
        var link = LINK.exec(s.slice(i, i + 2048));
        if (link) {
          flush();
          out.push({ k: 'link', v: link[0] });
          i += link[0].length;
          continue;
        }
      }
      if (MARKS[ch] && !wordAt(s, i - 1) && !blankAt(s, i + 1)) {
        var close = closeOf(s, i);
        if (close > 0) {
          flush();
          var inner = s.slice(i + 1, close);
          out.push({ k: MARKS[ch], v: inner, c: scanRich(inner) });
          i = close + 1;
          continue;
        }
      }
      plain += ch;
      i += 1;
    }
    flush();
    return out;
  }

  // The table's text of `key` (the key itself when missing) with {name} filled in.
  function fillText(table, key, values) {
    var s = table && Object.prototype.hasOwnProperty.call(table, key) ? String(table[key]) : key;
    if (!values) return s;
    return s.replace(/\{(\w+)\}/g, function (all, name) {
      return Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : all;
    });
  }

  // The day line of a message: `today` for today's, else the local date.
  function dayLabel(ts, now, today) {
    var d = new Date(ts);
    var n = new Date(now);
    if (d.getFullYear() === n.getFullYear() && d.getMonth() === n.getMonth() &&
        d.getDate() === n.getDate())
      return today;
    return d.toLocaleDateString();
  }

  // The wait before the next poll after `failures` failures in a row.
  function backoff(failures) {
    return Math.min(10000, 1000 * failures);
  }

  // "0:" and the whole seconds of a recording, at least two digits.
  function recLabel(ms) {
    var s = Math.max(0, Math.round(ms / 1000));
    return '0:' + (s < 10 ? '0' + s : String(s));
  }

  // Recording types in the order they are preferred.
  var REC_TYPES = ['audio/webm;codecs=opus', 'audio/ogg;codecs=opus', 'audio/mp4'];
  function pickType(supported) {
    for (var i = 0; i < REC_TYPES.length; i++) if (supported(REC_TYPES[i])) return REC_TYPES[i];
    return '';
  }

  var pure = {
    scanRich: scanRich,
    fillText: fillText,
    dayLabel: dayLabel,
    backoff: backoff,
    recLabel: recLabel,
    pickType: pickType,
  };
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = pure;
    return;
  }

  // ---------------------------------------------------------------- page state

  var T = {};
  var me = null;
  var phoneTyped = '';
  var lastTs = 0;
  var firstTs = 0;
  var seen = new Set();
  var typingShown = false;
  var pollGen = 0;
  var lastBotTs = 0;
  var lastDay = '';
  var watch = null;

  var app = null;
  var ui = {}; // the chat screen's parts
  var dialog = null; // the open dialog's close function

  var SVG = 'http://www.w3.org/2000/svg';
  var ICONS = {
    menu: 'M4 6h16M4 12h16M4 18h16',
    more: 'M12 5.5v.01M12 12v.01M12 18.5v.01',
    send: 'M3 11.5 21 3l-7.5 18-2.5-7.5z',
    mic: 'M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3zM5.5 11.5a6.5 6.5 0 0 0 13 0M12 18v3',
    stop: 'M7 7h10v10H7z',
    person: 'M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 21c0-4.4 3.6-7 8-7s8 2.6 8 7',
  };

  function t(key, values) {
    return fillText(T, key, values);
  }

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = String(text);
    return e;
  }

  function icon(name) {
    var s = document.createElementNS(SVG, 'svg');
    s.setAttribute('viewBox', '0 0 24 24');
    s.setAttribute('aria-hidden', 'true');
    s.setAttribute('class', 'ico ico-' + name);
    var p = document.createElementNS(SVG, 'path');
    p.setAttribute('d', ICONS[name]);
    s.appendChild(p);
    return s;
  }

  function iconButton(name, label, cls) {
    var b = el('button', 'icon' + (cls ? ' ' + cls : ''));
    b.type = 'button';
    b.title = label;
    b.setAttribute('aria-label', label);
    b.appendChild(icon(name));
    return b;
  }

  function button(cls, text, onClick) {
    var b = el('button', cls, text);
    b.type = 'button';
    if (onClick) b.addEventListener('click', onClick);
    return b;
  }

  // Only links to this site's own files: a message cannot point the page elsewhere.
  function ownUrl(u) {
    return typeof u === 'string' && u.charAt(0) === '/' && u.charAt(1) !== '/' && u.charAt(1) !== '\\';
  }

  function str(v) {
    return v == null ? '' : typeof v === 'object' ? '' : String(v);
  }

  function reload() {
    location.reload();
  }

  // GET without a body, else POST of the body as JSON; aborted after `ms`. The reply's
  // JSON (an empty object when it is not JSON) with the status under `_status`.
  function api(path, body, ms) {
    var ctl = new AbortController();
    var timer = setTimeout(function () {
      ctl.abort();
    }, ms || 20000);
    var opt = { method: 'GET', credentials: 'same-origin', signal: ctl.signal, cache: 'no-store' };
    if (body !== undefined) {
      opt.method = 'POST';
      opt.headers = { 'Content-Type': 'application/json' };
      opt.body = JSON.stringify(body);
    }
    return fetch(path, opt)
      .then(function (r) {
        return r.text().then(function (txt) {
          var j = null;
          try {
            j = JSON.parse(txt);
          } catch (e) {
            j = null;
          }
          if (!j || typeof j !== 'object' || Array.isArray(j)) j = {};
          j._status = r.status;
          answered(r.status);
          return j;
        });
      })
      .finally(function () {
        clearTimeout(timer);
      });
  }

  var TAGS = { b: 'strong', i: 'em', s: 's', code: 'code' };
  function richPieces(parent, pieces) {
    pieces.forEach(function (p) {
      var node;
      if (p.k === 'text') node = document.createTextNode(p.v);
      else if (p.k === 'link') {
        node = el('a', null, p.v);
        node.href = p.v;
        node.target = '_blank';
        node.rel = 'noopener noreferrer nofollow';
      } else if (p.c) node = richPieces(el(TAGS[p.k]), p.c);
      else node = el(TAGS[p.k], null, p.v);
      parent.appendChild(node);
    });
    return parent;
  }

  // Each text takes its direction from its own first strong letter: English inside
  // an Urdu page reads left to right, Urdu inside an English page right to left.
  function richText(parent, text) {
    parent.dir = 'auto';
    return richPieces(parent, scanRich(text));
  }

  // ---------------------------------------------------------------- start

  function start() {
    closeDialog();
    api('/api/me')
      .then(function (j) {
        if (j._status !== 200 || !j.strings) throw new Error('no page information');
        T = j.strings && typeof j.strings === 'object' ? j.strings : {};
        me = j;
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

  // ---------------------------------------------------------------- login

  function showLogin(codeStep) {
    var shell = el('div', 'shell');
    var wrap = el('div', 'login');
    var card = el('div', 'card');
    var logo = el('img', 'login-logo');
    logo.src = '/logo.svg';
    logo.alt = '';
    card.append(logo, el('h1', null, str(me.business)));
    var err = el('p', 'err');
    err.setAttribute('role', 'alert');
    var input, btn, go;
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
        var v = input.value.trim();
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
      var sent = el('p', 'intro', t('web_code_sent', { phone: me.masked || '' }));
      input = el('input', 'field code');
      input.type = 'text';
      input.inputMode = 'numeric';
      input.autocomplete = 'one-time-code';
      input.maxLength = 6;
      input.dir = 'ltr';
      input.placeholder = '\u2022\u2022\u2022\u2022\u2022\u2022';
      btn = button('btn', t('web_verify'));
      var back = button('link', t('web_change_number'), function () {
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

  // ---------------------------------------------------------------- chat screen

  function showChat() {
    var shell = el('div', 'shell chat');
    var head = el('header', 'hdr');
    var logo = el('img', 'logo');
    logo.src = '/logo.svg';
    logo.alt = '';
    var who = el('div', 'who');
    ui.status = el('div', 'status', t('web_online'));
    who.append(el('div', 'name', str(me.business)), ui.status);
    var menuBtn = iconButton('menu', t('web_menu'), 'menu-btn');
    var moreBtn = iconButton('more', t('web_more'), 'more-btn');
    moreBtn.setAttribute('aria-haspopup', 'menu');
    var pop = el('div', 'pop');
    pop.setAttribute('role', 'menu');
    pop.hidden = true;
    var entries = [
      ['\u{1F464} ' + t('web_profile'), showProfile],
      ['\u{1F9F9} ' + t('web_clear_chat'), askClear],
      [t('web_show_menu'), sendMenu],
      [t('web_logout'), logout],
    ];
    entries.forEach(function (e) {
      var b = button('pop-item', e[0], function () {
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
    var dots = el('div', 'bubble dots');
    dots.append(el('span', 'dot'), el('span', 'dot'), el('span', 'dot'));
    ui.typing.appendChild(dots);
    ui.list.appendChild(ui.typing);

    var comp = el('div', 'composer');
    var cMenu = iconButton('menu', t('web_menu'), 'c-menu');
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
    var send = iconButton('send', t('web_send'), 'send');
    send.addEventListener('click', function () {
      sendText(ui.input.value);
    });
    comp.append(cMenu, ui.input);
    if (me.voice && navigator.mediaDevices && navigator.mediaDevices.getUserMedia && window.MediaRecorder) {
      var mic = iconButton('mic', t('web_voice'), 'mic');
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

  function autosize() {
    ui.input.style.height = 'auto';
    ui.input.style.height = Math.min(120, ui.input.scrollHeight) + 'px';
  }

  function sendMenu() {
    sendText('menu');
  }

  function scrollEnd() {
    ui.list.scrollTop = ui.list.scrollHeight;
  }

  function showTyping(on) {
    typingShown = on;
    ui.typing.hidden = !on;
    ui.status.textContent = on ? t('web_typing') : t('web_online');
    if (on) {
      ui.list.appendChild(ui.typing);
      scrollEnd();
    }
  }

  function insertRow(row) {
    if (ui.typing.parentNode === ui.list) ui.list.insertBefore(row, ui.typing);
    else ui.list.appendChild(row);
  }

  function dayLine(label) {
    var d = el('div', 'day');
    var span = el('span', null, label);
    span.dir = 'auto';
    d.appendChild(span);
    return d;
  }

  function tsOf(m) {
    return typeof m.ts === 'number' && isFinite(m.ts) && m.ts > 0 ? m.ts : 0;
  }

  function idOf(m) {
    return m.id == null || m.id === '' ? '' : String(m.id);
  }

  // Records a message's id; false when it is no message or was shown already.
  function firstSight(m) {
    if (!m || typeof m !== 'object') return false;
    var id = idOf(m);
    if (id) {
      if (seen.has(id)) return false;
      seen.add(id);
    }
    return true;
  }

  function addMessage(m, compact) {
    if (!firstSight(m)) return;
    var id = idOf(m);
    var ts = tsOf(m);
    if (ts) {
      if (ts > lastTs) lastTs = ts;
      if (!firstTs || ts < firstTs) firstTs = ts;
    }
    if (m.from !== 'user' && id) {
      showTyping(false);
      lastBotTs = Math.max(lastBotTs, ts || Date.now());
      removeRetry();
    }
    var day = dayLabel(ts || Date.now(), Date.now(), t('web_today'));
    if (day !== lastDay) {
      insertRow(dayLine(day));
      lastDay = day;
    }
    insertRow(buildRow(m, compact));
    if (!compact) scrollEnd();
  }

  function addLocal(text) {
    addMessage({ from: 'bot', text: text, time: '' }, false);
  }

  function lazyImage(src, cls) {
    var img = el('img', cls);
    img.loading = 'lazy';
    img.alt = '';
    img.src = src;
    return img;
  }

  function buildRow(m, compact) {
    var row = el('div', 'row ' + (m.from === 'user' ? 'me' : 'bot'));
    var bubble = el('div', 'bubble');
    var menu = m.menu && typeof m.menu === 'object' && !Array.isArray(m.menu) ? m.menu : null;
    var items = menu && Array.isArray(menu.items) ? menu.items : [];
    if (menu && compact) {
      bubble.classList.add('compact');
      bubble.appendChild(
        button('pill', '\u{1F4CB} ' + t('web_menu') + ' (' + items.length + ')', function () {
          var full = buildRow(m, false);
          row.replaceWith(full);
        }),
      );
    } else if (menu) {
      bubble.classList.add('card-menu');
      if (ownUrl(menu.logo)) bubble.appendChild(lazyImage(menu.logo, 'menu-logo'));
      if (str(menu.header)) bubble.appendChild(richText(el('div', 'menu-head'), str(menu.header)));
      items.forEach(function (it) {
        if (!it || typeof it !== 'object') return;
        var opt = button('opt');
        opt.dir = 'auto';
        var num = el('span', 'num', str(it.n) + '.');
        num.dir = 'ltr';
        opt.appendChild(num);
        if (ownUrl(it.image)) opt.appendChild(lazyImage(it.image, 'thumb'));
        else opt.appendChild(el('span', 'emo', str(it.emoji)));
        var q = el('span', 'q', str(it.question) + (it.sub ? '  \u25B8' : ''));
        q.dir = 'auto';
        opt.appendChild(q);
        opt.addEventListener('click', function () {
          sendText(str(it.token) || str(it.n), (str(it.emoji) + ' ' + str(it.question)).trim());
        });
        bubble.appendChild(opt);
      });
      if (str(menu.level)) {
        var nav = el('div', 'nav');
        var back = '\u2B05 ' + t('web_back');
        var home = '\u{1F3E0} ' + t('web_main_menu');
        // The arrow is a picture of a direction: it turns round in a mirrored page.
        var backBtn = button('pill', null, function () {
          sendText('#b', back);
        });
        backBtn.append(el('span', 'arrow', '\u2B05'), ' ' + t('web_back'));
        nav.append(
          backBtn,
          button('pill', home, function () {
            sendText('menu', home);
          }),
        );
        bubble.appendChild(nav);
      }
      if (str(menu.footer)) bubble.appendChild(richText(el('div', 'menu-foot'), str(menu.footer)));
    } else {
      if (ownUrl(m.image)) {
        var img = lazyImage(m.image, 'pic');
        img.addEventListener('load', scrollEnd, { once: true });
        bubble.appendChild(img);
      }
      if (ownUrl(m.audio)) {
        var au = el('audio', 'voice');
        au.controls = true;
        au.preload = 'metadata';
        au.src = m.audio;
        bubble.appendChild(au);
      }
      if (str(m.text)) bubble.appendChild(richText(el('div', 'txt'), str(m.text)));
      var buttons = Array.isArray(m.buttons) ? m.buttons : [];
      var bar = el('div', 'btns');
      buttons.forEach(function (b) {
        if (!b || typeof b !== 'object') return;
        var label = str(b.label) || str(b.send);
        if (!label) return;
        var pill = button('pill', label, function () {
          sendText(str(b.send) || label, label);
        });
        pill.dir = 'auto';
        bar.appendChild(pill);
      });
      if (bar.childNodes.length) bubble.appendChild(bar);
    }
    if (str(m.time)) {
      var time = el('span', 'time', str(m.time));
      time.dir = 'auto';
      bubble.appendChild(time);
    }
    row.appendChild(bubble);
    return row;
  }

  // ---------------------------------------------------------------- history

  function showAll(list, historyLoad) {
    var lastMenu = -1;
    if (historyLoad)
      list.forEach(function (m, i) {
        if (m && m.menu) lastMenu = i;
      });
    list.forEach(function (m, i) {
      addMessage(m, historyLoad && !!(m && m.menu) && i !== lastMenu);
    });
  }

  function setOlder(more) {
    if (ui.older) ui.older.remove();
    ui.older = null;
    if (!more) return;
    ui.older = button('older', '\u2B06 ' + t('web_older'), loadOlder);
    ui.list.insertBefore(ui.older, ui.list.firstChild);
  }

  function loadHistory() {
    return api('/api/history').then(
      function (j) {
        if (j._status === 401) return reload();
        if (j.ok) {
          var list = Array.isArray(j.messages) ? j.messages : [];
          showAll(list, true);
          if (list.length && list[0] && tsOf(list[0])) firstTs = tsOf(list[0]);
          setOlder(!!j.more);
          scrollEnd();
        }
        poll();
      },
      function () {
        poll();
      },
    );
  }

  function loadOlder() {
    var btn = ui.older;
    btn.disabled = true;
    api('/api/history?before=' + firstTs).then(
      function (j) {
        if (!j.ok) {
          btn.disabled = false;
          return;
        }
        var anchor = btn.nextSibling;
        var h0 = ui.list.scrollHeight;
        var top0 = ui.list.scrollTop;
        var day = null;
        (Array.isArray(j.messages) ? j.messages : []).forEach(function (m) {
          if (!firstSight(m)) return;
          var ts = tsOf(m);
          if (ts && (!firstTs || ts < firstTs)) firstTs = ts;
          var d = dayLabel(ts || Date.now(), Date.now(), t('web_today'));
          if (d !== day) {
            ui.list.insertBefore(dayLine(d), anchor);
            day = d;
          }
          ui.list.insertBefore(buildRow(m, !!m.menu), anchor);
        });
        setOlder(!!j.more);
        ui.list.scrollTop = top0 + (ui.list.scrollHeight - h0);
      },
      function () {
        btn.disabled = false;
      },
    );
  }

  // ---------------------------------------------------------------- sending

  function removeRetry() {
    if (ui.retry) ui.retry.remove();
    ui.retry = null;
  }

  function offerRetry(text, display) {
    removeRetry();
    var row = el('div', 'row retry-row');
    row.appendChild(
      button('retry', '\u27F3 ' + t('web_no_reply'), function () {
        removeRetry();
        sendText(text, display || text);
      }),
    );
    ui.retry = row;
    insertRow(row);
    scrollEnd();
  }

  function sendText(text, display) {
    text = String(text == null ? '' : text).trim();
    if (!text) return;
    if (!display) {
      ui.input.value = '';
      autosize();
    }
    removeRetry();
    var since = lastBotTs;
    api('/api/send', { text: text, display: display || '' }).then(
      function (j) {
        if (j._status === 401) return reload();
        if (!j.ok) {
          if (str(j.message)) addLocal(str(j.message));
          else offerRetry(text, display);
          return;
        }
        startWatch(text, display, since);
      },
      function () {
        offerRetry(text, display);
      },
    );
  }

  // One timer for the page: re-read the chat when no answer came, then offer to send again.
  function startWatch(text, display, since) {
    clearTimeout(watch);
    watch = setTimeout(function () {
      watch = null;
      if (lastBotTs > since) return;
      watch = setTimeout(function () {
        watch = null;
        if (lastBotTs <= since) offerRetry(text, display);
      }, 7000);
      api('/api/history').then(
        function (j) {
          if (j._status === 401) return reload();
          if (j.ok && Array.isArray(j.messages)) showAll(j.messages, false);
          poll();
        },
        function () {
          poll();
        },
      );
    }, 8000);
  }

  // ---------------------------------------------------------------- poll loop

  // While the server cannot be reached, a short request every second tells when it
  // is back: the poll's own retry would wait out the backoff and then the whole hold.
  var PROBE_MS = 1000;
  var recover = null; // the running loop's "the server answers again" step

  // Any answer of the server while the loop waits after a failure ends the outage.
  function answered(status) {
    if (recover && status > 0 && status < 500) recover();
  }

  function poll(banner) {
    banner = banner || ui.banner;
    var gen = ++pollGen;
    var failures = 0;
    var retry = null;
    var probe = null;
    function stopWaiting() {
      clearTimeout(retry);
      clearTimeout(probe);
      retry = probe = null;
      recover = null;
    }
    function fail(unreached) {
      failures += 1;
      if (failures >= 2) banner.hidden = false;
      stopWaiting();
      retry = setTimeout(turn, backoff(failures));
      recover = function () {
        if (gen !== pollGen) return;
        stopWaiting();
        failures = 0;
        banner.hidden = true;
        turn();
      };
      // A server that answers with an error is up: it gets the full backoff.
      if (unreached) probe = setTimeout(check, PROBE_MS);
    }
    function check() {
      probe = null;
      if (gen !== pollGen || !recover) return;
      api('/api/me', undefined, 5000).then(
        function (j) {
          if (gen === pollGen && recover && j._status !== 200) probe = setTimeout(check, PROBE_MS);
        },
        function () {
          if (gen === pollGen && recover) probe = setTimeout(check, PROBE_MS);
        },
      );
    }
    function turn() {
      if (gen !== pollGen) return;
      stopWaiting();
      api('/api/poll?after=' + lastTs + '&typing=' + (typingShown ? 1 : 0), undefined, 35000).then(
        function (j) {
          if (gen !== pollGen) return;
          if (j._status === 401) return reload();
          if (!j.ok) return fail(false);
          failures = 0;
          banner.hidden = true;
          (Array.isArray(j.messages) ? j.messages : []).forEach(function (m) {
            addMessage(m, false);
          });
          if (!!j.typing !== typingShown) showTyping(!!j.typing);
          turn();
        },
        function () {
          if (gen === pollGen) fail(true);
        },
      );
    }
    turn();
  }

  // ---------------------------------------------------------------- dialogs

  function closeDialog() {
    if (dialog) dialog();
    dialog = null;
  }

  function openDialog(box, onClose) {
    closeDialog();
    var veil = el('div', 'veil');
    box.classList.add('dialog');
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    veil.appendChild(box);
    var closed = false;
    var close = function () {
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

  function showProfile() {
    var box = el('div', 'profile');
    var pic = el('div', 'avatar');
    pic.appendChild(icon('person'));
    var digits = str(me.phone).replace(/\D/g, '');
    var num = el('div', 'phone', digits ? '+' + digits : '');
    num.dir = 'ltr';
    var name = str(me.wa_name) || str(me.name);
    box.append(pic, el('div', 'pname', name), el('div', 'muted', t('web_logged_in_as')), num);
    var isOpen = true;
    var close = openDialog(box, function () {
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
              var img = el('img', 'avatar-img');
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

  function askClear() {
    var box = el('div', 'confirm');
    box.append(el('h2', null, t('web_clear_q')), el('p', 'muted', t('web_clear_note')));
    var row = el('div', 'dialog-btns');
    var close = openDialog(box);
    row.append(
      button('btn', t('web_yes'), function () {
        close();
        api('/api/chat/clear', {}).then(function (j) {
          if (j._status === 401) return reload();
          if (!j.ok) return;
          Array.from(ui.list.childNodes).forEach(function (n) {
            if (n !== ui.typing) n.remove();
          });
          seen = new Set();
          lastDay = '';
          firstTs = 0;
          ui.older = null;
          ui.retry = null;
          loadHistory();
        }, function () {});
      }),
      button('btn ghost', t('web_no'), close),
    );
    box.appendChild(row);
  }

  function logout() {
    pollGen += 1;
    api('/api/auth/logout', {}).then(reload, function () {});
  }

  // ---------------------------------------------------------------- voice

  function setupMic(btn) {
    var rec = null;
    var stream = null;
    var chunks = [];
    var ticker = null;
    var limit = null;
    var started = 0;

    function tick() {
      ui.input.placeholder = '\u25CF ' + t('web_recording') + ' ' + recLabel(Date.now() - started);
    }

    function finish() {
      var r = rec;
      rec = null;
      if (stream) stream.getTracks().forEach(function (tr) {
        tr.stop();
      });
      stream = null;
      clearInterval(ticker);
      clearTimeout(limit);
      btn.classList.remove('recording');
      ui.input.placeholder = t('web_type_message');
      var type = (r && r.mimeType ? r.mimeType : '').split(';')[0].trim() || 'audio/webm';
      var blob = new Blob(chunks, { type: type });
      chunks = [];
      if (blob.size < 800) return;
      fetch('/api/voice', {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': type },
        body: blob,
      })
        .then(function (res) {
          return res.text().then(function (txt) {
            var j = {};
            try {
              j = JSON.parse(txt) || {};
            } catch (e) {
              j = {};
            }
            if (res.status === 401) return reload();
            if (!j.ok && str(j.message)) addLocal(str(j.message));
            else if (!j.ok) addLocal(t('web_error'));
          });
        })
        .catch(function () {
          addLocal(t('web_error'));
        });
    }

    btn.addEventListener('click', function () {
      if (rec) {
        if (rec.state !== 'inactive') rec.stop();
        return;
      }
      navigator.mediaDevices
        .getUserMedia({
          audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
        })
        .then(function (s) {
          stream = s;
          var type = pickType(function (x) {
            return MediaRecorder.isTypeSupported(x);
          });
          rec = type ? new MediaRecorder(s, { mimeType: type }) : new MediaRecorder(s);
          chunks = [];
          rec.addEventListener('dataavailable', function (e) {
            if (e.data && e.data.size) chunks.push(e.data);
          });
          rec.addEventListener('stop', finish);
          rec.start();
          started = Date.now();
          btn.classList.add('recording');
          tick();
          ticker = setInterval(tick, 250);
          limit = setTimeout(function () {
            if (rec && rec.state !== 'inactive') rec.stop();
          }, 60000);
        })
        .catch(function () {
          if (stream) stream.getTracks().forEach(function (tr) {
            tr.stop();
          });
          stream = null;
          rec = null;
          addLocal(t('web_mic_denied'));
        });
    });
  }

  // ---------------------------------------------------------------- go

  document.addEventListener('DOMContentLoaded', function () {
    app = document.getElementById('app');
    if (!app) return;
    app.classList.add('app');
    document.addEventListener('visibilitychange', function () {
      if (!document.hidden && ui.list && ui.list.isConnected) poll();
    });
    start();
  });
})();
