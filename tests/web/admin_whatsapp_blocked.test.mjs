// A shop behind a firewall, in a real browser against the real program: no Node.js
// anywhere and its download address refusing. The panel says why WhatsApp cannot
// start, a send to all made meanwhile says it waits, and the Overview of an
// employee with the Overview right alone shows no customer and no engine button.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel, MASTER, MASTER_PW, STAFF, STAFF_PW, actionsOf, levels } from './admin_panel_fixture.mjs';

const OFFLINE = 'http://127.0.0.1:9/dist/'; // nothing listens there: the download is refused
const panel = new AdminPanel();
// The release site is the refusing address, not the fixture's stand-in.
panel.nodeDist.start = async function () {
  this.url = OFFLINE;
};
before(async () =>
  panel.start({ staff: [...STAFF, { username: 'looker', password: STAFF_PW, role: 'employee', perms: levels({ overview: 1 }) }] }),
);
after(async () => panel.close());

const shots = process.env.QV_SHOTS_DIR;
const WHY = 'WhatsApp cannot start: Node.js 20.19 or later is not installed.';
const REACH = `Could not reach ${OFFLINE}index.json`;

async function waitUntil(fn, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    if (await fn()) return;
    if (Date.now() > end) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function open(area, user = MASTER, pw = MASTER_PW) {
  const page = await panel.tab();
  await panel.signIn(page, user, pw);
  if (area !== 'overview') await page.click(`.tabs [data-area=${area}]`);
  await page.waitForSelector(`.page-${area}`);
  return page;
}

// The state as the Master Admin sees it after the admin password (the error log and
// the component rows open with it).
async function revealedState() {
  const s = await panel.session();
  await s.act({ action: 'reveal', username: MASTER, password: MASTER_PW });
  return s.state();
}
const errorLines = async () => ((await revealedState()).logs?.error ?? []).map((l) => JSON.stringify(l));

test('the Connection page, the Node.js row and the console say why WhatsApp cannot start', async () => {
  // The start-up install has failed once by now.
  await waitUntil(() => panel.output.includes(WHY));
  const lines = panel.output.split('\n').filter((l) => l.includes('WhatsApp cannot start'));
  assert.equal(lines.length, 1, panel.output);
  assert.ok(lines[0].includes(REACH), lines[0]);

  const page = await open('connection');
  await page.waitForSelector('.page-connection .blocked:not([hidden])');
  const why = await page.textContent('.page-connection .blocked');
  assert.ok(why.startsWith(WHY), why);
  assert.ok(why.includes(REACH), why);
  // Its place is no longer the promise of a code.
  assert.equal(await page.isVisible('text=Press Start bot. The QR code appears here'), false);

  // Start bot sends the owner to Node.js, with the version the engine needs.
  await page.click('.page-connection button:text-is("Start bot")');
  await page.waitForSelector('.toast');
  assert.match(await page.textContent('.toast'), /Node\.js 20\.19 or later is needed: press Install in the Node\.js row/);

  await page.click('.page-connection .lockcard button >> nth=1');
  await page.fill('.dlg input[type=text]', MASTER);
  await page.fill('.dlg input[type=password]', MASTER_PW);
  await page.click('.dlg button:has-text("OK")');
  await panel.waitRevealed(page, '.comp-rows');
  const row = '.comp-rows .comp-row >> nth=0';
  await page.waitForFunction(() => /Could not reach/.test(document.querySelector('.comp-rows .comp-row')?.textContent ?? ''));
  const text = await page.textContent(row);
  assert.ok(text.includes('Not installed. Node.js 20.19 or later is needed: press Install.'), text);
  assert.ok(text.includes(`Installation failed: ${REACH}`), text);
  if (shots) await page.screenshot({ path: `${shots}/admin-connection-offline.png`, fullPage: true });

  // Install again with the same cause: it ends in the same row, and adds no error line.
  const before = (await errorLines()).filter((l) => l.includes('Install of node failed'));
  assert.equal(before.length, 1, before.join('\n'));
  await page.locator('.comp-row', { hasText: 'Node.js' }).locator('button').click();
  await waitUntil(() => actionsOf(page).some((a) => a.action === 'plugin_install')).catch(() => {
    throw new Error(`no install sent: ${JSON.stringify(actionsOf(page))} ${JSON.stringify(page.actionAnswers)}`);
  });
  await waitUntil(async () => {
    const st = await revealedState();
    const node = st.plugins?.rows?.find((r) => r.key === 'node');
    return node && !node.busy && String(node.note).includes(REACH);
  });
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual((await errorLines()).filter((l) => l.includes('Install of node failed')), before);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('a send to all made while WhatsApp is not linked says that it waits', async () => {
  const page = await open('members');
  await page.click('.page-members button:text-is("Send to all")');
  await page.waitForSelector('.dlg');
  assert.match(await page.textContent('.dlg .dlg-body'), /Waiting for WhatsApp: starts when it links/);
  await page.fill('.dlg textarea', 'Eid offer');
  await page.click('.dlg .dlg-buttons button >> nth=0');
  await page.waitForFunction(() => [...document.querySelectorAll('.toast')].some((n) => /Waiting for WhatsApp/.test(n.textContent)));
  const told = await page.$$eval('.toast', (all) => all.map((n) => n.textContent).join('\n'));
  assert.match(told, /Waiting for WhatsApp: starts when it links\. 3 members/);
  assert.doesNotMatch(told, /Sending to all started/);
  await page.click('.page-members .subbar button:text-is("Send to all history")');
  await page.waitForFunction(() =>
    /Waiting for WhatsApp: starts when it links/.test(document.querySelector('.page-members .subpage:not([hidden]) tbody')?.textContent ?? ''),
  );
  assert.equal(await page.isVisible('.page-members .subpage:not([hidden]) button:text-is("Cancel sending")'), true);
  if (shots) await page.screenshot({ path: `${shots}/admin-send-waiting.png`, fullPage: true });
  // Nothing went to the outgoing queue meanwhile.
  const st = await (await panel.session()).state();
  const c = st.campaigns.find((x) => x.kind === 'send_all');
  assert.equal(c.state, 'running');
  assert.equal(c.counts.pending, 3);
  assert.deepEqual(await page.faults(), []);
  await page.close();
});

test('the Overview of a user with the Overview right alone shows no customer, no count and no engine button', async () => {
  const looker = await open('overview', 'looker', STAFF_PW);
  await looker.waitForSelector('.page-overview .tile:not([hidden])');
  const labels = await looker.$$eval('.page-overview .tile:not([hidden]) .tile-label', (all) => all.map((n) => n.textContent));
  for (const hidden of ['Verified members', 'Active rules', 'Waiting for OTP', 'Blocked numbers'])
    assert.ok(!labels.includes(hidden), labels.join(', '));
  assert.ok(labels.includes('Messages received'), labels.join(', '));
  assert.equal(await looker.isVisible('.page-overview button:text-is("Start bot")'), false);
  assert.equal(await looker.isVisible('.page-overview button:text-is("Stop bot")'), false);
  const body = await looker.textContent('.page-overview');
  assert.ok(!body.includes('+92300111000'), body);
  assert.ok(!body.includes('Member 1'), body);
  // The server left them out, not only the page.
  const st = await (await panel.session('looker', STAFF_PW)).state();
  for (const k of ['members', 'recent', 'rules', 'pending', 'blocked']) assert.equal(k in st.dashboard, false, k);
  assert.ok(!JSON.stringify(st).includes('+92300111000'));
  assert.deepEqual(await looker.faults(), []);
  await looker.close();

  // Who may see members and rules and change the connection keeps all of it.
  const worker = await open('overview', 'worker', STAFF_PW);
  await worker.waitForSelector('.page-overview .line');
  assert.equal(await worker.isVisible('.page-overview button:text-is("Start bot")'), true);
  const all = await worker.$$eval('.page-overview .tile:not([hidden]) .tile-label', (n) => n.map((x) => x.textContent));
  assert.ok(all.includes('Verified members') && all.includes('Active rules'), all.join(', '));
  await worker.close();
});
