// The customer chat page on a phone in Urdu and Arabic against the real program and
// its real bot, with a ready rule set whose product names are English: each line of
// a reply reads in its own direction, and list numbers, names, quantities, amounts
// and order ids keep their order and stay whole. Positions are read from the
// rendered characters.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { Site, customersDoc, seededCustomer, sessionCookie } from './site_fixture.mjs';

const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const ARTIFACTS = process.env.QV_ARTIFACTS || path.join(process.cwd(), 'web-artifacts');
const TOKEN = 'l'.repeat(43);

// The pizza shop's ready rules as the program builds them: a menu per category, an
// orderable rule per item.
const CATS = [
  ['🍕', 'Classic Pizza', [['Chicken Tikka Pizza (small)', 650], ['Chicken Tikka Pizza (medium)', 1200], ['Chicken Tikka Pizza (large)', 1650]]],
  ['🧀', 'Special Pizza', [['Crown Crust Pizza', 1900], ['Pepperoni Pizza', 1500]]],
];
const FAQS = CATS.flatMap(([emoji, name, items], c) => [
  { id: `c${c}`, parent: '', emoji, question: name, answer: `${emoji} *${name}*`, submenu_stay: true },
  ...items.map(([item, price], i) => ({
    id: `c${c}i${i}`, parent: `c${c}`, emoji, question: item, answer: `*${item}*`, submenu_stay: true, orderable: true,
    price_on: true, price, currency: 'PKR', qty_ask: true, qty_max: 20, keywords: item.toLowerCase(),
  })),
]);

// What each language's replies hold: the word before the name in the added line, the
// delivery choice's first line, the label before the total.
const LANGS = {
  ur: { before: '✅', choice: 'ڈیلیوری (رائیڈر)', total: 'کل' },
  ar: { before: 'إضافة', choice: 'توصيل (مندوب)', total: 'الإجمالي' },
};

// Every line of the newest bot text holding `hasText`: its `dir` and computed
// direction, the line box and each rendered character with its box, in text order.
async function linesOf(page, hasText) {
  const txt = page.locator('.row.bot .txt', { hasText }).last();
  await txt.waitFor();
  // A text laid out as one block counts as lines split at its line breaks.
  return txt.evaluate((root) => {
    const lines = [...root.querySelectorAll('.ln')].map((ln) => {
      const box = ln.getBoundingClientRect();
      const chars = [];
      const walk = document.createTreeWalker(ln, NodeFilter.SHOW_TEXT);
      let at = 0;
      for (let n = walk.nextNode(); n; n = walk.nextNode()) {
        for (let i = 0; i < n.data.length; ) {
          const len = n.data.codePointAt(i) > 0xffff ? 2 : 1;
          const r = document.createRange();
          r.setStart(n, i);
          r.setEnd(n, i + len);
          const b = r.getClientRects()[0];
          if (b) chars.push({ ch: n.data.slice(i, i + len), at: at + i, left: b.left, right: b.right, x: b.left + b.width / 2, top: Math.round(b.top), bottom: Math.round(b.bottom) });
          i += len;
        }
        at += n.data.length;
      }
      return { text: ln.textContent, dir: ln.dir, direction: getComputedStyle(ln).direction, left: box.left, right: box.right, chars };
    });
    if (lines.length || !root.textContent) return lines;
    const one = [root].map((ln) => {
      const box = ln.getBoundingClientRect();
      const chars = [];
      const walk = document.createTreeWalker(ln, NodeFilter.SHOW_TEXT);
      let at = 0;
      for (let n = walk.nextNode(); n; n = walk.nextNode()) {
        for (let i = 0; i < n.data.length; i++) {
          const r = document.createRange();
          r.setStart(n, i);
          r.setEnd(n, i + 1);
          const b = r.getClientRects()[0];
          chars.push({ ch: n.data[i], at: at + i, left: b?.left, right: b?.right, x: b ? b.left + b.width / 2 : NaN, top: Math.round(b?.top), bottom: Math.round(b?.bottom) });
        }
        at += n.data.length;
      }
      return { text: ln.textContent, direction: getComputedStyle(ln).direction, left: box.left, right: box.right, chars };
    })[0];
    let from = 0;
    return one.text.split('\n').map((text) => {
      const chars = one.chars.slice(from, from + text.length).map((c) => ({ ...c, at: c.at - from })).filter((c) => !isNaN(c.x));
      from += text.length + 1;
      return { ...one, text, chars };
    }).filter((l) => l.text);
  });
}

