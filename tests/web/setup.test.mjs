// The first-setup page in a real browser, on the server's own computer.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Site } from './site_fixture.mjs';

// A data folder whose name needs escaping in the page, and a language code the
// program does not know.
const site = new Site({ folder: 'shop "<b>" & co' });
before(async () => site.start({ language: 'xx' }));
after(async () => site.close());

const code = () => fs.readFileSync(path.join(site.dir, '.sys', 'setup-code.txt'), 'utf8').trim();

// The page has no icon link, so the browser's own /favicon.ico try is a 404 that
// the page never sees; every response the page itself asked for is checked instead.
async function clean(page) {
  assert.deepEqual(page.bad, []);
  assert.deepEqual(
    page.errors.filter((e) => !/^Failed to load resource: .* 404 /.test(e)),
    [],
  );
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
}

async function open(s = site) {
  const page = await s.page();
  page.bad = [];
  page.on('response', (r) => r.status() >= 400 && page.bad.push(`${r.status()} ${r.url()}`));
  return page;
}

async function codeScreen(page, hash = '', first = 'code') {
  const res = await page.goto(site.localUrl + '/setup' + hash);
  assert.equal(res.status(), 200);
  await page.waitForSelector(`#setup input[name=${first}]`);
}

test('the code screen shows the setup file intact and a wrong code under the field', async () => {
  const page = await open();
  await codeScreen(page);
  assert.deepEqual(
    await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]),
    ['en', 'ltr'],
  );
  const hint = await page.textContent('#setup p.notice');
  assert.ok(hint.includes(path.join(site.dir, '.sys', 'setup-code.txt')), hint);
  assert.equal(await page.evaluate(() => document.activeElement.name), 'code');
  await page.fill('input[name=code]', ' 000000 ');
  await page.press('input[name=code]', 'Enter');
  await page.waitForFunction(() => document.querySelector('#setup p.err').textContent !== '');
  assert.equal(await page.textContent('#setup p.err'), 'Wrong setup code.');
  assert.equal(await page.isEnabled('#setup button'), true);
  await clean(page);
  await page.close();
});

test('a code of five digits in the address waits for input', async () => {
  const page = await open();
  let posts = 0;
  page.on('request', (r) => r.method() === 'POST' && posts++);
  await codeScreen(page, '#code=12345');
  assert.equal(await page.inputValue('input[name=code]'), '');
  assert.equal(posts, 0);
  await clean(page);
  await page.close();
});

test('the old-password field shows only for a legacy store', async () => {
  const page = await open();
  await page.route('**/setup/api', (route) =>
    route.fulfill({
      contentType: 'application/json',
      body: JSON.stringify({ ok: true, setup_needed: true, legacy: true }),
    }),
  );
  await codeScreen(page);
  await page.fill('input[name=code]', '123456');
  await page.click('#setup button');
  await page.waitForSelector('input[name=legacy]');
  assert.equal(await page.getAttribute('input[name=legacy]', 'placeholder'), 'Old password');
  assert.equal(await page.getAttribute('input[name=legacy]', 'type'), 'password');
  await page.close();
});

// How a sign-in style box draws its fields: the setup page is made to look like the
// panel's own sign-in.
const look = (page, box) =>
  page.$eval(box, (card) => {
    const i = card.querySelector('input').getBoundingClientRect();
    const b = card.querySelector('button').getBoundingClientRect();
    const c = card.getBoundingClientRect();
    const cs = getComputedStyle(card);
    const field = getComputedStyle(card.querySelector('input'));
    return {
      input: [Math.round(i.height), field.fontSize, field.borderRadius, Math.round((i.width / c.width) * 20) / 20],
      button: [Math.round(b.height), Math.round((b.width / c.width) * 20) / 20],
      card: [Math.round(c.width), cs.borderRadius, cs.paddingTop],
    };
  });
let setupLook = null;

test('the setup page draws its fields as the sign-in page does', async () => {
  const page = await open();
  await codeScreen(page);
  setupLook = await look(page, '#setup');
  await page.close();
});

