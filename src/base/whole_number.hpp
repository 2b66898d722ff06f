#pragma once
// Whole numbers read the lenient way from texts and stored values. No state,
// no locks.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// A text that holds exactly an optional sign and decimal digits (of any script),
// blanks around allowed, as a 64-bit number; nullopt for anything else or when it
// does not fit in 64 bits.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// A value taken as a whole number the lenient way: integers as they are, a
// fractional number cut toward zero, true/false as 1/0, a text through
// parse_whole_number. nullopt for null, lists, maps, other texts, NaN and numbers
// outside the 64-bit range.
std::optional<std::int64_t> whole_number(const Json& v);

// A stored number read leniently: whole_number, or 0 when it has none.
std::int64_t stored_int(const Json& v);

}  // namespace qv
