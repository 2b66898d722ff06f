// The admin panel's settings table, topic and staff decisions, loaded without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SUB_PAGES, allFields, buildSave, creditPreview, optionsOf, shownValue, usable } from
  '../../web/assets/admin/settings_table.js';
import { permGrid, pinToSend, userStatus } from '../../web/assets/admin/staff.js';
import { TOPIC_PAUSE_MS, topicSearch, topicList, topicText, topicThrottle } from
  '../../web/assets/admin/topic.js';

const field = (key) => allFields().find((f) => f.key === key);

test('the settings page has its fourteen sub-pages and no key twice', () => {
  assert.equal(SUB_PAGES.length, 14);
  const keys = allFields().map((f) => f.key);
  assert.deepEqual(keys.filter((k, i) => keys.indexOf(k) !== i), []);
});

test('a field shows the stored value, else its default', () => {
  const S = {
    settings: { bc_delay_min: 12, bot_enabled: true, otp_enabled: 0, time_zone: null,
      seen_delay_mode: '', gemini_key_saved: true, wa_hours_on: true, wa_hours_from: '08:30' },
    delay_seconds: 4,
    choices: { shop_country: 'AE' },
  };
  const cases = [
    ['bc_delay_min', '12'], ['bc_delay_max', '15'], ['bot_enabled', true], ['otp_enabled', false],
    ['time_zone', 'auto'], ['seen_delay_mode', 'random'], ['seen_delay_fixed', '5'],
    ['delay_seconds', '4'], ['spam_delay', '0'], ['shop_country', 'AE'], ['gemini_key', ''],
    ['web_chat_keep_days', '30'], ['closure_tz', ''], ['credit_word', 'Credit'],
    ['wa_hours', { wa_hours_on: true, wa_hours_from: '08:30' }],
  ];
  for (const [key, want] of cases) assert.deepEqual(shownValue(field(key), S), want, key);
  assert.equal(shownValue(field('shop_country'), { settings: {} }), 'PK');
});

test('the seen-delay numbers follow the chosen mode', () => {
  const cases = [
    ['off', false, false], ['fixed', true, false], ['random', false, true],
  ];
  for (const [mode, fixedOn, pairOn] of cases) {
    const valueOf = (k) => (k === 'seen_delay_mode' ? mode : '');
    assert.equal(usable(field('seen_delay_fixed'), valueOf), fixedOn, mode);
    assert.equal(usable(field('seen_delay_min'), valueOf), pairOn, mode);
    assert.equal(usable(field('seen_delay_max'), valueOf), pairOn, mode);
  }
  assert.equal(usable(field('bc_delay_min'), () => ''), true);
});

test('selections take their rows from the choices, with auto and business named by texts', () => {
  const choices = { time_zones: [['auto', 'Auto'], ['+05:00', 'Pakistan']], themes: [['ocean', 'Ocean']] };
  assert.deepEqual(optionsOf(field('time_zone'), choices),
    [['auto', 'tz_auto', true], ['+05:00', 'Pakistan', false]]);
  assert.deepEqual(optionsOf(field('closure_tz'), choices)[0], ['', 'tz_business', true]);
  assert.deepEqual(optionsOf(field('web_theme'), choices),
    [['auto', 'web_theme_auto', true], ['ocean', 'Ocean', false]]);
  assert.deepEqual(optionsOf(field('shop_country'), {}), []);
});

// What each control holds, as the page would read it.
function formOf(overrides) {
  const S = { settings: {}, choices: {} };
  return (f) => {
    if (f.key in overrides) return overrides[f.key];
    return f.ctl === 'hours' ? {} : shownValue(f, S);
  };
}

test('the read-back types every field and keeps the secrets as typed', () => {
  const body = buildSave(formOf({
    delay_seconds: ' 7 ', spam_delay: '', bc_batch_size: '', otp_expiry_minutes: '12.9',
    delivery_charge: '150.75', bot_enabled: true, menu_poll: false, gemini_key: '',
    gemini_key_clear: true, mysql_password: 'se cret', bot_name: ' Ali ', mysql_port: 'x',
    wa_hours: { wa_hours_on: true, wa_hours_days: '0123', wa_hours_from: '09:00',
      wa_hours_to: '02:00', wa_hours_tz: '' },
  }), { welcome_msg: 'Hi' }, 'logo_1.png');
  assert.equal(body.delay_seconds, 7);
  assert.equal(body.spam_delay, 0);
  const s = body.settings;
  assert.equal('delay_seconds' in s, false);
  assert.equal(s.bc_batch_size, 0);
  assert.equal(s.otp_expiry_minutes, 12);
  assert.equal(s.delivery_charge, 150.75);
  assert.equal(s.mysql_port, 0);
  assert.equal(s.bot_enabled, true);
  assert.equal(s.menu_poll, false);
  assert.equal(s.gemini_key, '');
  assert.equal(s.gemini_key_clear, true);
  assert.equal(s.mysql_password, 'se cret');
  assert.equal(s.bot_name, ' Ali ');
  assert.equal(s.wa_hours_days, '0123');
  assert.equal(s.wa_hours_to, '02:00');
  assert.equal(s.welcome_msg, 'Hi');
  assert.equal(s.bot_logo, 'logo_1.png');
  for (const f of allFields()) if (f.ctl === 'custom') assert.equal(f.key in s, false, f.key);
});

