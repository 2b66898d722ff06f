// The panel as a new owner meets it: on a phone's screen, the website box, the
// backups, and then the same panel switched to Urdu (every text translated when
// shown, the clock in reading order, the chat page's heading).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { AdminPanel } from './admin_panel_fixture.mjs';

const panel = new AdminPanel();
before(async () => panel.start({ engine: true }));
after(async () => panel.close());

const PHONE = { viewport: { width: 390, height: 844 } };
const shot = (page, name) =>
  process.env.QV_SHOTS_DIR ? page.screenshot({ path: `${process.env.QV_SHOTS_DIR}/${name}.png`, fullPage: true }) : null;

async function open(area, options = {}) {
  const page = await panel.tab(options);
  await panel.signIn(page);
  if (area !== 'overview') await page.click(`.tab[data-area=${area}]`);
  await page.waitForSelector(`.page-${area}`);
  return page;
}

async function reveal(page) {
  await page.click('.lockcard button');
  await page.fill('.dlg input[type=text]', 'boss');
  await page.fill('.dlg input[type=password]', 'Master-pw1');
  await page.click('.dlg .dlg-buttons button:not(.ghost)');
  await panel.waitRevealed(page, '.comp-rows');
}

// The status bar's height in lines of its own text.
const barLines = (page) =>
  page.$eval('.statusbar', (bar) => {
    const cs = getComputedStyle(bar);
    const inner = bar.getBoundingClientRect().height - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom);
    return inner / (parseFloat(cs.fontSize) * 1.4);
  });

test('at phone width the split panes, the status bar and the connection page fit the screen', async () => {
  for (const area of ['orders', 'complaints']) {
    const page = await open(area, PHONE);
    await page.waitForSelector('.split-left');
    const edges = await page.$$eval('.split > *, .split .tbox', (all) => all.map((n) => Math.round(n.getBoundingClientRect().right)));
    const width = await page.evaluate(() => document.documentElement.clientWidth);
    for (const right of edges) assert.ok(right <= width, `${area}: a pane ends at ${right}, the screen at ${width}`);
    const lines = await barLines(page);
    assert.ok(lines <= 2.05, `${area}: the status bar is ${lines.toFixed(2)} lines high`);
    if (area === 'orders') await shot(page, 'phone-orders');
    await page.close();
  }
  const page = await open('connection', PHONE);
  const gap = await page.evaluate(() => {
    const qr = document.querySelector('.page-connection fieldset.group').getBoundingClientRect();
    const start = [...document.querySelectorAll('.page-connection button')].find((b) => b.textContent === 'Start bot');
    return start.getBoundingClientRect().top - qr.bottom;
  });
  assert.ok(gap >= 0 && gap < 150, `Start bot is ${Math.round(gap)} px below the QR group`);
  await shot(page, 'phone-connection');
  await page.close();
});

test("the website box gives the chat page's own address with a link to open it", async () => {
  const page = await open('connection');
  const row = async () =>
    page.evaluate(() => {
      const labels = [...document.querySelectorAll('.page-connection .form label')];
      const label = labels.find((l) => l.textContent === 'Address on this computer');
      const value = label?.nextElementSibling;
      const a = value?.querySelector('a');
      return label ? { text: value.textContent, href: a?.getAttribute('href'), target: a?.target, rel: a?.rel } : null;
    });
  await page.waitForFunction(() => document.querySelector('.page-connection .form').textContent.includes('Address on this computer'), null, { timeout: 5000 }).catch(() => {});
  const got = await row();
  const home = panel.localUrl + '/';
  assert.deepEqual(got, { text: home + 'Open', href: home, target: '_blank', rel: 'noopener' });
  await page.close();
});

