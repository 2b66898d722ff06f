#pragma once
// Values picked out of an API's JSON answer by a dotted path, and their text
// in a reply. No state, no locks.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// The value at a dotted path inside `data`, or nullptr. Empty parts (doubled,
// leading or trailing dots) are skipped; in a list a part is an index (optional
// sign, blanks around; negative counts from the end), in a map a key (looked up as
// text, also when it looks like a number). A path that ends at null gives nullptr;
// an empty path gives `data` itself. The pointer refers into `data`.
const Json* resolve_json_path(const Json& data, std::string_view path);

// The text that a value from an API answer shows in a reply: maps and lists as
// indented JSON (one space per level, non-ASCII kept), anything else in its text
// form (true -> "True"); cut to 1500 characters. nullopt for a null value.
std::optional<std::string> format_api_value(const Json* val);
std::optional<std::string> format_api_value(const Json& val);

}  // namespace qv
