// The chat page script's pure parts, loaded without a browser.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import * as chat from '../../web/assets/chat/format.js';

test('the rich-text scanner turns marks into pieces and leaves the rest as text', () => {
  const cases = [
    ['plain <b>&amp;</b>', [['text', 'plain <b>&amp;</b>']]],
    ['*bold* _it_ ~gone~', [['b', 'bold'], ['text', ' '], ['i', 'it'], ['text', ' '], ['s', 'gone']]],
    // Marks never span lines, and empty marks stay text.
    ['*a\nb ** __', [['text', '*a\nb ** __']]],
    // Code may span lines and keeps marks inside as they are.
    ['x ```a *b*\nc``` y', [['text', 'x '], ['code', 'a *b*\nc'], ['text', ' y']]],
    // At one position bold wins; a link runs to the next blank.
    ['*_x_*', [['b', '_x_']]],
    ['see https://a.b/c?d=1&e=<2> now', [['text', 'see '], ['link', 'https://a.b/c?d=1&e=<2>'], ['text', ' now']]],
    ['javascript:alert(1) ftp://x http:/y', [['text', 'javascript:alert(1) ftp://x http:/y']]],
    ['', []],
    ['مرحبا *عالم* 👋', [['text', 'مرحبا '], ['b', 'عالم'], ['text', ' 👋']]],
  ];
  for (const [input, want] of cases)
    assert.deepEqual(chat.scanRich(input).map((p) => [p.k, p.v]), want, input);
});

// Pieces as nested lists: emphasis shows what it holds, the rest its text.
const tree = (pieces) => pieces.map((p) => (p.c ? [p.k, ...tree(p.c)] : [p.k, p.v]));

test('marks nest as WhatsApp shows them and open or close only at word edges', () => {
  const cases = [
    // The menu footer of nearly every reply: bold words inside italics.
    ['_0 or *back* = previous menu · *menu* = main menu_',
      [['i', ['text', '0 or '], ['b', ['text', 'back']], ['text', ' = previous menu · '], ['b', ['text', 'menu']], ['text', ' = main menu']]]],
    ['*bold _and italic_*', [['b', ['text', 'bold '], ['i', ['text', 'and italic']]]]],
    ['~_*all three*_~', [['s', ['i', ['b', ['text', 'all three']]]]]],
    ['_see *https://a.b/c* now_', [['i', ['text', 'see '], ['b', ['link', 'https://a.b/c']], ['text', ' now']]]],
    // Unbalanced: a mark with no partner stays as written.
    ['*open only', [['text', '*open only']]],
    ['_a *b_ c*', [['i', ['text', 'a *b']], ['text', ' c*']]],
    ['*a _b* c_', [['b', ['text', 'a _b']], ['text', ' c_']]],
    ['**', [['text', '**']]],
    ['* not bold *', [['text', '* not bold *']]],
    // Inside words the marks are plain characters.
    ['snake_case_name and 2*3*4', [['text', 'snake_case_name and 2*3*4']]],
    ['file*name*x', [['text', 'file*name*x']]],
    ['a*b* c', [['text', 'a*b* c']]],
    ['(*x*), "_y_"!', [['text', '('], ['b', ['text', 'x']], ['text', '), "'], ['i', ['text', 'y']], ['text', '"!']]],
    // Emoji count as word edges, not letters.
    ['🍕*Pizza*🍕 _😀_', [['text', '🍕'], ['b', ['text', 'Pizza']], ['text', '🍕 '], ['i', ['text', '😀']]]],
    ['*🍕 x2*', [['b', ['text', '🍕 x2']]]],
    // Right-to-left words and their combining marks are letters too.
    ['_آرڈر *منسوخ* کریں_', [['i', ['text', 'آرڈر '], ['b', ['text', 'منسوخ']], ['text', ' کریں']]]],
    ['کریں_منسوخ_', [['text', 'کریں_منسوخ_']]],
    // Code keeps its marks; a link ends at the next blank and keeps its marks too.
    ['_a ```*b*``` c_', [['i', ['text', 'a '], ['code', '*b*'], ['text', ' c']]]],
    ['https://x.test/a_b_c *d*', [['link', 'https://x.test/a_b_c'], ['text', ' '], ['b', ['text', 'd']]]],
  ];
  for (const [input, want] of cases) assert.deepEqual(tree(chat.scanRich(input)), want, input);
});

