// The settings page: fourteen sub-pages drawn from the settings table, one
// save for all of them, the immediate language and theme, and the backups.
import { ACC, S, act, api, backupCounts, forgetPages, level, onTopicCheck, quiet, refresh, reload, render, restoreFile,
  t, upload, withCorrections } from './shell.js';
import { askPassword, askYes, button, chooseFile, clear, dialog, dialogOpen, download, el, example,
  formRows, group, hint, subPages, table, timingBox, toast } from './ui.js';
import { option, select } from './page_common.js';
import { SUB_PAGES, buildSave, creditPreview, optionsOf, shownValue, usable } from './settings_table.js';
import { topicList, topicName, topicSearch, topicText, topicThrottle } from './topic.js';

const settingsOf = () => (S && S.settings) || {};

// A direct request: the action with the chosen account, no message, no refresh.
const direct = (action, data) => api('/admin/api/action', { action, acc: ACC, ...(data || {}) });

function toneLine(node, text, tone) {
  node.textContent = text || '';
  node.className = tone ? 'tone-' + tone : '';
}

// The picture of the logo and its stored name.
function logoPart(state) {
  const box = el('div', 'logo-part');
  const img = el('img', 'thumb72');
  img.alt = '';
  const none = el('span', 'muted', t('lbl_no_picture'));
  const show = (url) => {
    img.hidden = !url;
    none.hidden = !!url;
    if (url) img.src = url;
    else img.removeAttribute('src');
  };
  show(state.logo ? S.logo_url : '');
  const choose = button(t('btn_choose_picture'), async () => {
    const file = await chooseFile('image/png,image/jpeg,image/webp,image/gif');
    if (!file) return;
    const r = await upload(file, 'logo');
    if (r._status === 401) return;
    if (!r.ok) return toast(r.message || t('m_pic_read', { e: String(r._status || '') }), true);
    state.logo = r.name;
    show(r.url);
  });
  const remove = button(t('btn_remove'), () => {
    state.logo = '';
    show('');
  }, 'ghost');
  box.append(img, none, choose, remove);
  return box;
}

// The bot texts: one area for the chosen key, edits kept per key.
function messagesPart(state) {
  const box = el('div', 'messages-part');
  const pick = el('select');
  const desc = el('div', 'hint');
  const area = el('textarea', 'bot-text');
  const keys = Object.keys((S && S.defaults) || {});
  for (const k of keys) option(pick, k, t('dlg_' + k));
  let shown = keys[0] || '';
  const load = () => {
    shown = pick.value;
    desc.textContent = t('dsc_' + shown);
    area.value = state.texts[shown] ?? '';
  };
  area.addEventListener('input', () => {
    if (shown) state.texts[shown] = area.value;
    state.onText();
  });
  pick.addEventListener('change', load);
  const reset = button(t('btn_default_text'), () => {
    area.value = String(S.defaults[shown] ?? '');
    state.texts[shown] = area.value;
    state.onText();
  }, 'ghost');
  if (keys.length) load();
  box.append(pick, desc, area, reset);
  return box;
}

// The own-password form: usable also at view-only level.
function passwordPart() {
  const box = el('div', 'keep');
  const who = el('div', 'me-line', (S.me && S.me.username) || '');
  const mk = (label) => {
    const i = el('input');
    i.type = 'password';
    i.autocomplete = label === 'lbl_pw_current' ? 'current-password' : 'new-password';
    return { label: t(label), field: i };
  };
  const rows = [mk('lbl_pw_current'), mk('lbl_pw_new'), mk('lbl_pw_repeat')];
  const go = button(t('btn_set_password'), async () => {
    const [cur, nw, rep] = rows.map((r) => r.field.value);
    const r = await act('password_change', { password: cur, new: nw, repeat: rep });
    if (r.ok) for (const row of rows) row.field.value = '';
  });
  box.append(who, formRows(rows), go);
  return box;
}

