// The settings page and the business-topic picker in a real browser against the
// real program.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER_PW, PNG, STAFF_PW, actionsOf, shopDocs } from './admin_panel_fixture.mjs';

// The second account has no business topic, so the picker opens there by itself.
const docs = shopDocs();
docs.a2 = { ...docs.a2, settings: { business_topic: '' } };

const panel = new AdminPanel();
before(async () => panel.start({ docs }));
after(async () => panel.close());

const SUB = ['set_general', 'set_verification', 'set_messages', 'set_identity', 'set_ai', 'set_complaints',
  'set_credits', 'tab_orders', 'set_closure', 'set_database', 'set_broadcast', 'set_website', 'set_security',
  'grp_backup'];

async function openSettings(page, sub) {
  await page.click('.tabs [data-area=settings]');
  await page.waitForSelector('.page-settings .subbar');
  if (sub) await page.click(`.page-settings .subbar button:nth-child(${SUB.indexOf(sub) + 1})`);
}

// Presses save and gives the body it sent, once the page was built again.
async function save(page) {
  const sent = actionsOf(page).length;
  const old = await page.$('.page-settings');
  await page.click('.page-settings .save-bar button');
  await page.waitForFunction((o) => !o.isConnected && document.querySelector('.page-settings'), old);
  const body = actionsOf(page).find((a, i) => i >= sent && a.action === 'save_settings');
  assert.ok(body, 'save_settings was sent');
  return body;
}

const field = (page, key) => page.$(`.page-settings [data-key=${key}]`);

