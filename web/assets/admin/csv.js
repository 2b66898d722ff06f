// CSV files as spreadsheet programs open them: a byte-order mark so UTF-8 names
// survive, CR LF line ends, and every field quoted with inner quotes doubled.
import { guardFormula } from './csv_guard.js';

export function csvField(value) {
  const s = value === undefined || value === null ? '' : String(value);
  return '"' + s.replace(/"/g, '""') + '"';
}

export function csvText(rows) {
  return '\uFEFF' + rows.map((row) => row.map(csvField).join(',')).join('\r\n');
}

// Every member, not only the rows a search shows. The names are the members' and
// customers' own text: formula-guarded; numbers are left as they are.
export function membersCsv(members, creditLabel) {
  const head = ['Name', 'Mobile number', 'WhatsApp name', 'WhatsApp ID', 'LID', 'Phone ID',
    'Registered', 'Blocked', creditLabel || 'Credit', 'Subscription'];
  const rows = [head];
  for (const m of members || []) {
    rows.push([guardFormula(m.name), m.mobile_number, guardFormula(m.wa_name), m.jid, m.lid, m.pn_jid, m.registered_at,
      m.is_blocked ? 'yes' : 'no', m.credits, m.sub_text]);
  }
  return csvText(rows);
}
