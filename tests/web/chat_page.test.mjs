// The customer chat page in headless Chromium against the real program, whose real
// engine script runs on the stand-in WhatsApp library: a desktop in English.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { PNG, Site, customersDoc, seededCustomer, sessionCookie } from './site_fixture.mjs';

const site = new Site();
const DESKTOP = { viewport: { width: 1280, height: 800 } };
const DIGITS = '923001234567';
const JID = `${DIGITS}@s.whatsapp.net`;
const ARTIFACTS = process.env.QV_ARTIFACTS || path.join(process.cwd(), 'web-artifacts');

// A customer with a long chat over three days, three menus among the messages. It
// ends a minute before the last local noon, and the reader's page is held at that
// noon: a run that crosses midnight still has today's messages.
const menu = (n) => ({ header: `Menu ${n}`, items: [{ n: 1, emoji: '💰', question: 'Prices', token: '#r:r1', sub: false, image: '' }], footer: '', logo: '', level: '' });
const STEP = 20 * 60000;
const NOON = (() => {
  const d = new Date();
  if (d.getHours() < 12) d.setDate(d.getDate() - 1);
  d.setHours(12, 0, 0, 0);
  return d.getTime();
})();
const longChat = Array.from({ length: 120 }, (_, i) => {
  const m = { id: `old${i}`, from: i % 2 ? 'bot' : 'user', text: `message ${i}`, time: '10:00 AM', ts: NOON - 60000 - (119 - i) * STEP };
  if (i === 40 || i === 100 || i === 110) Object.assign(m, { text: '', menu: menu(i) });
  return m;
});
const reader = seededCustomer({ token: 'r'.repeat(43), digits: '923007654321', name: 'Reader', messages: longChat });
const seeded = seededCustomer({ token: 's'.repeat(43), digits: '923005550000', name: 'Sara' });

const FAQS = [
  { id: 'r1', parent: '', question: 'Prices', answer: 'Our *prices* <b>&amp;</b> https://example.test/p', emoji: '💰' },
  { id: 'r2', parent: '', question: 'Hours', answer: 'When?', emoji: '🕘' },
  { id: 'r3', parent: 'r2', question: 'Weekdays', answer: '9 to 5', emoji: '📅' },
  { id: 'r4', parent: '', question: 'Shop', answer: 'Our shop', emoji: '🏪', image: 'shop.png' },
  { id: 'r5', parent: '', question: 'Sneaky <img src=x onerror=alert(1)>', answer: '<script>window.__bad=1</script> javascript:alert(1)', emoji: '🧪' },
];

before(async () => {
  await site.start({
    engine: true,
    settings: { web_otp_msg: 'Your code is {otp}', voice_enabled: true, welcome_msg: 'Welcome' },
    doc: { faqs: FAQS, delay_seconds: 0, ...customersDoc([reader, seeded]) },
    media: { 'shop.png': PNG },
  });
  await site.connect();
  fs.mkdirSync(ARTIFACTS, { recursive: true });
});
after(async () => site.close());

// No script error and no security-policy violation; `refusals`: answers the test made
// fail on purpose, which the browser reports as failed loads, are allowed.
async function clean(page, refusals = false) {
  const errors = page.errors.filter((e) => !(refusals && e.startsWith('Failed to load resource')));
  assert.deepEqual(errors, []);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
}

