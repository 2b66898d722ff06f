// The chat page's elements: icons, buttons and rich text, built from createElement
// and textContent only.
import { scanRich } from './format.js';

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
function richPieces(parent, pieces) {
  pieces.forEach(function (p) {
    let node;
    if (p.k === 'text') node = document.createTextNode(p.v);
    else if (p.k === 'link') {
      node = el('a', null, p.v);
      node.href = p.v;
      node.target = '_blank';
      node.rel = 'noopener noreferrer nofollow';
    } else if (p.c) node = richPieces(el(TAGS[p.k]), p.c);
    else node = el(TAGS[p.k], null, p.v);
    parent.appendChild(node);
  });
  return parent;
}

// Each text takes its direction from its own first strong letter: English inside
// an Urdu page reads left to right, Urdu inside an English page right to left.
export function richText(parent, text) {
  parent.dir = 'auto';
  return richPieces(parent, scanRich(text));
}
