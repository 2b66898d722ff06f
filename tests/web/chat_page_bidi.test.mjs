// The customer chat page on a phone in Urdu, Arabic and English, against the real
// program: each text reads in its own direction whatever the page's, labels wrap only
// between words, nested marks render, and the connection banner goes as soon as the
// server answers again. Positions are read from the rendered characters.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { Site, customersDoc, seededCustomer, sessionCookie } from './site_fixture.mjs';

const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const ARTIFACTS = process.env.QV_ARTIFACTS || path.join(process.cwd(), 'web-artifacts');
const TOKEN = 'b'.repeat(43);
const FOOTER = '_0 or *back* = previous menu · *menu* = main menu_';

const LANGS = {
  // The cart's four buttons, as the bot sends them.
  ur: { dir: 'rtl', labels: ['آرڈر کنفرم', 'اور شامل کریں', 'آرڈر منسوخ', 'آئٹم ہٹائیں'], own: 'میرا آرڈر کہاں ہے؟' },
  ar: { dir: 'rtl', labels: ['تأكيد الطلب', 'إضافة المزيد', 'إلغاء الطلب', 'حذف صنف'], own: 'أين طلبي؟' },
  en: { dir: 'ltr', labels: ['Confirm order', 'Add more', 'Cancel order', 'Remove an item'], own: 'میرا آرڈر کہاں ہے؟' },
};

function chatOf(lang) {
  const now = Date.now();
  const menu = {
    header: 'Main menu', footer: FOOTER, logo: '', level: 'r1',
    items: [{ n: 1, emoji: '🍕', question: 'Pizza', token: '#r:r1', sub: false, image: '' }],
  };
  return [
    { id: 'u1', from: 'user', text: LANGS[lang].own, time: '08:25 AM', ts: now - 90000 },
    { id: 'b1', from: 'bot', text: 'Margherita x2.', time: '08:26 AM', ts: now - 80000, buttons: LANGS[lang].labels.map((l) => ({ label: l, send: l })) },
    { id: 'b2', from: 'bot', text: 'Pick a size.\n' + FOOTER, time: '08:27 AM', ts: now - 70000 },
    { id: 'b3', from: 'bot', text: '', time: '08:28 AM', ts: now - 60000, menu },
  ];
}

// Every character under `sel` (the first match) with its rendered box, in text order.
function charsOf(page, sel) {
  return page.evaluate((s) => {
    const root = document.querySelector(s);
    const out = [];
    const walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      for (let i = 0; i < n.data.length; ) {
        const len = n.data.codePointAt(i) > 0xffff ? 2 : 1;
        const r = document.createRange();
        r.setStart(n, i);
        r.setEnd(n, i + len);
        const box = r.getClientRects()[0];
        if (box) out.push({ ch: n.data.slice(i, i + len), x: box.left + box.width / 2, top: Math.round(box.top), bottom: Math.round(box.bottom) });
        i += len;
      }
    }
    return out;
  }, sel);
}

const first = (chars, ch) => chars.find((c) => c.ch === ch);
const last = (chars, ch) => chars.findLast((c) => c.ch === ch);
// Two boxes on one line: their vertical spans overlap by more than half.
const sameLine = (a, b) => Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > (a.bottom - a.top) / 2;

const sites = [];
after(async () => {
  for (const s of sites) await s.close();
});

