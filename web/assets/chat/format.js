// The chat page's pure parts: the rich-text scanner, the texts filled in, the day
// line, the poll's backoff and the voice recording's clock and type. No DOM here,
// so node tests them.

// WhatsApp-style emphasis, code and links, as a list of pieces:
// {k: 'text'|'b'|'i'|'s'|'code'|'link', v: text}; emphasis also carries `c`, the
// pieces of its own text, so marks nest ("_0 or *back*_"). A mark opens only where
// a word starts (or after a joined prefix letter) and closes where one ends, on the
// same line, so "snake_case" and "2*3*4" stay as written.
const MARKS = { '*': 'b', _: 'i', '~': 's' };
const WORD = /[\p{L}\p{N}\p{M}]/u;
const LINK = /^https?:\/\/\S+/;
// Arabic-script letters that join the next word ("و*remove*" is "and remove"); a
// mark opens after one standing alone.
const PREFIX = 'وبلفکك';
function wordAt(s, i) {
  return i >= 0 && i < s.length && WORD.test(s.charAt(i));
}
function prefixAt(s, i) {
  return i >= 0 && PREFIX.includes(s.charAt(i)) && !wordAt(s, i - 1);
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
    if (MARKS[ch] && (!wordAt(s, i - 1) || prefixAt(s, i - 1)) && !blankAt(s, i + 1)) {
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

// ---- line direction and isolation ----
// A bubble's text is laid out line by line: a reply in Urdu or Arabic mixes lines of
// its own script with lines of English product names, and one direction for the
// whole message lays one of them out backwards.
const RTL_LETTER = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}]/u;
const LETTER = /\p{L}/u;
const isRtlLetter = (c) => LETTER.test(c) && RTL_LETTER.test(c);

// A line's `dir`: in a right-to-left page a bot line with a letter of its script is
// right to left, one with other letters left to right, one with no letter at all
// (emoji, numbers) follows the page. Customers' lines and other pages go by the
// line's own first letter.
export function lineDir(line, rtlPage, mine) {
  if (mine || !rtlPage) return 'auto';
  let other = false;
  for (const c of line) {
    if (isRtlLetter(c)) return 'rtl';
    if (LETTER.test(c)) other = true;
  }
  return other ? 'ltr' : 'rtl';
}

// The direction a line flows in: its `dir`, or for 'auto' what the browser picks
// from the first letter (the page's when it has none).
export function lineFlow(line, dir, rtlPage) {
  if (dir !== 'auto') return dir;
  for (const c of line) if (LETTER.test(c)) return isRtlLetter(c) ? 'rtl' : 'ltr';
  return rtlPage ? 'rtl' : 'ltr';
}

