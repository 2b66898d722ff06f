// The panel's poll against the real program: what changes elsewhere (a customer
// signing up over WhatsApp, a rule saved in another session) shows within one poll
// from answers that carry only what moved; after a reveal, a restore or a sign-in as
// another user the panel holds exactly the whole state; a tab in the background
// stops asking and catches up when shown.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER, MASTER_PW, STAFF_PW, shopDocs } from './admin_panel_fixture.mjs';

const ARTIFACTS = path.resolve(process.env.QV_ARTIFACTS || 'web-artifacts');
const POLL_MS = 3000;
const PHONE = '+92 300 1234567';
const JID = '923001234567@s.whatsapp.net';

const docs = shopDocs();
docs.a1.settings = { ...docs.a1.settings, web_otp_msg: 'Your code is {otp}' };
const panel = new AdminPanel();

before(async () => {
  await panel.start({ docs, engine: true });
  await panel.connect();
  fs.mkdirSync(ARTIFACTS, { recursive: true });
});
after(async () => panel.close());

async function until(fn, what, ms = 30000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await fn()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('timed out waiting for ' + what);
}

// The page's state beside a whole one asked for without the poll's header, for the
// parts that do not move by themselves (the clock, the machine's figures).
async function heldAndWhole(page) {
  return page.evaluate(async () => {
    const shell = await import('/static/admin/shell.js');
    const whole = await (await fetch('/admin/api/state?acc=' + encodeURIComponent(shell.ACC))).json();
    const skip = new Set(['csrf', 'time', 'usage', 'choices', 'dashboard', 'logs', 'log_counts', 'engine', 'number', 'notices']);
    const pick = (d) => Object.fromEntries(Object.keys(whole).filter((k) => !skip.has(k)).map((k) => [k, d[k]]));
    return { held: pick(shell.S), whole: pick(whole), keys: Object.keys(whole).filter((k) => !skip.has(k) && !(k in shell.S)) };
  });
}

async function assertWhole(page, what) {
  let { held, whole, keys } = await heldAndWhole(page);
  // The opening-hours lines read the clock by the minute: when the minute turned
  // between the page's last poll and this look, the page asks once more first.
  if (!isDeepStrictEqual(held.hours_status, whole.hours_status)) {
    await page.evaluate(async () => (await import('/static/admin/shell.js')).refresh());
    ({ held, whole, keys } = await heldAndWhole(page));
  }
  assert.deepEqual(keys, [], what + ': keys missing');
  assert.deepEqual(held, whole, what);
}

// Answers of the poll as the page got them: sizes and whether they were whole.
function watchPolls(page) {
  const seen = [];
  page.on('response', async (r) => {
    const u = new URL(r.url());
    if (u.pathname !== '/admin/api/state' || r.status() !== 200 || !r.request().headers()['x-state-have']) return;
    try {
      const body = await r.text();
      const doc = JSON.parse(body);
      seen.push({ at: Date.now(), size: body.length, full: doc._q?.full, keys: Object.keys(doc).filter((k) => k !== '_q'), encoding: r.headers()['content-encoding'] || '' });
    } catch {
      // a page gone
    }
  });
  return seen;
}

test('a member who signs up over WhatsApp and a rule saved elsewhere show within one poll', async () => {
  const page = await panel.tab({ viewport: { width: 1280, height: 800 } });
  const polls = watchPolls(page);
  await panel.signIn(page);
  await page.click('.tab[data-area=members]');
  await page.waitForSelector('.page-members');
  await until(() => polls.length >= 3, 'three polls', 3 * POLL_MS + 5000);
  assert.equal(polls[0].full, true);
  // Once the sign-in's own log line is in, a poll carries only the small parts.
  const quiet = polls.at(-1);
  assert.ok(quiet.full === false && quiet.size < 2048, JSON.stringify(polls));

  // The customer's sign-up: the code goes out through the engine and comes back typed.
  const chat = await panel.page({ viewport: { width: 900, height: 800 } });
  await chat.goto(panel.url + '/');
  await chat.fill('.card input', PHONE);
  await chat.click('.card .btn');
  await chat.locator('.card input.code').waitFor();
  await until(() => panel.textsTo(JID).length > 0, 'the code on WhatsApp');
  const code = /\d{6}/.exec(panel.textsTo(JID).at(-1))[0];
  await chat.fill('.card input', code);
  const signedUp = Date.now();
  await chat.click('.card .btn');
  await chat.locator('.card-menu').first().waitFor();
  await page.waitForFunction((jid) => document.querySelector('.page-members')?.textContent.includes('+923001234567'), JID, { timeout: POLL_MS + 4000 });
  assert.ok(Date.now() - signedUp < POLL_MS + 4000);
  await assertWhole(page, 'after the sign-up');
  await page.screenshot({ path: path.join(ARTIFACTS, 'admin-members-merged.png') });

  // A rule saved in another session.
  const other = await panel.session();
  const saved = await other.act({ action: 'save_faq', faq: { id: '', question: 'Parking', answer: 'Behind the shop', keywords: 'parking', parent: '', emoji: '', image: '' } });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  await page.click('.tab[data-area=rules]');
  await page.waitForFunction(() => document.querySelector('.page-rules')?.textContent.includes('Parking'), null, { timeout: POLL_MS + 4000 });
  await assertWhole(page, 'after the rule');
  await chat.close();
  await page.close();
});

