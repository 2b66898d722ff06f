// A selection built from [value, text] entries, for the settings and staff pages.
import { el } from './ui.js';

export function option(select, value, text) {
  const o = el('option', '', text);
  o.value = value;
  select.appendChild(o);
}

export function select(entries, value, disabled) {
  const s = el('select');
  for (const [v, text] of entries) option(s, String(v), String(text));
  s.value = String(value ?? '');
  s.disabled = !!disabled;
  return s;
}