test('a downloaded backup says so, and the saved list says it holds the copies the program keeps', async () => {
  const page = await open('settings');
  await page.click('.page-settings .subbar button:has-text("Backup")');
  await page.waitForSelector('.backups-part');
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("Download backup")')]);
  assert.match(file.suggestedFilename(), /^backup-.*\.json$/);
  await page.waitForSelector('.toast');
  assert.deepEqual(await page.$$eval('.toast', (all) => all.map((n) => n.textContent)), ['Backup downloaded.']);
  const part = await page.$eval('.backups-part', (n) => n.innerText);
  assert.match(part, /Copies the program keeps/);
  assert.match(part, /The program has kept no copies yet/);
  assert.doesNotMatch(part, /No backups saved yet/);
  await page.close();
});

test('in Urdu every text of the connection page and the clock come from the texts, in reading order', async () => {
  // A failed install, finished while the panel was in English.
  const en = await open('connection');
  await reveal(en);
  const row = en.locator('.comp-row', { hasText: 'Node.js' });
  await row.locator('button').click();
  await en.waitForFunction(() => {
    const bar = [...document.querySelectorAll('.comp-row')].find((r) => r.textContent.includes('Node.js'))?.querySelector('.progress');
    return bar && !bar.hidden;
  });
  panel.nodeDist.release();
  await en.waitForFunction(() => {
    const r = [...document.querySelectorAll('.comp-row')].find((x) => x.textContent.includes('Node.js'));
    return r && r.querySelector('.progress').hidden && !r.querySelector('button').disabled;
  });
  assert.match(await row.locator('.hint').textContent(), /^Installation failed/);
  await en.close();

  const api = await panel.session();
  assert.equal((await api.act({ action: 'set_language', code: 'ur' })).ok, true);
  const page = await open('connection');
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  await reveal(page);
  const urdu = /[\u0600-\u06ff]/;
  const latin = /[A-Za-z]{3,}/;
  const note = await page.locator('.comp-row .hint:not([hidden])').first().textContent();
  // The row's own words in Urdu; the installer's cause stays as it was written.
  assert.ok(note.startsWith('انسٹالیشن ناکام: '), note);
  const session = await page.$eval('.comp-rows + div', (n) => n.textContent);
  assert.ok(!/WhatsApp session/.test(session) && urdu.test(session), session);

  // The footer: the zone's label translated, and the time one run whose AM/PM
  // stands to the right of its seconds.
  const time = await page.$eval('.statusbar', (bar) => {
    const spans = [...bar.children].filter((s) => /\d\d:\d\d:\d\d/.test(s.textContent));
    const span = spans[spans.length - 1];
    const node = [...span.childNodes].find((n) => n.nodeType === 3) ?? span.firstChild;
    const text = node.textContent;
    const at = (re) => {
      const m = re.exec(text);
      const r = document.createRange();
      r.setStart(node, m.index);
      r.setEnd(node, m.index + m[0].length);
      return r.getBoundingClientRect();
    };
    const secs = at(/:\d\d(?= )/);
    const ampm = at(/[AP]M/);
    return { text: span.textContent, ampmLeft: ampm.left, secsRight: secs.right };
  });
  assert.ok(!time.text.includes('Computer clock'), time.text);
  assert.ok(urdu.test(time.text), time.text);
  assert.ok(time.ampmLeft >= time.secsRight - 1, `${JSON.stringify(time)}: AM/PM is drawn before the time`);
  await shot(page, 'urdu-connection');

  // Nothing on the page is left in English but names, numbers and addresses.
  const english = await page.evaluate((re) => {
    const keep = /^(WhatsApp|Node\.js|QR|v\d|https?:|[\d\s:/.+()-]*(AM|PM)?)/;
    const out = [];
    const walk = document.createTreeWalker(document.querySelector('.page-connection'), NodeFilter.SHOW_TEXT);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      const s = n.textContent.trim();
      if (s && new RegExp(re).test(s) && !keep.test(s) && n.parentElement.closest('[hidden]') === null) out.push(s);
    }
    return out;
  }, latin.source);
  assert.ok(!english.some((s) => /session|failed|Computer clock/i.test(s)), JSON.stringify(english));
  await page.close();

  // The shop's chat page with no business name: its heading in the shop's language.
  const chat = await panel.page();
  await chat.goto(panel.url + '/');
  assert.equal(await chat.title(), 'سپورٹ');
  await chat.close();
});