test('a save sends every field typed, with the longest send gap raised to the shortest', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  await openSettings(page, 'set_broadcast');
  await page.fill('[data-key=bc_delay_min]', '20');
  await page.fill('[data-key=bc_delay_max]', '10');
  await page.click(`.page-settings .subbar button:nth-child(${SUB.indexOf('tab_orders') + 1})`);
  await page.fill('[data-key=delivery_charge]', '150.5');
  await page.click(`.page-settings .subbar button:nth-child(${SUB.indexOf('set_general') + 1})`);
  await page.fill('[data-key=delay_seconds]', '');
  const body = await save(page);
  assert.equal(body.acc, '');
  assert.equal(body.delay_seconds, 0);
  assert.deepEqual([body.settings.bc_delay_min, body.settings.bc_delay_max], [20, 20]);
  assert.equal(body.settings.delivery_charge, 150.5);
  assert.equal(typeof body.settings.bot_enabled, 'boolean');
  assert.equal(body.settings.wa_hours_days, '0123456');
  assert.ok('welcome_msg' in body.settings);
  // The page is drawn again from the saved state.
  assert.equal(await (await field(page, 'bc_delay_max')).inputValue(), '20');
  assert.equal(await (await field(page, 'delivery_charge')).inputValue(), '150.5');
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('an empty AI key keeps the stored one and the remove box clears it', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  const T = await page.evaluate(() => fetch('/admin/api/strings').then((r) => r.json()));
  const placeholder = async () => (await field(page, 'gemini_key')).getAttribute('placeholder');
  await openSettings(page, 'set_ai');
  assert.equal(await placeholder(), T.lbl_secret_none);
  await page.fill('[data-key=gemini_key]', 'AIza-test-key');
  assert.equal((await save(page)).settings.gemini_key, 'AIza-test-key');
  assert.equal(await placeholder(), T.lbl_secret_saved);
  assert.equal(await (await field(page, 'gemini_key')).inputValue(), '');

  const kept = await save(page);
  assert.equal(kept.settings.gemini_key, '');
  assert.equal(kept.settings.gemini_key_clear, false);
  assert.equal(await placeholder(), T.lbl_secret_saved);

  await page.check('[data-key=gemini_key_clear]');
  assert.equal((await save(page)).settings.gemini_key_clear, true);
  assert.equal(await placeholder(), T.lbl_secret_none);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('bot texts keep their edits while switching and reach the save and the credit preview', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  await openSettings(page, 'set_messages');
  const pick = '.messages-part select';
  const area = '.messages-part textarea';
  await page.selectOption(pick, 'welcome_msg');
  await page.fill(area, 'Salam {name}, welcome to the shop of a very long name indeed, with more');
  await page.selectOption(pick, 'not_found_msg');
  await page.fill(area, 'edited');
  await page.click('.messages-part button');
  const state = await page.evaluate(() => fetch('/admin/api/state').then((r) => r.json()));
  const defaults = state.defaults;
  assert.equal(await page.inputValue(area), defaults.not_found_msg);
  await page.selectOption(pick, 'welcome_msg');
  assert.match(await page.inputValue(area), /^Salam \{name\}/);

  await page.click(`.page-settings .subbar button:nth-child(${SUB.indexOf('set_credits') + 1})`);
  await page.fill('[data-key=credit_word]', 'Coin');
  await page.fill('[data-key=credit_menu_style]', '{label}: {credits}');
  assert.equal(await page.textContent('.page-settings pre.preview'),
    `${await (await field(page, 'bot_name')).inputValue() || state.app.name}\nCoin: 1000\n` +
    'Salam {name}, welcome to the shop of a very long name indeed...');
  const body = await save(page);
  assert.match(body.settings.welcome_msg, /^Salam/);
  assert.equal(body.settings.not_found_msg, defaults.not_found_msg);
  assert.equal(body.settings.credit_word, 'Coin');
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('the logo uploads, is saved under its stored name, and remove empties it', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  await openSettings(page, 'set_identity');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('.logo-part button >> nth=0')]);
  await chooser.setFiles({ name: 'logo.png', mimeType: 'image/png', buffer: PNG });
  await page.waitForFunction(() => document.querySelector('.logo-part img')?.getAttribute('src'));
  const up = page.apiCalls.find((c) => c.path === '/admin/api/upload?kind=logo');
  assert.ok(up);
  const stored = (await save(page)).settings.bot_logo;
  assert.ok(stored);
  const src = await page.getAttribute('.logo-part img', 'src');
  assert.ok(src && src.includes(stored), src);
  await page.click('.logo-part button >> nth=1');
  assert.equal((await save(page)).settings.bot_logo, '');
  assert.equal(await page.isHidden('.logo-part img'), true);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('at level 1 every sub-page is view-only and only the own password can be changed', async () => {
  const page = await panel.tab();
  await panel.signIn(page, 'viewer', STAFF_PW);
  await openSettings(page);
  for (const sub of SUB) {
    await page.click(`.page-settings .subbar button:nth-child(${SUB.indexOf(sub) + 1})`);
    const open = await page.evaluate(() => {
      const box = [...document.querySelectorAll('.page-settings .subpage')].find((b) => !b.hidden);
      const controls = [...box.querySelectorAll('button, input, select, textarea')];
      return { all: controls.length, usable: controls.filter((c) => !c.disabled && !c.closest('.keep')).length };
    });
    assert.ok(open.all > 0, sub);
    assert.equal(open.usable, 0, sub);
  }
  assert.equal(await page.isDisabled('.page-settings .save-bar button'), true);
  await page.click(`.page-settings .subbar button:nth-child(${SUB.indexOf('set_security') + 1})`);
  const keep = '.page-settings .keep input';
  await page.fill(`${keep} >> nth=0`, STAFF_PW);
  await page.fill(`${keep} >> nth=1`, 'Viewer-pw2');
  await page.fill(`${keep} >> nth=2`, 'Viewer-pw2');
  await page.click('.page-settings .keep button');
  await page.waitForFunction(() => [...document.querySelectorAll('.page-settings .keep input')].every((i) => i.value === ''));
  assert.deepEqual(actionsOf(page).map((a) => a.action), ['password_change']);
  const again = await panel.tab();
  await panel.signIn(again, 'viewer', 'Viewer-pw2');
  await again.close();
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('a language switch draws the frame again right-to-left without a reload', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  await openSettings(page);
  await page.evaluate(() => (window.__samePage = true));
  const english = await page.textContent('.tabs [data-area=settings]');
  await page.selectOption('.page-settings .subpage select >> nth=0', 'ur');
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  await page.waitForFunction((e) => document.querySelector('.tabs [data-area=settings]')?.textContent !== e, english);
  assert.equal(await page.evaluate(() => window.__samePage), true);
  const T = await page.evaluate(() => fetch('/admin/api/strings').then((r) => r.json()));
  assert.equal(await page.textContent('.tabs [data-area=settings]'), T.tab_settings);
  // And back, for the tests after this one.
  await page.click('.tabs [data-area=settings]');
  await page.selectOption('.page-settings .subpage select >> nth=0', 'en');
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('the topic picker opens by itself and stays away for ten minutes after "later"', async () => {
  const page = await panel.tab();
  await page.clock.install();
  await page.addInitScript(() => sessionStorage.setItem('qel_acc', 'a2'));
  await panel.signIn(page);
  await page.waitForSelector('.dlg .topic-picker .alert');
  // A search keeps the matching topics only; nothing matching says so.
  await page.fill('.topic-picker input', 'zzzz-nothing');
  assert.equal(await page.$$eval('.topic-picker .topic', (b) => b.length), 0);
  await page.fill('.topic-picker input', '');
  await page.click('.dlg .dlg-buttons button:nth-child(2)');
  await page.waitForSelector('.dlg', { state: 'detached' });
  const polls = async () => page.apiCalls.filter((c) => c.path.startsWith('/admin/api/state?')).length;

  const before9 = await polls();
  await page.clock.fastForward('09:30');
  await waitUntil(async () => (await polls()) > before9);
  await page.waitForTimeout(300);
  assert.equal(await page.$('.dlg .topic-picker'), null);

  await page.clock.fastForward('01:00');
  await page.waitForSelector('.dlg .topic-picker .alert');
  // Choosing a topic sets it; with none before, no question is asked.
  await page.click('.topic-picker .topic >> nth=0');
  // A new topic draws the whole frame again: wait for that before using the page,
  // or the redraw can wipe what a later step shows.
  const oldFrame = await page.$('.frame');
  await page.click('.dlg .dlg-buttons button:nth-child(1)');
  await waitUntil(() => actionsOf(page).some((a) => a.action === 'set_topic'));
  const set = actionsOf(page).find((a) => a.action === 'set_topic');
  assert.equal(set.acc, 'a2');
  assert.ok(set.key);
  await page.waitForFunction((o) => !o.isConnected && document.querySelector('.frame .tabs'), oldFrame);
  // The page's tests run on the account it shows.
  await page.waitForFunction(() => !document.querySelector('.dlg'));
  await openSettings(page, 'set_ai');
  await page.fill('.page-settings .test-part input', 'price of tea');
  await page.click('.page-settings .test-part button');
  await waitUntil(() => actionsOf(page).some((a) => a.action === 'ai_test'));
  assert.equal(actionsOf(page).find((a) => a.action === 'ai_test').acc, 'a2');
  await page.waitForFunction(() => /tone-(ok|bad)/.test(document.querySelector('.page-settings .test-part div')?.className));
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

async function waitUntil(pred, ms = 15000) {
  const until = Date.now() + ms;
  while (!(await pred())) {
    if (Date.now() > until) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('a restore names the file\'s counts before the password and the corrections after it', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  await openSettings(page, 'grp_backup');
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.click('.backups-part .buttons >> nth=0 >> button >> nth=0')]);
  const doc = JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
  doc.registered_users = [{ jid: '923001110001@s.whatsapp.net' }, { jid: '923001110002@s.whatsapp.net' }];
  doc.orders = [{ id: 'o1' }];
  doc.complaints = [];
  doc.faqs = [{ question: 'a' }, { question: 'b' }, { question: 'c' }];
  doc.settings = { ...doc.settings, web_port: 22 };
  const T = await page.evaluate(() => fetch('/admin/api/strings').then((r) => r.json()));
  const counts = T.q_restore_counts.replace('{m}', '2').replace('{o}', '1').replace('{c}', '0')
    .replace('{r}', '3');

  const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
    page.click('.backups-part .buttons >> nth=0 >> button >> nth=1')]);
  await chooser.setFiles({ name: 'edited.json', mimeType: 'application/json',
    buffer: Buffer.from(JSON.stringify(doc)) });
  await page.waitForSelector('.dlg');
  assert.ok((await page.textContent('.dlg')).includes(counts), await page.textContent('.dlg'));
  assert.equal(await page.$('.dlg input[type=password]'), null);  // the counts come first
  await page.click('.dlg .dlg-buttons button:nth-child(1)');
  await page.fill('.dlg input[type=password]', MASTER_PW);
  await page.click('.dlg .dlg-buttons button:nth-child(1)');
  const line = T.m_restore_corrected.replace('{keys}', 'web_port');
  await page.waitForSelector(`.toast:has-text("${line}")`);
  if (process.env.QV_SHOT_DIR) await page.screenshot({ path: `${process.env.QV_SHOT_DIR}/restore-corrected.png` });
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('a restore from a file sends a password outside Latin-1 so that it is accepted', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  const pw = 'Pässwörd-✓-پاس';
  await openSettings(page, 'set_security');
  const keep = '.page-settings .keep input';
  await page.fill(`${keep} >> nth=0`, MASTER_PW);
  await page.fill(`${keep} >> nth=1`, pw);
  await page.fill(`${keep} >> nth=2`, pw);
  await page.click('.page-settings .keep button');
  await page.waitForFunction(() => [...document.querySelectorAll('.page-settings .keep input')].every((i) => i.value === ''));

  await page.click(`.page-settings .subbar button:nth-child(${SUB.indexOf('grp_backup') + 1})`);
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.click('.backups-part .buttons >> nth=0 >> button >> nth=0')]);
  const file = await download.path();
  const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.ok(Array.isArray(doc.faqs));

  // A file that is not .json is refused in the page.
  const [wrong] = await Promise.all([page.waitForEvent('filechooser'),
    page.click('.backups-part .buttons >> nth=0 >> button >> nth=1')]);
  await wrong.setFiles({ name: 'shop.txt', mimeType: 'text/plain', buffer: Buffer.from('{}') });
  const T = await page.evaluate(() => fetch('/admin/api/strings').then((r) => r.json()));
  await page.waitForSelector(`.toast.error:text-is("${T.m_restore_bad}")`);
  assert.equal(await page.$('.dlg'), null);

  const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
    page.click('.backups-part .buttons >> nth=0 >> button >> nth=1')]);
  await chooser.setFiles({ name: 'shop.json', mimeType: 'application/json', buffer: fs.readFileSync(file) });
  await page.click('.dlg .dlg-buttons button:nth-child(1)');
  await page.fill('.dlg input[type=password]', pw);
  const answer = page.waitForResponse((r) => r.url().includes('/admin/api/restore'));
  await page.click('.dlg .dlg-buttons button:nth-child(1)');
  const res = await answer;
  assert.equal(res.request().headers()['x-admin-password'], encodeURIComponent(pw));
  assert.equal((await res.json()).ok, true);
  assert.equal(page.apiCalls.filter((c) => c.path.startsWith('/admin/api/restore')).length, 1);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});
