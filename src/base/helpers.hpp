#pragma once
// Small shared helpers: phone numbers, template filling, JSON paths in API
// answers, and reading loose whole numbers. No state, no locks.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

// ---- phone numbers ----------------------------------------------------------

// The international digits of a typed phone number (country code first, no "+"),
// 10 to 15 of them, or nullopt when the text is no acceptable number. Allowed
// characters: "+", digits, blanks, "-", "(", ")", "."; a letter anywhere refuses.
// Digits of other scripts (Urdu, Arabic-Indic, Devanagari, ...) are taken as their
// ASCII digits, so the result is always 0-9 only and can form a WhatsApp id.
// "+..." is kept as typed; "00..." loses the "00"; "0..." gets `default_cc` in
// place of the "0" when `default_cc` is not empty; digits that are a valid
// national number of `default_cc`'s country but no valid international number
// get `default_cc` put first; anything else is taken as international already.
// Only for numbers people type: ids from WhatsApp never come this way.
std::optional<std::string> normalize_phone(std::string_view text, std::string_view default_cc);

// ---- templates --------------------------------------------------------------

// One named value for `fill`; any JSON value, written in its text form (text_of).
struct FillArg {
  std::string name;
  std::string value;
  FillArg(std::string_view n, const Json& v);
};

// The template with every "{name}" replaced by its value, the values applied one
// after another in the order given (so a placeholder inside an earlier value's
// text is filled by a later value). Plain text replacement: no format specs, no
// escapes; placeholders without a value stay, unused values are ignored.
std::string fill(std::string_view tmpl, std::initializer_list<FillArg> values);
std::string fill(std::string_view tmpl, const std::vector<FillArg>& values);

// ---- JSON paths -------------------------------------------------------------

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

// ---- loose whole numbers ----------------------------------------------------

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
