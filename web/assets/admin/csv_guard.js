// Cells a spreadsheet would run as a formula start with one of these; exports put
// a "'" before such a free-text cell so it stays text. The desktop window's export
// reads this same table (the object is plain JSON for that reason).
export const CSV_GUARD = { "formula_leads": ["=", "+", "-", "@", "\t", "\r"] };

export function guardFormula(value) {
  const s = value === undefined || value === null ? '' : String(value);
  return s !== '' && CSV_GUARD.formula_leads.includes(s[0]) ? "'" + s : s;
}
