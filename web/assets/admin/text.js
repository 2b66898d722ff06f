// Interface texts: lookup by key with named values. No DOM access.

// "&&" made "&" (the texts are shared with the desktop window, where "&&" stands
// for one ampersand), then every {name} of `vals` replaced by the value's text in
// one pass: values are data, never read as texts themselves.
export function fill(text, vals) {
  let s = String(text).split('&&').join('&');
  if (vals && typeof vals === 'object')
    s = s.replace(/\{([^{}]+)\}/g, (whole, k) =>
      Object.prototype.hasOwnProperty.call(vals, k) ? (vals[k] == null ? '' : String(vals[k])) : whole,
    );
  return s;
}

// The text of `key` in `T`; an unknown key shows the key itself.
export function tr(T, key, vals) {
  const s = T && Object.prototype.hasOwnProperty.call(T, key) && typeof T[key] === 'string' ? T[key] : key;
  return fill(s, vals);
}