test('a code in the address goes straight on; a short password keeps the fields; done opens the panel', async () => {
  const page = await open();
  await codeScreen(page, '#code=' + code(), 'username');
  assert.equal(await page.evaluate(() => location.pathname + location.hash), '/setup');
  assert.equal(await page.locator('#setup input').count(), 3);
  assert.equal(await page.textContent('#setup p.notice'), 'Make the Master Admin: the one account that can change everything (minimum 6 characters).');
  await page.fill('input[name=username]', 'boss');
  await page.fill('input[name=password]', '12345');
  await page.fill('input[name=repeat]', '12345');
  await page.click('#setup button');
  await page.waitForFunction(() => document.querySelector('#setup p.err').textContent !== '');
  assert.equal(await page.inputValue('input[name=username]'), 'boss');
  assert.equal(await page.inputValue('input[name=password]'), '12345');
  // Values are trimmed before they are sent.
  await page.fill('input[name=password]', 'secret1 ');
  await page.fill('input[name=repeat]', 'secret1');
  await page.press('input[name=repeat]', 'Enter');
  await page.waitForSelector('#setup a.btn');
  assert.equal(await page.textContent('#setup h1'), 'Setup complete');
  assert.equal(await page.getAttribute('#setup a.btn', 'href'), '/admin');
  await clean(page);
  await Promise.all([page.waitForURL('**/admin'), page.click('#setup a.btn')]);
  assert.equal(new URL(page.url()).pathname, '/admin');
  await page.close();
});

test('after setup, /setup leads to the panel, whose sign-in looks like the setup page', async () => {
  const page = await open();
  const res = await page.goto(site.localUrl + '/setup');
  assert.equal(new URL(page.url()).pathname, '/admin');
  assert.equal(res.status(), 200);
  await page.waitForSelector('.login input[name=username]');
  assert.deepEqual(await look(page, '.login'), setupLook);
  await page.close();
});

test('an Urdu interface gives a right-to-left page', async () => {
  await site.close(); // one copy of the program at a time
  site.browser = null;
  const ur = new Site();
  try {
    await ur.start({ language: 'ur' });
    const page = await open(ur);
    await page.goto(ur.localUrl + '/setup');
    await page.waitForSelector('#setup input[name=code]');
    assert.deepEqual(
      await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]),
      ['ur', 'rtl'],
    );
    await clean(page);
    await page.close();
  } finally {
    await ur.close();
  }
});

test('a saved secret the key file no longer opens is said on the console and on every setup screen', async () => {
  if (site.browser) {
    await site.close(); // one copy of the program at a time
    site.browser = null;
  }
  const lost = new Site();
  try {
    // Sealed under a key this install does not hold, as after a restore without the key file.
    const sealed = 'enc:' + Buffer.from('A1' + 'k'.repeat(44)).toString('base64');
    await lost.start({ settings: { gemini_key: sealed } });
    const keyFile = path.join(lost.dir, '.config', 'Quelvane', 'master.key');
    const said = 'The key file ' + keyFile + ' is missing or changed: staff users and saved secrets could not be opened; they are kept, and moved into backups/ when setup runs.';
    // The second start's console: the line once, before the setup code.
    const out = lost.output;
    assert.equal(out.split(said).length, 2, out);
    assert.ok(out.indexOf(said) < out.indexOf('Setup code:'), out);
    const page = await open(lost);
    await page.goto(lost.localUrl + '/setup');
    await page.waitForSelector('#setup input[name=code]');
    assert.equal(await page.textContent('#setup p.key-lost'), said);
    await page.screenshot({ path: path.join(lost.dir, 'setup-key-lost.png') });
    if (process.env.QV_SHOT_DIR) fs.copyFileSync(path.join(lost.dir, 'setup-key-lost.png'), path.join(process.env.QV_SHOT_DIR, 'setup-key-lost.png'));
    await clean(page);
    await page.close();
  } finally {
    await lost.close();
  }
});