function backupsPart() {
  const box = el('div', 'backups-part');
  const saveFile = (r) => {
    if (!r.ok) return toast(r.message || '?', true);
    download(r.file || 'backup.json', JSON.stringify(r.data, null, 2));
    if (r.message) toast(r.message);
  };
  const get = button(t('btn_backup_download'), async () => saveFile(await quiet('backup')));
  const restore = button(t('btn_restore_upload'), async () => {
    const file = await chooseFile('.json,application/json');
    if (!file) return;
    if (!/\.json$/i.test(file.name)) return toast(t('m_restore_bad'), true);
    const counts = await backupCounts(file);
    const about = file.name + '\n\n' + (counts ? counts + '\n\n' : '') + t('hint_backup');
    if (!(await askYes(t('q_restore_title'), true, about))) return;
    const pw = await askPassword(t('q_restore_title'));
    if (pw === null) return;
    const r = await restoreFile(file, pw);
    if (r._status === 401) return;
    toast(withCorrections(r) || (r.ok ? '' : t('m_restore_read', { e: String(r._status || '') })), !r.ok);
    forgetPages();
    await refresh();
  }, 'warn');
  const tbl = table({
    columns: [{ key: 'name', label: t('col_file') }, { key: 'time', label: t('col_time') },
      { key: 'size', label: t('col_size') }],
    empty: t('empty_kept_backups'),
    selectable: true,
  });
  const chosen = () => {
    const name = tbl.selected;
    const none = name === null || name === undefined || name === '';
    if (none) toast(t('m_select_row'), true);
    return none ? null : name;
  };
  const one = button(t('btn_download'), async () => {
    const name = chosen();
    if (name !== null) saveFile(await quiet('backup_file', { name }));
  }, 'ghost');
  const back = button(t('btn_restore_this'), async () => {
    const name = chosen();
    if (name === null) return;
    if (!(await askYes(t('q_restore_title'), true, name))) return;
    const pw = await askPassword(t('q_restore_title'));
    if (pw === null) return;
    // The action's own refresh brought the restored state: build the page from it.
    await act('restore_saved', { name, password: pw });
    forgetPages();
    render();
  }, 'warn');
  box.append(hint(t('hint_backup')), el('div', 'buttons'), example(t('ex_backup')),
    el('h4', '', t('lbl_kept_backups')), hint(t('hint_kept_backups')), tbl.node, el('div', 'buttons'));
  box.children[1].append(get, restore);
  box.children[6].append(one, back);
  return {
    node: box,
    update() {
      const rows = (S.backups || []).map((b) => ({
        name: String(b.name ?? ''), time: String(b.time ?? ''), size: `${b.size_kb ?? 0} KB`,
      }));
      tbl.update(rows, (r) => r.name);
    },
  };
}

function choiceSelect(list, value, onPick) {
  const s = select((list || []).filter(Array.isArray), value);
  s.addEventListener('change', () => onPick(s.value));
  return s;
}

// The theme's colours come from /theme.css: load it again to show them now.
function reloadTheme() {
  for (const link of document.querySelectorAll('link[rel="stylesheet"]'))
    if (new URL(link.href, location.href).pathname === '/theme.css') link.href = '/theme.css?v=' + Date.now();
}

function testPart(kind) {
  const box = el('div', 'test-part');
  const line = el('div', 'line');
  if (kind === 'ai') {
    const input = el('input');
    input.placeholder = t('ex_ai_test');
    const go = button(t('btn_try'), async () => {
      toneLine(line, t('lbl_checking'), 'wait');
      const r = await direct('ai_test', { text: input.value });
      toneLine(line, r.message, r.ok ? 'ok' : 'bad');
    }, 'ghost');
    box.append(input, go, line);
  } else if (kind === 'detect') {
    const go = button(t('btn_check'), async () => {
      toneLine(line, t('lbl_checking'), 'wait');
      const r = await quiet('mysql_detect');
      toneLine(line, r.message, r.ok ? 'ok' : 'bad');
    }, 'ghost');
    box.append(go, line);
  } else {
    const go = button(t('btn_test_connection'), async () => {
      toneLine(line, t('lbl_checking'), 'wait');
      const r = await direct('mysql_test');
      const dbs = Array.isArray(r.databases) ? r.databases.join(', ') : '';
      toneLine(line, [r.message, dbs].filter(Boolean).join(' '), r.ok ? 'ok' : 'bad');
    });
    box.append(go, line);
  }
  return box;
}

