// The rule editor in a real browser against the real program.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { AdminPanel, PNG, actionsOf, shopDocs } from './admin_panel_fixture.mjs';

const docs = shopDocs();
docs.a1.faqs = [
  { id: 'o', parent: 'gone', question: 'Orphan', answer: 'x', keywords: 'o', emoji: '🧩' },
  { id: 'a', parent: '', question: 'Alpha', answer: 'x', keywords: 'a', emoji: '🅰', image: 'rule_1.png' },
  { id: 'b', parent: 'a', question: 'Beta', answer: 'x', keywords: 'b', emoji: '🅱' },
  { id: 'c', parent: 'b', question: 'Gamma', answer: 'x', keywords: 'c', emoji: '🌀' },
  { id: 'd', parent: '', question: 'Delta', answer: 'x', keywords: 'd', emoji: '🔺', currency: 'USD', price_on: true, price: '5' },
];

const panel = new AdminPanel();
let page;
before(async () => {
  await panel.start({ docs });
  page = await panel.tab();
  await panel.signIn(page);
  await page.click('.tabs button[data-area=rules]');
  await page.waitForSelector('.page-rules tbody tr[data-i]');
});
after(async () => panel.close());

const P = '.page-rules';
const cells = (col) => page.$$eval(`${P} tbody tr[data-i]`, (rows, c) => rows.map((r) => r.children[c].textContent), col);
const pick = (question) => page.click(`${P} tbody tr[data-i]:has(td:text-is("${question}"))`);
const press = (text) => page.click(`${P} button:text-is("${text}")`);
const waitUntil = async (pred, ms = 20000) => {
  for (const until = Date.now() + ms; !pred(); await new Promise((r) => setTimeout(r, 25)))
    if (Date.now() > until) throw new Error('timed out waiting');
};
const lastAction = (name) => actionsOf(page).filter((a) => a.action === name).at(-1);

test('the table walks the tree; a rule with a missing parent comes after it; parents exclude the subtree', async () => {
  assert.deepEqual(await cells(0), ['2', '3', '4', '5', '1']);
  const q = await cells(2);
  assert.match(q[0], /^Alpha {2}▸ 1$/);
  assert.match(q[1], /^\u2003↳ Beta {2}▸ 1$/);
  assert.match(q[2], /^\u2003\u2003↳ Gamma$/);
  assert.equal(q[4], 'Orphan');
  assert.match((await cells(1))[0], /🅰 🖼/);

  await pick('Alpha  ▸ 1');
  await page.waitForFunction(() => document.querySelector('.page-rules [name=question]').value === 'Alpha');
  await page.focus(`${P} select[name=parent]`);
  const choices = await page.$$eval(`${P} select[name=parent] option`, (o) => o.map((x) => x.textContent.trim()));
  assert.deepEqual(choices.slice(1), ['🔺 Delta', '🧩 Orphan']);
  await pick('\u2003↳ Beta  ▸ 1');
  await page.waitForFunction(() => document.querySelector('.page-rules [name=question]').value === 'Beta');
  assert.deepEqual(await page.$$eval(`${P} select[name=parent] option`, (o) => o.map((x) => x.value)), ['', 'a']);
  await page.click(`${P} select[name=parent]`);
  const beta = await page.$$eval(`${P} select[name=parent] option`, (o) => o.map((x) => [x.value, x.textContent]));
  assert.deepEqual(beta.map(([v]) => v), ['', 'a', 'd', 'o']);
  assert.equal(await page.inputValue(`${P} select[name=parent]`), 'a');
});

