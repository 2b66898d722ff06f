// Outside texts (customers, staff, the vendor's notices and the website-name
// service) never become markup on any page of the admin panel; and an unseen
// notice pops up once.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, actionsOf, shopDocs } from './admin_panel_fixture.mjs';

// The payload put into every outside text: `where` names the place it came from.
const mark = (where) => `${where}<b class="qv-injected">${where}</b><img src="x" class="qv-injected" onerror="window.__pwned=1">`;
// Account names keep 40 characters.
const ACCOUNT = '<b class="qv-injected">Shop</b>';

const docs = shopDocs(mark);
docs.a1.wa_admins = [{ jid: '923001110009@s.whatsapp.net', number: '+923001110009', name: mark('WA admin'), role: 'employee', perms: {}, pin: '' }];

const panel = new AdminPanel();
before(async () =>
  panel.start({
    docs,
    accounts: [ACCOUNT],
    names: {
      sub: { enabled: true, base: 'names.test' },
      subdomains: [{ acc_id: 'a1', host: 'shop.names.test', status: 'active', request: { name: mark('request') } }],
      domain: { domain: 'shop.example', status: 'pending', message: mark('domain message'), nameservers: [mark('ns')] },
      notices: [
        { id: 6, level: 'info', title: mark('old title'), body: mark('old body'), show_on: 'panel', time: '01/01/2026' },
        { id: 7, level: 'urgent', title: mark('notice title'), body: mark('notice body') + '\nsecond line', show_on: 'both', time: '02/01/2026' },
        { id: 8, level: 'warning', title: 'Desk only', body: 'x', show_on: 'software' },
      ],
    },
  }),
);
after(async () => panel.close());

// Each page with the outside texts it shows. Pages of other areas add their rows
// here: the area, the places whose marks must show as text, and texts that must
// show as they are.
const PAGES = [
  { area: 'overview', shows: ['Member 3', 'Member 1'] },
  { area: 'connection', shows: ['request', 'domain message', 'ns', 'tunnel message'], literal: [ACCOUNT] },
  { area: 'members', shows: ['Member 1', 'WA name 1'] },
  { area: 'rules', shows: ['Opening hours', 'Prices'] },
  { area: 'complaints', shows: ['Cold food'] },
  { area: 'orders', shows: ['Burger', 'No onions'] },
  { area: 'admin', shows: ['staff user', 'WA admin'] },
];

async function noMarkup(page) {
  assert.equal(await page.$('.qv-injected'), null);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
}

test('the last unseen notice pops up once, as text, and is marked seen', async () => {
  const page = await panel.tab();
  await page.clock.install();
  await panel.signIn(page);
  await page.waitForSelector('.dlg .notice');
  assert.equal(await page.textContent('.dlg-title'), 'Message from Quelvane Software');  // the sender is named
  assert.equal(await page.$$eval('.dlg', (d) => d.length), 1);
  const body = await page.textContent('.dlg .notice .pre');
  assert.equal(body, mark('notice body') + '\nsecond line');
  assert.equal(await page.$eval('.dlg .notice', (n) => getComputedStyle(n).borderLeftColor), 'rgb(239, 107, 107)');
  await noMarkup(page);
  // The bell counts the one still unseen.
  assert.equal(await page.textContent('.titlebar .hot'), '\u{1F514} 1');
  await page.click('.dlg button:has-text("OK, got it")');
  await page.waitForFunction(() => !document.querySelector('.dlg'));
  // The next poll pops the older one, once too.
  await page.clock.runFor(3100);
  await page.waitForSelector('.dlg .notice');
  assert.equal(await page.textContent('.dlg .notice b'), mark('old title'));
  await page.click('.dlg button:has-text("OK, got it")');
  await page.clock.runFor(10000);
  assert.equal(await page.$('.dlg'), null);
  assert.deepEqual(actionsOf(page).filter((a) => a.action === 'notice_seen').map((a) => a.id), [7, 6]);
  assert.equal(await page.isVisible('.titlebar .hot'), false);
  // The notices dialog lists both, and a new tab pops nothing.
  await page.click('.titlebar button:has-text("\u{1F514}")');
  assert.equal(await page.$$eval('.dlg .notice', (n) => n.length), 2);
  await page.close();
  const again = await panel.tab();
  await panel.signIn(again);
  await again.waitForTimeout(300);
  assert.equal(await again.$('.dlg'), null);
  await again.close();
});

test('every outside text shows as text on every page', async () => {
  const page = await panel.tab();
  // The vault keeps user names to letters, digits and ". _ @ -", and the tunnel's
  // message is the program's own: the state answer carries these payloads instead.
  await page.addInitScript(([user, message]) => {
    const real = window.fetch;
    window.fetch = async (...args) => {
      const res = await real(...args);
      if (!String(args[0]).startsWith('/admin/api/state') || res.status !== 200) return res;
      const doc = await res.json();
      if (Array.isArray(doc.users)) doc.users.push({ username: user, role: 'employee', perms: {} });
      if (doc.website?.tunnel) doc.website.tunnel.message = message;
      return new Response(JSON.stringify(doc), { status: 200, headers: { 'Content-Type': 'application/json' } });
    };
  }, [mark('staff user'), mark('tunnel message')]);
  await panel.signIn(page);
  for (const { area, shows, literal = [] } of PAGES) {
    await page.click(`.tab[data-area=${area}]`);
    await page.waitForSelector(`.page-${area}`);
    await page.waitForTimeout(100);
    const text = await page.evaluate(() => document.body.innerText);
    for (const where of shows) assert.ok(text.includes(mark(where)), `${area}: ${where}`);
    for (const t of literal) assert.ok(text.includes(t), `${area}: ${t}`);
    await noMarkup(page);
  }
  // The account picker's entries too.
  assert.ok((await page.$$eval('.acc-picker option', (o) => o.map((x) => x.textContent))).some((t) => t.startsWith(ACCOUNT)));
  assert.deepEqual(await page.faults(), []);
  await page.close();
});
