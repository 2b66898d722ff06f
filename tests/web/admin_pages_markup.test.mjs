// Outside texts that the shared markup test cannot reach by opening a tab (the rule
// form, the complaint detail, the broadcast history, the spam log and a log line)
// show as text: markup in them creates no element and runs no script.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, shopDocs } from './admin_panel_fixture.mjs';

const EVIL = '<x-pwn></x-pwn><img src=x onerror="window.__pwned=1">';
const panel = new AdminPanel();
let page;
before(async () => {
  const docs = shopDocs((where) => EVIL + where);
  // The spam log lists the last day only.
  docs.a1.spam_logs[0].timestamp = Date.now();
  await panel.start({ docs });
  page = await panel.tab();
  await panel.signIn(page);
});
after(async () => panel.close());

// Each page with the seeded outside texts it must show, and an optional step that opens more.
const PAGES = [
  ['rules', ['We open at nine'], async () => {
    await page.click('.page-rules tbody tr[data-i]');
    await page.waitForFunction(() => document.querySelector('.page-rules [name=answer]').value.includes('<x-pwn>'));
  }],
  ['broadcast', ['Offer'], () => page.click('.page-broadcast button:text-is("History")')],
  ['complaints', ['Cold food', 'Call back'], () => page.click('.page-complaints tbody tr[data-i]')],
  ['spam', ['Spammer', 'Buy now']],
  ['logs', ['Contact saved: ' + EVIL]],
];

test('markup in customers\' and staff texts shows as text on every page', async () => {
  // A log line carrying a name typed by staff.
  await page.evaluate(async (name) => {
    const shell = await import('/static/admin/shell.js');
    await shell.quiet('add_contact', { name, number: '+923005550000' });
  }, EVIL + 'Zed');
  for (const [area, texts, more] of PAGES) {
    await page.click(`.tabs button[data-area=${area}]`);
    await page.waitForSelector(`.page-${area}`);
    if (more) await more();
    await page.waitForFunction(([a, t]) => {
      const p = document.querySelector(`.page-${a}`);
      const all = p.textContent + [...p.querySelectorAll('textarea, input')].map((x) => x.value).join(' ');
      return t.every((s) => all.includes(s));
    }, [area, texts.map((s) => (s.startsWith('Contact') ? s : EVIL + s))]);
    const found = await page.evaluate(() => [document.querySelectorAll('x-pwn, img[src="x"], img[src$="/x"]').length, window.__pwned ?? null]);
    assert.deepEqual(found, [0, null], area);
  }
  assert.deepEqual(await page.faults(), []);
});
