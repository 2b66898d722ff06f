// The rule editor: the rule tree on the left, the form of one rule on the right.
import { S, ACC, t, act, quiet, api, upload, loadEmoji, level, refresh } from './shell.js';
import { el, dialog, toast, table, group, grid, formRows, example, timingBox, download, chooseFile, formDialog, button, input, hint, askYes } from './ui.js';
import { area, select, setOptions, check, row, cell } from './page_common.js';
import { treeOrder, parentChoices } from './rule_tree.js';
import { filterEmoji } from './filters.js';
import { SOURCES, HEADER_KEYS, PUSHPIN, rowShown, formValues, collectFaq, asksQuery, exportRules, shopCurrency }
  from './rule_form.js';

const EM = '\u2003';
const NBSP3 = '\u00A0\u00A0\u00A0';
const HEADER_LABELS = ['Cookie', 'User-Agent', 'Authorization', 'Content-Type', 'Accept', 'Referer'];
const HEADER_SAMPLES = ['sessionid=abc123', 'Mozilla/5.0', 'Bearer 8f2a91c4', 'application/json', 'application/json', 'https://myshop.pk/'];

function apiCell(f) {
  const url = String(f.target_url || '');
  let out;
  if (f.source === 'mysql') out = cell(t('src_mysql_short'), 'info');
  else if (f.source === 'get' || f.source === 'post') out = cell(f.source.toUpperCase(), 'info');
  else if (url.includes('{query}')) out = cell(t('api_asks'), 'info');
  else if (url) out = cell(t('api_live'), 'ok');
  else out = cell('-', '');
  if (f.credit_on) out = cell(out.text + '  \u{1F4B3}' + (f.credit_cost ?? ''), out.tone);
  return out;
}

export function ruleRows(faqs) {
  return treeOrder(faqs).map(({ index, depth, children }) => {
    const f = faqs[index] || {};
    return {
      index,
      pos: String(index + 1),
      icon: (f.emoji || PUSHPIN) + (f.image_url ? ' \u{1F5BC}' : ''),
      question: EM.repeat(depth) + (depth ? '\u21B3 ' : '') + String(f.question ?? '') + (children ? '  \u25B8 ' + children : ''),
      api: apiCell(f),
    };
  });
}

let listSeq = 0;
function suggest(placeholder) {
  const i = input('text', '', placeholder);
  const list = el('datalist');
  list.id = 'qv-dl-' + ++listSeq;
  i.setAttribute('list', list.id);
  const node = el('span', 'suggest');
  node.appendChild(i);
  node.appendChild(list);
  return {
    node, input: i,
    fill(items) {
      while (list.firstChild) list.removeChild(list.firstChild);
      for (const it of items) {
        const o = el('option');
        o.value = String(it);
        list.appendChild(o);
      }
    },
  };
}

function numberField(min, max, step) {
  const i = input('number');
  if (min !== undefined) i.min = String(min);
  if (max !== undefined) i.max = String(max);
  if (step) i.step = String(step);
  return i;
}

async function mysqlList(fields) {
  const r = await api('/admin/api/action', { action: 'mysql_list', acc: ACC, ...fields });
  if (!r || !r.ok) {
    toast((r && r.message) || t('m_web_error'), true);
    return null;
  }
  return Array.isArray(r.items) ? r.items.map(String) : [];
}

async function emojiPicker() {
  const groups = await loadEmoji();
  const body = el('div', 'emoji-pick');
  const search = input('search', '', t('dlg_emoji_search'));
  const gridBox = el('div', 'emoji-grid');
  body.appendChild(search);
  body.appendChild(gridBox);
  let close = null;
  const draw = () => {
    while (gridBox.firstChild) gridBox.removeChild(gridBox.firstChild);
    for (const [, list] of filterEmoji(groups, search.value)) {
      for (const [emoji, name] of list) {
        const b = el('button', 'emoji', String(emoji));
        b.type = 'button';
        b.title = String(name ?? '');
        b.addEventListener('click', () => close && close(String(emoji)));
        gridBox.appendChild(b);
      }
    }
  };
  search.addEventListener('input', draw);
  draw();
  const picked = await dialog({
    title: t('dlg_emoji_title'), body,
    buttons: [{ text: t('btn_close'), value: null, ghost: true }],
    onOpen: (c) => { close = c; },
  });
  return picked;
}

