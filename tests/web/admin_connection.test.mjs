// The overview and connection pages in a real browser against the real program,
// with the real engine script over the stand-in WhatsApp library, the stand-in
// website-name service and the stand-in tunnel client.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER, MASTER_PW, STAFF_PW, actionsOf } from './admin_panel_fixture.mjs';

const panel = new AdminPanel();
before(async () => panel.start({ engine: true }));
after(async () => panel.close());

const texts = (page, sel) => page.$$eval(sel, (all) => all.map((n) => n.textContent));

async function openConnection(user = MASTER, pw = MASTER_PW) {
  const page = await panel.tab();
  await panel.signIn(page, user, pw);
  await page.click('.tab[data-area=connection]');
  await page.waitForSelector('.page-connection');
  return page;
}

async function reveal(page) {
  await page.click('.lockcard button');
  await page.fill('.dlg input[type=text]', MASTER);
  await page.fill('.dlg input[type=password]', MASTER_PW);
  await page.click('.dlg button:has-text("OK")');
  await panel.waitRevealed(page, '.comp-rows');
}

test('the overview shows the day figures, the week and the newest members', async () => {
  const page = await panel.tab();
  await panel.signIn(page);
  const tiles = await page.$$eval('.page-overview .tile', (all) =>
    all.map((n) => [n.querySelector('.tile-label').textContent, n.querySelector('.tile-value').textContent]),
  );
  assert.deepEqual(tiles.slice(0, 8), [
    ['Verified members', '3'], ['Messages received', '0'], ['Replies sent', '0'], ['New members', '0'],
    ['Active rules', '3'], ['Waiting for OTP', '0'], ['Spam (24 hours)', '1'], ['Blocked numbers', '0'],
  ]);
  assert.match(tiles[8][1], /^\d+ MB$/);
  assert.match(tiles[9][1], /^\d+\.\d %$/);
  const days = await texts(page, '.chart .day-label');
  assert.equal(days.length, 7);
  assert.equal(days[6], 'Today');
  assert.deepEqual(await texts(page, '.page-overview .line'), [
    '+923001110003   Member 3   (01/03/2026 10:00:00 AM)',
    '+923001110002   Member 2   (01/02/2026 10:00:00 AM)',
    '+923001110001   Member 1   (01/01/2026 10:00:00 AM)',
  ]);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('the QR code reaches the page only after the reveal, and is drawn again only when it changes', async () => {
  await panel.connect().catch(() => {});
  panel.command({ op: 'emit', event: 'connection.update', data: { qr: 'first-code' } });
  const page = await openConnection();
  await page.waitForFunction(() => document.querySelector('.chip').textContent.includes('QR'));
  assert.equal(await page.isVisible('canvas.qr'), false);
  // The covers say what they hide: the QR code, and the components with their Install buttons.
  assert.deepEqual(await texts(page, '.page-connection .hidden-part.locked .lockcard .hint'), [
    'The QR code for linking WhatsApp shows only after the admin password.',
    'The components (WhatsApp engine, QR module, plugins) and their Install buttons open only with the admin password.',
  ]);
  await reveal(page);
  await page.waitForSelector('canvas.qr:not([hidden])');
  const look = await page.evaluate(() => {
    const c = document.querySelector('canvas.qr');
    const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let black = 0;
    for (let i = 0; i < px.length; i += 4) if (px[i] === 0) black++;
    return { w: c.width, black, all: px.length / 4 };
  });
  assert.ok(look.w >= 200 && look.w <= 220, String(look.w));
  // A picture of the page as the owner sees it, for a person to look at.
  if (process.env.QV_SHOTS_DIR) await page.screenshot({ path: `${process.env.QV_SHOTS_DIR}/admin-connection-qr.png` });
  assert.ok(look.black > look.all / 4 && look.black < (look.all * 3) / 4, JSON.stringify(look));
  // A mark on the canvas survives polls of the same code, and goes with a new one.
  const mark = () =>
    page.evaluate(() => Array.from(document.querySelector('canvas.qr').getContext('2d').getImageData(100, 100, 1, 1).data));
  await page.evaluate(() => {
    const g = document.querySelector('canvas.qr').getContext('2d');
    g.fillStyle = '#ff0000';
    g.fillRect(100, 100, 1, 1);
  });
  const n = await page.evaluate(() => performance.getEntriesByName('qv-state').length);
  await page.waitForFunction((k) => performance.getEntriesByName('qv-state').length > k, n);
  assert.deepEqual(await mark(), [255, 0, 0, 255]);
  panel.command({ op: 'emit', event: 'connection.update', data: { qr: 'second-code' } });
  await page.waitForFunction(() => {
    const d = document.querySelector('canvas.qr').getContext('2d').getImageData(100, 100, 1, 1).data;
    return d[0] !== 255 || d[1] !== 0;
  });
  await page.close();
});

test('a component install shows its progress, then its outcome', async () => {
  const page = await openConnection();
  await reveal(page);
  const row = page.locator('.comp-row', { hasText: 'Node.js' });
  await row.locator('button').click();
  await page.waitForFunction(() => {
    const bar = [...document.querySelectorAll('.comp-row')].find((r) => r.textContent.includes('Node.js'))?.querySelector('.progress');
    return bar && !bar.hidden && bar.firstChild.style.width === '40%';
  });
  assert.equal(await row.locator('button').isDisabled(), true);
  panel.nodeDist.release();
  await page.waitForFunction(() => {
    const r = [...document.querySelectorAll('.comp-row')].find((x) => x.textContent.includes('Node.js'));
    return r && r.querySelector('.progress').hidden && !r.querySelector('button').disabled;
  });
  assert.match(await row.locator('.hint').textContent(), /^Installation failed/);
  await page.close();
});

test('going online asks the Master Admin for a website name, refuses an employee, and renames once', async () => {
  panel.names.answer = (r) =>
    r.action === 'sub_claim'
      ? { sub: { enabled: true, base: 'names.test' }, sub_ok: true, subdomains: [{ acc_id: 'a1', host: `${r.name}.names.test`, token: 'tok|ready_after=50', status: 'active', rename_allowed: true }] }
      : { sub: { enabled: true, base: 'names.test' } };
  const clerk = await openConnection('worker', STAFF_PW);
  await clerk.click('button:has-text("Go online")');
  await clerk.waitForSelector('.toast.error:has-text("Only the Master Admin")');
  assert.equal(await clerk.$('.dlg'), null);
  await clerk.close();

  const page = await openConnection();
  await page.click('button:has-text("Go online")');
  await page.waitForSelector('.dlg input');
  assert.match(await page.textContent('.dlg .hint'), /NAME\.names\.test/);
  await page.fill('.dlg input', 'Lucky-Shop');
  await page.click('.dlg button:has-text("Save")');
  await page.waitForSelector('.dlg .dlg-title:has-text("Make lucky-shop.names.test?")');
  await page.click('.dlg button:has-text("Yes")');
  await page.waitForFunction(() => [...document.querySelectorAll('.page-connection button')].some((b) => b.textContent === 'Stop link'));
  const sent = actionsOf(page).filter((a) => a.action === 'tunnel_start');
  assert.deepEqual(sent.map((a) => a.name ?? null), [null, 'lucky-shop']);
  assert.deepEqual(panel.names.requests.filter((r) => r.action === 'sub_claim').map((r) => r.name), ['lucky-shop']);
  await page.waitForFunction(() => document.querySelector('.page-connection .form').textContent.includes('lucky-shop.names.test (fixed)'));
  await page.click('button:has-text("Stop link")');
  await page.waitForFunction(() => [...document.querySelectorAll('.page-connection button')].some((b) => b.textContent === 'Go online'));

  // The one rename the service allows: typed in capitals, asked and sent in lower case.
  await page.click('button:has-text("Set the new name (1 time)")');
  await page.fill('.dlg input', 'Corner');
  await page.click('.dlg button:has-text("Save")');
  await page.waitForSelector('.dlg .dlg-title:has-text("Make corner.names.test?")');
  await page.click('.dlg button:has-text("Yes")');
  await page.waitForFunction(() => document.querySelector('.page-connection .form').textContent.includes('corner.names.test (fixed)'));
  assert.deepEqual(actionsOf(page).filter((a) => a.action === 'sub_rename').map((a) => a.name), ['corner']);
  await page.close();
});

test('accounts are renamed, and removing the chosen one goes back to the serving account', async () => {
  const page = await openConnection();
  await page.selectOption('.acc-picker', 'a2');
  await page.waitForFunction(() => document.querySelector('.statusbar span').textContent.startsWith('WhatsApp (Second shop)'));
  // Rename without a selection first: the table starts at the chosen account.
  assert.match(await page.textContent('.tbox tr.sel'), /Second shop/);
  await page.click('.page-connection button:has-text("Rename")');
  await page.fill('.dlg input', 'Corner shop');
  await page.click('.dlg button:has-text("Save")');
  await page.waitForFunction(() => document.querySelector('.statusbar span').textContent.startsWith('WhatsApp (Corner shop)'));

  await page.click('.page-connection button:has-text("Remove")');
  assert.equal(await page.textContent('.dlg-title'), "Remove 'Corner shop'?");
  await page.click('.dlg button:has-text("Yes")');
  await page.fill('.dlg input[type=password]', MASTER_PW);
  await page.click('.dlg button:has-text("OK")');
  await page.waitForFunction(() => document.querySelector('.statusbar span').textContent.startsWith('WhatsApp: '));
  assert.equal(await page.evaluate(() => sessionStorage.getItem('qel_acc')), null);
  assert.equal(await page.isVisible('.acc-picker'), false);
  assert.deepEqual(
    actionsOf(page).filter((a) => a.action.startsWith('acc_')).map((a) => [a.action, a.id, a.name ?? a.password]),
    [['acc_rename', 'a2', 'Corner shop'], ['acc_remove', 'a2', MASTER_PW]],
  );
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('once paired, both pages name the linked number and the connection page asks for no QR code', async () => {
  // The engine's socket opens again after the QR codes above.
  panel.command({ op: 'open', user: { id: '923110000000:7@s.whatsapp.net', name: 'Shop' } });
  const linked = 'Linked number +923110000000 (Shop). The assistant is replying to customers.';
  const status = (page, area) =>
    page.$eval(`.page-${area} .big-state`, (n) => [n.textContent, n.className, n.nextElementSibling.textContent]);
  const page = await panel.tab();
  await panel.signIn(page);
  await page.waitForFunction(() => document.querySelector('.chip').textContent === '\u25CF Connected');
  assert.deepEqual(await status(page, 'overview'), ['Connected', 'big-state tone-ok', linked]);

  await page.click('.tab[data-area=connection]');
  await page.waitForSelector('.page-connection');
  await reveal(page);
  assert.deepEqual(await status(page, 'connection'), ['Connected', 'big-state tone-ok', linked]);
  // Revealed, so a code would be drawn: none is, and the note says why.
  assert.equal(await page.isVisible('canvas.qr'), false);
  assert.equal(await page.textContent('.page-connection canvas.qr + .hint'), 'Connected. No QR code needed.');
  assert.deepEqual(await page.faults(), []);
  await page.close();
});
