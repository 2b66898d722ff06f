// The staff page (staff users, login protection, WhatsApp admins) in a real
// browser against the real program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER, STAFF_PW, actionsOf } from './admin_panel_fixture.mjs';

const panel = new AdminPanel();
before(async () => panel.start());
after(async () => panel.close());

// A tab that also notes every finished request to the admin API, in order.
async function tab() {
  const page = await panel.tab();
  page.done = [];
  page.on('requestfinished', (r) => page.done.push(new URL(r.url()).pathname));
  return page;
}

async function openStaff(page) {
  await panel.signIn(page);
  await page.click('.tabs [data-area=admin]');
  await page.waitForSelector('.page-admin');
}

const groups = (page) => page.$$('.page-admin > fieldset');
const rowsOf = (page, n) => page.$$eval(`.page-admin > fieldset:nth-of-type(${n}) tbody tr`,
  (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
const pressIn = (page, n, i) => page.click(`.page-admin > fieldset:nth-of-type(${n}) .buttons button >> nth=${i}`);
const pick = (page, n, first) => page.click(`.page-admin > fieldset:nth-of-type(${n}) tbody tr:has(td:text-is("${first}"))`);
const dialogButton = (page, i) => page.click(`.dlg .dlg-buttons button >> nth=${i}`);

// The last action of that name, once its answer and the state after it are drawn.
async function lastAction(page, name) {
  await page.waitForFunction(() => !document.querySelector('.dlg'));
  const list = actionsOf(page).filter((a) => a.action === name);
  assert.ok(list.length, name + ' was sent');
  const sent = page.apiCalls.filter((c) => c.path === '/admin/api/action').length;
  const drawn = () => {
    let seen = 0;
    for (let i = 0; i < page.done.length; i++)
      if (page.done[i] === '/admin/api/action' && ++seen === sent) return page.done.indexOf('/admin/api/state', i) > i;
    return false;
  };
  const until = Date.now() + 15000;
  while (!drawn()) {
    if (Date.now() > until) throw new Error('no state after ' + name);
    await new Promise((r) => setTimeout(r, 20));
  }
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  return list[list.length - 1];
}

test('staff users: add with rights, block, edit, delete; the master keeps every right', async () => {
  const page = await tab();
  await openStaff(page);
  assert.equal((await groups(page)).length, 3);

  // Without a selection the row buttons ask for one and send nothing.
  await pressIn(page, 1, 1);
  assert.equal(actionsOf(page).length, 0);

  await pressIn(page, 1, 0);
  await page.fill('.dlg [data-key=username]', 'cashier');
  await page.fill('.dlg [data-key=password]', 'Cashier-pw1');
  assert.equal(await page.inputValue('.dlg [data-area=overview]'), '1');
  assert.equal(await page.inputValue('.dlg [data-area=members]'), '0');
  await page.selectOption('.dlg [data-area=members]', '2');
  await dialogButton(page, 0);
  const saved = await lastAction(page, 'user_save');
  assert.equal(saved.new_user, true);
  assert.equal(saved.role, 'employee');
  assert.equal(saved.perms.members, 2);
  assert.equal(saved.perms.overview, 1);
  await page.waitForFunction(() => document.querySelector('.page-admin tbody')?.textContent.includes('cashier'));

  // Block turns into Unblock for a blocked user.
  await pick(page, 1, 'cashier');
  const blockText = await page.textContent('.page-admin > fieldset:nth-of-type(1) .buttons button >> nth=2');
  await pressIn(page, 1, 2);
  assert.equal((await lastAction(page, 'user_block')).blocked, true);
  await page.waitForFunction((b) =>
    document.querySelector('.page-admin > fieldset .buttons button:nth-child(3)').textContent !== b, blockText);
  const status = (await rowsOf(page, 1)).find((r) => r[0] === 'cashier')[2];
  assert.notEqual(status, (await rowsOf(page, 1)).find((r) => r[0] === 'clerk')[2]);

  // Editing keeps the name fixed and shows the stored rights.
  await pressIn(page, 1, 1);
  assert.equal(await page.isDisabled('.dlg [data-key=username]'), true);
  assert.equal(await page.inputValue('.dlg [data-area=members]'), '2');
  await dialogButton(page, 1);

  await pressIn(page, 1, 4);
  await dialogButton(page, 0);
  assert.equal((await lastAction(page, 'user_delete')).username, 'cashier');
  await page.waitForFunction(() => !document.querySelector('.page-admin tbody').textContent.includes('cashier'));

  await pick(page, 1, MASTER);
  await pressIn(page, 1, 1);
  const master = await page.$$eval('.dlg [data-area]', (s) => s.map((x) => [x.value, x.disabled]));
  assert.ok(master.length > 0 && master.every(([v, d]) => v === '2' && d));
  assert.equal(await page.isDisabled('.dlg select:not([data-area])'), true);
  await dialogButton(page, 1);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('login protection saves whole numbers', async () => {
  const page = await tab();
  await openStaff(page);
  const inputs = '.page-admin > fieldset:nth-of-type(2) input';
  assert.equal(await page.inputValue(`${inputs} >> nth=0`), '3');
  await page.fill(`${inputs} >> nth=0`, '5');
  await page.fill(`${inputs} >> nth=1`, '15');
  await page.click('.page-admin > fieldset:nth-of-type(2) button');
  assert.deepEqual((({ max_fails, ban_minutes }) => ({ max_fails, ban_minutes }))(await lastAction(page, 'login_cfg')),
    { max_fails: 5, ban_minutes: 15 });
  await page.close();
});

test('WhatsApp admins: add with a PIN, edit without one keeps it, remove', async () => {
  const page = await tab();
  await openStaff(page);
  await pressIn(page, 3, 0);
  await page.selectOption('.dlg [data-key=member]', '923001110001@s.whatsapp.net');
  await page.fill('.dlg [data-key=pin]', '4321');
  await page.selectOption('.dlg [data-area=orders]', '2');
  await dialogButton(page, 0);
  const added = await lastAction(page, 'wa_admin_save');
  assert.equal(added.jid, '923001110001@s.whatsapp.net');
  assert.equal(added.pin, '4321');
  assert.equal(added.perms.orders, 2);
  await page.waitForFunction(() => document.querySelectorAll('.page-admin > fieldset:nth-of-type(3) tbody tr:not(.empty)').length === 1);
  const pinCell = async () => (await rowsOf(page, 3))[0][3];
  assert.equal(await pinCell(), '\u2713');

  await pick(page, 3, 'Member 1');
  await pressIn(page, 3, 1);
  assert.equal(await page.isDisabled('.dlg [data-key=member]'), true);
  assert.equal(await page.getAttribute('.dlg [data-key=pin]', 'placeholder'), '\u2022\u2022\u2022\u2022');
  assert.equal(await page.inputValue('.dlg [data-area=orders]'), '2');
  await page.selectOption('.dlg [data-area=members]', '1');
  await dialogButton(page, 0);
  const edited = await lastAction(page, 'wa_admin_save');
  assert.equal(edited.pin, null);
  assert.equal(edited.perms.members, 1);
  assert.equal(await pinCell(), '\u2713');

  await pressIn(page, 3, 2);
  await dialogButton(page, 0);
  assert.equal((await lastAction(page, 'wa_admin_remove')).jid, '923001110001@s.whatsapp.net');
  await page.waitForSelector('.page-admin > fieldset:nth-of-type(3) tbody tr.empty');
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('the staff tab is not there for an employee', async () => {
  const page = await tab();
  await panel.signIn(page, 'worker', STAFF_PW);
  assert.equal(await page.isHidden('.tabs [data-area=admin]'), true);
  await page.close();
});