// One field's control and how to read it back.
function control(f, state) {
  const value = shownValue(f, S);
  let node;
  let read;
  if (f.ctl === 'check') {
    const box = el('input');
    box.type = 'checkbox';
    box.checked = value;
    box.dataset.key = f.key;
    node = el('label', 'check');
    node.append(box, document.createTextNode(' ' + t(f.label)));
    if (f.tip) node.title = t(f.tip);
    read = () => box.checked;
    return { node, read, input: box, full: true };
  }
  if (f.ctl === 'hours') {
    const tb = timingBox({ prefix: f.key, values: value, label: t('opt_' + f.key + '_on'), status: '' });
    return { node: tb.node, read: () => tb.read(), full: true, setStatus: tb.setStatus };
  }
  if (f.ctl === 'select') {
    node = el('select');
    for (const [v, text, isKey] of optionsOf(f, S.choices)) option(node, v, isKey ? t(text) : text);
    node.value = value;
  } else if (f.ctl === 'area') {
    node = el('textarea');
    node.rows = f.rows || 4;
    node.value = value;
  } else {
    node = el('input');
    node.type = { num: 'number', secret: 'password', datetime: 'datetime-local' }[f.ctl] || 'text';
    if (f.ctl === 'num') {
      if (f.min !== undefined) node.min = String(f.min);
      if (f.max !== undefined) node.max = String(f.max);
      node.step = f.step || '1';
    }
    if (f.ctl === 'secret') {
      node.autocomplete = 'new-password';
      node.placeholder = t(settingsOf()[f.key + '_saved'] ? 'lbl_secret_saved' : 'lbl_secret_none');
    }
    if (f.ph) node.placeholder = t(f.ph);
    if (f.suggest) {
      const list = el('datalist');
      list.id = 'suggest-' + f.key;
      for (const s of f.suggest) option(list, s, s);
      state.lists.push(list);
      node.setAttribute('list', list.id);
    }
    node.value = value;
  }
  node.dataset.key = f.key;
  read = () => node.value;
  return { node, read, input: node };
}

// The parts the table leaves to the page.
function customPart(f, state) {
  switch (f.key) {
    case 'language':
      return choiceSelect(S.choices.langs, S.choices.lang, async (code) => {
        if ((await act('set_language', { code })).ok) await reload();
      });
    case 'theme':
      return choiceSelect(S.choices.themes, S.choices.theme, async (key) => {
        if ((await act('set_theme', { key })).ok) reloadTheme();
      });
    case 'topic': {
      const box = el('div', 'topic-part');
      state.topicLine = el('span', 'topic-name');
      box.append(state.topicLine, button(t('btn_topic_choose'), () => openTopicPicker(false), 'ghost'));
      return box;
    }
    case 'messages': return messagesPart(state);
    case 'logo': return logoPart(state);
    case 'credit_preview':
      state.preview = el('pre', 'preview');
      return state.preview;
    case 'currency_line':
      state.currency = el('div', 'line');
      return state.currency;
    case 'closure_state':
      state.closure = el('div', 'line');
      return state.closure;
    case 'mysql_detect': return testPart('detect');
    case 'mysql_test': return testPart('mysql');
    case 'ai_test': return testPart('ai');
    case 'my_password': return passwordPart();
    case 'lock_now': return button(t('act_lock_now'), () => act('lock_software'), 'ghost');
    case 'backups': {
      state.backups = backupsPart();
      return state.backups.node;
    }
    default: return el('div');
  }
}

function buildGroup(g, state) {
  const gr = group(t(g.title));
  if (g.keep) gr.node.classList.add('keep');
  if (g.hint) gr.body.appendChild(hint(t(g.hint)));
  const rows = [];
  const flush = () => {
    if (rows.length) gr.body.appendChild(formRows(rows.splice(0)));
  };
  for (const f of g.fields) {
    if (f.desktop && S.app?.server) continue;
    let part;
    if (f.ctl === 'custom') {
      part = { node: customPart(f, state), full: !f.label };
    } else {
      part = control(f, state);
      state.controls.set(f.key, { field: f, ...part });
    }
    // A part of its own (a test, a form) is introduced by its hint; a field explained by it.
    const hintFirst = f.ctl === 'custom' && part.full && f.hint;
    if (hintFirst) {
      flush();
      gr.body.appendChild(hint(t(f.hint)));
    }
    rows.push({ label: part.full ? '' : t(f.label || f.key), field: part.node, full: part.full });
    if ((f.hint && !hintFirst) || f.ex) {
      flush();
      if (f.hint && !hintFirst) gr.body.appendChild(hint(t(f.hint)));
      if (f.ex) gr.body.appendChild(example(f.key === 'time_zone'
        ? t(f.ex, { t: (S.choices && S.choices.now) || '' }) : t(f.ex)));
    }
  }
  flush();
  if (g.ex) gr.body.appendChild(example(t(g.ex)));
  return gr.node;
}

let reopen = null;

