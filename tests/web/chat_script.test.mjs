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

test('marks open after a joined Arabic-script prefix letter, not after any letter', () => {
  const cases = [
    ['و*remove*', [['text', 'و'], ['b', ['text', 'remove']]]],
    ['اکتب *confirm*، و*remove* لحذف', [['text', 'اکتب '], ['b', ['text', 'confirm']], ['text', '، و'], ['b', ['text', 'remove']], ['text', ' لحذف']]],
    ['ب_سرعة_ ل~x~ ف*y* ک*z*', [['text', 'ب'], ['i', ['text', 'سرعة']], ['text', ' ل'], ['s', ['text', 'x']], ['text', ' ف'], ['b', ['text', 'y']], ['text', ' ک'], ['b', ['text', 'z']]]],
    // Inside a word the letter is no prefix; nor is a Latin one.
    ['کتاب*x* a*b*', [['text', 'کتاب*x* a*b*']]],
  ];
  for (const [input, want] of cases) assert.deepEqual(tree(chat.scanRich(input)), want, input);
});

// A line's runs as text: [kind:text], inner runs nested.
function runs(line, flow) {
  const show = (rs, from, to) => {
    let out = '';
    let at = from;
    for (const r of rs) {
      out += line.slice(at, r.from) + `[${r.kind}${r.dir === 'rtl' ? '<' : ''}:` + show(r.c, r.from, r.to) + ']';
      at = r.to;
    }
    return out + line.slice(at, to);
  };
  return show(chat.lineRuns(line, flow), 0, line.length);
}

test('each line gets its own direction in a right-to-left page', () => {
  const cases = [
    // [line, page rtl, customer's, dir]
    ['✅ Chicken Tikka Pizza (medium) آپ کے آرڈر میں شامل ہو گیا۔', true, false, 'rtl'],
    ['1. 🍕 Chicken Tikka Pizza (small)', true, false, 'ltr'],
    ['*Total: PKR 2,400*', true, false, 'ltr'],
    ['🛒 2 × 🍕', true, false, 'rtl'],
    ['', true, false, 'rtl'],
    ['مرحبا', false, false, 'auto'],
    ['Chicken آپ', true, true, 'auto'],
  ];
  for (const [line, rtl, mine, dir] of cases) assert.equal(chat.lineDir(line, rtl, mine), dir, line);
  assert.equal(chat.lineFlow('Hi آپ', 'auto', true), 'ltr');
  assert.equal(chat.lineFlow('۔ آپ Hi', 'auto', false), 'rtl');
  assert.equal(chat.lineFlow('123 🍕', 'auto', true), 'rtl');
  assert.equal(chat.lineFlow('Hi', 'rtl', false), 'rtl');
});

test('numbers, amounts, ids and names in the other script are isolated runs', () => {
  const cases = [
    ['✅ Chicken Tikka Pizza (medium) آپ کے آرڈر میں شامل ہو گیا۔', 'rtl', '✅ [name:Chicken Tikka Pizza (medium)] آپ کے آرڈر میں شامل ہو گیا۔'],
    ['🛒 آرڈر میں: 2 آئٹم، PKR 2,400', 'rtl', '🛒 آرڈر میں: [number:2] آئٹم، [amount:PKR 2,400]'],
    ['1. Chicken Tikka Pizza (large) x2 = PKR 3,300', 'ltr', '[list:1.] Chicken Tikka Pizza (large) [qty:x2] = [amount:PKR 3,300]'],
    ['  12) توصيل - إلى موقعك', 'rtl', '  [list:12)] توصيل - إلى موقعك'],
    ['0 یا back = پچھلا مینو · menu = مین مینو', 'rtl', '[number:0] یا [name:back] = پچھلا مینو · [name:menu] = مین مینو'],
    ['آرڈر C-0002 اور #1023، Rs. 500 یا 1,650 SAR یا ₨1,200.50', 'rtl', 'آرڈر [id:C-0002] اور [id:#1023]، [amount:Rs. 500] یا [amount:1,650 SAR] یا [amount:₨1,200.50]'],
    ['فون +923001234567 یا 0300-1234567، 2x اور × 3', 'rtl', 'فون [id:+923001234567] یا [id:0300-1234567]، [qty:2x] اور [qty:× 3]'],
    // Numbers inside a name stay in it; a bracket pairs up or stays outside.
    ['Soft Drink 1.5L اور Oven Baked Wings (6 pcs) اور (Deal', 'rtl', '[name:Soft Drink 1.5L] اور [name:Oven Baked Wings ([number:6] pcs)] اور ([name:Deal]'],
    // A name ends at its last letter: the full stop and the comma are the line's.
    ['کل: Fries، Brownie.', 'rtl', 'کل: [name:Fries]، [name:Brownie].'],
    ['اردو yes / no ٹھیک', 'rtl', 'اردو [name:yes / no] ٹھیک'],
    // Arabic-Indic digits, times, percents; a number stuck to letters is no run.
    ['الساعة ١٠:٣٠ و ٥٠٪ و 25% و A4', 'rtl', 'الساعة [number:١٠:٣٠] و [number:٥٠]٪ و [number:25%] و [name:A4]'],
    // An English line names the other way round.
    ['Order آپ کا آرڈر done at 10:30', 'ltr', 'Order [name<:آپ کا آرڈر] done at [number:10:30]'],
    // A link is one run whatever it holds.
    ['جی see https://example.test/a_b:1 🚚', 'rtl', 'جی [name:see] [link:https://example.test/a_b:1] 🚚'],
    ['', 'rtl', ''],
    ['PKR', 'rtl', '[name:PKR]'],
  ];
  for (const [line, flow, want] of cases) assert.equal(runs(line, flow), want, line);
});
