#pragma once
// Loose values from documents and requests: a number may arrive as text, a flag
// as 0/1. Read them through these helpers, never with a bare get<int>().
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace qv {

// Text form of a value: strings as they are, null as "", true/false as "True"/"False",
// integers in decimal, floats as the shortest text that reads back the same,
// arrays and objects as compact JSON.
std::string text_of(const Json& v);

// Truthiness: null, false, 0, 0.0, "", [] and {} are false; everything else true.
bool truthy(const Json& v);

// A whole number held between lo and hi, or `def` (unchanged) when the value is
// not a number. Accepts numbers and numeric text (blanks around, a sign, Unicode digits).
std::int64_t clamp_int(const Json& v, std::int64_t def, std::int64_t lo, std::int64_t hi);

// Trims ASCII/Unicode white space at both ends.
std::string trim(std::string_view s);

}  // namespace qv