export function build(root) {
  const settings = settingsOf();
  const state = {
    controls: new Map(),
    lists: [],
    logo: String(settings.bot_logo ?? ''),
    texts: {},
    onText: () => drawPreview(),
  };
  for (const k of Object.keys((S && S.defaults) || {}))
    state.texts[k] = String(settings[k] ?? S.defaults[k] ?? '');

  const pages = subPages(SUB_PAGES.map((p) => ({
    key: p.key,
    label: t(p.key),
    build: (box) => {
      for (const g of p.groups) box.appendChild(buildGroup(g, state));
    },
  })));
  // The page drawn again after its own save stays on the sub-page that was open.
  if (reopen) pages.show(reopen);
  reopen = null;
  const save = button(t('btn_save_settings'), async () => {
    const body = buildSave((f) => {
      const c = state.controls.get(f.key);
      return c ? c.read() : undefined;
    }, state.texts, state.logo);
    const r = await act('save_settings', body);
    // The action's own refresh brought the saved state: build the page from it.
    if (r.ok) {
      reopen = pages.current();
      forgetPages();
      render();
    }
  }, 'save');
  const bar = el('div', 'save-bar');
  bar.appendChild(save);
  root.append(pages.node, bar, ...state.lists);

  const valueOf = (key) => {
    const c = state.controls.get(key);
    return c ? c.read() : undefined;
  };
  const follow = () => {
    for (const c of state.controls.values())
      if (c.field.when) c.input.disabled = !usable(c.field, valueOf);
  };
  const mode = state.controls.get('seen_delay_mode');
  if (mode) mode.input.addEventListener('change', follow);
  function drawPreview() {
    if (!state.preview) return;
    const name = valueOf('bot_name') || (S.app && S.app.name) || '';
    state.preview.textContent = creditPreview(name, valueOf('credit_menu_style'),
      valueOf('credit_word'), state.texts.welcome_msg);
  }
  for (const k of ['bot_name', 'credit_menu_style', 'credit_word']) {
    const c = state.controls.get(k);
    if (c) c.input.addEventListener('input', drawPreview);
  }

  return {
    update() {
      follow();
      drawPreview();
      if (state.topicLine) {
        const lang = (S.app && S.app.lang) || (S.choices && S.choices.lang) || '';
        state.topicLine.textContent = topicText(S.choices, lang) || t('topic_none');
      }
      if (state.currency)
        state.currency.textContent = t('lbl_currency_from_country', { c: (S.choices && S.choices.shop_currency) || '' });
      if (state.closure) {
        const st = String(S.closure_state || 'off');
        toneLine(state.closure, t('closure_state_' + st, { t: S.closure_from_text || '' }),
          st === 'active' ? 'bad' : '');
      }
      for (const [key, c] of state.controls) {
        if (c.field.ctl !== 'hours') continue;
        c.setStatus((S.hours_status || {})[key] || '');
      }
      if (state.backups) state.backups.update();
    },
  };
}

// ---- the business-topic picker ----

const throttle = topicThrottle();

async function setTopic(key) {
  const r = await act('set_topic', { key });
  if (r.ok) await reload();
}

export async function openTopicPicker(auto) {
  const c = (S && S.choices) || {};
  const lang = (S.app && S.app.lang) || c.lang || '';
  const all = topicList(c);
  const body = el('div', 'topic-picker');
  if (auto) body.appendChild(el('div', 'alert', t('topic_alert')));
  const search = el('input');
  search.placeholder = t('topic_search_ph');
  const list = el('div', 'topic-list');
  let marked = null;
  const draw = () => {
    clear(list);
    const found = topicSearch(all, search.value);
    if (!found.length) list.appendChild(el('div', 'muted', t('topic_no_match')));
    for (const tp of found) {
      const b = el('button', 'topic' + (tp.key === marked ? ' marked' : ''));
      b.type = 'button';
      b.dataset.key = tp.key;
      b.append(el('span', 'icon', tp.icon), el('span', 'name', topicName(tp, lang)));
      const tag = tp.key === c.topic ? '\u2714 ' + t('topic_current') : tp.saved ? t('topic_saved_tag') : '';
      if (tag) b.appendChild(el('span', 'tag', tag));
      b.addEventListener('click', () => {
        marked = tp.key;
        for (const o of list.querySelectorAll('.topic')) o.classList.toggle('marked', o.dataset.key === marked);
      });
      list.appendChild(b);
    }
  };
  search.addEventListener('input', draw);
  body.append(hint(t('hint_topic')), search, list);
  draw();
  const choice = await dialog({
    title: t('topic_title'),
    wide: true,
    body,
    buttons: [{ text: t('btn_topic_choose'), value: 'choose' }, { text: t('btn_later'), value: 'later', ghost: true }],
  });
  if (auto) throttle.mark(Date.now());
  if (choice !== 'choose' || !marked || marked === c.topic) return;
  if (c.topic) {
    const tp = all.find((x) => x.key === marked);
    if (!(await askYes(t('lbl_topic'), false, t('q_topic_change', { t: `${tp.icon} ${tp.name}` })))) return;
  }
  await setTopic(marked);
}

// After every render: the picker opens by itself when no topic is chosen.
onTopicCheck(() => {
  const now = Date.now();
  if (!throttle.due(S, level('settings'), dialogOpen(), now)) return;
  throttle.mark(now);
  openTopicPicker(true);
});