export function build(root) {
  const g = grid('split');
  const left = el('div', 'split-left');
  left.appendChild(hint(t('hint_rules_file')));
  const tbl = table({
    columns: [{ key: 'pos', label: '#' }, { key: 'icon', label: t('col_icon') },
      { key: 'question', label: t('col_question') }, { key: 'api', label: t('col_api') }],
    empty: t('empty_rules'),
    selectable: true,
    onSelect: (key) => load(Number(key)),
  });
  left.appendChild(tbl.node);

  // --- the form's controls
  const c = {
    emoji: button(PUSHPIN, async () => {
      const e = await emojiPicker();
      if (e) c.emoji.textContent = e;
    }, 'ghost emoji-btn'),
    thumb: el('img', 'thumb'),
    picName: el('span', 'muted'),
    parent: select([]),
    submenu_stay: check(t('opt_submenu_stay')),
    orderable: check(t('opt_orderable')),
    price_on: check(t('opt_price_on')),
    currency: select([]),
    price: numberField(0, undefined, '0.01'),
    qty_ask: check(t('opt_qty_ask')),
    qty_max: numberField(1, 99),
    question: input('text'),
    keywords: input('text', '', 'samosa, samose, rate'),
    answer: area('', 4),
    source: select(SOURCES.map((s) => [s, t('src_' + s)])),
    target_url: input('text', '', 'https://api.myshop.pk/order?id={query}'),
    http_mode: select(['full', 'json', 'match'].map((m) => [m, t('http_' + m)])),
    json_key: input('text', '', 'data.status'),
    http_match: input('text', '', 'delivered, success'),
    headers: HEADER_KEYS.map((k, i) => input('text', '', HEADER_SAMPLES[i])),
    http_custom_headers: area('X-API-Key: 8f2a91c4', 3),
    http_body_type: select(['json', 'form', 'raw'].map((m) => [m, t('body_' + m)])),
    http_body: area('{"order_id": "{query}"}', 3),
    mysql_db: suggest('shop'),
    mysql_table: suggest('orders'),
    mysql_column: suggest('order_no'),
    mysql_match: select([['exact', t('match_exact')], ['contains', t('match_contains')]]),
    mysql_show: input('text', '', 'status, total'),
    skipBox: el('div', 'skip-box'),
    mysql_limit: numberField(1, 50),
    mysql_counter: check(t('opt_mysql_counter')),
    mysql_counter_text: input('text', '', '( Result {n} )'),
    sticky: check(t('opt_sticky')),
    credit_on: check(t('opt_credit_on')),
    credit_cost: numberField(0),
    credit_match: input('text', '', 'name'),
  };
  c.thumb.alt = '';
  // Each field is named after its rule key (also what the browser tests find).
  for (const [k, v] of Object.entries(c)) {
    const n = (v && (v.input || v.box)) || v;
    if (n && /^(INPUT|SELECT|TEXTAREA)$/.test(n.tagName)) n.name = k;
  }
  c.headers.forEach((h, n) => { h.name = 'header_' + HEADER_KEYS[n]; });
  let image = '';
  let skipCols = [];
  let skipTicked = new Set();
  let hours = timingBox({ prefix: 'order_hours', label: t('opt_rule_hours_on') });

  const picRow = row(c.thumb, c.picName,
    button(t('btn_choose_picture'), async () => {
      const file = await chooseFile('image/png,image/jpeg,image/webp,image/gif');
      if (!file) return;
      const r = await upload(file, 'rule');
      if (r._status === 401) return;
      if (r.ok) setPicture(String(r.name || ''), String(r.url || ''));
      else toast(r.message || t('m_web_error'), true);
    }, 'ghost'),
    button(t('btn_remove'), () => setPicture('', ''), 'ghost'));
  function setPicture(name, url) {
    image = name;
    c.picName.textContent = name || t('lbl_no_picture');
    c.thumb.hidden = !url;
    if (url) c.thumb.src = url;
    else c.thumb.removeAttribute('src');
  }

  const ordersHint = hint(t('hint_orders_off'));
  const creditOffHint = hint(t('hint_credit_off'));
  const srcExample = example('');
  const testBtn = button(t('btn_test_request'), () => testRequest(), 'ghost');
  const loadDbBtn = button(t('btn_load'), async () => {
    const items = await mysqlList({});
    if (items) c.mysql_db.fill(items);
  }, 'ghost');
  const headerGroup = group(t('grp_http_headers'));
  headerGroup.body.appendChild(formRows([
    ...HEADER_KEYS.map((k, i) => ({ label: HEADER_LABELS[i], field: c.headers[i] })),
    { label: t('lbl_custom_headers'), field: c.http_custom_headers },
  ]));
  headerGroup.body.appendChild(example(t('ex_custom_headers')));
  headerGroup.body.appendChild(example(t('ex_http_headers')));

  // Rows in order: [row key for rowShown, label, field node, full width].
  const ROWS = [
    ['', t('lbl_icon'), c.emoji],
    ['', t('lbl_picture'), picRow],
    ['', '', example(t('ex_rule_picture')), true],
    ['', t('lbl_parent'), c.parent],
    ['', '', c.submenu_stay.node, true],
    ['', '', row(c.orderable.node, ordersHint), true],
    ['', '', row(c.price_on.node, el('span', 'lbl', t('lbl_currency')), c.currency, el('span', 'lbl', t('lbl_price')), c.price), true],
    ['', '', example(t('ex_price')), true],
    ['', '', row(c.qty_ask.node, el('span', 'lbl', t('lbl_qty_max')), c.qty_max), true],
    ['', '', example(t('ex_qty')), true],
    ['', '', hours.node, true],
    ['', '', example(t('ex_rule_hours')), true],
    ['', '', hint(t('hint_submenu')), true],
    ['', '', example(t('ex_submenu')), true],
    ['', t('lbl_question'), c.question],
    ['', t('lbl_keywords'), c.keywords],
    ['', t('lbl_answer'), c.answer],
    ['', t('lbl_source'), c.source],
    ['url', t('lbl_api_url'), c.target_url],
    ['http_mode', t('lbl_http_mode'), c.http_mode],
    ['json_key', t('lbl_json_key'), c.json_key],
    ['json_fields', '', example(t('ex_json_fields')), true],
    ['http_match', t('lbl_http_match_words'), c.http_match],
    ['http_match', '', example(t('ex_http_match')), true],
    ['headers', '', headerGroup.node, true],
    ['body', t('lbl_http_body_type'), c.http_body_type],
    ['body', t('lbl_http_body'), c.http_body],
    ['body', '', example(t('ex_http_body')), true],
    ['test', '', row(testBtn), true],
    ['mysql', t('lbl_mysql_db'), row(c.mysql_db.node, loadDbBtn)],
    ['mysql', t('lbl_mysql_table'), c.mysql_table.node],
    ['mysql', t('lbl_mysql_column'), c.mysql_column.node],
    ['mysql', t('lbl_mysql_match'), c.mysql_match],
    ['mysql', t('lbl_mysql_show'), c.mysql_show],
    ['mysql', t('lbl_mysql_skip'), c.skipBox],
    ['mysql', t('lbl_mysql_limit'), c.mysql_limit],
    ['mysql', '', c.mysql_counter.node, true],
    ['mysql', t('lbl_mysql_counter_text'), c.mysql_counter_text],
    ['mysql', '', example(t('ex_mysql_counter')), true],
    ['sticky', '', c.sticky.node, true],
    ['sticky', '', example(t('ex_sticky')), true],
    ['credit_on', '', c.credit_on.node, true],
    ['credit_box', t('lbl_credit_cost'), c.credit_cost],
    ['credit_box', t('lbl_credit_match'), c.credit_match],
    ['credit_box', '', example(t('ex_credit_rule')), true],
    ['credit_box', '', creditOffHint, true],
    ['', '', srcExample, true],
    ['', '', hint(t('hint_rule')), true],
    ['', '', example(t('ex_rule_keywords')), true],
  ];
  const form = formRows(ROWS.map(([, label, field, full]) => ({ label, field, full: !!full })));
  // The form's nodes of each entry (a full row is one node, any other a label and
  // its field), to show and hide them by source.
  const wrappers = [];
  {
    let n = form.firstChild;
    for (const [, , , full] of ROWS) {
      const nodes = [n];
      n = n.nextSibling;
      if (!full) {
        nodes.push(n);
        n = n.nextSibling;
      }
      wrappers.push(nodes);
    }
  }

  function applyRows() {
    const v = { source: c.source.value, http_mode: c.http_mode.value, credit_on: c.credit_on.box.checked };
    ROWS.forEach(([key], i) => {
      if (key) for (const n of wrappers[i]) n.hidden = !rowShown(key, v);
    });
    srcExample.textContent = '';
    srcExample.appendChild(document.createTextNode(t('lbl_example') + ': ' + t('ex_src_' + v.source)));
  }
  for (const ctl of [c.source, c.http_mode]) ctl.addEventListener('change', applyRows);
  c.credit_on.box.addEventListener('change', applyRows);

  const mode = el('div', 'mode-line');
  const upBtn = button('\u25B2', () => move(-1), 'ghost');
  const downBtn = button('\u25BC', () => move(1), 'ghost');
  const saveBtn = button(t('btn_save'), () => save());
  const delBtn = button(t('btn_delete'), () => remove(), 'danger');
  const editor = group(t('grp_rule_editor'));
  editor.body.appendChild(mode);
  editor.body.appendChild(form);
  editor.body.appendChild(row(button(t('btn_new'), () => load(null), 'ghost'), saveBtn, delBtn));

  left.appendChild(row(upBtn, downBtn,
    button(t('btn_import'), () => importRules(), 'ghost'),
    button(t('btn_export'), () => download('rules.json', exportRules(S.faqs)), 'ghost'),
    button(t('btn_preview'), () => dialog({
      title: t('btn_preview'), body: el('pre', 'textbox', String(S.menu_preview ?? '')),
      buttons: [{ text: t('btn_close'), value: null, ghost: true }],
    }), 'ghost')));
  g.appendChild(left);
  g.appendChild(editor.node);
  root.appendChild(g);

  // --- loading and collecting
  let index = null;      // the loaded rule's position, null for a new rule
  let loadedId = '';     // its id, to find it again after a move

  function drawSkip() {
    while (c.skipBox.firstChild) c.skipBox.removeChild(c.skipBox.firstChild);
    const names = [...skipCols, ...[...skipTicked].filter((n) => !skipCols.includes(n))];
    if (!names.length) c.skipBox.appendChild(hint(t('lbl_cols_load_hint')));
    for (const n of names) {
      const ch = check(n);
      ch.box.checked = skipTicked.has(n);
      ch.box.disabled = level('rules') < 2;
      ch.box.addEventListener('change', () => {
        if (ch.box.checked) skipTicked.add(n);
        else skipTicked.delete(n);
      });
      c.skipBox.appendChild(ch.node);
    }
  }

  // The parent list holds only the chosen entry until the user opens it: sizing a
  // selection of hundreds of rules costs more than drawing the rest of the page.
  let parents = [];
  let parentsFull = false;
  function parentEntries() {
    const faqs = S.faqs || [];
    parents = [['', t('main_menu_choice')], ...parentChoices(faqs, index).map(({ index: i, depth }) => {
      const f = faqs[i];
      return [String(f.id), NBSP3.repeat(depth) + (f.emoji || PUSHPIN) + ' ' + String(f.question ?? '')];
    })];
  }
  function showParent(id) {
    parentEntries();
    const chosen = parents.find(([v]) => v === id) || parents[0];
    parentsFull = false;
    setOptions(c.parent, chosen[0] ? [parents[0], chosen] : [parents[0]]);
    c.parent.value = chosen[0];
  }
  function fillParents() {
    if (parentsFull) return;
    const keep = c.parent.value;
    parentsFull = true;
    setOptions(c.parent, parents);
    c.parent.value = keep;
  }
  for (const ev of ['mousedown', 'focus', 'keydown']) c.parent.addEventListener(ev, fillParents);

  function fillCurrencies(current) {
    const list = (S.choices && Array.isArray(S.choices.currencies) && S.choices.currencies.length)
      ? S.choices.currencies.map((p) => [String(p[0]), String(p[1] ?? p[0])]) : [['PKR', 'PKR']];
    if (current && !list.some(([v]) => v === current)) list.push([current, current]);
    setOptions(c.currency, list);
    c.currency.value = current;
  }

  function load(i) {
    const faqs = S.faqs || [];
    const rule = i === null || i === undefined || !faqs[i] ? null : faqs[i];
    index = rule ? i : null;
    loadedId = rule ? String(rule.id ?? '') : '';
    const v = formValues(rule, shopCurrency(S));
    c.emoji.textContent = v.emoji;
    setPicture(v.image, v.image_url);
    showParent(v.parent);
    for (const k of ['submenu_stay', 'orderable', 'price_on', 'qty_ask', 'mysql_counter', 'sticky', 'credit_on']) c[k].box.checked = v[k];
    fillCurrencies(v.currency);
    for (const k of ['price', 'qty_max', 'question', 'keywords', 'answer', 'source', 'target_url', 'http_mode', 'json_key',
      'http_match', 'http_custom_headers', 'http_body_type', 'http_body', 'mysql_match', 'mysql_show', 'mysql_limit',
      'mysql_counter_text', 'credit_cost', 'credit_match']) c[k].value = String(v[k]);
    HEADER_KEYS.forEach((k, n) => { c.headers[n].value = v.http_headers[k]; });
    for (const k of ['mysql_db', 'mysql_table', 'mysql_column']) c[k].input.value = v[k];
    skipCols = [];
    skipTicked = new Set(v.mysql_skip);
    drawSkip();
    const fresh = timingBox({ prefix: 'order_hours', label: t('opt_rule_hours_on'), values: v.hours });
    hours.node.replaceWith(fresh.node);
    hours = fresh;
    if (level('rules') < 2) for (const n of hours.node.querySelectorAll('input, select')) n.disabled = true;
    mode.textContent = index === null ? t('mode_new') : t('mode_edit', { n: index + 1 });
    tbl.selected = index;
    moveButtons();
    applyRows();
    if (v.source === 'mysql' && v.mysql_db && v.mysql_table) loadColumns();
  }

  function collect() {
    const v = {
      emoji: c.emoji.textContent, image, parent: c.parent.value,
      http_headers: Object.fromEntries(HEADER_KEYS.map((k, n) => [k, c.headers[n].value])),
      mysql_db: c.mysql_db.input.value, mysql_table: c.mysql_table.input.value, mysql_column: c.mysql_column.input.value,
      mysql_skip: [...skipTicked],
    };
    for (const k of ['submenu_stay', 'orderable', 'price_on', 'qty_ask', 'mysql_counter', 'sticky', 'credit_on']) v[k] = c[k].box.checked;
    for (const k of ['price', 'qty_max', 'question', 'keywords', 'answer', 'source', 'target_url', 'http_mode', 'json_key',
      'http_match', 'http_custom_headers', 'http_body_type', 'http_body', 'mysql_match', 'mysql_show', 'mysql_limit',
      'mysql_counter_text', 'credit_cost', 'credit_match', 'currency']) v[k] = c[k].value;
    return collectFaq(v, shopCurrency(S), hours.read());
  }

  async function loadColumns() {
    const db = c.mysql_db.input.value.trim();
    const tableName = c.mysql_table.input.value.trim();
    if (!db || !tableName) return;
    const items = await mysqlList({ db, table: tableName });
    if (!items) return;
    c.mysql_column.fill(items);
    skipCols = items;
    drawSkip();
  }
  c.mysql_db.input.addEventListener('change', async () => {
    const db = c.mysql_db.input.value.trim();
    if (!db) return;
    const items = await mysqlList({ db });
    if (items) c.mysql_table.fill(items);
  });
  c.mysql_table.input.addEventListener('change', loadColumns);

  function siblings() {
    const faqs = S.faqs || [];
    if (index === null || !faqs[index]) return [];
    const p = String(faqs[index].parent ?? '');
    return faqs.map((f, i) => [f, i]).filter(([f]) => String((f && f.parent) ?? '') === p).map(([, i]) => i);
  }
  // Loading a rule must not wake the buttons of a view-only user.
  function moveButtons() {
    const sib = siblings();
    const ro = level('rules') < 2;
    upBtn.disabled = ro || index === null || sib[0] === index;
    downBtn.disabled = ro || index === null || sib[sib.length - 1] === index;
    delBtn.disabled = ro || index === null;
  }

  function findById(id) {
    const i = (S.faqs || []).findIndex((f) => f && String(f.id ?? '') === id);
    return i < 0 ? null : i;
  }

  // The loaded rule's position now, from a fresh state: another user's change may
  // have moved it, and an index alone would then change or delete a different rule.
  // Null when it is gone.
  async function where() {
    if (!loadedId) return index;
    await refresh();
    return findById(loadedId);
  }

  async function move(direction) {
    const at0 = index === null ? null : await where();
    if (at0 === null) return;
    const id = loadedId;
    await act('move_faq', { index: at0, id, direction });
    const at = findById(id);
    if (at !== null) load(at);
  }

  async function save() {
    // A rule deleted meanwhile is saved as a new one rather than over another.
    const at0 = index === null ? null : await where();
    const wasNew = at0 === null;
    if (wasNew && !(await replaceAsked(collect()))) return;
    const r = await act('save_faq', { index: at0, id: wasNew ? '' : loadedId, faq: collect() });
    if (!r || !r.ok) return;
    if (wasNew) load(null);
    else {
      const at = findById(loadedId);
      if (at !== null) {
        index = at;
        tbl.selected = at;
      }
    }
  }

  async function remove() {
    if (index === null) return;
    const q = String(((S.faqs || [])[index] || {}).question ?? '');
    if (!(await askYes(t('q_delete_rule'), true, q))) return;
    const at0 = await where();
    if (at0 !== null) await act('delete_faq', { index: at0, id: loadedId });
    load(null);
  }

  async function importRules() {
    const file = await chooseFile('.json,application/json');
    if (!file) return;
    let data;
    try {
      data = JSON.parse(await file.text());
    } catch {
      return toast(t('m_import_bad'), true);
    }
    await act('import_faqs', { data });
  }

  async function testRequest() {
    const faq = collect();
    let value = '';
    if (asksQuery(faq)) {
      const r = await formDialog(t('btn_test_request'), [{ key: 'value', label: t('q_test_value'), value: '1001' }]);
      if (!r) return;
      value = r.value;
    }
    const r = await quiet('test_request', { faq, value });
    if (!r || !r.ok) return toast((r && r.message) || t('m_web_error'), true);
    const body = el('div', 'test-result');
    body.appendChild(el('div', 'lbl', t('lbl_test_reply')));
    body.appendChild(el('pre', 'textbox', String(r.reply ?? '')));
    body.appendChild(el('div', 'lbl', t('lbl_test_raw')));
    body.appendChild(el('pre', 'textbox', String(r.raw ?? '')));
    await dialog({ title: t('btn_test_request'), body, buttons: [{ text: t('btn_close'), value: null, ghost: true }] });
  }

  load(null);
  let lastFaqs = null;
  return {
    update() {
      const faqs = S.faqs || [];
      ordersHint.hidden = !!S.orders_on;
      creditOffHint.hidden = !!(S.settings && S.settings.credits_enabled);
      if (faqs === lastFaqs) return;
      lastFaqs = faqs;
      const at = loadedId ? findById(loadedId) : null;
      if (at !== null && at !== index) {
        index = at;
        mode.textContent = t('mode_edit', { n: index + 1 });
        tbl.selected = index;
      }
      tbl.update(ruleRows(faqs), (r) => r.index);
      // The loaded rule keeps its place; its parent list follows the tree.
      const keep = c.parent.value;
      const full = parentsFull;
      showParent(keep);
      if (full) fillParents();
      moveButtons();
    },
  };
}

// A new rule whose question a rule of the same menu already has replaces that
// rule: the owner is asked first, with the rule named.
async function replaceAsked(faq) {
  const key = (q) => String(q ?? '').trim().toLowerCase();
  const list = S.faqs || [];
  const at = list.findIndex((f) => f && String(f.parent ?? '') === String(faq.parent ?? '')
    && key(f.question) === key(faq.question));
  if (at < 0) return true;
  return askYes(t('q_replace_rule', { n: at + 1, q: String(list[at].question ?? '') }), true, t('q_replace_rule_text'));
}
