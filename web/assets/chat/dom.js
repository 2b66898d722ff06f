// The chat page's elements: icons, buttons and rich text, built from createElement
// and textContent only.
import { lineDir, lineFlow, lineRuns, scanRich } from './format.js';

const SVG = 'http://www.w3.org/2000/svg';
const ICONS = {
  menu: 'M4 6h16M4 12h16M4 18h16',
  more: 'M12 5.5v.01M12 12v.01M12 18.5v.01',
  send: 'M3 11.5 21 3l-7.5 18-2.5-7.5z',
  mic: 'M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3zM5.5 11.5a6.5 6.5 0 0 0 13 0M12 18v3',
  stop: 'M7 7h10v10H7z',
  person: 'M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 21c0-4.4 3.6-7 8-7s8 2.6 8 7',
};

export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = String(text);
  return e;
}

export function icon(name) {
  const s = document.createElementNS(SVG, 'svg');
  s.setAttribute('viewBox', '0 0 24 24');
  s.setAttribute('aria-hidden', 'true');
  s.setAttribute('class', 'ico ico-' + name);
  const p = document.createElementNS(SVG, 'path');
  p.setAttribute('d', ICONS[name]);
  s.appendChild(p);
  return s;
}

export function iconButton(name, label, cls) {
  const b = el('button', 'icon' + (cls ? ' ' + cls : ''));
  b.type = 'button';
  b.title = label;
  b.setAttribute('aria-label', label);
  b.appendChild(icon(name));
  return b;
}

export function button(cls, text, onClick) {
  const b = el('button', cls, text);
  b.type = 'button';
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

// Only links to this site's own files: a message cannot point the page elsewhere.
export function ownUrl(u) {
  return typeof u === 'string' && u.charAt(0) === '/' && u.charAt(1) !== '/' && u.charAt(1) !== '\\';
}

export function str(v) {
  return v == null ? '' : typeof v === 'object' ? '' : String(v);
}

const TAGS = { b: 'strong', i: 'em', s: 's', code: 'code' };
// Each piece's length in the text as shown (marks hidden), kept as `n`; the total.
function measure(pieces) {
  let n = 0;
  pieces.forEach(function (p) {
    p.n = p.c ? measure(p.c) : p.v.length;
    n += p.n;
  });
  return n;
}
function shown(pieces) {
  return pieces.map((p) => (p.c ? shown(p.c) : p.v)).join('');
}
// The part [a, b) of the shown text, marks kept round whatever of them falls in it.
function emit(parent, pieces, pos, a, b) {
  if (a >= b) return;
  pieces.forEach(function (p) {
    const s = pos;
    pos += p.n;
    if (pos <= a || s >= b) return;
    const part = p.c ? '' : p.v.slice(Math.max(a, s) - s, Math.min(b, pos) - s);
    let node;
    if (p.c) {
      node = el(TAGS[p.k]);
      emit(node, p.c, s, a, b);
    } else if (p.k === 'text') node = document.createTextNode(part);
    else if (p.k === 'link') {
      node = el('a', null, part);
      node.href = p.v;
      node.target = '_blank';
      node.rel = 'noopener noreferrer nofollow';
    } else node = el(TAGS[p.k], null, part);
    parent.appendChild(node);
  });
}

// A run that keeps its own direction inside any line; numbers, amounts and ids also
// stay whole on one line (chat.css).
export function isolated(kind, dir, text) {
  const b = el('bdi', 'iso iso-' + kind, text);
  b.dir = dir;
  return b;
}

function runsInto(parent, pieces, runs, base, from, to) {
  let pos = from;
  runs.forEach(function (r) {
    emit(parent, pieces, 0, pos, base + r.from);
    const iso = isolated(r.kind, r.dir);
    runsInto(iso, pieces, r.c, base, base + r.from, base + r.to);
    parent.appendChild(iso);
    pos = base + r.to;
  });
  emit(parent, pieces, 0, pos, to);
}

export function pageRtl() {
  return document.documentElement.dir === 'rtl';
}

// One element per line, each with its own direction: an Urdu reply holds lines of
// English product names, and a customer may mix scripts line by line.
function linesInto(parent, pieces, mine) {
  const rtl = pageRtl();
  measure(pieces);
  let base = 0;
  shown(pieces).split('\n').forEach(function (line) {
    const ln = el('div', 'ln');
    const dir = lineDir(line, rtl, mine);
    ln.dir = dir;
    if (line) runsInto(ln, pieces, lineRuns(line, lineFlow(line, dir, rtl)), base, base, base + line.length);
    else ln.appendChild(el('br'));
    parent.appendChild(ln);
    base += line.length + 1;
  });
  return parent;
}

// A message's text with its marks; `mine` for the customer's own.
export function richText(parent, text, mine) {
  return linesInto(parent, scanRich(text), !!mine);
}

// A text shown as written (a menu option), laid out as the message lines are.
export function plainText(parent, text) {
  return linesInto(parent, [{ k: 'text', v: String(text) }], false);
}
