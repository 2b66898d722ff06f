// The chat page's pure parts: the rich-text scanner, the texts filled in, the day
// line, the poll's backoff and the voice recording's clock and type. No DOM here,
// so node tests them.

// WhatsApp-style emphasis, code and links, as a list of pieces:
// {k: 'text'|'b'|'i'|'s'|'code'|'link', v: text}; emphasis also carries `c`, the
// pieces of its own text, so marks nest ("_0 or *back*_"). A mark opens only where
// a word starts and closes where one ends, on the same line, so "snake_case" and
// "2*3*4" stay as written.
const MARKS = { '*': 'b', _: 'i', '~': 's' };
const WORD = /[\p{L}\p{N}\p{M}]/u;
const LINK = /^https?:\/\/\S+/;
function wordAt(s, i) {
  return i >= 0 && i < s.length && WORD.test(s.charAt(i));
}
function blankAt(s, i) {
  return i < 0 || i >= s.length || /\s/.test(s.charAt(i));
}
// Where the mark opened at `i` closes, or -1.
function closeOf(s, i) {
  const ch = s.charAt(i);
  for (let j = i + 2; j < s.length; j++) {
    const c = s.charAt(j);
    if (c === '\n') return -1;
    if (c === ch && !blankAt(s, j - 1) && !wordAt(s, j + 1)) return j;
  }
  return -1;
}
export function scanRich(text) {
  const s = String(text == null ? '' : text);
  const out = [];
  let plain = '';
  function flush() {
    if (plain) out.push({ k: 'text', v: plain });
    plain = '';
  }
  let i = 0;
  while (i < s.length) {
    const ch = s.charAt(i);
    if (s.startsWith('```', i)) {
      const end = s.indexOf('```', i + 4);
      if (end > i + 3) {
        flush();
        out.push({ k: 'code', v: s.slice(i + 3, end) });
        i = end + 3;
        continue;
      }
    }
    if (ch === 'h' && !wordAt(s, i - 1)) {
      const link = LINK.exec(s.slice(i, i + 2048));
      if (link) {
        flush();
        out.push({ k: 'link', v: link[0] });
        i += link[0].length;
        continue;
      }
    }
    if (MARKS[ch] && !wordAt(s, i - 1) && !blankAt(s, i + 1)) {
      const close = closeOf(s, i);
      if (close > 0) {
        flush();
        const inner = s.slice(i + 1, close);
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
export function fillText(table, key, values) {
  const s = table && Object.prototype.hasOwnProperty.call(table, key) ? String(table[key]) : key;
  if (!values) return s;
  return s.replace(/\{(\w+)\}/g, function (all, name) {
    return Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : all;
  });
}

// The day line of a message: `today` for today's, else the local date.
export function dayLabel(ts, now, today) {
  const d = new Date(ts);
  const n = new Date(now);
  if (d.getFullYear() === n.getFullYear() && d.getMonth() === n.getMonth() &&
      d.getDate() === n.getDate())
    return today;
  return d.toLocaleDateString();
}

// The wait before the next poll after `failures` failures in a row.
export function backoff(failures) {
  return Math.min(10000, 1000 * failures);
}

// "0:" and the whole seconds of a recording, at least two digits.
export function recLabel(ms) {
  const s = Math.max(0, Math.round(ms / 1000));
  return '0:' + (s < 10 ? '0' + s : String(s));
}

// Recording types in the order they are preferred.
const REC_TYPES = ['audio/webm;codecs=opus', 'audio/ogg;codecs=opus', 'audio/mp4'];
export function pickType(supported) {
  for (let i = 0; i < REC_TYPES.length; i++) if (supported(REC_TYPES[i])) return REC_TYPES[i];
  return '';
}
