// The chat page script's pure parts, loaded without a browser.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

const require = createRequire(import.meta.url);
const chat = require('../../web/assets/chat.js');

test('the rich-text scanner turns marks into pieces and leaves the rest as text', () => {
  const cases = [
    ['plain <b>&amp;</b>', [['text', 'plain <b>&amp;</b>']]],
    ['*bold* _it_ ~gone~', [['b', 'bold'], ['text', ' '], ['i', 'it'], ['text', ' '], ['s', 'gone']]],
    // Marks never span lines, and empty marks stay text.
    ['*a\nb ** __', [['text', '*a\nb ** __']]],
    // Code may span lines and keeps marks inside as they are.
    ['x ```a *b*\nc``` y', [['text', 'x '], ['code', 'a *b*\nc'], ['text', ' y']]],
    // At one position bold wins; a link runs to the next blank.
    ['*_x_*', [['b', '_x_']]],
    ['see https://a.b/c?d=1&e=<2> now', [['text', 'see '], ['link', 'https://a.b/c?d=1&e=<2>'], ['text', ' now']]],
    ['javascript:alert(1) ftp://x http:/y', [['text', 'javascript:alert(1) ftp://x http:/y']]],
    ['', []],
    ['مرحبا *عالم* 👋', [['text', 'مرحبا '], ['b', 'عالم'], ['text', ' 👋']]],
  ];
  for (const [input, want] of cases)
    assert.deepEqual(chat.scanRich(input).map((p) => [p.k, p.v]), want, input);
});

test('texts come from the table with their values filled in', () => {
  const T = { web_code_sent: 'Code sent to {phone}.', web_x: '{a}{a} {missing}' };
  assert.equal(chat.fillText(T, 'web_code_sent', { phone: '+9230•••67' }), 'Code sent to +9230•••67.');
  assert.equal(chat.fillText(T, 'web_x', { a: '<i>' }), '<i><i> {missing}');
  assert.equal(chat.fillText(T, 'web_unknown'), 'web_unknown');
  assert.equal(chat.fillText({}, 'toString'), 'toString');
});

test('day labels say today for today only', () => {
  const now = new Date(2026, 4, 2, 0, 30).getTime();
  assert.equal(chat.dayLabel(new Date(2026, 4, 2, 0, 0).getTime(), now, 'Today'), 'Today');
  assert.equal(chat.dayLabel(new Date(2026, 4, 2, 23, 59).getTime(), now, 'Today'), 'Today');
  const yesterday = new Date(2026, 4, 1, 23, 59);
  assert.equal(chat.dayLabel(yesterday.getTime(), now, 'Today'), yesterday.toLocaleDateString());
});

test('poll waits grow by a second up to ten', () => {
  assert.deepEqual([1, 2, 3, 9, 10, 11, 50].map(chat.backoff), [1000, 2000, 3000, 9000, 10000, 10000, 10000]);
});

test('the recording time reads 0:ss', () => {
  assert.deepEqual([0, 499, 500, 9400, 10000, 59600, 60000].map(chat.recLabel), ['0:00', '0:00', '0:01', '0:09', '0:10', '0:60', '0:60']);
});

test('the recording type is the first the browser supports', () => {
  assert.equal(chat.pickType(() => true), 'audio/webm;codecs=opus');
  assert.equal(chat.pickType((t) => t.startsWith('audio/mp4')), 'audio/mp4');
  assert.equal(chat.pickType(() => false), '');
});
