// The members CSV downloaded from the admin panel of the real program: name cells
// that a spreadsheet would run as formulas get a leading "'", numbers never do.
// The cases are shared with the desktop window's export test.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER, MASTER_PW } from './admin_panel_fixture.mjs';

const cases = JSON.parse(fs.readFileSync(new URL('../support/csv_guard_cases.json', import.meta.url), 'utf8'));
const members = cases.names.map(([text], i) => ({
  jid: `92300222${String(i).padStart(4, '0')}@s.whatsapp.net`,
  mobile_number: cases.numbers[i % cases.numbers.length],
  name: text,
  wa_name: text,
  credits: i,
}));

// Every field of these exports is quoted: one row's fields, unquoted.
function fields(line) {
  return [...line.matchAll(/"((?:[^"]|"")*)"(?:,|$)/g)].map((m) => m[1].replace(/""/g, '"'));
}

const panel = new AdminPanel();
let page;
before(async () => {
  // A business topic is set, so no topic prompt covers the page.
  await panel.start({ docs: { a1: { registered_users: members, settings: { business_topic: 'restaurant' } } }, accounts: [], staff: [] });
  page = await panel.tab();
  await panel.signIn(page, MASTER, MASTER_PW);
});
after(async () => panel.close());

test('members CSV: formula-like names and WhatsApp names are guarded, numbers are not', async () => {
  await page.click('.tabs button[data-area=members]');
  await page.waitForSelector('.page-members');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('.page-members button:text-is("Export CSV")')]);
  const csv = fs.readFileSync(await dl.path(), 'utf8');
  const rows = csv.slice(1).split('\r\n').slice(1).map(fields);
  assert.equal(rows.length, cases.names.length);
  cases.names.forEach(([text, guarded], i) => {
    const want = guarded ? "'" + text : text;
    const row = rows.find((r) => r[3] === members[i].jid);
    assert.ok(row, members[i].jid);
    assert.equal(row[0], want, JSON.stringify(text));
    assert.equal(row[2], want, JSON.stringify(text));
    assert.equal(row[1], members[i].mobile_number);
  });
});