for (const [lang, L] of Object.entries(LANGS)) {
  describe(`the chat on a phone in ${lang}`, () => {
    const site = new Site();
    sites.push(site);
    const customer = seededCustomer({ token: TOKEN, digits: '923001110000', name: 'Test', messages: chatOf(lang) });
    let page;

    test('starts', async () => {
      await site.start({ language: lang, doc: customersDoc([customer]) });
      fs.mkdirSync(ARTIFACTS, { recursive: true });
      page = await site.page(PHONE);
      await page.context().addCookies([sessionCookie(TOKEN)]);
      await page.goto(site.url + '/');
      await page.locator('.card-menu').waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.dir), L.dir);
      await page.screenshot({ path: path.join(ARTIFACTS, `chat-bidi-${lang}-phone.png`) });
    });

    test('an English message and its time read left to right, the full stop at the end', async () => {
      const text = await charsOf(page, '.row.bot .txt');
      const stop = last(text, '.');
      for (const c of text) if (c !== stop && sameLine(c, stop)) assert.ok(c.x < stop.x, `"${c.ch}" right of the full stop`);
      assert.ok(first(text, 'M').x < first(text, 'x').x, 'words in order');
      const time = await charsOf(page, '.row.bot .time');
      assert.equal(time.map((c) => c.ch).join(''), '08:26 AM');
      for (let i = 1; i < time.length; i++)
        if (time[i].ch !== ' ') assert.ok(time[i].x > time[i - 1].x, `time order at ${i}: ${JSON.stringify(time)}`);
      // A menu line in English keeps its number first.
      const opt = await charsOf(page, '.card-menu .opt');
      assert.ok(first(opt, '1').x < first(opt, '.').x && first(opt, '.').x < first(opt, 'P').x, JSON.stringify(opt.slice(0, 4)));
    });

    test('the own message reads right to left in its own script', async () => {
      const own = await charsOf(page, '.row.me .txt');
      const q = last(own, L.own.at(-1));
      for (const c of own) if (c !== q && sameLine(c, q)) assert.ok(c.x > q.x, `"${c.ch}" left of the question mark`);
    });

    test('button labels wrap only between words and keep a readable width', async () => {
      const n = await page.locator('.btns .pill').count();
      assert.equal(n, L.labels.length);
      for (let i = 0; i < n; i++) {
        const sel = `.btns .pill:nth-child(${i + 1})`;
        const chars = await charsOf(page, sel);
        assert.equal(chars.map((c) => c.ch).join(''), L.labels[i]);
        let word = [];
        for (const c of [...chars, { ch: ' ' }]) {
          if (c.ch !== ' ') {
            word.push(c);
            continue;
          }
          for (const w of word) assert.ok(sameLine(w, word[0]), `"${L.labels[i]}" split inside a word`);
          word = [];
        }
        const box = await page.locator(sel).boundingBox();
        assert.ok(box.width >= 60, `button ${i} is ${box.width} px wide`);
        assert.ok(box.x >= 0 && box.x + box.width <= PHONE.viewport.width, `button ${i} off the screen`);
      }
    });

    test('bold inside italics shows without asterisks; the back arrow turns with the page', async () => {
      const b2 = page.locator('.row.bot .txt').nth(1);
      assert.deepEqual(await b2.locator('em strong').allTextContents(), ['back', 'menu']);
      assert.doesNotMatch(await b2.textContent(), /[*_]/);
      assert.deepEqual(await page.locator('.menu-foot em strong').allTextContents(), ['back', 'menu']);
      const flip = await page.locator('.nav .arrow').evaluate((e) => getComputedStyle(e).transform);
      assert.equal(flip, L.dir === 'rtl' ? 'matrix(-1, 0, 0, 1, 0, 0)' : 'none');
    });

    test('the banner goes within 2 s of the server answering again, and the poll resumes', async () => {
      let down = false;
      let polls = 0;
      const cut = (route) => (down ? route.abort('connectionrefused') : route.continue());
      await page.route('**/api/poll*', (route) => {
        polls++;
        return cut(route);
      });
      await page.route('**/api/me', cut);
      down = true;
      // The customer's own message wakes the parked poll; the next one finds no server.
      const sent = await fetch(`${site.localUrl}/api/send`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Cookie: `qel_web=${TOKEN}` },
        body: JSON.stringify({ text: 'hello' }),
      });
      assert.equal(sent.status, 200);
      await page.locator('.banner').waitFor({ timeout: 15000 });
      // Long enough an outage that the poll's own retry waits some seconds.
      for (const end = Date.now() + 20000; polls < 5 && Date.now() < end; ) await new Promise((r) => setTimeout(r, 20));
      const before = polls;
      down = false;
      const t0 = Date.now();
      await page.locator('.banner').waitFor({ state: 'hidden', timeout: 30000 });
      const took = Date.now() - t0;
      assert.ok(took <= 2000, `the banner stayed ${took} ms`);
      // A poll is already out to the server again.
      for (const end = Date.now() + 2000; polls === before && Date.now() < end; ) await new Promise((r) => setTimeout(r, 20));
      assert.ok(polls > before, 'no poll after the outage');
      await page.unroute('**/api/poll*');
      await page.unroute('**/api/me');
      assert.deepEqual(page.errors.filter((e) => !e.startsWith('Failed to load resource')), []);
      assert.deepEqual(await page.evaluate(() => window.__violations), []);
      await page.close();
      await site.close();
      sites.splice(sites.indexOf(site), 1);
    });
  });
}
