#pragma once
// Character helpers of the matchers: ASCII fast paths over core/unicode.hpp (most
// customer messages are plain ASCII) and the few Unicode classes they need.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/unicode.hpp"

namespace qv::matchchars {

inline bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Full Unicode lower-case mapping, without ICU for ASCII text.
inline std::string lower_text(std::string_view s) {
  if (!is_ascii(s)) return to_lower(s);
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Length in characters.
inline std::size_t char_len(std::string_view s) { return is_ascii(s) ? s.size() : char_count(s); }

// Every run of one repeated character (code point) reduced to one.
std::string collapse_runs(std::string_view s);

// A word character: Unicode letter or number (categories L, N) or "_".
bool is_word_char(char32_t c);
// Punctuation, symbol or separator (categories P, S, Z).
bool is_punct_symbol_separator(char32_t c);
// Numeric type decimal or digit (Python's str.isdigit for one character).
bool is_digit_char(char32_t c);
// Every character is a digit in that sense (false for the empty text).
bool all_digit_chars(std::string_view s);

// A text field of a record (rule): "" when the record is no object or the field is
// missing or null; other non-text values in their text form.
std::string field_text(const Json& rec, std::string_view key);

}  // namespace qv::matchchars