const tokens = new Map([[reader, 'r'.repeat(43)], [seeded, 's'.repeat(43)]]);
const tokenOf = (c) => tokens.get(c);
// A page of a seeded, logged-in customer.
async function pageAs(customer) {
  const page = await site.page(DESKTOP);
  await page.context().addCookies([sessionCookie(tokenOf(customer))]);
  return page;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Lets the page take in answers that have arrived, before the fake clock moves on.
const settle = () => sleep(150);
// Stops the page's fake clock from running on by itself: only runFor moves it.
// The clock runs on between reading it and pausing it; on a busy machine more than
// the margin can pass ("Cannot fast-forward to the past"): then read it again and
// pause a little further on.
async function pauseClock(page) {
  for (let margin = 10; ; margin *= 2) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + margin);
      return;
    } catch (e) {
      if (!String(e).includes('to the past') || margin >= 1280) throw e;
    }
  }
}
async function until(pred, what, ms = 20000) {
  for (const end = Date.now() + ms; Date.now() < end; ) {
    if (await pred()) return;
    await sleep(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}
// Opens the main menu again and taps an option of it.
async function tapInNewMenu(page, option) {
  const cards = await page.locator('.card-menu').count();
  await page.click('.composer .c-menu');
  await page.waitForFunction((n) => document.querySelectorAll('.card-menu').length > n, cards);
  await page.locator('.card-menu').last().locator('.opt', { hasText: option }).click();
}

const lastText = () => site.textsTo(JID).at(-1) || '';

test('login by the code sent on WhatsApp, then menus, buttons and pictures', async () => {
  const page = await site.page(DESKTOP);
  await page.goto(site.url + '/');
  await page.locator('.card input[type=tel]').waitFor();
  assert.equal(await page.locator('.note').textContent(), 'New here? Your number is registered after verification.');
  assert.equal(await page.locator('.err').textContent(), '');
  await page.screenshot({ path: path.join(ARTIFACTS, 'login-en.png') });

  // The number step: the button is disabled while the call runs.
  let release;
  await page.route('**/api/auth/request', async (route) => {
    await new Promise((r) => (release = r));
    await route.continue();
  });
  await page.fill('.card input', ' +92 300 1234567 ');
  await page.click('.card .btn');
  await until(() => release, 'the held request');
  assert.equal(await page.locator('.card .btn').isDisabled(), true);
  release();
  await page.locator('.card input.code').waitFor();
  await page.unroute('**/api/auth/request');
  assert.equal(await page.locator('.intro').textContent(), 'We sent a 6-digit code on WhatsApp to +9230•••67. Enter it below.');

  // The first code reaches WhatsApp before the second is asked for, so the newest one is read.
  await until(() => site.textsTo(JID).length === 1, 'the first code on WhatsApp');

  // A wrong code, then back to the number, which is kept.
  await page.fill('.card input', '000000');
  await page.keyboard.press('Enter');
  await page.locator('.err', { hasText: 'Wrong code. Try again.' }).waitFor();
  await page.click('.card .link');
  assert.equal(await page.inputValue('.card input'), '+92 300 1234567');

  // The code as the customer reads it on WhatsApp opens the chat.
  const before = site.textsTo(JID).length;
  await page.click('.card .btn');
  await page.locator('.card input.code').waitFor();
  await until(() => site.textsTo(JID).length > before, 'the second code on WhatsApp');
  const code = /\d{6}/.exec(lastText())[0];
  await page.fill('.card input', code);
  await page.click('.card .btn');

  // An empty chat opens with the menu card.
  const card = page.locator('.card-menu').last();
  await card.waitFor();
  assert.deepEqual(await card.locator('.opt .q').allTextContents(), ['Prices', 'Hours  ▸', 'Shop', 'Sneaky <img src=x onerror=alert(1)>']);

  // A tap shows the emoji and question as the customer's message and sends the token.
  const sent = [];
  page.on('request', (r) => r.url().endsWith('/api/send') && sent.push(JSON.parse(r.postData())));
  await card.locator('.opt', { hasText: 'Prices' }).click();
  await page.locator('.row.me .txt', { hasText: '💰 Prices' }).waitFor();
  const answer = page.locator('.row.bot .txt', { hasText: 'Our' }).last();
  await answer.waitFor();
  assert.deepEqual(sent[0], { text: '#r:r1', display: '💰 Prices' });
  assert.equal(await answer.locator('strong').textContent(), 'prices');
  assert.equal(await answer.locator('b').count(), 0);
  assert.match(await answer.textContent(), /<b>&amp;<\/b>/);
  const link = answer.locator('a');
  assert.equal(await link.getAttribute('href'), 'https://example.test/p');
  assert.equal(await link.getAttribute('target'), '_blank');
  assert.equal(await link.getAttribute('rel'), 'noopener noreferrer nofollow');

  // The answer's buttons show their label and send their value.
  const btn = answer.locator('xpath=..').locator('.btns .pill').first();
  const label = await btn.textContent();
  await btn.click();
  await page.locator('.row.me .txt', { hasText: label }).waitFor();
  assert.equal(sent.at(-1).display, label);
  await page.waitForFunction(() => document.querySelectorAll('.card-menu').length >= 2);

  // A sub-level has the back and main menu rows.
  await page.locator('.card-menu').last().locator('.opt', { hasText: 'Hours' }).click();
  await page.locator('.card-menu .nav').waitFor();
  assert.deepEqual(await page.locator('.card-menu .nav .pill').allTextContents(), ['⬅ Back', '🏠 Main menu']);

  // The menu button with text typed sends "menu" and empties the composer.
  await page.fill('.input', 'half typed');
  await page.click('.composer .c-menu');
  assert.equal(await page.inputValue('.input'), '');
  assert.deepEqual(sent.at(-1), { text: 'menu', display: '' });

  // Enter sends; Shift+Enter makes a new line; Enter on an empty composer sends nothing.
  const count = sent.length;
  await page.focus('.input');
  await page.keyboard.press('Enter');
  await page.keyboard.type('line one');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('line two');
  assert.equal(await page.inputValue('.input'), 'line one\nline two');
  await page.keyboard.press('Enter');
  await page.locator('.row.me .txt', { hasText: 'line two' }).waitFor();
  assert.equal(sent.length, count + 1);
  assert.equal(sent.at(-1).text, 'line one\nline two');

  // A rule picture comes with its caption.
  await tapInNewMenu(page, 'Shop');
  const pic = page.locator('.row.bot img.pic').last();
  await pic.waitFor();
  assert.match(await pic.getAttribute('src'), /^\/media\/shop\.png$/);
  assert.match(await pic.locator('xpath=..').locator('.txt').textContent(), /^Our shop/);
  await page.waitForFunction(() => [...document.querySelectorAll('img.pic')].some((i) => i.complete && i.naturalWidth === 2));

  // Markup in rules and in the customer's own text stays text and runs nothing.
  await page.fill('.input', '<img src=x onerror="window.__bad=1"> "q" & <a href="javascript:alert(1)">x</a>');
  await page.keyboard.press('Enter');
  const mine = page.locator('.row.me .txt', { hasText: 'onerror' }).last();
  await mine.waitFor();
  assert.equal(await mine.locator('img, a').count(), 0);
  await tapInNewMenu(page, 'Sneaky');
  await page.locator('.row.bot .txt', { hasText: '<script>' }).waitFor();
  assert.equal(await page.evaluate(() => window.__bad), undefined);
  assert.equal(await page.locator('.list script, .list img[src="x"]').count(), 0);

  await page.screenshot({ path: path.join(ARTIFACTS, 'chat-en.png') });
  await clean(page);
  await page.close();
});

test('the typing row shows while the bot works and goes with its message', async () => {
  const page = await pageAs(seeded);
  // The typing mark lasts one pause of the bot: tap only while a poll waits at
  // the server, or a busy machine may store the answer before the next poll.
  let waiting = 0;
  page.on('request', (r) => r.url().includes('/api/poll') && waiting++);
  const done = (r) => r.url().includes('/api/poll') && waiting--;
  page.on('requestfinished', done);
  page.on('requestfailed', done);
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();
  const seen = [];
  await page.exposeFunction('__seen', (s) => seen.push(s));
  await page.evaluate(() => {
    const status = document.querySelector('.status');
    new MutationObserver(() => window.__seen(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
  });
  await settle();
  await until(() => waiting === 1, 'a waiting poll');
  await page.locator('.card-menu .opt', { hasText: 'Hours' }).click();
  await page.locator('.card-menu .nav').waitFor();
  assert.ok(seen.includes('typing...'), seen.join(','));
  assert.equal(await page.locator('.status').textContent(), 'online');
  assert.equal(await page.locator('.row.typing').isHidden(), true);
  await clean(page);
  await page.close();
});

test('refusals, the reply watch and the send-again button', async () => {
  const page = await pageAs(seeded);
  await page.clock.install();
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();

  // A 429 shows the slow-down text without a time and offers no retry.
  await page.route('**/api/send', (r) => r.fulfill({ status: 429, contentType: 'application/json', body: '{"ok":false,"message":"Too many requests. Please slow down."}' }), { times: 1 });
  await page.fill('.input', 'hello');
  await page.keyboard.press('Enter');
  const slow = page.locator('.row.bot .bubble', { hasText: 'Too many requests' });
  await slow.waitFor();
  assert.equal(await slow.locator('.time').count(), 0);
  assert.equal(await page.locator('.retry').count(), 0);

  // No answer: the chat is read again at 8 s, the button comes 7 s later.
  await page.route('**/api/send', (r) => r.fulfill({ status: 200, contentType: 'application/json', body: '{"ok":true}' }));
  const reads = [];
  page.on('request', (r) => r.url().endsWith('/api/history') && reads.push(r.url()));
  await pauseClock(page);
  await page.fill('.input', 'anyone there?');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.input').value === '');
  await settle();
  await page.clock.runFor(7900);
  assert.equal(reads.length, 0);
  await page.clock.runFor(200);
  await until(() => reads.length === 1, 'the re-read');
  await page.clock.runFor(6800);
  assert.equal(await page.locator('.retry').count(), 0);
  await page.clock.runFor(200);
  await page.locator('.retry').waitFor();
  assert.equal(await page.locator('.retry').textContent(), '⟳ No reply yet - tap to send again');

  // A tap resends with the text as its label; a bot answer removes the button.
  await page.unroute('**/api/send');
  const sent = [];
  page.on('request', (r) => r.url().endsWith('/api/send') && sent.push(JSON.parse(r.postData())));
  const bots = await page.locator('.row.bot').count();
  await page.click('.retry');
  assert.equal(await page.locator('.retry').count(), 0);
  await page.locator('.row.me .txt', { hasText: 'anyone there?' }).waitFor();
  assert.deepEqual(sent[0], { text: 'anyone there?', display: 'anyone there?' });

  // Once more without an answer; then the bot's next message removes the button.
  await page.waitForFunction((n) => document.querySelectorAll('.row.bot').length > n, bots);
  await sleep(500);
  await page.route('**/api/send', (r) => r.fulfill({ status: 200, contentType: 'application/json', body: '{"ok":true}' }), { times: 1 });
  await page.fill('.input', 'still there?');
  await page.keyboard.press('Enter');
  await settle();
  await page.clock.runFor(8100);
  await settle();
  await page.clock.runFor(7100);
  await page.locator('.retry').waitFor();
  await page.evaluate(() =>
    fetch('/api/send', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"text":"menu"}' }),
  );
  await page.locator('.retry').waitFor({ state: 'detached' });
  await clean(page, true);
  await page.close();
});

test('poll failures show the banner from the second one and back off up to 10 s', async () => {
  const page = await pageAs(seeded);
  await page.clock.install();
  let fail = true;
  const times = [];
  await page.route('**/api/poll*', async (route) => {
    times.push(1);
    if (fail) return route.fulfill({ status: 500, body: 'not json' });
    return route.fulfill({ status: 200, contentType: 'application/json', body: '{"ok":true,"messages":[],"typing":false}' });
  });
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();
  const waitPolls = async (n) => {
    await until(() => times.length >= n, `poll ${n}`);
    assert.equal(times.length, n);
    await settle();
  };
  await waitPolls(1);
  await pauseClock(page);
  assert.equal(await page.locator('.banner').isHidden(), true);
  await page.clock.runFor(1000);
  await waitPolls(2);
  await page.locator('.banner').waitFor();
  let n = 2;
  for (const wait of [2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 10000]) {
    await page.clock.runFor(wait - 10);
    assert.equal(times.length, n, `before ${wait}`);
    await page.clock.runFor(10);
    await waitPolls(++n);
  }
  fail = false;
  await page.clock.runFor(10000);
  await page.locator('.banner').waitFor({ state: 'hidden' });
  await clean(page, true);
  await page.close();
});

test('a poll that never answers is aborted at 35 s and retried', async () => {
  const page = await pageAs(seeded);
  await page.clock.install();
  let polls = 0;
  await page.route('**/api/poll*', () => {
    polls++; // never answered
  });
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();
  await until(() => polls === 1, 'the first poll');
  await pauseClock(page);
  await page.clock.runFor(34700);
  await settle();
  assert.equal(polls, 1);
  await page.clock.runFor(400);
  await settle();
  await page.clock.runFor(1000);
  await until(() => polls === 2, 'the retry');
  await page.close();
});

test('a 401 from the poll reloads the page to the login screen', async () => {
  const page = await pageAs(seeded);
  // After the reload the visitor is logged out, on a website that takes members only.
  const me = await (await fetch(`http://127.0.0.1:${site.port}/api/me`)).json();
  let mes = 0;
  await page.route('**/api/me', (r) => (++mes === 1 ? r.continue() : r.fulfill({ json: { ...me, allow_new: false } })));
  await page.route('**/api/poll*', (r) => r.fulfill({ status: 401, contentType: 'application/json', body: '{"ok":false}' }));
  await page.goto(site.url + '/');
  await page.locator('.card input[type=tel]').waitFor();
  assert.equal(mes, 2);
  assert.equal(await page.locator('.note').textContent(), 'Only registered customers can log in.');
  await page.close();
});

test('history pages older messages in above the view with day lines', async () => {
  const page = await pageAs(reader);
  await page.clock.setFixedTime(NOON);
  await page.goto(site.url + '/');
  await page.locator('.older').waitFor();
  // The newest page: only the last menu is a card, the one before is compact.
  assert.equal(await page.locator('.card-menu').count(), 1);
  assert.deepEqual(await page.locator('.compact .pill').allTextContents(), ['📋 Menu (1)']);
  await page.locator('.compact .pill').click();
  assert.equal(await page.locator('.card-menu').count(), 2);
  const bubbles = async () => page.locator('.row .txt').count();
  assert.equal(await bubbles(), 48);
  for (const want of [97, 117]) {
    await page.evaluate(() => (document.querySelector('.list').scrollTop = 0));
    const anchor = page.locator('.row .txt', { hasText: /^message 70$/ });
    const y0 = (await anchor.boundingBox())?.y;
    await page.click('.older');
    await page.waitForFunction((n) => document.querySelectorAll('.row .txt').length === n, want);
    if (y0 !== undefined) assert.ok(Math.abs((await anchor.boundingBox()).y - y0) < 2);
  }
  assert.equal(await page.locator('.older').count(), 0);
  assert.equal(await page.locator('.compact').count(), 1); // the oldest menu folds
  const days = await page.locator('.day').allTextContents();
  assert.ok(days.length >= 2 && days.includes('Today'), days.join('|'));
  await clean(page);
  await page.close();
});

test('the profile shows at once and asks for the picture while it is open', async () => {
  const page = await pageAs(seeded);
  await page.clock.install();
  let asks = 0;
  await page.route('**/api/avatar', (r) => {
    asks++;
    r.fulfill({ status: 202, contentType: 'application/json', body: '{"ok":false,"wait":true}' });
  });
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();
  await pauseClock(page);
  await page.click('.more-btn');
  await page.click('.pop-item >> nth=0');
  assert.equal(await page.locator('.profile .pname').textContent(), 'Sara');
  assert.equal(await page.locator('.profile .phone').textContent(), '+923005550000');
  for (let k = 1; k <= 7; k++) {
    await until(() => asks >= k, `ask ${k}`);
    assert.equal(asks, k);
    await settle();
    await page.clock.runFor(2000);
  }
  await settle();
  await page.clock.runFor(4000);
  await settle();
  assert.equal(asks, 7);
  // Closed, the asking stops; a 200 shows the picture.
  await page.click('.profile .btn');
  await page.unroute('**/api/avatar');
  await page.route('**/api/avatar', (r) => r.fulfill({ status: 200, contentType: 'image/png', body: PNG }));
  await page.click('.more-btn');
  await page.click('.pop-item >> nth=0');
  await page.locator('.profile img.avatar-img').waitFor();
  await page.mouse.click(5, 5);
  assert.equal(await page.locator('.profile').count(), 0);
  await clean(page);
  await page.close();
});

test('voice notes from the fake microphone', async () => {
  const page = await pageAs(seeded);
  await page.clock.install();
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();
  const posts = [];
  page.on('request', (r) => r.url().endsWith('/api/voice') && posts.push(r.headers()['content-type']));

  // A recording stopped at once is too short to send.
  await page.click('.mic');
  await page.locator('.mic.recording').waitFor();
  await page.click('.mic', { force: true });
  await page.locator('.mic.recording').waitFor({ state: 'detached' });
  await sleep(300);
  assert.deepEqual(posts, []);

  // A recording that reaches 60 s stops and sends itself, and comes back playable.
  await page.click('.mic');
  await page.locator('.mic.recording').waitFor();
  await sleep(1500);
  await page.clock.runFor(1000);
  assert.match(await page.getAttribute('.input', 'placeholder'), /^● Recording\.\.\. tap again to send 0:\d\d$/);
  await page.clock.runFor(59000);
  await page.locator('.mic.recording').waitFor({ state: 'detached' });
  const audio = page.locator('.row.me audio.voice');
  await audio.waitFor();
  assert.equal(posts[0], 'audio/webm');
  assert.equal(await page.getAttribute('.input', 'placeholder'), 'Type a message');
  assert.match(await audio.getAttribute('src'), /^\/api\/media\/voice_web_\d{14}_[0-9a-f]{8}\.webm$/);
  await page.waitForFunction(() => document.querySelector('.row.me audio.voice').readyState >= 1);
  await clean(page);
  await page.close();
});

test('a refused microphone says so', async () => {
  const page = await pageAs(seeded);
  await page.addInitScript(() => {
    navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('denied', 'NotAllowedError'));
  });
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();
  await page.click('.mic');
  await page.locator('.row.bot .txt', { hasText: 'Microphone not allowed' }).waitFor();
  await page.close();
});

test('clearing the chat: no keeps it, yes leaves the new opening menu', async () => {
  const page = await pageAs(seeded);
  await page.goto(site.url + '/');
  await page.locator('.card-menu').waitFor();
  await page.fill('.input', 'something');
  await page.keyboard.press('Enter');
  await page.locator('.row.me .txt', { hasText: 'something' }).waitFor();
  await page.click('.more-btn');
  await page.click('.pop-item >> nth=1');
  assert.equal(await page.locator('.confirm h2').textContent(), 'Clear this chat?');
  await page.click('.confirm .btn.ghost');
  await sleep(300);
  assert.equal(await page.locator('.confirm').count(), 0);
  assert.equal(await page.locator('.row.me .txt', { hasText: 'something' }).count(), 1);
  await page.click('.more-btn');
  await page.click('.pop-item >> nth=1');
  await page.click('.confirm .btn >> nth=0');
  await page.waitForFunction(() => document.querySelectorAll('.row:not(.typing)').length === 1);
  assert.equal(await page.locator('.card-menu').count(), 1);
  await clean(page);
  await page.close();
});

test('logging out returns to the login screen, and the other tab follows', async () => {
  const ctx = await site.browser.newContext(DESKTOP);
  await ctx.addCookies([sessionCookie(tokenOf(seeded))]);
  const [a, b] = [await ctx.newPage(), await ctx.newPage()];
  for (const p of [a, b]) {
    await p.goto(site.url + '/');
    await p.locator('.card-menu').waitFor();
  }
  await a.click('.more-btn');
  await a.click('.pop-item >> nth=3');
  await a.locator('.card input[type=tel]').waitFor();
  // The other tab's waiting poll answers 401 within a re-check and reloads it.
  await b.locator('.card input[type=tel]').waitFor({ timeout: 15000 });
  await ctx.close();
});

test('with the engine not connected the offline text shows at once', async () => {
  const page = await site.page(DESKTOP);
  const me = await (await fetch(`http://127.0.0.1:${site.port}/api/me`)).json();
  await page.route('**/api/me', (route) => route.fulfill({ json: { ...me, online: false } }));
  await page.goto(site.url + '/');
  await page.locator('.err', { hasText: 'The service is offline right now.' }).waitFor();
  await page.close();
});

test('a failed start leaves only the offline text', async () => {
  const page = await site.page(DESKTOP);
  await page.route('**/api/me', (route) => route.abort());
  await page.goto(site.url + '/');
  await page.waitForFunction(() => document.getElementById('app').dataset.ready === '1');
  assert.equal(await page.locator('#app').textContent(), 'Offline');
  await page.close();
});
