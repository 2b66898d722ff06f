// Pure parts of the rule editor, members, broadcast, complaints and orders pages.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { csvText, membersCsv } from '../../web/assets/admin/csv.js';
import { treeOrder, parentChoices } from '../../web/assets/admin/rule_tree.js';
import { filterMembers, filterEmoji, byStatus } from '../../web/assets/admin/filters.js';
import { rowShown, formValues, collectFaq, asksQuery, exportRules, wholeNumber, HOURS_UNDRAWN }
  from '../../web/assets/admin/rule_form.js';
import { outboxStatus, campaignTone, idDigits, quotaView, campaignCounts }
  from '../../web/assets/admin/cells.js';

test('CSV: byte-order mark, CR LF, every field quoted with quotes doubled', () => {
  assert.equal(csvText([['a', 'b"c'], [null, 7, 'x,\ny']]), '\uFEFF"a","b""c"\r\n"","7","x,\ny"');
  const text = membersCsv([
    { name: 'Ali "the boss"', mobile_number: '+92300', jid: '92300@s.whatsapp.net', is_blocked: true, credits: 5, sub_text: 'none' },
    { wa_name: 'Zed' },
  ], 'Tokens');
  const lines = text.slice(1).split('\r\n');
  assert.equal(text[0], '\uFEFF');
  assert.equal(lines.length, 3);
  assert.equal(lines[0], '"Name","Mobile number","WhatsApp name","WhatsApp ID","LID","Phone ID","Registered","Blocked","Tokens","Subscription"');
  assert.equal(lines[1], '"Ali ""the boss""","+92300","","92300@s.whatsapp.net","","","","yes","5","none"');
  assert.equal(lines[2], '"","","Zed","","","","","no","",""');
  assert.match(membersCsv([], ''), /"Credit","Subscription"$/);
});

const rules = [
  { id: 'a', parent: '', question: 'A' },      // 0
  { id: 'b', parent: 'a', question: 'B' },     // 1
  { id: 'c', parent: 'gone', question: 'C' },  // 2: missing parent
  { id: 'd', parent: '', question: 'D' },      // 3
  { id: 'e', parent: 'b', question: 'E' },     // 4
  { id: 'f', parent: 'a', question: 'F' },     // 5
  { id: 'x', parent: 'y', question: 'X' },     // 6: a loop nobody reaches
  { id: 'y', parent: 'x', question: 'Y' },     // 7
];

test('rule tree: depth first from the main menu, unreached rules after it at depth 0', () => {
  assert.deepEqual(treeOrder(rules).map((r) => [r.index, r.depth, r.children]), [
    [0, 0, 2], [1, 1, 1], [4, 2, 0], [5, 1, 0], [3, 0, 0], [2, 0, 0], [6, 0, 1], [7, 0, 1],
  ]);
  assert.deepEqual(treeOrder([]), []);
  assert.deepEqual(treeOrder(undefined), []);
});

test('parent choices leave out the rule and everything under it', () => {
  const choices = (i) => parentChoices(rules, i).map((r) => r.index);
  assert.deepEqual(choices(0), [3, 2, 6, 7]);
  assert.deepEqual(choices(1), [0, 5, 3, 2, 6, 7]);
  assert.deepEqual(choices(null), [0, 1, 4, 5, 3, 2, 6, 7]);
  assert.deepEqual(choices(6), [0, 1, 4, 5, 3, 2]);
  // A deep chain does not overflow anything.
  const deep = Array.from({ length: 20000 }, (_, i) => ({ id: 'r' + i, parent: i ? 'r' + (i - 1) : '' }));
  assert.equal(treeOrder(deep).at(-1).depth, 19999);
  assert.equal(parentChoices(deep, 10).length, 10);
});

test('member search keeps the rows holding the text in any name, number or id', () => {
  const members = [
    { name: 'Ali Khan', mobile_number: '+923001', jid: '923001@s.whatsapp.net' },
    { name: 'Sara', wa_name: 'SARA K', mobile_number: '+923002', lid: '77@lid' },
    { name: null, mobile_number: '+44 20', pn_jid: '4420@s.whatsapp.net' },
  ];
  const names = (q) => filterMembers(members, q).map((m) => m.mobile_number);
  assert.deepEqual(names('  '), ['+923001', '+923002', '+44 20']);
  assert.deepEqual(names(' KHAN '), ['+923001']);
  assert.deepEqual(names('sara k'), ['+923002']);
  assert.deepEqual(names('77@l'), ['+923002']);
  assert.deepEqual(names('4420@'), ['+44 20']);
  assert.deepEqual(names('null'), []);
});

test('emoji and status filters', () => {
  const groups = [['Smileys', [['😀', 'grinning face'], ['😢', 'crying face']]], ['Food', [['🍕', 'pizza']]]];
  assert.deepEqual(filterEmoji(groups, 'CRY'), [['Smileys', [['😢', 'crying face']]]]);
  assert.deepEqual(filterEmoji(groups, 'food'), [['Food', [['🍕', 'pizza']]]]);
  assert.equal(filterEmoji(groups, '').length, 2);
  assert.deepEqual(filterEmoji({ not: 'a list' }, ''), []);
  const rows = [{ status: 'new' }, { status: 'resolved' }, null];
  assert.equal(byStatus(rows, 'all').length, 3);
  assert.deepEqual(byStatus(rows, 'resolved'), [{ status: 'resolved' }]);
});