const sameLine = (a, b) => Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > (a.bottom - a.top) / 2;
// The characters of the first place `s` occurs in the line, in text order.
function find(line, s) {
  const i = line.text.indexOf(s);
  assert.ok(i >= 0, `"${s}" not in "${line.text}"`);
  return line.chars.filter((c) => c.at >= i && c.at < i + s.length);
}
const lineWith = (lines, s) => {
  const l = lines.find((x) => x.text.includes(s));
  assert.ok(l, `no line with "${s}" in ${JSON.stringify(lines.map((x) => x.text))}`);
  return l;
};
// `s` on one visual line (a name may wrap between words), reading left to right when
// it is in Latin letters; its extent.
function whole(line, s, wraps = false) {
  const cs = find(line, s).filter((c) => c.ch !== ' ');
  const ltr = !/\p{Script=Arabic}/u.test(s);
  for (let i = 1; i < cs.length; i++) {
    const same = sameLine(cs[i], cs[i - 1]);
    assert.ok(same || (wraps && line.text[cs[i].at - 1] === ' '), `"${s}" broken inside a word in "${line.text}"`);
    if (ltr && same) assert.ok(cs[i].x > cs[i - 1].x, `"${s}" out of order in "${line.text}"`);
  }
  return { left: Math.min(...cs.map((c) => c.left)), right: Math.max(...cs.map((c) => c.right)), first: cs[0] };
}
// The line starts on its own side: right for right to left, left for left to right.
function aligned(line, dir) {
  assert.equal(line.direction, dir, `"${line.text}" is ${line.direction}`);
  const first = line.chars.filter((c) => sameLine(c, line.chars[0]));
  const [lo, hi] = [Math.min(...first.map((c) => c.left)), Math.max(...first.map((c) => c.right))];
  if (dir === 'rtl') assert.ok(line.right - hi < 2, `"${line.text}" not right-aligned: ${hi} in ${line.left}..${line.right}`);
  else assert.ok(lo - line.left < 2, `"${line.text}" not left-aligned: ${lo} in ${line.left}..${line.right}`);
}
// An amount: currency and number on one visual line, next to each other, in order.
function amount(line, s) {
  const [cur, num] = s.split(' ');
  const c = whole(line, cur);
  const n = whole(line, num);
  assert.ok(sameLine(c.first, n.first), `"${s}" split across lines in "${line.text}"`);
  assert.ok(n.left > c.right && n.left - c.right < 12, `"${s}" not adjacent in "${line.text}": ${JSON.stringify([c, n])}`);
  return { left: c.left, right: n.right, top: c.first.top };
}

const sites = [];
after(async () => {
  for (const s of sites) await s.close();
});

