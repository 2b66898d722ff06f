#pragma once
// The formula guard of CSV exports. The table is the admin panel's own module
// (admin/csv_guard.js), read here too, so the panel and the window guard alike.
#include <array>
#include <string>
#include <string_view>

namespace qv {

// The same by a cell's first byte, for an export's inner loop.
const std::array<bool, 256>& csv_formula_lead_table();

// Whether a spreadsheet would take the cell for a formula.
bool csv_formula_start(std::string_view cell);
// The cell with a leading "'" when it starts like a formula, else as it is.
std::string csv_guard_formula(std::string_view cell);

}  // namespace qv