test('saving a new rule clears the form; saving an existing one keeps it; the shop currency goes empty', async () => {
  await press('New');
  await page.fill(`${P} [name=question]`, 'Samosa');
  await page.fill(`${P} [name=keywords]`, 'samosa, rate');
  await page.fill(`${P} [name=answer]`, 'Rs. 50');
  await press('Save');
  await page.waitForFunction(() => [...document.querySelectorAll('.page-rules tbody td')].some((td) => td.textContent === 'Samosa'));
  const saved = lastAction('save_faq');
  assert.equal(saved.index, null);
  assert.equal(saved.faq.currency, '');
  assert.equal(saved.faq.emoji, '📌');
  assert.equal(await page.inputValue(`${P} [name=question]`), '');
  assert.match(await page.textContent(`${P} .mode-line`), /new rule/i);

  // An existing rule in another currency keeps it and stays loaded after its save.
  await pick('Delta');
  await page.waitForFunction(() => document.querySelector('.page-rules [name=question]').value === 'Delta');
  await page.fill(`${P} [name=answer]`, 'changed');
  // The first save's message may still be up: wait for the second request itself.
  const saves = () => actionsOf(page).filter((a) => a.action === 'save_faq').length;
  const before = saves();
  await press('Save');
  await waitUntil(() => saves() > before);
  await page.waitForFunction(() => [...document.querySelectorAll('.toast')].length > 0);
  const edit = lastAction('save_faq');
  assert.equal(edit.index, 4);
  assert.equal(edit.faq.currency, 'USD');
  assert.equal(await page.inputValue(`${P} [name=question]`), 'Delta');
  assert.match(await page.textContent(`${P} .mode-line`), /5/);
  // The same rule in the shop currency is sent with an empty one.
  await page.selectOption(`${P} select[name=currency]`, 'PKR');
  const again = saves();
  await press('Save');
  await waitUntil(() => saves() > again);
  assert.equal(lastAction('save_faq').faq.currency, '');
});

test('a test whose request holds {query} asks a value first; cancelling sends nothing', async () => {
  await press('New');
  await page.selectOption(`${P} select[name=source]`, 'get');
  assert.equal(await page.isVisible(`${P} [name=target_url]`), true);
  assert.equal(await page.isVisible(`${P} [name=mysql_show]`), false);
  await page.fill(`${P} [name=target_url]`, 'http://127.0.0.1:9/track?id={query}');
  const before = actionsOf(page).length;
  await press('Test request');
  await page.waitForSelector('.dlg input');
  assert.equal(await page.inputValue('.dlg input'), '1001');
  await page.click('.dlg button:text-is("Cancel")');
  await page.waitForTimeout(300);
  assert.equal(actionsOf(page).length, before);

  await press('Test request');
  await page.waitForSelector('.dlg input');
  await page.fill('.dlg input', '42');
  await page.click('.dlg button:text-is("Save")');
  await page.waitForFunction(() => document.querySelector('.dlg .textbox') || document.querySelector('.toast.error'));
  const sent = lastAction('test_request');
  assert.equal(sent.value, '42');
  assert.equal(sent.faq.source, 'get');
  if (await page.$('.dlg')) await page.click('.dlg button:text-is("Close")');
});

test('export leaves out media addresses; import refuses a file that is not JSON', async () => {
  const [dl] = await Promise.all([page.waitForEvent('download'), press('Export JSON')]);
  assert.equal(dl.suggestedFilename(), 'rules.json');
  const out = JSON.parse(fs.readFileSync(await dl.path(), 'utf8'));
  assert.ok(out.length >= 5);
  assert.ok(out.every((r) => !('image_url' in r)));
  assert.equal(out.find((r) => r.id === 'a').image, 'rule_1.png');

  const choose = async (name, text) => {
    const [fc] = await Promise.all([page.waitForEvent('filechooser'), press('Import JSON')]);
    await fc.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  };
  const before = actionsOf(page).length;
  await choose('bad.json', '{not json');
  await page.waitForSelector('.toast.error');
  assert.equal(actionsOf(page).length, before);
  await choose('rules.json', JSON.stringify([{ question: 'Imported', answer: 'yes', keywords: 'imp' }]));
  await page.waitForFunction(() => [...document.querySelectorAll('.page-rules tbody td')].some((td) => td.textContent === 'Imported'));
  assert.deepEqual(lastAction('import_faqs').data, [{ question: 'Imported', answer: 'yes', keywords: 'imp' }]);
  assert.deepEqual(await page.faults(), []);
});

