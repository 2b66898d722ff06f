// Traps a new owner meets in the admin panel: send to all without a count,
// a new rule silently replacing another, a "Turn off" for the panel's own
// website, desktop-only switches on a server, and Add contact losing what was
// typed. Headless Chromium against the real program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, actionsOf, shopDocs } from './admin_panel_fixture.mjs';

const docs = shopDocs();
// Member 3 is blocked: a send to all reaches the other two.
docs.a1.blocked_users = [docs.a1.registered_users[2].jid];

const panel = new AdminPanel();
before(async () => panel.start({ docs }));
after(async () => panel.close());

const waitUntil = async (pred, ms = 20000) => {
  for (const until = Date.now() + ms; !(await pred()); await new Promise((r) => setTimeout(r, 25)))
    if (Date.now() > until) throw new Error('timed out waiting');
};

async function open(area) {
  const page = await panel.tab();
  await panel.signIn(page);
  await page.click(`.tabs [data-area=${area}]`);
  await page.waitForSelector(`.page-${area}`);
  return page;
}

const dialogButtons = (page) => page.$$eval('.dlg .dlg-buttons button', (b) => b.map((x) => x.textContent));

test('send to all shows who receives it, how long it takes, and a button that says so', async () => {
  const page = await open('members');
  await page.click('.page-members button:text-is("Send to all")');
  await page.waitForSelector('.dlg');
  const body = await page.textContent('.dlg .dlg-body');
  assert.match(body, /Message to 2 members/);
  assert.match(body, /2 recipients, about 1 min/);
  assert.deepEqual(await dialogButtons(page), ['Send to 2 members', 'Cancel']);
  // The panel's numbers are the ones the server keeps to.
  const s = await (await panel.session()).state();
  assert.equal(s.sendall.recipients, 2);
  assert.equal(s.sendall.minutes, 1);

  await page.fill('.dlg textarea', 'Eid offer');
  await page.click('.dlg button:text-is("Send to 2 members")');
  await waitUntil(() => actionsOf(page).some((a) => a.action === 'send_all'));
  assert.equal(actionsOf(page).find((a) => a.action === 'send_all').message, 'Eid offer');
  await waitUntil(async () => {
    const st = await (await panel.session()).state();
    const c = (st.campaigns || []).find((x) => x.kind === 'send_all');
    return c && c.counts && c.counts.total === 2;
  });
  await page.close();
});

test('a new rule with an existing question asks, naming the rule, before replacing it', async () => {
  const page = await open('rules');
  await page.waitForSelector('.page-rules tbody tr[data-i]');
  const P = '.page-rules';
  const newOne = async () => {
    await page.click(`${P} button:text-is("New")`);
    await page.fill(`${P} [name=question]`, 'opening hours ');
    await page.fill(`${P} [name=keywords]`, 'open');
    await page.fill(`${P} [name=answer]`, 'Replaced answer');
    await page.click(`${P} button:text-is("Save")`);
  };
  await newOne();
  await page.waitForSelector('.dlg');
  assert.equal(await page.textContent('.dlg .dlg-title'), "Replace rule 1 'Opening hours'?");
  await page.click('.dlg button:text-is("No")');
  await page.waitForFunction(() => !document.querySelector('.dlg'));
  assert.equal(actionsOf(page).filter((a) => a.action === 'save_faq').length, 0);
  assert.equal(await page.inputValue(`${P} [name=answer]`), 'Replaced answer');  // kept for another try

  await page.click(`${P} button:text-is("Save")`);
  await page.waitForSelector('.dlg');
  await page.click('.dlg button:text-is("Yes")');
  await waitUntil(() => actionsOf(page).some((a) => a.action === 'save_faq'));
  // A question no rule has is saved without asking.
  await page.click(`${P} button:text-is("New")`);
  await page.fill(`${P} [name=question]`, 'Delivery');
  await page.fill(`${P} [name=keywords]`, 'delivery');
  await page.fill(`${P} [name=answer]`, 'Free');
  await page.click(`${P} button:text-is("Save")`);
  await waitUntil(() => actionsOf(page).filter((a) => a.action === 'save_faq').length === 2);
  assert.equal(await page.$('.dlg'), null);
  await page.close();
});

test("the website that carries the panel offers no Turn off, and says why", async () => {
  const page = await open('connection');
  const off = page.locator('.page-connection button:text-is("Turn off")');
  await off.waitFor();
  assert.equal(await off.isDisabled(), true);
  assert.match(await off.getAttribute('title'), /This panel is running on this website/);
  await page.close();
});

test('a server shows no desktop-only switches in Settings', async () => {
  const page = await open('settings');
  await page.waitForSelector('.page-settings .subbar');
  const text = await page.textContent('.page-settings');
  for (const label of ['Keep running in the tray', 'Start with the computer'])
    assert.equal(text.includes(label), false, label);
  assert.equal(await page.$('.page-settings [data-key=minimize_to_tray]'), null);
  assert.equal(await page.$('.page-settings [data-key=start_with_os]'), null);
  assert.notEqual(await page.$('.page-settings [data-key=auto_restart_engine]'), null);
  await page.close();
});

test('Add contact keeps the form with what was typed on a wrong number; typed-in contacts are not verified', async () => {
  const page = await open('members');
  const before = (await (await panel.session()).state()).dashboard.members;
  await page.click('.page-members button:text-is("Add contact")');
  await page.waitForSelector('.dlg');
  const inputs = page.locator('.dlg input');
  await inputs.nth(0).fill('Walk-in Ali');
  await inputs.nth(1).fill('+92 12');
  await page.click('.dlg button:text-is("Save")');
  await waitUntil(() => actionsOf(page).some((a) => a.action === 'add_contact'));
  await page.waitForSelector('.toast.error');
  assert.notEqual(await page.$('.dlg'), null);
  assert.equal(await inputs.nth(0).inputValue(), 'Walk-in Ali');
  assert.equal(await inputs.nth(1).inputValue(), '+92 12');

  await inputs.nth(1).fill('+923004445566');
  await page.click('.dlg button:text-is("Save")');
  await page.waitForFunction(() => !document.querySelector('.dlg'));
  const s = await (await panel.session()).state();
  assert.ok(s.members.some((m) => m.mobile_number === '+923004445566'));
  assert.equal(s.dashboard.members, before);
  await page.close();
});
