// Search filters of the panel's lists.

function low(v) {
  return v === undefined || v === null ? '' : String(v).toLowerCase();
}

// A member matches when its name, numbers and ids, joined by blanks and in
// lower case, hold the trimmed lower-case search text.
// Kept per member object: a poll that changed nothing keeps the objects, so
// typing a search reads each member's text once.
const haystacks = new WeakMap();
export function memberHaystack(m) {
  let h = haystacks.get(m);
  if (h === undefined) {
    h = [m.name, m.mobile_number, m.wa_name, m.jid, m.lid, m.pn_jid].map(low).join(' ');
    haystacks.set(m, h);
  }
  return h;
}

export function filterMembers(members, query) {
  const q = low(query).trim();
  members = members || [];
  if (!q) return members;
  return members.filter((m) => m && memberHaystack(m).includes(q));
}

// Emoji groups [name, [[emoji, label], ...]] cut to those whose label or group
// name holds the search; groups left empty are dropped.
export function filterEmoji(groups, query) {
  const q = low(query).trim();
  if (!Array.isArray(groups)) return [];
  const out = [];
  for (const g of groups) {
    if (!Array.isArray(g) || !Array.isArray(g[1])) continue;
    const gname = low(g[0]);
    const list = q && !gname.includes(q) ? g[1].filter((e) => Array.isArray(e) && low(e[1]).includes(q)) : g[1];
    if (list.length) out.push([g[0], list]);
  }
  return out;
}

// Complaints and orders by status; the filter "all" keeps every row.
export function byStatus(rows, status) {
  rows = rows || [];
  if (!status || status === 'all') return rows;
  return rows.filter((r) => r && r.status === status);
}