for (const [lang, L] of Object.entries(LANGS)) {
  describe(`the bot's replies on a phone in ${lang}`, () => {
    const site = new Site();
    sites.push(site);
    let page;
    const shot = (name) => page.screenshot({ path: path.join(ARTIFACTS, `chat-lines-${lang}-${name}.png`) });
    // The customer types `text`; the bot's reply holding `reply` comes.
    async function say(text, reply) {
      await page.fill('.input', text);
      await page.keyboard.press('Enter');
      await page.locator('.row.bot .txt', { hasText: reply }).last().waitFor();
    }
    async function tap(label) {
      await page.locator('.card-menu').last().locator('.opt', { hasText: label }).click();
    }

    test('starts', async () => {
      const customer = seededCustomer({ token: TOKEN, digits: '923001112244', name: 'Test' });
      await site.start({ language: lang, madeIn: true, engine: true, settings: { orders_enabled: true }, doc: { faqs: FAQS, delay_seconds: 0, ...customersDoc([customer]) } });
      await site.connect();
      fs.mkdirSync(ARTIFACTS, { recursive: true });
      page = await site.page(PHONE);
      await page.context().addCookies([sessionCookie(TOKEN)]);
      await page.goto(site.url + '/');
      await page.locator('.input').waitFor();
      await page.fill('.input', 'menu');
      await page.keyboard.press('Enter');
      await page.locator('.card-menu').waitFor();
      await tap('Classic Pizza');
      await page.locator('.card-menu .nav').waitFor();
    });

    test('a "no such option" reply lists its numbered English lines left to right', async () => {
      await say('9', 'Chicken Tikka Pizza (small)');
      await shot('no-option');
      const lines = await linesOf(page, 'Chicken Tikka Pizza (small)');
      aligned(lines[0], 'rtl');
      for (const size of ['small', 'medium', 'large']) {
        const line = lineWith(lines, size);
        aligned(line, 'ltr');
        const n = whole(line, line.text.slice(0, 2));
        assert.ok(n.right < whole(line, 'Chicken Tikka Pizza').left, `number after the name in "${line.text}"`);
      }
      // The footer reads right to left: 0, back, then the menu's name.
      const foot = lineWith(lines, 'back');
      aligned(foot, 'rtl');
      const xs = ['0', 'back', '=', 'menu'].map((s) => whole(foot, s).left);
      assert.ok(xs[0] > xs[1] && xs[1] > xs[2] && xs[2] > xs[3], `footer order ${xs}`);
      await shot('no-option');
    });

    test('the "added to order" reply: every line right to left, the name and the amount whole', async () => {
      await tap('Chicken Tikka Pizza (large)');
      await say('yes', '20');
      await say('2', 'PKR 3,300');
      await shot('added');
      const lines = await linesOf(page, 'PKR 3,300');
      const first = lineWith(lines, 'Chicken Tikka Pizza (large)');
      aligned(first, 'rtl');
      // The name reads as written, left of the word before it.
      whole(first, 'Chicken Tikka Pizza (large)', true);
      const [c, before] = [find(first, 'C')[0], find(first, L.before).at(-1)];
      assert.ok(sameLine(c, before) && c.right <= before.left + 1, `name not after "${L.before}" in "${first.text}"`);
      const count = lineWith(lines, 'PKR 3,300');
      aligned(count, 'rtl');
      amount(count, 'PKR 3,300');
      for (const l of lines) if (/\p{Script=Arabic}/u.test(l.text)) aligned(l, 'rtl');
      // Marks open after the joined "و" of Arabic.
      const txt = page.locator('.row.bot .txt', { hasText: 'PKR 3,300' }).last();
      if (lang === 'ar') assert.ok((await txt.locator('strong').allTextContents()).includes('remove'));
      assert.doesNotMatch(await txt.textContent(), /\*/);
    });

    test('a numbered right-to-left line keeps its number first; the order summary keeps number, name, quantity, amount', async () => {
      await say('confirm', L.choice);
      const ask = await linesOf(page, L.choice);
      const choice = lineWith(ask, L.choice);
      aligned(choice, 'rtl');
      const n = whole(choice, '1.');
      assert.ok(n.left > whole(choice, L.choice.split(' ')[0]).right, `"1." not first in "${choice.text}"`);

      await say('2', 'x2');
      await shot('summary');
      const lines = await linesOf(page, 'x2');
      const item = lineWith(lines, 'x2');
      aligned(item, 'ltr');
      const xs = ['1.', 'Chicken Tikka Pizza (large)', 'x2', '='].map((s) => whole(item, s));
      for (let i = 1; i < xs.length; i++) assert.ok(xs[i].left > xs[i - 1].right, `"${item.text}" out of order`);
      // The amount follows "=" on its line, or wraps whole onto the next.
      const sum = amount(item, 'PKR 3,300');
      assert.ok(sameLine(sum, xs[3].first) ? sum.left > xs[3].right : sum.top > xs[3].first.top, `"${item.text}" amount before "="`);
      const total = lines.findLast((l) => l.text.includes(L.total));
      aligned(total, 'rtl');
      assert.ok(amount(total, 'PKR 3,300').right < whole(total, L.total).left, `total before its label in "${total.text}"`);
    });

    test('the booked order\'s id stays whole and reads as written', async () => {
      await say('yes', 'skip');
      await page.fill('.input', 'skip');
      await page.keyboard.press('Enter');
      const id = page.locator('.row.bot .txt .iso-id').last();
      await page.locator('.row.bot .txt', { hasText: /[A-Z]+-\d+/ }).waitFor({ timeout: 10000 }).catch(() => {});
      assert.equal(await id.count(), 1, await page.locator('.row.bot .txt').last().textContent());
      await shot('done');
      const look = await id.evaluate((e) => ({ text: e.textContent, ws: getComputedStyle(e).whiteSpace, dir: getComputedStyle(e).direction, lines: e.getClientRects().length }));
      assert.match(look.text, /^[A-Z]+-\d+$/);
      assert.deepEqual([look.ws, look.dir, look.lines], ['nowrap', 'ltr', 1]);
      assert.deepEqual(page.errors, []);
      assert.deepEqual(await page.evaluate(() => window.__violations), []);
    });

    test('stops', async () => {
      await site.close();
      sites.splice(sites.indexOf(site), 1);
    });
  });
}
