// Reading polled states by top-level key: the same values as JSON.parse, last
// time's objects kept for unchanged keys, and nothing else taken on trust.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { parseShared, topLevel } from '../../web/assets/admin/split.js';

const TEXTS = [
  '{}',
  ' { } ',
  '{"a":1}',
  '{ "a" : [1, {"b": "}]{["}], "c" : "x\\"y\\\\", "d": {"e": ",}"} }',
  '{"s":"\\\\","t":"\\\\\\"","u":null,"v":true,"w":-1.5e3}',
  '{"a":1,"a":2}',
  '{"__proto__":{"x":1},"k":"\\u0041"}',
  '{"ar":"جواب","emoji":"🔔"}',
  '[1,2]',
  '"text"',
  '12',
];

test('every text reads as JSON.parse reads it', () => {
  for (const text of TEXTS) {
    const { doc } = parseShared(text, null);
    assert.deepEqual(doc, JSON.parse(text), text);
    if (text.includes('__proto__')) {
      assert.equal(Object.getPrototypeOf(doc), Object.prototype);
      assert.deepEqual(doc.__proto__, { x: 1 });
    }
  }
});

test('texts that are not JSON throw, as JSON.parse does', () => {
  for (const text of ['', '{', '{"a":}', '{"a":1,}', '{"a" 1}', '{"a":1}}', '{"a":1} x', '{"a":[1}', '{"a":"x}', '{a:1}', '{"a":tru}']) {
    assert.throws(() => parseShared(text, null), SyntaxError, text);
    assert.throws(() => parseShared(text, parseShared('{"a":1}', null)), SyntaxError, text);
  }
});

test('unchanged keys keep their objects and changed ones share what stayed equal', () => {
  const one = parseShared('{"members":[{"n":"A"},{"n":"B"}],"time":"1","logs":{"a":[1],"b":[2]}}', null);
  const two = parseShared('{"members":[{"n":"A"},{"n":"B"}],"time":"2","logs":{"a":[1],"b":[3]}}', one);
  assert.equal(two.doc.members, one.doc.members);
  assert.equal(two.doc.time, '2');
  assert.notEqual(two.doc.logs, one.doc.logs);
  assert.equal(two.doc.logs.a, one.doc.logs.a);
  assert.deepEqual(two.doc.logs.b, [3]);
  // A key gone is gone; a new one is read.
  const three = parseShared('{"time":"2","extra":{"x":1}}', two);
  assert.deepEqual(three.doc, { time: '2', extra: { x: 1 } });
});

test("last time's text is taken whole only when the value ends where it ended", () => {
  const cases = [
    ['{"n":12,"m":1}', '{"n":123,"m":1}', { n: 123, m: 1 }],
    ['{"n":"ab","m":1}', '{"n":"ab" ,"m":1}', { n: 'ab', m: 1 }],
    ['{"n":[1,2],"m":1}', '{"n":[1,2]3,"m":1}', null],
    ['{"n":true}', '{"n":truex}', null],
    ['{"n":{"a":1}}', '{"n":{"a":1}}', { n: { a: 1 } }],
  ];
  for (const [before, after, want] of cases) {
    const prev = parseShared(before, null);
    if (want === null) assert.throws(() => parseShared(after, prev), SyntaxError, after);
    else assert.deepEqual(parseShared(after, prev).doc, want, after);
  }
  assert.equal(topLevel('{"a":1'), null);
});
