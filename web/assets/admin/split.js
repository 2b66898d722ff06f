// Reading a polled state without parsing what did not change: the text is cut
// into its top-level keys, a key whose text equals last time's keeps last time's
// object, and only changed keys are parsed (their parts shared with last time's
// where equal). No DOM access.
import { keepSame } from './same.js';

const isSpace = (c) => c === 32 || c === 10 || c === 13 || c === 9;

// The end of the string that starts at `i` (an opening quote): the index after
// its closing quote, or -1.
function stringEnd(text, i) {
  let j = i + 1;
  for (;;) {
    const q = text.indexOf('"', j);
    if (q < 0) return -1;
    let back = 0;
    while (text.charCodeAt(q - 1 - back) === 92) back++;
    if (back % 2 === 0) return q + 1;
    j = q + 1;
  }
}

// The top-level keys of a JSON object's text as [key text, value text] pairs in
// order, or null when the text is not one object of that shape. Values are not
// checked here: parsing them does that. `known` (key text to value text) lets a
// value that starts with last time's text whole be taken without scanning it: a
// complete JSON value ends where its text ends.
export function topLevel(text, known = null) {
  const n = text.length;
  let i = 0;
  while (i < n && isSpace(text.charCodeAt(i))) i++;
  if (text.charCodeAt(i) !== 123) return null;
  i++;
  const out = [];
  while (i < n && isSpace(text.charCodeAt(i))) i++;
  if (text.charCodeAt(i) === 125) {
    i++;
  } else {
    for (;;) {
      while (i < n && isSpace(text.charCodeAt(i))) i++;
      if (text.charCodeAt(i) !== 34) return null;
      const keyEnd = stringEnd(text, i);
      if (keyEnd < 0) return null;
      const key = text.slice(i, keyEnd);
      i = keyEnd;
      while (i < n && isSpace(text.charCodeAt(i))) i++;
      if (text.charCodeAt(i) !== 58) return null;
      i++;
      while (i < n && isSpace(text.charCodeAt(i))) i++;
      const start = i;
      let depth = 0;
      const last = known && known.get(key);
      // (A slice compared whole is much faster than startsWith on long texts.)
      if (last && text.slice(i, i + last.length) === last) {
        let k = i + last.length;
        while (k < n && isSpace(text.charCodeAt(k))) k++;
        const c = text.charCodeAt(k);
        if (c === 44 || c === 125) i = k;
      }
      for (; i < n; i++) {
        const c = text.charCodeAt(i);
        if (c === 34) {
          const e = stringEnd(text, i);
          if (e < 0) return null;
          i = e - 1;
        } else if (c === 123 || c === 91) {
          depth++;
        } else if (c === 125 || c === 93) {
          if (depth === 0) break;
          depth--;
        } else if (c === 44 && depth === 0) {
          break;
        }
      }
      let end = i;
      while (end > start && isSpace(text.charCodeAt(end - 1))) end--;
      if (end === start || depth !== 0) return null;
      out.push([key, text.slice(start, end)]);
      if (i >= n) return null;
      if (text.charCodeAt(i) === 44) {
        i++;
        continue;
      }
      if (text.charCodeAt(i) !== 125) return null;
      i++;
      break;
    }
  }
  while (i < n && isSpace(text.charCodeAt(i))) i++;
  return i === n ? out : null;
}

function put(doc, key, value) {
  if (key === '__proto__') Object.defineProperty(doc, key, { value, enumerable: true, writable: true, configurable: true });
  else doc[key] = value;
}

// Parses a state's text against the last one read (`prev`: what this returned
// then, or null). Gives { doc, raws }; throws like JSON.parse on a text that is
// not JSON. A text that is not an object is parsed whole.
export function parseShared(text, prev) {
  const old = prev && prev.raws && prev.doc && typeof prev.doc === 'object' ? prev : null;
  const parts = topLevel(text, old && old.raws);
  if (!parts) return { doc: JSON.parse(text), raws: null };
  const doc = {};
  const raws = new Map();
  for (const [keyText, valueText] of parts) {
    const key = JSON.parse(keyText);
    raws.set(keyText, valueText);
    const had = old && Object.prototype.hasOwnProperty.call(old.doc, key);
    if (had && old.raws.get(keyText) === valueText) put(doc, key, old.doc[key]);
    else put(doc, key, had ? keepSame(old.doc[key], JSON.parse(valueText)) : JSON.parse(valueText));
  }
  return { doc, raws };
}
