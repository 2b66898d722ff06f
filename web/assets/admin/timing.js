// Time conversions of the timing box: stored "HH:MM" (24-hour day) against the
// shown hour 1..12, minute in steps of 5 and AM/PM; the day list "0123456". No DOM access.

export const DEFAULT_TIME = '09:00';
export const ALL_DAYS = '0123456';

// A stored time as shown: minute rounded down to a multiple of 5; a missing or
// unreadable time counts as 09:00.
export function toShown(stored) {
  let m = /^\s*(\d{1,2}):(\d{1,2})\s*$/.exec(typeof stored === 'string' ? stored : '');
  if (!m || +m[1] > 23 || +m[2] > 59) m = /^(\d\d):(\d\d)$/.exec(DEFAULT_TIME);
  const h24 = +m[1];
  const minute = Math.floor(+m[2] / 5) * 5;
  return { hour: h24 % 12 === 0 ? 12 : h24 % 12, minute, pm: h24 >= 12 };
}

// The shown parts back in the stored form.
export function toStored({ hour, minute, pm }) {
  let h = Math.min(12, Math.max(1, Math.trunc(+hour) || 12)) % 12;
  if (pm) h += 12;
  const mm = Math.min(55, Math.max(0, Math.trunc(+minute) || 0));
  return String(h).padStart(2, '0') + ':' + String(mm).padStart(2, '0');
}

// The day numbers ticked for a stored day list; every day when it is missing.
export function daysTicked(stored) {
  const s = typeof stored === 'string' ? stored : stored == null ? ALL_DAYS : String(stored);
  return [0, 1, 2, 3, 4, 5, 6].map((d) => s.includes(String(d)));
}

// Seven ticks back as the stored list of the ticked numbers in order.
export function daysStored(ticks) {
  return ticks.map((on, d) => (on ? String(d) : '')).join('');
}
