// The admin panel's UI kit. Every page is built from createElement and textContent
// only: text from customers, staff or the vendor never becomes markup.
import { S, t } from './state.js';
import { toShown, toStored, daysTicked, daysStored } from './timing.js';

// ---------------------------------------------------------------- elements

export function el(tag, cls, text) {
  const n = document.createElement(tag);
  if (cls) n.className = cls;
  if (text !== undefined && text !== null) n.textContent = String(text);
  return n;
}

export function clear(node) {
  while (node.firstChild) node.removeChild(node.firstChild);
  return node;
}

export function button(text, onClick, kind = '') {
  const b = el('button', kind || null, text);
  b.type = 'button';
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

export function input(type = 'text', value = '', placeholder = '') {
  const i = el('input');
  i.type = type;
  i.value = value == null ? '' : String(value);
  if (placeholder) i.placeholder = placeholder;
  return i;
}

// A text with one of the tones ok, bad, wait, info, off.
export function toned(text, tone, tag = 'span') {
  return el(tag, tone ? 'tone-' + tone : null, text);
}

const SVG = 'http://www.w3.org/2000/svg';
// A line icon: 24 by 24 units stroked in the current colour.
export function icon(path) {
  const s = document.createElementNS(SVG, 'svg');
  s.setAttribute('viewBox', '0 0 24 24');
  s.setAttribute('class', 'icon');
  s.setAttribute('aria-hidden', 'true');
  const p = document.createElementNS(SVG, 'path');
  p.setAttribute('d', path);
  s.appendChild(p);
  return s;
}

// ---------------------------------------------------------------- dialogs

let openDialogs = 0;
export function dialogOpen() {
  return openDialogs > 0;
}

// A dialog over a dark backdrop that closes only through its buttons; resolves with
// the pressed button's value. `body`: a node, a list of nodes or a text; `wide`: the
// 580 px dialog; `onOpen(close)`: gets a function that closes it with a value;
// `onPress(value)`: asked before a button closes it, false keeps it open.
export function dialog({ title = '', body = null, buttons = [], wide = false, cls = '', onOpen = null, onPress = null }) {
  return new Promise((resolve) => {
    let done = false;
    const close = (value) => {
      if (done) return;
      done = true;
      back.remove();
      openDialogs--;
      resolve(value);
    };
    const back = el('div', 'dlg-back');
    const box = el('div', 'dlg' + (wide ? ' wide' : '') + (cls ? ' ' + cls : ''));
    box.setAttribute('role', 'dialog');
    box.appendChild(el('div', 'dlg-title', title));
    const inner = el('div', 'dlg-body');
    for (const n of [].concat(body ?? []))
      if (n !== null && n !== undefined) inner.appendChild(typeof n === 'object' ? n : el('div', null, n));
    box.appendChild(inner);
    const bar = el('div', 'dlg-buttons');
    for (const b of buttons) {
      const kind = b.danger ? 'danger' : b.ghost ? 'ghost' : b.warn ? 'warn' : '';
      const btn = button(b.text, async () => {
        if (onPress) {
          btn.disabled = true;
          const go = await onPress(b.value);
          btn.disabled = false;
          if (go === false) return;
        }
        close(b.value);
      }, kind);
      bar.appendChild(btn);
    }
    box.appendChild(bar);
    back.appendChild(box);
    document.body.appendChild(back);
    openDialogs++;
    if (onOpen) onOpen(close);
    // The first field gets the cursor once the dialog is up, unless the user has
    // already gone to a field of it: what he types must stay where he put it.
    setTimeout(() => {
      if (box.contains(document.activeElement)) return;
      const f = inner.querySelector('input:not([type=checkbox]):not([type=radio]), textarea');
      if (f) f.focus();
    }, 30);
  });
}

// A yes/no question; true only for yes. `text` is an optional line under the question.
export async function askYes(question, danger = false, text = '') {
  const v = await dialog({
    title: question,
    body: text ? el('div', 'dlg-text', text) : null,
    buttons: [
      { text: t('btn_yes'), value: true, danger },
      { text: t('btn_no'), value: false, ghost: true },
    ],
  });
  return v === true;
}

// A form: one labelled field per entry (a text area when long); the map of trimmed
// values on save, null on cancel. `submit(values)`, when given, runs on save and
// a false answer keeps the form open with what was typed.
export async function formDialog(title, entries, hint = '', submit = null) {
  const fields = {};
  const form = el('div', 'form');
  if (hint) form.appendChild(el('div', 'hint full', hint));
  for (const e of entries) {
    const f = e.long ? el('textarea') : input('text', '', e.placeholder || '');
    f.value = e.value == null ? '' : String(e.value);
    fields[e.key] = f;
    const lab = el('label', null, e.label);
    form.append(lab, f);
  }
  const read = () => {
    const out = {};
    for (const [k, f] of Object.entries(fields)) out[k] = f.value.trim();
    return out;
  };
  const ok = await dialog({
    title,
    body: form,
    buttons: [
      { text: t('btn_save'), value: true },
      { text: t('btn_cancel'), value: false, ghost: true },
    ],
    onPress: submit ? async (v) => !v || (await submit(read())) !== false : null,
  });
  return ok ? read() : null;
}

// The password re-ask: the typed password (may be empty), or null on cancel.
export async function askPassword(title) {
  const f = input('password', '', t('ph_password'));
  f.autocomplete = 'current-password';
  const form = el('div', 'form');
  form.append(el('label', null, t('ph_password')), f);
  const ok = await dialog({
    title,
    body: form,
    buttons: [
      { text: t('btn_ok'), value: true, danger: true },
      { text: t('btn_cancel'), value: false, ghost: true },
    ],
  });
  return ok ? f.value : null;
}

// ---------------------------------------------------------------- messages

let toastBox = null;
export function toast(text, error = false) {
  const msg = text == null ? '' : String(text);
  if (!msg) return;
  if (!toastBox || !toastBox.isConnected) {
    toastBox = el('div', 'toasts');
    document.body.appendChild(toastBox);
  }
  const n = el('div', 'toast' + (error ? ' error' : ''), msg);
  toastBox.appendChild(n);
  setTimeout(() => n.remove(), error ? 6000 : 3500);
}

// ---------------------------------------------------------------- layout

export function group(title) {
  const node = el('fieldset', 'group');
  if (title) node.appendChild(el('legend', null, title));
  const body = el('div', 'group-body');
  node.appendChild(body);
  return { node, body };
}

// 'grid2', 'grid4' or 'split'.
export function grid(kind) {
  return el('div', kind);
}

// Label and field rows; a row marked full spans both columns.
export function formRows(rows) {
  const form = el('div', 'form');
  for (const r of rows) {
    if (r.full) {
      const cell = el('div', 'full');
      if (r.label) cell.appendChild(el('label', null, r.label));
      if (r.field) cell.appendChild(r.field);
      form.appendChild(cell);
    } else {
      form.append(el('label', null, r.label ?? ''), r.field ?? el('span'));
    }
  }
  return form;
}

export function example(text) {
  return el('div', 'example', t('lbl_example') + ': ' + text);
}

export function hint(text) {
  return el('div', 'hint', text);
}

// A bar of buttons of which one is marked; each entry's page is built into its own
// box at once (`build(box)`; what it returns is kept in `parts`). The bar stays
// usable on view-only pages.
export function subPages(entries) {
  const node = el('div', 'subpages');
  const bar = el('div', 'subbar');
  const pages = el('div', 'subpage-area');
  node.append(bar, pages);
  const boxes = {};
  const buttons = {};
  const parts = {};
  let cur = null;
  const show = (key) => {
    if (!(key in boxes)) return;
    cur = key;
    for (const k of Object.keys(boxes)) {
      boxes[k].hidden = k !== key;
      buttons[k].classList.toggle('on', k === key);
    }
  };
  for (const e of entries) {
    buttons[e.key] = button(e.label, () => show(e.key), 'ghost');
    bar.appendChild(buttons[e.key]);
    boxes[e.key] = el('div', 'subpage');
    pages.appendChild(boxes[e.key]);
    parts[e.key] = e.build ? e.build(boxes[e.key]) : undefined;
  }
  if (entries.length) show(entries[0].key);
  return { node, bar, show, parts, current: () => cur };
}

// A progress bar; a value below 0 shows the sliding bar of an unknown progress.
export function progress(value) {
  const node = el('div', 'progress');
  node.appendChild(el('div', 'bar'));
  setProgress(node, value);
  return node;
}

export function setProgress(node, value) {
  const v = Number(value);
  const bar = node.firstChild;
  if (!(v >= 0)) {
    node.classList.add('sliding');
    bar.style.width = '';
  } else {
    node.classList.remove('sliding');
    bar.style.width = Math.min(100, v) + '%';
  }
}

// ---------------------------------------------------------------- tables

const ROW_H = 26; // px: fixed in the style sheet, so long lists draw only the rows in view
const ALL_ROWS = 150; // at most this many rows are drawn whole

function cellValue(col, row) {
  const v = typeof col.value === 'function' ? col.value(row) : row?.[col.key];
  if (v && typeof v === 'object' && 'text' in v) return { text: v.text == null ? '' : String(v.text), tone: v.tone };
  const tone = typeof col.tone === 'function' ? col.tone(row) : col.tone;
  return { text: v === null || v === undefined ? '' : String(v), tone };
}

// A table with a header that stays in view, one row across the columns with the
// empty text, tooltips, and a selection kept across redraws (key 0 included).
// Long lists draw only the rows in view.
export function table({ columns, empty = '', selectable = false, onSelect = null }) {
  const node = el('div', 'tbox');
  const tbl = el('table', 'grid-table' + (selectable ? ' selectable' : ''));
  const head = el('thead');
  const hr = el('tr');
  for (const c of columns) hr.appendChild(el('th', null, c.label ?? ''));
  head.appendChild(hr);
  const body = el('tbody');
  tbl.append(head, body);
  node.appendChild(tbl);

  let rows = [];
  let keyOf = (r, i) => i;
  let selected = null;
  let drawn = '';

  // The cells of row i, and whether it is the selected one.
  const cellsOf = (i) => {
    const row = rows[i];
    return { sel: selectable && selected !== null && keyOf(row, i) === selected, cells: columns.map((c) => cellValue(c, row)) };
  };
  const rowNode = (i, c) => {
    const tr = el('tr', c.sel ? 'sel' : null);
    tr.dataset.i = String(i);
    for (const { text, tone } of c.cells) {
      const td = el('td', tone ? 'tone-' + tone : null, text);
      td.title = text;
      tr.appendChild(td);
    }
    return tr;
  };
  const spacer = (h) => {
    const tr = el('tr', 'spacer');
    const td = el('td');
    td.colSpan = columns.length;
    td.style.height = h + 'px';
    tr.appendChild(td);
    return tr;
  };
  // Draws the rows in view; nothing is written when they show what they showed.
  const draw = () => {
    if (!rows.length) {
      if (drawn === 'empty') return;
      drawn = 'empty';
      clear(body);
      const tr = el('tr', 'empty');
      const td = el('td', null, empty);
      td.colSpan = columns.length;
      tr.appendChild(td);
      body.appendChild(tr);
      return;
    }
    let from = 0;
    let to = rows.length;
    if (rows.length > ALL_ROWS) {
      // The box's height and scroll come from their own events: reading them here
      // would force a layout on every redraw.
      const span = Math.ceil(viewH / ROW_H) + 20;
      // A shorter list than the scroll position reached (a search after scrolling
      // far down) still shows its last rows: the box scrolls back to them.
      from = Math.max(0, Math.min(Math.floor(scrollTop / ROW_H) - 10, rows.length - span));
      to = Math.min(rows.length, from + span);
    }
    const shown = [];
    for (let i = from; i < to; i++) shown.push(cellsOf(i));
    const mark = JSON.stringify([from, to, rows.length, shown]);
    if (drawn === mark) return;
    drawn = mark;
    const frag = document.createDocumentFragment();
    if (from > 0) frag.appendChild(spacer(from * ROW_H));
    shown.forEach((c, n) => frag.appendChild(rowNode(from + n, c)));
    if (to < rows.length) frag.appendChild(spacer((rows.length - to) * ROW_H));
    clear(body);
    body.appendChild(frag);
  };
  let viewH = 420;
  let scrollTop = 0;
  node.addEventListener(
    'scroll',
    () => {
      scrollTop = node.scrollTop;
      if (rows.length > ALL_ROWS) draw();
    },
    { passive: true },
  );
  new ResizeObserver(() => {
    const h = node.clientHeight;
    if (h && h !== viewH) {
      viewH = h;
      if (rows.length > ALL_ROWS) draw();
    }
  }).observe(node);
  body.addEventListener('click', (ev) => {
    if (!selectable) return;
    const tr = ev.target.closest('tr');
    if (!tr || tr.dataset.i === undefined) return;
    const i = +tr.dataset.i;
    selected = keyOf(rows[i], i);
    for (const r of body.querySelectorAll('tr.sel')) r.classList.remove('sel');
    tr.classList.add('sel');
    if (onSelect) onSelect(selected, rows[i]);
  });

  return {
    node,
    // `rows`: a list; `key(row, index)` gives a row's key (the index by default).
    update(list, key) {
      rows = Array.isArray(list) ? list : [];
      if (key) keyOf = key;
      draw();
    },
    get selected() {
      return selected;
    },
    set selected(k) {
      selected = k === undefined ? null : k;
      draw();
    },
    // The selected row, or undefined when its key is no longer listed.
    selectedRow() {
      if (selected === null) return undefined;
      return rows.find((r, i) => keyOf(r, i) === selected);
    },
    rows: () => rows,
  };
}

// ---------------------------------------------------------------- the timing box

// Five values named by the prefix: _on, _days, _from, _to, _tz. `values` holds
// them (missing ones take their defaults); read() gives them back.
export function timingBox({ prefix, values = {}, label = '', status = null }) {
  const node = el('div', 'timing');
  const on = input('checkbox');
  on.checked = !!values[prefix + '_on'];
  const onRow = el('label', 'check');
  onRow.append(on, el('span', null, label || t('opt_rule_hours_on')));
  const inner = el('div', 'timing-body');
  const dayBoxes = [];
  const days = el('div', 'days');
  daysTicked(values[prefix + '_days']).forEach((ticked, d) => {
    const c = input('checkbox');
    c.checked = ticked;
    dayBoxes.push(c);
    const l = el('label', 'check');
    l.append(c, el('span', null, t('day_' + d)));
    days.appendChild(l);
  });
  const timeField = (stored) => {
    const shown = toShown(stored);
    const h = el('select');
    for (let i = 1; i <= 12; i++) h.appendChild(new Option(String(i), String(i), false, i === shown.hour));
    const m = el('select');
    for (let i = 0; i < 60; i += 5)
      m.appendChild(new Option(String(i).padStart(2, '0'), String(i), false, i === shown.minute));
    const ap = el('select');
    ap.append(new Option('AM', 'am', false, !shown.pm), new Option('PM', 'pm', false, shown.pm));
    const box = el('span', 'time');
    box.append(h, el('span', null, ':'), m, ap);
    return { box, read: () => toStored({ hour: h.value, minute: m.value, pm: ap.value === 'pm' }) };
  };
  const from = timeField(values[prefix + '_from']);
  const to = timeField(values[prefix + '_to']);
  const tz = el('select');
  const zones = Array.isArray(S?.choices?.time_zones) ? S.choices.time_zones : [];
  const curTz = values[prefix + '_tz'] == null ? '' : String(values[prefix + '_tz']);
  tz.appendChild(new Option(t('tz_business'), '', false, curTz === ''));
  for (const z of zones) {
    const id = typeof z === 'string' ? z : String(z?.[0] ?? z?.id ?? '');
    if (!id) continue;
    tz.appendChild(new Option(id === 'auto' ? t('tz_auto') : id, id, false, id === curTz));
  }
  if (curTz && ![...tz.options].some((o) => o.value === curTz)) tz.appendChild(new Option(curTz, curTz, false, true));
  const times = el('div', 'times');
  times.append(from.box, el('span', null, ' – '), to.box, tz);
  inner.append(days, times, hint(t('hint_hours_overnight')));
  const statusLine = el('div');
  if (status !== null) inner.appendChild(statusLine);
  node.append(onRow, inner);
  const sync = () => (inner.hidden = !on.checked);
  on.addEventListener('change', sync);
  sync();
  return {
    node,
    read() {
      return {
        [prefix + '_on']: on.checked,
        [prefix + '_days']: daysStored(dayBoxes.map((c) => c.checked)),
        [prefix + '_from']: from.read(),
        [prefix + '_to']: to.read(),
        [prefix + '_tz']: tz.value,
      };
    },
    // The hours status text: ok tone when it holds the check mark, else bad.
    setStatus(text) {
      const s = text == null ? '' : String(text);
      statusLine.textContent = s;
      statusLine.className = s.includes('\u2705') ? 'tone-ok' : 'tone-bad';
    },
  };
}

// ---------------------------------------------------------------- QR, files, logs

// A canvas that draws a QR matrix (rows of on/off cells) on white, redrawn only
// when the matrix changes.
export function qrCanvas() {
  const node = el('canvas', 'qr');
  let last = null;
  return {
    node,
    draw(matrix) {
      const sig = Array.isArray(matrix) ? JSON.stringify(matrix) : '';
      if (sig === last) return false;
      last = sig;
      const n = sig ? matrix.length : 0;
      node.hidden = !n;
      if (!n) return true;
      const cell = Math.max(2, Math.floor(220 / n));
      node.width = node.height = cell * n;
      const g = node.getContext('2d');
      g.fillStyle = '#ffffff';
      g.fillRect(0, 0, node.width, node.height);
      g.fillStyle = '#000000';
      matrix.forEach((row, y) => {
        if (Array.isArray(row)) row.forEach((on, x) => on && g.fillRect(x * cell, y * cell, cell, cell));
      });
      return true;
    },
  };
}

// Offers `text` as a file built in the page.
export function download(name, text, type = 'application/json') {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = el('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// The browser's file chooser: the chosen File, or null when cancelled.
export function chooseFile(accept = '') {
  return new Promise((resolve) => {
    const f = input('file');
    if (accept) f.accept = accept;
    f.addEventListener('change', () => resolve(f.files && f.files[0] ? f.files[0] : null), { once: true });
    f.addEventListener('cancel', () => resolve(null), { once: true });
    f.click();
  });
}

const LEVEL_TONES = { error: 'bad', warn: 'wait', warning: 'wait' };

// One log line: a text as it is, or a log entry {time, source, level, message}
// with the time muted, the source marked and the message in its level's tone.
function logLine(entry) {
  const line = el('div', 'logline');
  if (!entry || typeof entry !== 'object') {
    line.textContent = entry == null ? '' : String(entry);
    return line;
  }
  const tone = LEVEL_TONES[entry.level];
  line.append(
    el('span', 'log-time', (entry.time ?? '') + ' '),
    el('span', 'log-source', '[' + (entry.source ?? '') + '] '),
    el('span', tone ? 'tone-' + tone : null, entry.message ?? ''),
  );
  return line;
}

// A log box that keeps its scroll position and follows the end only when the user
// was within 30 px of it. `set(lines)`: texts or log entries, oldest first.
export function logBox() {
  const node = el('div', 'logbox');
  let shown = null;
  return {
    node,
    set(lines) {
      const list = Array.isArray(lines) ? lines : lines == null ? [] : [lines];
      const sig = JSON.stringify(list);
      if (sig === shown) return;
      const follow = shown === null || node.scrollHeight - node.scrollTop - node.clientHeight <= 30;
      const keep = node.scrollTop;
      shown = sig;
      const frag = document.createDocumentFragment();
      for (const l of list) frag.appendChild(logLine(l));
      clear(node).appendChild(frag);
      node.scrollTop = follow ? node.scrollHeight : keep;
    },
  };
}
