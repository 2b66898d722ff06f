/*
 * Reads the characters that start a formula from an embedded panel module, spreads them into a
 * table indexed by byte, and puts an apostrophe before cells that match. The list and the table
 * are built once, on first use, and then kept. A failed read marks every byte as a lead, so just
 * the empty cell goes out unchanged.
 */
#include "web/admin/csv_guard.hpp"

#include <span>

#include "base/embedded.hpp"
#include "base/json.hpp"

namespace qv {

std::span<const EmbeddedFile> embedded_web_assets();

namespace {

// The lead characters, or none when the module could not be read: then every
// non-empty cell is guarded, which is safe and shows at once in any export.
struct Leads {
  std::string chars;
  bool read = false;
};

Leads read_leads() {
  Leads out;
  std::string_view src;
  for (const auto& f : embedded_web_assets())
    if (f.name == "admin/csv_guard.js") src = f.data;
  // The cut runs from the first opening to the first closing brace, so the object must be flat: a
  // nested one would be cut short and fail to parse.
  const auto open = src.find('{'), close = src.find('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return out;
  try {
    const Json j = Json::parse(src.substr(open, close - open + 1));
    for (const auto& lead : j.at("formula_leads")) {
      const std::string& c = lead.get_ref<const std::string&>();
      if (c.size() != 1) return {};
      out.chars += c;
    }
    out.read = !out.chars.empty();
  } catch (const std::exception&) {
    return {};
  }
  return out;
}

const Leads& leads() {
  static const Leads l = read_leads();
  return l;
}

}  // namespace

const std::array<bool, 256>& csv_formula_lead_table() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    const Leads& l = leads();
    if (!l.read) t.fill(true);
    for (char c : l.chars) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  return table;
}

bool csv_formula_start(std::string_view cell) {
  return !cell.empty() && csv_formula_lead_table()[static_cast<unsigned char>(cell.front())];
}

std::string csv_guard_formula(std::string_view cell) {
  return csv_formula_start(cell) ? "'" + std::string(cell) : std::string(cell);
}

}  // namespace qv
