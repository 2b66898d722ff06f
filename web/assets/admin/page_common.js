// Small builders the pages share.
import { el } from './ui.js';

export function area(placeholder, rows) {
  const a = el('textarea');
  if (placeholder) a.placeholder = placeholder;
  a.rows = rows || 4;
  return a;
}

// One entry of a selection or a suggestion list.
export function option(parent, value, text) {
  parent.appendChild(new Option(String(text ?? ''), String(value ?? '')));
}

// A selection from [value, text] pairs; `value`, when given, is the one chosen.
export function select(entries, value, disabled) {
  const s = el('select');
  setOptions(s, entries);
  if (value !== undefined) s.value = String(value ?? '');
  s.disabled = !!disabled;
  return s;
}

// Replaces the entries, keeping the chosen value when it is still offered.
export function setOptions(s, entries) {
  const keep = s.value;
  const frag = document.createDocumentFragment();
  for (const [value, text] of entries) option(frag, value, text);
  while (s.firstChild) s.removeChild(s.firstChild);
  s.appendChild(frag);
  if (entries.some(([v]) => String(v) === keep)) s.value = keep;
}

export function check(label) {
  const box = el('input');
  box.type = 'checkbox';
  const node = el('label', 'check');
  node.append(box, el('span', null, label));
  return { node, box };
}

export function row(...nodes) {
  const r = el('div', 'row');
  for (const n of nodes) if (n) r.appendChild(n);
  return r;
}

// A table cell with a tone.
export function cell(text, tone) {
  return { text, tone };
}
