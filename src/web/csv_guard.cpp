#include "web/csv_guard.hpp"

#include <span>

#include "core/embedded.hpp"
#include "core/json.hpp"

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

bool csv_formula_start(std::string_view cell) {
  if (cell.empty()) return false;
  const Leads& l = leads();
  return !l.read || l.chars.find(cell.front()) != std::string::npos;
}

std::string csv_guard_formula(std::string_view cell) {
  return csv_formula_start(cell) ? "'" + std::string(cell) : std::string(cell);
}

}  // namespace qv
