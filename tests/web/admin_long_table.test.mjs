// A long table in a real browser against the real program: after scrolling far
// down 20,000 members, a search that keeps a shorter list still shows its rows.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, busyDocs, MASTER, MASTER_PW } from './admin_panel_fixture.mjs';

const panel = new AdminPanel();
let page;
before(async () => {
  const docs = busyDocs();
  docs.a1.settings = { business_topic: 'restaurant' }; // no topic prompt over the page
  await panel.start({ docs, accounts: [], staff: [] });
  page = await panel.tab();
  await panel.signIn(page, MASTER, MASTER_PW);
});
after(async () => panel.close());

const BOX = '.page-members .subpage:not([hidden]) .tbox';
const drawn = () => page.$$eval(`${BOX} tbody tr[data-i]`, (rows) => rows.map((r) => r.children[1].textContent));

test('a search after scrolling to the end of a long list shows the rows it keeps', async () => {
  await page.click('.tabs button[data-area=members]');
  await page.waitForFunction((b) => document.querySelectorAll(`${b} tbody tr[data-i]`).length > 0, BOX);
  await page.$eval(BOX, (n) => { n.scrollTop = n.scrollHeight; });
  await page.waitForFunction((b) => [...document.querySelectorAll(`${b} tbody tr[data-i]`)].some((r) => r.children[1].textContent === 'Customer 20000'), BOX);
  // 1 + 10 + 100 + 1,000 names hold "Customer 19": far more than drawn whole, far fewer than scrolled past.
  await page.fill('.page-members [name=search]', 'Customer 19');
  await page.waitForFunction((b) => document.querySelectorAll(`${b} tbody tr[data-i]`).length > 0, BOX, { timeout: 5000 });
  const names = await drawn();
  assert.ok(names.every((n) => n.includes('Customer 19')), names.slice(0, 3).join());
  assert.ok(names.includes('Customer 19999'), 'the end of the kept list is in view');
});