test('texts come from the table with their values filled in', () => {
  const T = { web_code_sent: 'Code sent to {phone}.', web_x: '{a}{a} {missing}' };
  assert.equal(chat.fillText(T, 'web_code_sent', { phone: '+9230•••67' }), 'Code sent to +9230•••67.');
  assert.equal(chat.fillText(T, 'web_x', { a: '<i>' }), '<i><i> {missing}');
  assert.equal(chat.fillText(T, 'web_unknown'), 'web_unknown');
  assert.equal(chat.fillText({}, 'toString'), 'toString');
});

test('day labels say today for today only', () => {
  const now = new Date(2026, 4, 2, 0, 30).getTime();
  assert.equal(chat.dayLabel(new Date(2026, 4, 2, 0, 0).getTime(), now, 'Today'), 'Today');
  assert.equal(chat.dayLabel(new Date(2026, 4, 2, 23, 59).getTime(), now, 'Today'), 'Today');
  const yesterday = new Date(2026, 4, 1, 23, 59);
  assert.equal(chat.dayLabel(yesterday.getTime(), now, 'Today'), yesterday.toLocaleDateString());
});

test('poll waits grow by a second up to ten', () => {
  assert.deepEqual([1, 2, 3, 9, 10, 11, 50].map(chat.backoff), [1000, 2000, 3000, 9000, 10000, 10000, 10000]);
});

test('the recording time reads 0:ss', () => {
  assert.deepEqual([0, 499, 500, 9400, 10000, 59600, 60000].map(chat.recLabel), ['0:00', '0:00', '0:01', '0:09', '0:10', '0:60', '0:60']);
});

test('the recording type is the first the browser supports', () => {
  assert.equal(chat.pickType(() => true), 'audio/webm;codecs=opus');
  assert.equal(chat.pickType((t) => t.startsWith('audio/mp4')), 'audio/mp4');
  assert.equal(chat.pickType(() => false), '');
});

// The five themes from the program's own table, as {key: {entry: '#rrggbb'}}.
function themeTable() {
  const src = fs.readFileSync(new URL('../../src/records/themes.cpp', import.meta.url), 'utf8');
  const hdr = fs.readFileSync(new URL('../../src/records/themes.hpp', import.meta.url), 'utf8');
  const names = hdr.match(/std::string_view bg1,[^;]+;/)[0].replace('std::string_view', '').replace(';', '').split(',').map((s) => s.trim());
  const out = {};
  for (const m of src.matchAll(/\{"(\w+)", "[^"]+", (?:true|false),((?:\s*"#[0-9a-f]{6}",?)+)\}/g)) {
    const colours = m[2].match(/#[0-9a-f]{6}/g);
    assert.equal(colours.length, names.length, m[1]);
    out[m[1]] = Object.fromEntries(names.map((n, i) => [n, colours[i]]));
  }
  return out;
}
function luminance(hex) {
  const c = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
// The theme entry named by a declaration of the rule for `selector` in the style sheet.
function cssEntry(css, selector, property) {
  for (const m of css.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
    if (!m[1].split(',').map((s) => s.trim()).includes(selector)) continue;
    const decl = m[2].split(';').find((d) => d.split(':')[0].trim() === property);
    const v = decl && decl.match(/var\(--([\w-]+)\)/);
    if (decl) return v ? v[1].replace(/-/g, '_') : null;
  }
  throw new Error(`no ${property} for ${selector}`);
}

test('every control stands out 3:1 from what lies behind it, in every theme', () => {
  const css = fs.readFileSync(new URL('../../web/assets/chat.css', import.meta.url), 'utf8');
  const themes = themeTable();
  assert.equal(Object.keys(themes).length, 5);
  // [control, the property that draws its edge, the rule that paints what is behind it]
  const controls = [
    ['.pill', 'border', ['.bubble', 'background']],
    ['.opt', 'border-top', ['.bubble', 'background']],
    ['.older', 'border', ['.list', 'background-color']],
    ['.retry', 'border', ['.list', 'background-color']],
  ];
  const low = [];
  for (const [key, t] of Object.entries(themes))
    for (const [sel, prop, [behind, bprop]] of controls) {
      const edge = cssEntry(css, sel, prop);
      const back = cssEntry(css, behind, bprop);
      if (!edge) {
        low.push(`${key} ${sel}: ${prop} draws no theme colour`);
        continue;
      }
      const ratio = contrast(t[edge], t[back]);
      if (ratio < 3) low.push(`${key} ${sel} ${edge} on ${back}: ${ratio.toFixed(2)}`);
    }
  assert.deepEqual(low, []);
});
