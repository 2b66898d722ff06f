#pragma once
// Unicode text helpers over ICU. Text is UTF-8 std::string everywhere; every
// length and cut here counts characters (code points), never bytes.
//
// Invalid UTF-8 never throws and never crashes: each bad byte reads as U+FFFD
// (the replacement character) wherever text is decoded, and sanitize_utf8 makes
// outside text valid before it is stored or sent.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// --- UTF-8 and code points ---

// Whether `s` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view s);
// `s` with every invalid byte sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// Decodes the code point at byte offset `pos` and moves `pos` past it. An invalid
// sequence gives U+FFFD and moves past its first byte. Call only with pos < s.size().
char32_t next_code_point(std::string_view s, std::size_t& pos);
// Appends the UTF-8 form of `cp` (U+FFFD for a value that is no scalar value).
void append_utf8(std::string& out, char32_t cp);
std::string to_utf8(char32_t cp);
std::string to_utf8(std::u32string_view s);
std::u32string to_u32(std::string_view s);

// Calls fn(char32_t) for each code point of `s`, in order.
template <class F>
void for_each_code_point(std::string_view s, F&& fn) {
  std::size_t pos = 0;
  while (pos < s.size()) fn(next_code_point(s, pos));
}

// Number of code points.
std::size_t char_count(std::string_view s);
// The first `n` code points of `s` (the whole text when shorter); never splits a
// character. Invalid bytes come out as U+FFFD.
std::string cut_chars(std::string_view s, std::size_t n);
// `n` code points from code point `start` (fewer at the end of the text).
std::string substr_chars(std::string_view s, std::size_t start, std::size_t n);

// --- Case ---

// Full Unicode case mapping, language-neutral (like Python's str.lower/upper).
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// Only A-Z lower-cased, every other byte kept: for protocol names and file
// extensions, which must not follow Unicode rules or the process locale.
inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
// Equal when A-Z and a-z count as the same letters.
inline bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
// Case folding for caseless comparison (like Python's str.casefold).
std::string casefold(std::string_view s);

// --- Character classes (of one code point) ---

// A decimal digit of any script (general category Nd: 0-9, ٠-٩, ۰-۹, ०-९, ...).
bool is_decimal_digit(char32_t cp);
// The value 0-9 of a decimal digit of any script; -1 for anything else.
int digit_value(char32_t cp);
// A letter of any script (general category L*).
bool is_letter(char32_t cp);
bool is_letter_or_digit(char32_t cp);  // letter or decimal digit
bool is_upper(char32_t cp);
bool is_lower(char32_t cp);
// White space in the sense of Python's str.isspace (blanks of every script, line
// and paragraph separators, \t \n \v \f \r and \x1c-\x1f).
bool is_space(char32_t cp);
// Punctuation (general category P*).
bool is_punct(char32_t cp);

// --- Text transforms ---

// Every decimal digit of another script replaced by its ASCII digit 0-9; all
// other characters kept.
std::string ascii_digits(std::string_view s);
// Unicode white space (is_space) removed at both ends.
std::string trim_unicode(std::string_view s);

}  // namespace qv
