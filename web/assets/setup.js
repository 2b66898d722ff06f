// First setup: the setup code, then the Master Admin, then done. The texts come in
// the card's data-t; every text goes into the page as text, never as markup.
(function () {
  'use strict';
  const card = document.getElementById('setup');
  if (!card) return;
  let T = {};
  try {
    T = JSON.parse(card.getAttribute('data-t') || '{}') || {};
  } catch (e) {
    T = {};
  }
  let code = '';

  function t(key, fallback) {
    return Object.prototype.hasOwnProperty.call(T, key) ? String(T[key]) : fallback || '';
  }

  function failed() {
    return { ok: false, message: t('m_web_error', 'Error') };
  }

  // Every screen's one request: the remembered code goes with it, and a reply is
  // read as JSON whatever its status (so a refusal's message shows).
  function request(body) {
    body.code = code;
    return fetch('/setup/api', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      credentials: 'same-origin',
    })
      .then(function (r) {
        return r.json();
      })
      .then(function (j) {
        return j && typeof j === 'object' && !Array.isArray(j) ? j : failed();
      }, failed);
  }

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function start(title) {
    while (card.firstChild) card.removeChild(card.firstChild);
    const img = el('img', 'logo big');
    img.src = '/logo.svg';
    img.alt = '';
    card.appendChild(img);
    card.appendChild(el('h1', 'login-title', title));
    // Staff users or saved secrets that the key file no longer opens: said on
    // every screen until setup is done.
    if (t('key_lost')) {
      const lost = el('p', 'key-lost', t('key_lost'));
      lost.style.color = 'var(--bad)';
      lost.style.whiteSpace = 'pre-wrap';
      card.appendChild(lost);
    }
  }

  // A screen of fields and one button; its action answers the text to show under
  // the fields ('' for none).
  function screen(title, hint, fields, action) {
    start(title);
    if (hint) card.appendChild(el('p', 'notice hint', hint));
    const inputs = fields.map(function (f) {
      const i = el('input');
      i.name = f.name;
      i.placeholder = f.label;
      i.type = f.hidden ? 'password' : 'text';
      i.autocomplete = 'off';
      card.appendChild(i);
      return i;
    });
    const err = el('p', 'err login-error tone-bad', '');
    const btn = el('button', 'btn', t('btn_next'));
    btn.type = 'button';
    card.appendChild(err);
    card.appendChild(btn);

    function submit() {
      if (btn.disabled) return;
      btn.disabled = true;
      err.textContent = '';
      const values = {};
      inputs.forEach(function (i) {
        values[i.name] = i.value.trim();
      });
      Promise.resolve()
        .then(function () {
          return action(values);
        })
        .then(null, function () {
          return t('m_web_error', 'Error');
        })
        .then(function (msg) {
          btn.disabled = false;
          if (msg) err.textContent = msg;
        });
    }
    btn.addEventListener('click', submit);
    inputs.forEach(function (i) {
      i.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') {
          e.preventDefault();
          submit();
        }
      });
    });
    if (inputs.length) inputs[0].focus();
    return { inputs: inputs, button: btn };
  }

  function doneScreen() {
    start(t('setup_ok'));
    card.appendChild(el('p', 'notice hint', t('setup_done')));
    const a = el('a', 'btn', t('btn_open_panel'));
    a.href = '/admin';
    a.style.textDecoration = 'none';
    a.style.display = 'inline-block';
    a.style.marginTop = '14px';
    card.appendChild(a);
  }

  function masterScreen(status) {
    if (status.done) return doneScreen();
    const fields = [
      { name: 'username', label: t('ph_username') },
      { name: 'password', label: t('ph_password'), hidden: true },
      { name: 'repeat', label: t('lbl_pw_repeat'), hidden: true },
    ];
    if (status.legacy)
      fields.push({ name: 'legacy', label: t('lbl_old_password', 'Old password'), hidden: true });
    screen(t('setup_title'), t('setup_master_hint'), fields, function (v) {
      return request({
        action: 'master',
        username: v.username,
        password: v.password,
        repeat: v.repeat,
        legacy: v.legacy || '',
      }).then(function (r) {
        if (r.ok) {
          doneScreen();
          return '';
        }
        return r.message ? String(r.message) : '';
      });
    });
  }

  function codeScreen() {
    const hint = t('setup_code_hint').replace('{f}', function () {
      return t('file');
    });
    return screen(t('setup_title'), hint, [{ name: 'code', label: t('setup_code') }], function (v) {
      code = v.code;
      return request({ action: 'status' }).then(function (r) {
        if (r.done) {
          doneScreen();
          return '';
        }
        if (r.ok) {
          masterScreen(r);
          return '';
        }
        return r.message ? String(r.message) : '';
      });
    });
  }

  const first = codeScreen();
  // A code handed over in the address is used at once and leaves the address bar.
  const m = /^#code=([0-9]{6})$/.exec(window.location.hash);
  if (m) {
    try {
      window.history.replaceState(null, '', '/setup');
    } catch (e) {
      // the code screen still submits
    }
    first.inputs[0].value = m[1];
    first.button.click();
  }
})();
