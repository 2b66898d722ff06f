// The admin panel's shell in a real browser against the real program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER, MASTER_PW, STAFF_PW, actionsOf } from './admin_panel_fixture.mjs';

const panel = new AdminPanel();
before(async () => panel.start());
after(async () => panel.close());

const statusText = (page) => page.textContent('.statusbar span:first-child');
const visibleTabs = (page) =>
  page.$$eval('.tabs .tab', (tabs) => tabs.filter((b) => !b.hidden).map((b) => b.dataset.area));
const stateGets = (page) => page.apiCalls.filter((c) => c.path.startsWith('/admin/api/state?')).length;

test('a tab without a session signs in, and the title holds the panel text and the served title', async () => {
  const page = await panel.tab();
  await page.goto(panel.url + '/admin');
  await page.waitForSelector('.login input[name=username]');
  const served = await page.title();
  assert.equal(await page.evaluate(() => document.activeElement?.name), 'username');
  // A wrong password shows the answer's message and empties the password field.
  await page.fill('.login input[name=username]', MASTER);
  await page.press('.login input[name=username]', 'Enter');
  assert.equal(await page.evaluate(() => document.activeElement?.name), 'password');
  await page.fill('.login input[name=password]', 'wrong');
  await page.press('.login input[name=password]', 'Enter');
  await page.waitForFunction(() => document.querySelector('.login-error').textContent !== '');
  assert.equal(await page.inputValue('.login input[name=password]'), '');

  await panel.signIn(page, MASTER, MASTER_PW);
  assert.equal(await page.title(), 'Admin panel - ' + served);
  // Sign out and in again in the same tab: the title is not doubled.
  await page.click('.titlebar button:last-child');
  await page.waitForSelector('.login input[name=username]');
  await panel.signIn(page, MASTER, MASTER_PW);
  assert.equal(await page.title(), 'Admin panel - ' + served);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('two tabs keep their own account, and the picker and status bar name it', async () => {
  const one = await panel.tab();
  await panel.signIn(one);
  assert.equal(await one.isVisible('.acc-picker'), true);
  assert.match(await statusText(one), /^WhatsApp \(WhatsApp 1\): /);
  await one.selectOption('.acc-picker', 'a2');
  await one.waitForFunction(() => document.querySelector('.statusbar span').textContent.startsWith('WhatsApp (Second shop)'));
  assert.equal(await one.evaluate(() => sessionStorage.getItem('qel_acc')), 'a2');

  // Another tab of the same browser shows the serving account, and keeps it.
  const two = await panel.tab({}, one);
  await two.goto(panel.url + '/admin');
  await two.waitForSelector('.frame .page');
  assert.match(await statusText(two), /^WhatsApp \(WhatsApp 1\): /);
  await one.reload();
  await one.waitForSelector('.frame .page');
  assert.match(await statusText(one), /^WhatsApp \(Second shop\): /);
  assert.equal(await one.inputValue('.acc-picker'), 'a2');
  assert.match(await statusText(two), /^WhatsApp \(WhatsApp 1\): /);
  assert.deepEqual(await one.faults(), []);
  await one.context().close();
});

test('an employee sees only the tabs of his areas and lands on the first', async () => {
  const page = await panel.tab();
  await panel.signIn(page, 'clerk', STAFF_PW);
  assert.deepEqual(await visibleTabs(page), ['members']);
  assert.equal(await page.getAttribute('.tab.on', 'data-area'), 'members');
  assert.match(await page.textContent('.titlebar .user'), /clerk/);
  // Counts of areas he may not see show no number, not a false 0.
  const bar = await page.$$eval('.statusbar > span', (all) => all.map((n) => n.textContent));
  assert.ok(bar.some((x) => /^Members: \d+$/.test(x)), JSON.stringify(bar));
  assert.ok(!bar.some((x) => /^Rules/.test(x)), JSON.stringify(bar));
  assert.ok(!bar.some((x) => /^Errors/.test(x)), JSON.stringify(bar));
  await page.close();
});

test('a view-only area disables its controls except the lock card, and rows stay selectable', async () => {
  const page = await panel.tab();
  await panel.signIn(page, 'viewer', STAFF_PW);
  await page.click('.tab[data-area=connection]');
  await page.waitForSelector('.page-connection');
  assert.equal(await page.getAttribute('.page-area', 'class'), 'page-area ro');
  const enabled = await page.$$eval('.page-area button, .page-area input, .page-area select', (all) =>
    all.filter((n) => !n.disabled).map((n) => n.textContent),
  );
  // The lock cards over the QR code and the components.
  assert.deepEqual(enabled, ['Show (admin password)', 'Show (admin password)']);
  await page.click('.tbox tbody tr:nth-child(2)');
  assert.match(await page.textContent('.tbox tr.sel'), /Second shop/);
  // Still after the next poll's redraw.
  const polls = await page.evaluate(() => performance.getEntriesByName('qv-state').length);
  await page.waitForFunction((n) => performance.getEntriesByName('qv-state').length > n, polls);
  assert.match(await page.textContent('.tbox tr.sel'), /Second shop/);
  await page.close();
});

test('a master-only action from an employee is refused without a request', async () => {
  const page = await panel.tab();
  await panel.signIn(page, 'worker', STAFF_PW);
  await page.click('.tab[data-area=connection]');
  await page.click('text=Add number');
  await page.click('.dlg button:has-text("Save")');
  await page.waitForSelector('.toast.error');
  assert.match(await page.textContent('.toast.error'), /^Only the Master Admin/);
  assert.deepEqual(actionsOf(page), []);
  await page.close();
});

test('a stale token gives one refusal, a refresh and one resend', async () => {
  const one = await panel.tab();
  await one.clock.install();
  await panel.signIn(one);
  // A poll between the second sign-in and the click would bring the new token first.
  await one.clock.pauseAt(Date.now() + 1000);
  await panel.staleToken(one);
  const seen = [];
  one.on('response', (r) => {
    const u = new URL(r.url());
    if (u.pathname === '/admin/api/action' || u.pathname === '/admin/api/state') seen.push(`${r.request().method()} ${u.pathname} ${r.status()}`);
  });
  await one.click('.page-overview button:has-text("Start bot")');
  await one.waitForFunction(() => document.querySelector('.toast'));
  const firstAction = seen.indexOf('POST /admin/api/action 403');
  assert.ok(firstAction >= 0, seen.join('\n'));
  assert.deepEqual(seen.slice(firstAction, firstAction + 3), [
    'POST /admin/api/action 403',
    'GET /admin/api/state 200',
    'POST /admin/api/action 200',
  ]);
  assert.equal(seen.filter((s) => s.startsWith('POST')).length, 2);
  await one.context().close();
});

test('an open dialog holds the poll, and an action sent from it refreshes', async () => {
  const page = await panel.tab();
  await page.clock.install();
  await panel.signIn(page);
  await page.click('.tab[data-area=connection]');
  await page.waitForSelector('.page-connection');
  await page.clock.runFor(3100);
  const before = stateGets(page);
  assert.ok(before >= 2);
  await page.click('text=Add number');
  await page.fill('.dlg input', 'Third shop');
  await page.clock.runFor(10000);
  assert.equal(stateGets(page), before);
  assert.equal(await page.inputValue('.dlg input'), 'Third shop');
  await page.click('.dlg button:has-text("Save")');
  await page.waitForFunction(() => [...document.querySelectorAll('.tbox td')].some((td) => td.textContent === 'Third shop'));
  assert.deepEqual(actionsOf(page).map((a) => [a.action, a.name]), [['acc_add', 'Third shop']]);
  assert.equal(stateGets(page), before + 1);
  // With no dialog the poll goes on.
  await page.clock.runFor(3100);
  assert.equal(stateGets(page), before + 2);
  await page.close();
});

test('hidden parts hold no protected text until revealed, and hide again', async () => {
  const api = await panel.session();
  await api.act({ action: 'reveal', username: MASTER, password: MASTER_PW });
  const full = await api.state();
  const secret = [...full.logs.error, ...full.logs.system].map((e) => e.message).filter((m) => m.length > 8);
  assert.ok(secret.length > 0);

  const page = await panel.tab();
  await panel.signIn(page);
  await page.click('.tab[data-area=connection]');
  await page.waitForSelector('.lockcard');
  const held = (await page.content()) + (await page.evaluate(async () => JSON.stringify((await import('/static/admin/shell.js')).S)));
  for (const m of secret) assert.equal(held.includes(m), false, m);

  // A wrong password keeps it hidden.
  await page.click('.lockcard button');
  await page.fill('.dlg input[type=text]', MASTER);
  await page.fill('.dlg input[type=password]', 'nope');
  await page.click('.dlg button:has-text("OK")');
  await page.waitForSelector('.toast.error');
  assert.equal(await page.isVisible('.lockcard'), true);

  await page.click('.lockcard button');
  await page.fill('.dlg input[type=text]', MASTER);
  await page.fill('.dlg input[type=password]', MASTER_PW);
  await page.click('.dlg button:has-text("OK")');
  await panel.waitRevealed(page, '.comp-rows .comp-row');
  assert.equal(await page.isVisible('.lockcard'), false);
  await page.click('button:has-text("Hide again")');
  await page.waitForSelector('.lockcard');
  assert.equal(await page.$('.comp-rows'), null);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

// A dialog puts the cursor in its first field a moment after it opens; an owner who
// is already typing in another field keeps it, so his password does not land in the
// user name (fast typing and password managers got "bossMaster-pw1" in the name).
test('a field chosen as a dialog opens keeps the cursor and what is typed into it', async () => {
  const page = await panel.tab();
  await page.clock.install();
  await panel.signIn(page);
  await page.click('.tab[data-area=connection]');
  await page.waitForSelector('.lockcard');
  await page.click('.lockcard button');
  await page.focus('.dlg input[type=password]');
  await page.keyboard.type('Mas');
  await page.clock.runFor(500);
  await page.keyboard.type('ter-pw1');
  assert.equal(await page.inputValue('.dlg input[type=password]'), MASTER_PW);
  assert.equal(await page.inputValue('.dlg input[type=text]'), '');
  // Left alone, the first field gets the cursor.
  await page.click('.dlg button:has-text("Cancel")');
  await page.click('.lockcard button');
  await page.clock.runFor(500);
  assert.equal(await page.evaluate(() => document.activeElement?.type), 'text');
  await page.click('.dlg button:has-text("Cancel")');
  await page.close();
});

test('a new language redraws the frame without a reload, right-to-left for Urdu', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  await page.click('.tab[data-area=connection]');
  await page.evaluate(async () => {
    const shell = await import('/static/admin/shell.js');
    await shell.act('set_language', { code: 'ur' });
    await shell.reload();
  });
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  const look = await page.evaluate(() => {
    const tabs = [...document.querySelectorAll('.tabs .tab')].map((t) => t.getBoundingClientRect().x);
    const th = document.querySelector('.grid-table th');
    const toast = document.querySelector('.toast').getBoundingClientRect();
    return {
      tab: document.querySelector('.tab[data-area=overview]').textContent,
      firstRight: tabs[0] > tabs[1],
      th: getComputedStyle(th).textAlign,
      toastLeft: toast.left < innerWidth / 2,
    };
  });
  assert.deepEqual(look, { tab: 'جائزہ', firstRight: true, th: 'start', toastLeft: true });
  assert.equal(await page.$eval('.grid-table th', (th) => th.getBoundingClientRect().right > th.parentElement.getBoundingClientRect().right - 40), true);
  await page.evaluate(async () => {
    const shell = await import('/static/admin/shell.js');
    await shell.act('set_language', { code: 'en' });
    await shell.reload();
  });
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('failed state requests leave the page as it is, and a failed action says so', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  const before = await page.textContent('.page-overview');
  let mode = 'ok';
  await page.route('**/admin/api/state?*', (route) => {
    if (mode === 'ok') return route.continue();
    if (mode === 'abort') return route.abort('connectionreset');
    return route.fulfill({ status: mode === 'html' ? 200 : 500, contentType: 'text/html', body: '<h1>down</h1>' });
  });
  for (mode of ['500', 'html', 'abort']) {
    const n = page.apiCalls.length;
    await page.evaluate(async () => (await import('/static/admin/shell.js')).refresh());
    assert.ok(page.apiCalls.length > n);
    assert.equal(await page.textContent('.page-overview'), before, mode);
    assert.equal(await page.isVisible('.login'), false);
  }
  mode = 'ok';
  for (const answer of [{ status: 500, body: 'Internal error' }, { status: 200, body: 'not json' }, null]) {
    await page.route('**/admin/api/action', (route) => (answer ? route.fulfill({ ...answer, contentType: 'text/plain' }) : route.abort('failed')), { times: 1 });
    const r = await page.evaluate(async () => (await import('/static/admin/shell.js')).act('start'));
    assert.equal(r.ok, undefined);
    await page.waitForSelector('.toast.error:has-text("Server error. Please try again.")');
    await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
  }
  assert.deepEqual((await page.faults()).filter((e) => !e.includes('Failed to load resource')), []);
  await page.close();
});

test('a session the server ended at its cap shows the sign-in page with the reason', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  const why = 'Your session has ended: a sign-in lasts at most 12 hours. Please sign in again.';
  for (const message of [why, undefined]) {
    await page.route('**/admin/api/state?*', (route) =>
      route.fulfill({ status: 401, contentType: 'application/json', body: JSON.stringify({ ok: false, login: true, message }) }), { times: 1 });
    await page.evaluate(async () => (await import('/static/admin/shell.js')).refresh());
    await page.waitForSelector('.login input[name=username]');
    // Only an answer that says why shows a line; a lapsed session just asks again.
    assert.equal(await page.isVisible('.login-why'), message !== undefined);
    if (message) assert.equal(await page.textContent('.login-why'), why);
    await panel.signIn(page);
  }
  assert.deepEqual((await page.faults()).filter((e) => !e.includes('Failed to load resource')), []);
  await page.close();
});

test('a state asked for before an account switch is not drawn over the chosen account', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  let release;
  const held = new Promise((r) => (release = r));
  let heldSent = 0;
  await page.route('**/admin/api/state?acc=', async (route) => {
    heldSent++;
    await held;
    await route.continue();
  });
  const late = page.evaluate(async () => (await import('/static/admin/shell.js')).refresh());
  while (!heldSent) await new Promise((r) => setTimeout(r, 20));
  await page.selectOption('.acc-picker', 'a2');
  await page.waitForFunction(() => document.querySelector('.statusbar span').textContent.startsWith('WhatsApp (Second shop)'));
  release();
  await late;
  assert.match(await page.textContent('.statusbar span'), /^WhatsApp \(Second shop\)/);
  assert.equal(await page.inputValue('.acc-picker'), 'a2');
  await page.close();
});

test('kit: tables keep a selection of key 0 and draw only the rows in view; the timing box reads back', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  const seen = await page.evaluate(async () => {
    const ui = await import('/static/admin/ui.js');
    const out = {};
    const t = ui.table({ columns: [{ key: 'n', label: 'N' }, { key: 'x', label: 'X', tone: (r) => (r.id % 2 ? 'bad' : 'ok') }], empty: 'nothing', selectable: true });
    document.body.appendChild(t.node);
    t.update([], (r) => r.id);
    out.empty = t.node.querySelector('tbody').textContent;
    t.update([{ id: 0, n: 'zero' }, { id: 1, n: 'one' }], (r) => r.id);
    t.node.querySelector('tbody tr').click();
    t.update([{ id: 5, n: 'five' }, { id: 0, n: 'zero' }, { id: 1, n: 'one' }], (r) => r.id);
    out.sel = [t.selected, t.node.querySelector('tr.sel')?.textContent];
    const many = Array.from({ length: 20000 }, (_, i) => ({ id: i, n: 'row ' + i, x: 'v' + i }));
    t.update(many, (r) => r.id);
    out.drawn = t.node.querySelectorAll('tbody tr:not(.spacer)').length;
    out.height = t.node.querySelector('table').offsetHeight;
    t.node.scrollTop = t.node.scrollHeight;
    await new Promise((r) => setTimeout(r, 100));
    const rows = [...t.node.querySelectorAll('tbody tr:not(.spacer)')];
    out.last = rows[rows.length - 1].textContent;
    out.tone = rows[rows.length - 1].lastChild.className;
    out.title = rows[rows.length - 1].firstChild.title;
    t.node.remove();

    const box = ui.timingBox({ prefix: 'wa_hours', values: { wa_hours_on: true, wa_hours_days: '135', wa_hours_from: '17:07', wa_hours_to: '02:00', wa_hours_tz: 'auto' } });
    document.body.appendChild(box.node);
    out.timing = box.read();
    const on = box.node.querySelector('input[type=checkbox]');
    on.click();
    out.hiddenWhenOff = box.node.querySelector('.timing-body').hidden;
    out.off = box.read().wa_hours_on;
    box.node.remove();
    return out;
  });
  const { drawn, height, ...rest } = seen;
  assert.deepEqual(rest, {
    empty: 'nothing',
    sel: [0, 'zero'],
    last: 'row 19999v19999',
    tone: 'tone-bad',
    title: 'row 19999',
    timing: { wa_hours_on: true, wa_hours_days: '135', wa_hours_from: '17:05', wa_hours_to: '02:00', wa_hours_tz: 'auto' },
    hiddenWhenOff: true,
    off: false,
  });
  assert.ok(drawn < 100, String(drawn));
  assert.ok(height >= 20000 * 26, String(height)); // the scroll bar stands for every row
  await page.close();
});