// Runs that read left to right whatever the line's direction: links (the scanner's
// rule), and kept whole on one line, a list number at the line's start, amounts with their currency, quantities, ids
// and order numbers, phone numbers, plain numbers. Amounts come first so that
// "PKR 1,650" stays one run, ids before numbers so that "C-0002" does.
const D = '[0-9\u0660-\u0669\u06F0-\u06F9]';
const NUM = `${D}+(?:[,.\u066B\u066C]${D}+)*`;
const CUR = '(?:PKR|Rs\\.?|INR|USD|AED|SAR|QAR|KWD|OMR|BHD|BDT|AFN|NPR|GBP|EUR|CAD|AUD|MYR|SGD|CNY|TRY|JPY|[$€£₹₨])';
const EDGE_BEFORE = '(?<![\\p{L}\\p{N}\\p{M}])';
const EDGE_AFTER = `(?![\\p{L}\\p{N}\\p{M}]|[,.:/\\-]${D})`;
const ATOM = new RegExp(
  [
    '(?<link>(?<![\\p{L}\\p{N}])https?://\\S+)',
    `(?<list>^\\s*${D}+[.)](?=\\s|$))`,
    `(?<amount>${EDGE_BEFORE}(?:${CUR} ?-?${NUM}|${NUM} ?${CUR})${EDGE_AFTER})`,
    `(?<qty>${EDGE_BEFORE}(?:[x×] ?${D}+|${D}+ ?[x×])${EDGE_AFTER})`,
    `(?<id>${EDGE_BEFORE}(?:#${D}+|\\+${D}{6,}|\\+${D}{2,3} ${D}{3} ${D}{6,8}|[A-Z]{1,5}-${D}+(?:-${D}+)*|${D}+(?:-${D}+)+)${EDGE_AFTER})`,
    `(?<number>${EDGE_BEFORE}${NUM}(?:[:/]${D}+)*%?${EDGE_AFTER})`,
  ].join('|'),
  'gu',
);
// Between the words of one name: blanks and the marks names carry ("Soft Drink 1.5L",
// "Mac & Cheese", "(medium)").
const JOIN = /[\s'’.&/+\-()]/u;

// The runs of `line` as {from, to, kind, dir, c: inner runs}: kind 'link', 'list',
// 'amount', 'qty', 'id' and 'number' (left to right) and 'name', a stretch of words
// in a script against the line's `flow` (in its own direction; plain numbers inside
// it stay inner runs). Offsets are in UTF-16 units.
export function lineRuns(line, flow) {
  const atoms = [];
  ATOM.lastIndex = 0;
  for (let m = ATOM.exec(line); m; m = ATOM.exec(line)) {
    const kind = Object.keys(m.groups).find((k) => m.groups[k] !== undefined);
    let from = m.index;
    if (kind === 'list') from += m[0].length - m[0].trimStart().length;
    atoms.push({ from, to: m.index + m[0].length, kind, dir: 'ltr', c: [] });
  }
  const foreign = (c) => LETTER.test(c) && isRtlLetter(c) === (flow !== 'rtl');
  const nameDir = flow === 'rtl' ? 'ltr' : 'rtl';
  const out = [];
  let a = 0;
  let i = 0;
  while (i < line.length) {
    while (a < atoms.length && atoms[a].to <= i) a++;
    const atom = atoms[a] && atoms[a].from <= i ? atoms[a] : null;
    if (atom) {
      out.push(atom);
      i = atom.to;
      continue;
    }
    const ch = String.fromCodePoint(line.codePointAt(i));
    if (!foreign(ch)) {
      i += ch.length;
      continue;
    }
    // A name: its letters, numbers and joiners up to the last letter or number
    // before something of the line's own script, a strong run or the end.
    const name = { from: i, to: i, kind: 'name', dir: nameDir, c: [] };
    let j = i;
    let b = a;
    while (j < line.length) {
      while (b < atoms.length && atoms[b].to <= j) b++;
      const inner = atoms[b] && atoms[b].from <= j ? atoms[b] : null;
      if (inner) {
        if (inner.kind !== 'number') break;
        name.c.push(inner);
        j = name.to = inner.to;
        continue;
      }
      const c = String.fromCodePoint(line.codePointAt(j));
      if (foreign(c) || /[\p{N}\p{M}]/u.test(c)) {
        j += c.length;
        name.to = j;
      } else if (JOIN.test(c)) j += 1;
      else break;
    }
    // Drop inner runs cut off after the name's end.
    name.c = name.c.filter((r) => r.to <= name.to);
    // Brackets belong to the name when they pair up inside it.
    const open = (s) => (s.match(/\(/g) || []).length - (s.match(/\)/g) || []).length;
    if (open(line.slice(name.from, name.to)) > 0 && line.charAt(name.to) === ')') name.to += 1;
    if (open(line.slice(name.from, name.to)) < 0 && line.charAt(name.from - 1) === '(') name.from -= 1;
    out.push(name);
    i = name.to;
    while (a < atoms.length && atoms[a].to <= i) a++;
  }
  return out;
}
