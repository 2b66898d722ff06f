// The admin panel in Urdu against the real program: names and messages in the tables
// read in their own direction, English left to right with its full stop at the end.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER, MASTER_PW, shopDocs } from './admin_panel_fixture.mjs';

const panel = new AdminPanel();
let page;
before(async () => {
  const { a1 } = shopDocs((w) => `${w}.`);
  await panel.start({ docs: { a1 }, accounts: [], staff: [], language: 'ur' });
  page = await panel.tab();
  await panel.signIn(page, MASTER, MASTER_PW);
});
after(async () => panel.close());

test('an English member name in an Urdu panel ends with its full stop on the right', async () => {
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  await page.click('.tabs button[data-area=members]');
  const BOX = '.page-members .subpage:not([hidden]) .tbox';
  await page.waitForFunction((b) => [...document.querySelectorAll(`${b} tbody td`)].some((td) => td.textContent === 'Member 1.'), BOX);
  const look = await page.evaluate((b) => {
    const td = [...document.querySelectorAll(`${b} tbody td`)].find((c) => c.textContent === 'Member 1.');
    const text = document.createTreeWalker(td, NodeFilter.SHOW_TEXT).nextNode();
    const at = (i) => {
      const r = document.createRange();
      r.setStart(text, i);
      r.setEnd(text, i + 1);
      return r.getClientRects()[0].left;
    };
    return { stop: at(text.data.length - 1), first: at(0), align: getComputedStyle(td).textAlign };
  }, BOX);
  assert.ok(look.stop > look.first, `full stop at ${look.stop}, "M" at ${look.first}`);
  // The cell keeps the page's side.
  assert.match(look.align, /start|right/);
});