test('after a reveal, a restore and a sign-in as another user the panel holds the whole state', async () => {
  const page = await panel.tab();
  const polls = watchPolls(page);
  await panel.signIn(page);
  await until(() => polls.some((p) => p.full === false), 'a poll of changes');
  const n = polls.length;
  await page.evaluate(async ([u, p]) => {
    const shell = await import('/static/admin/shell.js');
    await shell.quiet('reveal', { username: u, password: p });
    await shell.refresh();
  }, [MASTER, MASTER_PW]);
  await until(() => polls.slice(n).some((p) => p.full === true), 'a whole answer after the reveal');
  await assertWhole(page, 'after the reveal');

  // A restore of the shop's own backup with one member fewer.
  const firstBefore = (await heldAndWhole(page)).held.members[0].jid;
  const restored = await page.evaluate(async (pw) => {
    const shell = await import('/static/admin/shell.js');
    const b = await shell.api('/admin/api/action', { action: 'backup' });
    const doc = b.data;
    doc.registered_users = doc.registered_users.slice(1);
    const r = await fetch('/admin/api/restore', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': shell.CSRF, 'X-Admin-Password': encodeURIComponent(pw) },
      body: JSON.stringify(doc),
    });
    return { status: r.status, body: await r.text() };
  }, MASTER_PW);
  assert.equal(restored.status, 200, restored.body);
  assert.equal(JSON.parse(restored.body).ok, true, restored.body);
  const r0 = polls.length;
  await page.evaluate(async () => (await import('/static/admin/shell.js')).refresh());
  await until(() => polls.slice(r0).some((p) => p.full === true), 'a whole answer after the restore');
  await assertWhole(page, 'after the restore');
  assert.ok(!(await heldAndWhole(page)).held.members.some((m) => m.jid === firstBefore));

  // Another user signs in on the same page.
  await page.click('.titlebar button:last-child');
  await page.waitForSelector('.login input[name=username]');
  const m = polls.length;
  await panel.signIn(page, 'viewer', STAFF_PW);
  await until(() => polls.length > m, 'the first poll of the other user');
  assert.equal(polls[m].full, true);
  await assertWhole(page, 'after signing in as another user');
  await page.close();
});

test('a tab in the background stops asking and catches up at once when shown', async () => {
  const page = await panel.tab();
  const polls = watchPolls(page);
  await panel.signIn(page);
  await until(() => polls.length >= 1, 'the first poll');
  const hide = (hidden) =>
    page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  await hide(true);
  await new Promise((r) => setTimeout(r, 500));
  const n = polls.length;
  // Three poll periods in the background: no state is asked for.
  const other = await panel.session();
  await other.act({ action: 'save_faq', faq: { id: '', question: 'Late rule', answer: 'Seen when shown', keywords: 'late', parent: '', emoji: '', image: '' } });
  const hiddenUntil = Date.now() + 3 * POLL_MS;
  await until(() => Date.now() > hiddenUntil, 'three poll periods', 4 * POLL_MS);
  assert.equal(polls.length, n);
  const shown = Date.now();
  await hide(false);
  await until(() => polls.length > n, 'the poll when shown', 2000);
  assert.ok(polls[n].at - shown < 1000);
  await page.click('.tab[data-area=rules]');
  await page.waitForFunction(() => document.querySelector('.page-rules')?.textContent.includes('Late rule'), null, { timeout: 3000 });
  await page.close();
});
