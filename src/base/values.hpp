#pragma once
// Loose values from documents and requests: a number may arrive as text, a flag
// as 0/1. Read them through these helpers, never with a bare get<int>().
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// Text form of a value: strings as they are, null as "", true/false as "True"/"False",
// integers in decimal, floats as the shortest text that reads back the same
// ("2.5", "100.0", "1e+16"), arrays and objects as JSON with ", " and ": ".
std::string text_of(const Json& v);

// The text of a value as the record cleaners read it: "" for every false value
// (null, false, 0, 0.0, "", [] and {}), else text_of.
std::string text_or_empty(const Json& v);

// The member `key` of an object; null for a missing key or a value that is no
// object. The reference stays valid while the object is unchanged.
const Json& member_or_null(const Json& obj, std::string_view key);

// Whether text_of(v) == want; a stored text is compared without a copy (for
// walks over many records).
bool text_is(const Json& v, std::string_view want);

// Equal in type and value at every level, keys in the same order: 1 and 1.0, or
// 0.0 and -0.0, differ (their texts do), where Json's == calls them equal. For
// keeping a copy that already matches instead of copying again.
bool same_json(const Json& a, const Json& b);

// obj[key] = v, unless obj (an object) already holds the same (same_json): a writer
// that sends every field reaches only the fields that changed, and a save writes them.
// True when it set the value.
bool set_if_moved(Json& obj, std::string_view key, Json v);

// Truthiness: null, false, 0, 0.0, "", [] and {} are false; everything else true
// (the string "false" too).
bool truthy(const Json& v);

// A whole number held between lo and hi (above hi -> hi, then below lo -> lo, so
// lo > hi always gives lo), or `def` unchanged when the value is not a number.
// Reads flags (true = 1), integers of any size, floats cut toward zero (not inf or
// nan), and text: blanks around, an optional sign, digits of any script (Arabic-
// Indic, Devanagari, ...), single underscores between digits, any length.
// Null, lists, objects and any other text give `def`. Never throws.
std::int64_t clamp_int(const Json& v, std::int64_t def, std::int64_t lo, std::int64_t hi);

// Unicode white space removed at both ends (as Python's str.strip()).
std::string trim(std::string_view s);

// The trimmed text_or_empty of a value, cut to `max_chars` characters.
std::string trimmed_text(const Json& v, std::size_t max_chars = std::string::npos);

}  // namespace qv