test('the database lists ask for the account the tab shows', async () => {
  const other = await panel.tab();
  await panel.signIn(other);
  const ids = await other.$$eval('.acc-picker option', (o) => o.map((x) => x.value));
  assert.equal(ids.length, 2);
  await other.selectOption('.acc-picker', ids[1]);
  await other.click('.tabs button[data-area=rules]');
  await other.waitForSelector(`${P} select[name=source]`);
  await other.selectOption(`${P} select[name=source]`, 'mysql');
  await other.click(`${P} button:text-is("Load")`);
  await other.waitForSelector('.toast.error');
  const asked = actionsOf(other).filter((a) => a.action === 'mysql_list');
  assert.deepEqual(asked, [{ action: 'mysql_list', acc: ids[1] }]);
  await other.close();
});

test('a moved rule stays loaded; a picture uploads, and another file type is refused', async () => {
  await pick('Delta');
  await page.waitForFunction(() => document.querySelector('.page-rules [name=question]').value === 'Delta');
  await press('▲');
  await page.waitForFunction(() => /2/.test(document.querySelector('.page-rules .mode-line').textContent));
  assert.deepEqual([lastAction('move_faq').index, lastAction('move_faq').direction], [4, -1]);
  assert.equal(await page.inputValue(`${P} [name=question]`), 'Delta');
  // The saves above put the orphan on the main menu, so one more step makes Delta first.
  assert.equal(await page.isDisabled(`${P} button:text-is("▲")`), false);
  await press('▲');
  await page.waitForFunction(() => /1/.test(document.querySelector('.page-rules .mode-line').textContent));
  assert.equal(await page.isDisabled(`${P} button:text-is("▲")`), true);
  assert.equal((await cells(2))[0], 'Delta');

  const choose = async (name, mimeType, buffer) => {
    const [fc] = await Promise.all([page.waitForEvent('filechooser'), press('Choose picture')]);
    await fc.setFiles({ name, mimeType, buffer });
  };
  await choose('logo.png', 'image/png', PNG);
  await page.waitForFunction(() => /^\/admin\/media\//.test(document.querySelector('.page-rules img.thumb').getAttribute('src') || ''));
  const errors = await page.locator('.toast.error').count();
  await choose('notes.txt', 'text/plain', Buffer.from('hello'));
  await page.waitForFunction((n) => document.querySelectorAll('.toast.error').length > n, errors);
  // The browser's own line for the refused upload is expected.
  assert.deepEqual((await page.faults()).filter((e) => !/status of 415/.test(e)), []);
});

test('the emoji picker filters by name and sets the icon', async () => {
  await page.route('**/admin/api/emoji', (r) => r.fulfill({
    contentType: 'application/json',
    body: JSON.stringify([['Food', [['🍕', 'pizza'], ['🍔', 'burger']]], ['Faces', [['😀', 'grinning face']]]]),
  }));
  await press('New');
  await page.click(`${P} .emoji-btn`);
  await page.waitForSelector('.dlg .emoji');
  assert.equal(await page.locator('.dlg .emoji').count(), 3);
  await page.fill('.dlg input[type=search]', 'PIZ');
  assert.deepEqual(await page.$$eval('.dlg .emoji', (b) => b.map((x) => [x.textContent, x.title])), [['🍕', 'pizza']]);
  await page.click('.dlg .emoji');
  await page.waitForFunction(() => !document.querySelector('.dlg'));
  assert.equal(await page.textContent(`${P} .emoji-btn`), '🍕');
  await page.fill(`${P} [name=question]`, 'Pizza');
  await page.fill(`${P} [name=keywords]`, 'pizza');
  await page.fill(`${P} [name=answer]`, 'Rs. 900');
  await press('Save');
  await page.waitForFunction(() => [...document.querySelectorAll('.page-rules tbody td')].some((td) => td.textContent === 'Pizza'));
  assert.equal(lastAction('save_faq').faq.emoji, '🍕');
});

test('a rule deleted above the loaded one by someone else does not turn a save onto another rule', async () => {
  await pick('Samosa');
  await page.waitForFunction(() => document.querySelector('.page-rules [name=question]').value === 'Samosa');
  const count = (await cells(0)).length;
  await page.fill(`${P} [name=answer]`, 'Rs. 950');
  // An open dialog holds the polls, so this page still has the old list when it saves.
  await press('Menu preview');
  const other = await panel.tab();
  await panel.signIn(other);
  const gone = await other.evaluate(async () => {
    const shell = await import('/static/admin/shell.js');
    const q = shell.S.faqs[0].question;
    await shell.quiet('delete_faq', { index: 0 });
    return q;
  });
  await other.close();
  await page.click('.dlg button:text-is("Close")');
  await press('Save');
  // The save's own refresh brings the answer; the list has one rule fewer.
  const state = () => page.evaluate(async () => (await import('/static/admin/shell.js')).S.faqs.map((f) => [f.question, f.answer]));
  let faqs = await state();
  for (let n = 0; n < 100 && !faqs.some(([, a]) => a === 'Rs. 950'); n++) {
    await page.waitForTimeout(100);
    faqs = await state();
  }
  assert.equal(faqs.length, count - 1);
  assert.ok(!faqs.some(([q]) => q === gone));
  // The rule after it is untouched.
  assert.deepEqual(faqs.filter(([q]) => q === 'Imported'), [['Imported', 'yes']]);
  assert.deepEqual(faqs.filter(([q]) => q === 'Samosa'), [['Samosa', 'Rs. 950']]);
});

test('a picture sent with a stale token goes again after one refresh, as actions do', async () => {
  const one = await panel.tab();
  await one.clock.install();
  await panel.signIn(one);
  await one.click('.tabs button[data-area=rules]');
  await one.waitForSelector('.page-rules tbody tr[data-i]');
  // A poll between the second sign-in and the upload would bring the new token first.
  await one.clock.pauseAt(Date.now() + 1000);
  await panel.staleToken(one);
  const seen = [];
  one.on('response', (r) => {
    const u = new URL(r.url());
    if (u.pathname === '/admin/api/upload' || u.pathname === '/admin/api/state') seen.push(`${u.pathname} ${r.status()}`);
  });
  const [fc] = await Promise.all([one.waitForEvent('filechooser'), one.click(`${P} button:text-is("Choose picture")`)]);
  await fc.setFiles({ name: 'stale.png', mimeType: 'image/png', buffer: PNG });
  await one.waitForFunction(() => /^\/admin\/media\//.test(document.querySelector('.page-rules img.thumb').getAttribute('src') || ''));
  // The refresh that carries the new token comes before the resend.
  const from = seen.indexOf('/admin/api/upload 403');
  assert.ok(from >= 0, seen.join('\n'));
  const rest = seen.slice(from);
  assert.deepEqual(rest.filter((s) => s.startsWith('/admin/api/upload')), ['/admin/api/upload 403', '/admin/api/upload 200']);
  assert.equal(rest[1], '/admin/api/state 200');
  assert.equal(await one.$('.toast.error'), null);
  assert.deepEqual(await one.faults(), []);
  await one.context().close();
});

test('a failed emoji answer gives an empty picker, and the page does not ask again', async () => {
  const other = await panel.tab();
  let asked = 0;
  await other.route('**/admin/api/emoji', (r) => {
    asked++;
    return r.fulfill({ status: 500, contentType: 'application/json', body: '{"ok":false}' });
  });
  await panel.signIn(other);
  await other.click('.tabs button[data-area=rules]');
  await other.waitForSelector('.page-rules tbody tr[data-i]');
  for (let i = 0; i < 2; i++) {
    await other.click(`${P} .emoji-btn`);
    await other.waitForSelector('.dlg .emoji-grid', { state: 'attached' });
    assert.equal(await other.locator('.dlg .emoji').count(), 0);
    await other.click('.dlg button:text-is("Close")');
    await other.waitForFunction(() => !document.querySelector('.dlg'));
  }
  assert.equal(asked, 1);
  assert.deepEqual((await other.faults()).filter((e) => !/status of 500/.test(e)), []);
  await other.close();
});

test('two sessions: a save, delete or move sent after the other one deleted a rule above is refused, not aimed at the next rule', async () => {
  const other = await panel.session();
  const acc = await page.evaluate(async () => (await import('/static/admin/shell.js')).ACC);
  const faqs = async () => (await other.state(acc)).faqs.map((f) => [f.id, f.question, f.answer]);
  // Three rules on the main menu, after the rest; the page loads the middle one.
  const three = async (tag) => {
    for (const n of [1, 2, 3]) await other.act({ action: 'save_faq', acc, index: null, faq: { question: `${tag}${n}`, answer: `${tag}${n} answer`, keywords: `${tag}${n}` } });
    await page.evaluate(async () => (await import('/static/admin/shell.js')).refresh());
    await page.waitForFunction((q) => [...document.querySelectorAll('.page-rules tbody td')].some((td) => td.textContent === q), `${tag}3`);
    await pick(`${tag}2`);
    await page.waitForFunction((q) => document.querySelector('.page-rules [name=question]').value === q, `${tag}2`);
  };
  // The other session deletes the first of the three just before the page's action arrives.
  const deleteFirstBefore = async (action, tag) => {
    const first = (await faqs()).findIndex(([, q]) => q === `${tag}1`);
    let armed = true;
    await page.route('**/admin/api/action', async (route) => {
      const body = JSON.parse(route.request().postData() || '{}');
      if (armed && body.action === action) {
        armed = false;
        await other.act({ action: 'delete_faq', acc, index: first });
      }
      await route.continue();
    });
    const reply = page.waitForResponse((r) => new URL(r.url()).pathname === '/admin/api/action' &&
      JSON.parse(r.request().postData() || '{}').action === action);
    return { reply: async () => { const r = await (await reply).json(); await page.unroute('**/admin/api/action'); return r; } };
  };
  const answers = async (tag) => (await faqs()).filter(([, q]) => q.startsWith(tag)).map(([, q, a]) => [q, a]);

  await three('Sv');
  await page.fill(`${P} [name=question]`, 'Sv2 edited');
  await page.fill(`${P} [name=answer]`, 'edited');
  let race = await deleteFirstBefore('save_faq', 'Sv');
  await press('Save');
  let reply = await race.reply();
  assert.equal(reply.ok, false);
  assert.match(reply.message, /changed elsewhere/);
  assert.deepEqual(await answers('Sv'), [['Sv2', 'Sv2 answer'], ['Sv3', 'Sv3 answer']]);

  await three('Dl');
  race = await deleteFirstBefore('delete_faq', 'Dl');
  await press('Delete');
  await page.click('.dlg button:text-is("Yes")');
  reply = await race.reply();
  assert.equal(reply.ok, false);
  assert.deepEqual(await answers('Dl'), [['Dl2', 'Dl2 answer'], ['Dl3', 'Dl3 answer']]);

  await three('Mv');
  race = await deleteFirstBefore('move_faq', 'Mv');
  await press('▲');
  reply = await race.reply();
  assert.equal(reply.ok, false);
  assert.deepEqual(await answers('Mv'), [['Mv2', 'Mv2 answer'], ['Mv3', 'Mv3 answer']]);
  // Every request named the rule it meant.
  for (const name of ['save_faq', 'delete_faq', 'move_faq']) assert.ok(lastAction(name).id, name);
});
