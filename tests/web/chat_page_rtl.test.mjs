// The customer chat page on a phone in Urdu: the mirrored layout, against the real
// program (a customer who logged in before, WhatsApp not connected).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Site, customersDoc, seededCustomer, sessionCookie } from './site_fixture.mjs';

const site = new Site();
const PHONE = { viewport: { width: 390, height: 780 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const ARTIFACTS = process.env.QV_ARTIFACTS || path.join(process.cwd(), 'web-artifacts');
const TOKEN = 'u'.repeat(43);
const now = Date.now();
const customer = seededCustomer({
  token: TOKEN,
  digits: '923001112233',
  name: 'علی',
  messages: [
    { id: 'a', from: 'user', text: 'سلام! order #42 کب آئے گا؟ 📦 <b>', time: '10:00 AM', ts: now - 120000 },
    { id: 'b', from: 'bot', text: 'جی *جلد* — see https://example.test/track 🚚', time: '10:01 AM', ts: now - 60000, buttons: [{ label: '🏠 مین مینو', send: 'menu' }] },
  ],
});

before(async () => {
  await site.start({ language: 'ur', doc: customersDoc([customer]) });
  fs.mkdirSync(ARTIFACTS, { recursive: true });
});
after(async () => site.close());

test('the login screen is mirrored and offline on a phone', async () => {
  const page = await site.page(PHONE);
  await page.goto(site.url + '/');
  await page.locator('.card input[type=tel]').waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  // WhatsApp is not connected here: the offline text shows at once, in Urdu.
  assert.equal(await page.locator('.err').textContent(), 'سروس ابھی آف لائن ہے۔ براہ کرم بعد میں کوشش کریں۔');
  assert.equal(await page.getAttribute('.card input', 'placeholder'), '+92 300 1234567');
  // The number can still be sent; the server's refusal shows on the error line.
  await page.fill('.card input', '03001112233');
  await page.click('.card .btn');
  await page.waitForFunction(() => !document.querySelector('.card .btn').disabled);
  assert.equal(await page.locator('.card input.code').count(), 0);
  await page.screenshot({ path: path.join(ARTIFACTS, 'login-ur-phone.png') });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the chat is mirrored: own bubbles on the left, the number still left to right', async () => {
  const page = await site.page(PHONE);
  await page.context().addCookies([sessionCookie(TOKEN)]);
  await page.goto(site.url + '/');
  const mine = page.locator('.row.me .bubble').first();
  const bot = page.locator('.row.bot .bubble').first();
  await bot.waitFor();
  const list = await page.locator('.list').boundingBox();
  const [m, b] = [await mine.boundingBox(), await bot.boundingBox()];
  assert.ok(m.x - list.x < 40, `own bubble at ${m.x}`);
  assert.ok(b.x + b.width > list.x + list.width - 40, `bot bubble ends at ${b.x + b.width}`);
  // The squared corner and the time stamp sit on the speaker's side.
  const look = await page.evaluate(() => {
    const css = (sel) => getComputedStyle(document.querySelector(sel));
    const box = (sel) => document.querySelector(sel).getBoundingClientRect();
    const mb = box('.row.me .bubble'), mt = box('.row.me .time');
    return {
      meCorner: [css('.row.me .bubble').borderTopLeftRadius, css('.row.me .bubble').borderTopRightRadius],
      botCorner: [css('.row.bot .bubble').borderTopLeftRadius, css('.row.bot .bubble').borderTopRightRadius],
      timeLeft: mt.left - mb.left < mb.right - mt.right,
    };
  });
  assert.deepEqual(look, { meCorner: ['2px', '9px'], botCorner: ['9px', '2px'], timeLeft: true });
  // Markup in the text stays text; emphasis and the link still render.
  assert.match(await mine.textContent(), /<b>/);
  assert.equal(await bot.locator('strong').textContent(), 'جلد');
  assert.equal(await bot.locator('a').getAttribute('href'), 'https://example.test/track');
  assert.equal(await bot.locator('.btns .pill').textContent(), '🏠 مین مینو');

  // The pop-up list opens on the left; the profile's number reads left to right.
  await page.click('.more-btn');
  const pop = await page.locator('.pop').boundingBox();
  assert.ok(pop.x < 40, `pop-up at ${pop.x}`);
  await page.screenshot({ path: path.join(ARTIFACTS, 'chat-ur-phone.png') });
  await page.click('.pop-item >> nth=0');
  const phone = page.locator('.profile .phone');
  assert.equal(await phone.textContent(), '+923001112233');
  assert.equal(await phone.evaluate((e) => getComputedStyle(e).direction), 'ltr');
  assert.equal(await page.locator('.profile .pname').textContent(), 'علی');
  await page.click('.profile .btn');
  // The picture's 404 (no WhatsApp here) is the only failed load.
  assert.deepEqual(page.errors.filter((e) => !e.startsWith('Failed to load resource')), []);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});
