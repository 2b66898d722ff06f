// The staff page's decisions, without the DOM: the permission grid, a user's
// status and what a WhatsApp admin's PIN field sends.

const level = (v) => {
  const n = Math.trunc(Number(v));
  return n >= 0 && n <= 2 ? n : null;
};

// One row per area: the value shown and whether it can be changed. A master
// has every right; `lockMaster` is false for WhatsApp admins, whose grid is
// never disabled.
export function permGrid(areas, rec, lockMaster = true) {
  const master = !!rec && rec.role === 'master';
  const perms = (rec && rec.perms && typeof rec.perms === 'object') ? rec.perms : null;
  return (Array.isArray(areas) ? areas : []).map((area) => {
    let value = area === 'overview' ? 1 : 0;
    if (master) value = 2;
    else if (perms && level(perms[area]) !== null) value = level(perms[area]);
    return { area, label: 'area_' + area, value, disabled: master && lockMaster };
  });
}

// The status cell of a staff user: [text key, values, tone].
export function userStatus(u) {
  if (u.blocked) return ['st_user_blocked', {}, 'bad'];
  if (Number(u.banned_until) > 0 && Number(u.ban_minutes_left) > 0)
    return ['st_user_banned', { m: String(u.ban_minutes_left) }, 'bad'];
  return ['st_user_active', {}, 'ok'];
}

// An empty PIN field keeps the stored PIN when editing and means "no PIN" for
// a new admin.
export const pinToSend = (typed, editing) => (typed !== '' ? typed : editing ? null : '');
