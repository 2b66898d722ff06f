#pragma once
// Small text helpers shared by the menu, poll and answer builders.
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"

namespace qv {

// A setting's value as text.
inline std::string setting_str(const Json& d, std::string_view key) {
  return text_of(setting(d, key));
}

// Trailing Unicode white space removed, the start kept as it is.
inline std::string rstrip_text(std::string_view s) { return trim("x" + std::string(s)).substr(1); }

}  // namespace qv