test('rule rows shown by source and mode', () => {
  const shown = (source, http_mode = 'full', credit_on = false) =>
    ['url', 'json_key', 'json_fields', 'http_mode', 'test', 'http_match', 'body', 'mysql', 'sticky', 'credit_box']
      .filter((k) => rowShown(k, { source, http_mode, credit_on }));
  assert.deepEqual(shown('text'), []);
  assert.deepEqual(shown('api'), ['url', 'json_key', 'sticky']);
  assert.deepEqual(shown('get', 'json'), ['url', 'json_key', 'json_fields', 'http_mode', 'test', 'sticky']);
  assert.deepEqual(shown('post', 'match', true), ['url', 'http_mode', 'test', 'http_match', 'body', 'sticky', 'credit_box']);
  assert.deepEqual(shown('mysql', 'full', true), ['mysql', 'sticky', 'credit_box']);
});

test('a stored rule fills in its defaults; the collected rule converts the fields', () => {
  const v = formValues({ target_url: 'http://x/{query}', json_key: 'a.b', mysql_skip: 'id, pass', submenu_stay: 0 }, 'PKR');
  assert.equal(v.emoji, '\u{1F4CC}');
  assert.equal(v.source, 'api');
  assert.equal(v.http_mode, 'json');
  assert.deepEqual([v.mysql_limit, v.credit_cost, v.qty_max, v.currency, v.http_body_type, v.mysql_match], [5, 1, 20, 'PKR', 'json', 'exact']);
  assert.deepEqual(v.mysql_skip, ['id', 'pass']);
  assert.equal(v.submenu_stay, true);
  assert.equal(formValues({ submenu_stay: false }, 'PKR').submenu_stay, false);
  assert.equal(formValues(null, 'USD').source, 'text');

  const faq = collectFaq({ ...v, mysql_limit: '99', qty_max: '', credit_cost: '-3', currency: 'PKR' }, 'PKR');
  assert.deepEqual([faq.mysql_limit, faq.qty_max, faq.credit_cost, faq.currency, faq.mysql_skip], [50, 20, 0, '', 'id, pass']);
  assert.equal(collectFaq({ ...v, currency: 'USD' }, 'PKR').currency, 'USD');
  assert.deepEqual(Object.keys(faq.http_headers), ['cookie', 'user_agent', 'authorization', 'content_type', 'accept', 'referer']);
  for (const k of Object.keys(HOURS_UNDRAWN)) assert.equal(faq[k], HOURS_UNDRAWN[k]);
  assert.deepEqual(['', '2.9', 'x', '7'].map((s) => wholeNumber(s, 5, 1, 50)), [5, 2, 5, 7]);
});

test('a test asks a value only when the request holds {query}', () => {
  const base = collectFaq(formValues({ source: 'get', target_url: 'http://x/' }, 'PKR'), 'PKR');
  assert.equal(asksQuery(base), false);
  for (const change of [{ target_url: 'http://x/?q={query}' }, { http_body: '{"q":"{query}"}' },
    { http_custom_headers: 'X-Q: {query}' }, { http_headers: { ...base.http_headers, referer: '{query}' } }])
    assert.equal(asksQuery({ ...base, ...change }), true, JSON.stringify(change));
});

test('the rules file has no media addresses', () => {
  const out = JSON.parse(exportRules([{ question: 'Q', image: 'p.png', image_url: '/admin/media/p.png' }]));
  assert.deepEqual(out, [{ question: 'Q', image: 'p.png' }]);
  assert.match(exportRules([{ a: 1 }]), /^\[\n {2}\{\n {4}"a": 1/);
});

test('status cells, quota and list recipients', () => {
  assert.deepEqual(outboxStatus('seen'), ['\u2713\u2713', 'st_seen', 'ok']);
  for (const s of [undefined, 'weird', 'toString']) assert.deepEqual(outboxStatus(s), ['\u23F3', 'st_queued', 'wait']);
  assert.deepEqual(outboxStatus('unknown'), ['?', 'st_unknown', 'off']);
  assert.deepEqual(['running', 'limit', 'done', 'cancelled', null].map(campaignTone), ['ok', 'wait', 'info', 'off', 'off']);
  assert.deepEqual(campaignCounts({ counts: { reached: 3, total: 9, delivered: 1, seen: 2, failed: 1 } }),
    { sent: '3/9', delivered: 3, seen: 2, failed: 1 });
  assert.deepEqual(quotaView({ used: 12, quota: 0 }), { used: 12, quota: 0, shown: '\u221E', left: null, spent: false });
  assert.deepEqual(quotaView({ used: 5, quota: 5 }), { used: 5, quota: 5, shown: '5', left: 0, spent: true });
  assert.deepEqual(quotaView(undefined).spent, false);
  assert.deepEqual(['92300-1:4@s.whatsapp.net', '+44 20@x', '', null].map(idDigits), ['923001', '4420', '', '']);
});

test('an unchanged part of a new state keeps the previous object', async () => {
  const { keepSame } = await import('../../web/assets/admin/same.js');
  const prev = { members: [{ jid: 'a', n: 1 }, { jid: 'b', n: 2 }], time: '1', logs: { activity: [1, 2] }, q: null };
  const next = JSON.parse(JSON.stringify({ ...prev, time: '2' }));
  next.members[1].n = 3;
  const got = keepSame(prev, next);
  assert.equal(got, next);
  assert.equal(got.logs, prev.logs);
  assert.equal(got.members[0], prev.members[0]);
  assert.notEqual(got.members, prev.members);
  assert.equal(got.members[1].n, 3);
  assert.equal(keepSame(prev, JSON.parse(JSON.stringify(prev))), prev);
  // Shape changes never reuse the old value.
  for (const [a, b] of [[[1], { 0: 1 }], [{ a: 1 }, { a: 1, b: undefined }], [[1, 2], [1]], [{ a: 1 }, { b: 1 }], [null, {}]])
    assert.deepEqual(keepSame(a, b), b);
});
