// Status cells of the members, broadcast, complaints and orders pages:
// [sign, text key, tone] or [text key, tone].

const HOURGLASS = '\u23F3';
const CHECK = '\u2713';
const OUTBOX = {
  pending: [HOURGLASS, 'st_queued', 'wait'],
  queued: [HOURGLASS, 'st_queued', 'wait'],
  sending: [HOURGLASS, 'st_sending', 'info'],
  sent: [CHECK, 'st_sent', 'off'],
  delivered: [CHECK + CHECK, 'st_delivered', 'info'],
  seen: [CHECK + CHECK, 'st_seen', 'ok'],
  failed: ['\u2717', 'st_failed', 'bad'],
  skipped: ['\u2013', 'st_skipped', 'off'],
  unknown: ['?', 'st_unknown', 'off'],
};

// A missing or unlisted status reads as queued.
export function outboxStatus(status) {
  return Object.hasOwn(OUTBOX, status) ? OUTBOX[status] : OUTBOX.queued;
}

const CAMPAIGN_TONES = { running: 'ok', limit: 'wait', paused: 'wait', done: 'info', waiting: 'wait' };
export function campaignTone(state) {
  return Object.hasOwn(CAMPAIGN_TONES, state) ? CAMPAIGN_TONES[state] : 'off';
}

const COMPLAINT_TONES = { new: 'bad', in_progress: 'wait', resolved: 'ok' };
export function complaintTone(status) {
  return Object.hasOwn(COMPLAINT_TONES, status) ? COMPLAINT_TONES[status] : 'off';
}

const ORDER_TONES = { pending: 'wait', completed: 'ok', cancelled: 'off' };
export function orderTone(status) {
  return Object.hasOwn(ORDER_TONES, status) ? ORDER_TONES[status] : 'off';
}

// Campaign counts as the history tables show them.
export function campaignCounts(c) {
  const n = (c && c.counts) || {};
  const v = (k) => Number(n[k]) || 0;
  return {
    sent: v('reached') + '/' + v('total'),
    delivered: v('delivered') + v('seen'),
    seen: v('seen'),
    failed: v('failed'),
  };
}

// A broadcast list's recipient as digits: cut before the first "@" and ":".
export function idDigits(id) {
  return String(id === undefined || id === null ? '' : id).split('@')[0].split(':')[0].replace(/\D/g, '');
}

// The quota line's values: infinity for no quota, and whether the quota is used up.
export function quotaView(quota) {
  const used = Number(quota && quota.used) || 0;
  const q = Number(quota && quota.quota) || 0;
  return {
    used,
    quota: q,
    shown: q > 0 ? String(q) : '\u221E',
    left: q > 0 ? Math.max(0, q - used) : null,
    spent: q > 0 && used >= q,
  };
}

// One line per text: line breaks become blanks.
export function oneLine(s) {
  return String(s === undefined || s === null ? '' : s).replace(/\r?\n|\r/g, ' ');
}