test('a longest send gap below the shortest is raised to it', () => {
  const cases = [['20', '10', 20, 20], ['8', '15', 8, 15], ['9', '9', 9, 9], ['5', '', 5, 5]];
  for (const [min, max, wantMin, wantMax] of cases) {
    const s = buildSave(formOf({ bc_delay_min: min, bc_delay_max: max }), {}, '').settings;
    assert.deepEqual([s.bc_delay_min, s.bc_delay_max], [wantMin, wantMax], `${min}..${max}`);
  }
});

test('the credit preview fills the menu line and cuts the welcome text by characters', () => {
  const welcome = '👋'.repeat(70);
  assert.equal(creditPreview('Ali', '💳 {label}: {credits} {label}', 'Coin', welcome),
    `Ali\n💳 Coin: 1000 Coin\n${'👋'.repeat(60)}...`);
});

const TOPICS = {
  topic: 'milk',
  topics: [['milk', '🥛', 'Milk shop', 'دودھ', 'dairy yogurt', true],
    ['pizza', '🍕', 'Pizza', 'پیزا', 'fast food', false], 'junk'],
};

test('the topic text follows the interface language', () => {
  assert.equal(topicText(TOPICS, 'en'), '🥛 Milk shop');
  assert.equal(topicText(TOPICS, 'ur'), '🥛 دودھ');
  assert.equal(topicText({ ...TOPICS, topic: '' }, 'en'), null);
  assert.equal(topicText({ ...TOPICS, topic: 'gone' }, 'en'), null);
});

test('a topic search keeps the topics holding every word typed', () => {
  const all = topicList(TOPICS);
  const keys = (q) => topicSearch(all, q).map((t) => t.key);
  assert.deepEqual(keys(''), ['milk', 'pizza']);
  assert.deepEqual(keys('  YOGURT  shop'), ['milk']);
  assert.deepEqual(keys('fast pizza'), ['pizza']);
  assert.deepEqual(keys('دودھ'), ['milk']);
  assert.deepEqual(keys('milk pizza'), []);
});

test('the picker opens by itself only when it may, and stays away for ten minutes', () => {
  const open = { choices: { topic: '', topics: TOPICS.topics } };
  const th = topicThrottle();
  assert.equal(th.due(open, 2, false, 0), true);
  for (const [S, level, dialog] of [[open, 1, false], [open, 2, true],
    [{ choices: TOPICS }, 2, false], [{ choices: { topic: '', topics: [] } }, 2, false], [{}, 2, false]])
    assert.equal(th.due(S, level, dialog, 0), false);
  th.mark(1000);
  assert.equal(th.due(open, 2, false, 1000 + TOPIC_PAUSE_MS - 1), false);
  assert.equal(th.due(open, 2, false, 1000 + TOPIC_PAUSE_MS), true);
});

test('the permission grid shows a record\'s levels, a master\'s full rights, else the defaults', () => {
  const areas = ['overview', 'members', 'admin'];
  const values = (rec, lock) => permGrid(areas, rec, lock).map((r) => [r.value, r.disabled]);
  assert.deepEqual(values(null), [[1, false], [0, false], [0, false]]);
  assert.deepEqual(values({ role: 'employee', perms: { members: 2, overview: '0', admin: 7 } }),
    [[0, false], [2, false], [0, false]]);
  assert.deepEqual(values({ role: 'master', perms: { members: 0 } }), [[2, true], [2, true], [2, true]]);
  assert.deepEqual(values({ role: 'master' }, false), [[2, false], [2, false], [2, false]]);
  assert.equal(permGrid(areas, null)[1].label, 'area_members');
});

test('a staff user is blocked, banned or active', () => {
  const cases = [
    [{ blocked: true, banned_until: 9, ban_minutes_left: 3 }, ['st_user_blocked', {}, 'bad']],
    [{ blocked: false, banned_until: 9, ban_minutes_left: 3 }, ['st_user_banned', { m: '3' }, 'bad']],
    [{ blocked: false, banned_until: 0, ban_minutes_left: 0 }, ['st_user_active', {}, 'ok']],
  ];
  for (const [u, want] of cases) assert.deepEqual(userStatus(u), want);
});

test('an empty PIN keeps the stored one when editing and is empty for a new admin', () => {
  assert.equal(pinToSend('', true), null);
  assert.equal(pinToSend('', false), '');
  assert.equal(pinToSend('0042', true), '0042');
});
