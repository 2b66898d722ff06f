// The admin panel's pure helpers: texts, engine states and the timing box's conversions.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { tr, fill } from '../../web/assets/admin/text.js';
import { toneOf, shortLabel, longLabel, noticeLevel, cleanTone } from '../../web/assets/admin/status.js';
import { toShown, toStored, daysTicked, daysStored } from '../../web/assets/admin/timing.js';

const T = { hi: 'Hello {name}, {name}!', amp: 'Save && close', both: '{a} && {b}', proto: 'x' };

test('texts fill every named value, turn && into &, and show unknown keys as they are', () => {
  const cases = [
    [['hi', { name: 'Ali' }], 'Hello Ali, Ali!'],
    [['hi'], 'Hello {name}, {name}!'],
    [['amp'], 'Save & close'],
    [['both', { a: 1, b: null }], '1 & '],
    [['missing_key'], 'missing_key'],
    [['toString'], 'toString'],
    // A value that looks like a placeholder is not filled again.
    [['both', { a: '{b}', b: 'B' }], '{b} & B'],
    [['hi', { name: 'Tom && Jerry' }], 'Hello Tom && Jerry, Tom && Jerry!'],
  ];
  for (const [[key, vals], want] of cases) assert.equal(tr(T, key, vals), want, key);
  assert.equal(tr(null, 'k'), 'k');
  assert.equal(fill('<b>{x}</b>', { x: '<i>' }), '<b><i></b>');
});

test('engine states have their tones and labels, unknown ones the off tone', () => {
  const t = (k, v) => (v ? `${k}:${JSON.stringify(v)}` : k);
  const cases = [
    [{ state: 'connected', me: { id: '923001234567:12@s.whatsapp.net', name: 'Shop' } }, 'ok', 'st_connected', 'sub_connected_as:{"num":"+923001234567","name":"Shop"}'],
    [{ state: 'connected', me: { id: '923001234567@s.whatsapp.net' } }, 'ok', 'st_connected', 'sub_connected_as:{"num":"+923001234567","name":"-"}'],
    [{ state: 'connected' }, 'ok', 'st_connected', 'sub_connected'],
    [{ state: 'stopped', has_session: true }, 'off', 'st_stopped', 'sub_stopped_session'],
    [{ state: 'error', message: 'boom' }, 'bad', 'st_error', 'sub_error boom'],
    [{ state: 'error' }, 'bad', 'st_error', 'sub_error'],
    [{ state: 'qr' }, 'wait', 'st_qr', 'sub_qr'],
    [{ state: 'reconnecting' }, 'wait', 'st_reconnecting', 'sub_reconnecting'],
    [{ state: 'conflict' }, 'bad', 'st_conflict', 'sub_conflict'],
    [{ state: 'martian' }, 'off', 'st_martian', 'sub_martian'],
    [{}, 'off', 'st_stopped', 'sub_stopped'],
    [null, 'off', 'st_stopped', 'sub_stopped'],
  ];
  for (const [engine, tone, short, long] of cases) {
    assert.equal(toneOf(engine?.state), tone, JSON.stringify(engine));
    assert.equal(shortLabel(t, engine), short);
    assert.equal(longLabel(t, engine), long);
  }
  assert.equal(toneOf('constructor'), 'off');
  assert.deepEqual(['info', 'warning', 'urgent', 'loud', undefined].map(noticeLevel), ['info', 'warning', 'urgent', 'info', 'info']);
  assert.deepEqual(['ok', 'bad', 'wait', 'info', 'off', 'red', null].map(cleanTone), ['ok', 'bad', 'wait', 'info', 'off', 'off', 'off']);
});

test('timing box times round down to five minutes and read back in the stored form', () => {
  const cases = [
    ['17:00', { hour: 5, minute: 0, pm: true }, '17:00'],
    ['00:07', { hour: 12, minute: 5, pm: false }, '00:05'],
    ['12:59', { hour: 12, minute: 55, pm: true }, '12:55'],
    ['9:3', { hour: 9, minute: 0, pm: false }, '09:00'],
    ['23:44', { hour: 11, minute: 40, pm: true }, '23:40'],
    ['', { hour: 9, minute: 0, pm: false }, '09:00'],
    [undefined, { hour: 9, minute: 0, pm: false }, '09:00'],
    ['25:00', { hour: 9, minute: 0, pm: false }, '09:00'],
    ['ab:cd', { hour: 9, minute: 0, pm: false }, '09:00'],
  ];
  for (const [stored, shown, back] of cases) {
    assert.deepEqual(toShown(stored), shown, String(stored));
    assert.equal(toStored(shown), back);
  }
  // Parts as a form gives them back (text from the selections).
  assert.equal(toStored({ hour: '12', minute: '30', pm: false }), '00:30');
});

test('timing box days tick the listed numbers, all of them when missing', () => {
  const cases = [
    ['0123456', [true, true, true, true, true, true, true]],
    ['', [false, false, false, false, false, false, false]],
    [undefined, [true, true, true, true, true, true, true]],
    ['531', [false, true, false, true, false, true, false]],
    [135, [false, true, false, true, false, true, false]],
  ];
  for (const [stored, ticks] of cases) assert.deepEqual(daysTicked(stored), ticks, String(stored));
  assert.equal(daysStored([false, true, false, true, false, true, false]), '135');
  assert.equal(daysStored(daysTicked(undefined)), '0123456');
});
