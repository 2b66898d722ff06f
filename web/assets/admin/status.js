// Engine states, tones and the labels of a state. No DOM access.

// The tone of each engine state; any other state is "off".
export const TONES = Object.freeze({
  connected: 'ok',
  qr: 'wait',
  starting: 'wait',
  reconnecting: 'wait',
  stopped: 'off',
  logged_out: 'bad',
  conflict: 'bad',
  error: 'bad',
});

export const TONE_NAMES = Object.freeze(['ok', 'bad', 'wait', 'info', 'off']);

export function toneOf(state) {
  return Object.prototype.hasOwnProperty.call(TONES, state) ? TONES[state] : 'off';
}

// A tone given by the server: one of the five, else "off".
export function cleanTone(tone) {
  return TONE_NAMES.includes(tone) ? tone : 'off';
}

function stateOf(engine) {
  const s = engine && typeof engine === 'object' ? engine.state : '';
  return typeof s === 'string' && s ? s : 'stopped';
}

// The short label of the engine's state (`t` is the text lookup).
export function shortLabel(t, engine) {
  return t('st_' + stateOf(engine));
}

// The long text: connected with a known own id, stopped with a saved session and
// an error with a message have texts of their own.
export function longLabel(t, engine) {
  const e = engine && typeof engine === 'object' ? engine : {};
  const state = stateOf(e);
  const me = e.me && typeof e.me === 'object' ? e.me : null;
  if (state === 'connected' && me && me.id) {
    const num = '+' + String(me.id).split(/[:@]/)[0];
    return t('sub_connected_as', { num, name: me.name ? String(me.name) : '-' });
  }
  if (state === 'stopped' && e.has_session) return t('sub_stopped_session');
  if (state === 'error' && e.message) return t('sub_error') + ' ' + String(e.message);
  return t('sub_' + state);
}

// Notice levels: their tone and border colour (fixed by meaning).
export const NOTICE_LEVELS = Object.freeze({
  info: { tone: 'info', color: '#4c8dff' },
  warning: { tone: 'wait', color: '#e3b341' },
  urgent: { tone: 'bad', color: '#ef6b6b' },
});

export function noticeLevel(level) {
  return Object.prototype.hasOwnProperty.call(NOTICE_LEVELS, level) ? level : 'info';
}
