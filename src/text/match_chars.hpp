#pragma once
// Character helpers of the matchers: ASCII fast paths over core/unicode.hpp (most
// customer messages are plain ASCII) and the few Unicode classes they need.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// White space as core/unicode.hpp's is_space (Python's str.isspace), without a
// library call for ASCII.
inline bool space_char(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
  return is_space(c);
}

// `s` without white space at both ends (a view into `s`).
std::string_view trim_view(std::string_view s);

// Length in characters.
inline std::size_t char_len(std::string_view s) { return is_ascii(s) ? s.size() : char_count(s); }

// Every run of one repeated character (code point) reduced to one.
std::string collapse_runs(std::string_view s);

// Every `first` followed by `second` replaced by `to`, left to right, without
// overlaps. Safe on UTF-8: the letters are ASCII.
void fold_digraph(std::string& s, char first, char second, char to);

// A word character: Unicode letter or number (categories L, N) or "_".
bool is_word_char_slow(char32_t c);
inline bool is_word_char(char32_t c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return is_word_char_slow(c);
}
// Punctuation, symbol or separator (categories P, S, Z).
bool is_punct_symbol_separator(char32_t c);
// Numeric type decimal or digit (Python's str.isdigit for one character).
bool is_digit_char(char32_t c);
// Every character is a digit in that sense (false for the empty text).
bool all_digit_chars(std::string_view s);

// A text field of a record (rule): "" when the record is no object or the field is
// missing or null; other non-text values in their text form.
std::string field_text(const Json& rec, std::string_view key);
// The same without a copy when the field holds text; `scratch` keeps other values.
std::string_view field_view(const Json& rec, std::string_view key, std::string& scratch);

// Hash for string-keyed tables looked up with string_view (no temporary strings).
// FNV-1a: the keys are short words, where it beats a general-purpose hash.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

// Per-call memory of what was worked out for each distinct word (a message is
// compared with hundreds of rules that share their words). Open addressing over a
// power-of-two table; entries never move, so references to them stay valid.
template <class V>
class WordMemo {
 public:
  // The entry of `key`, made by make(key) on first sight.
  template <class Make>
  V& get(std::string_view key, Make&& make) {
    if (slots_.empty()) slots_.assign(64, Slot{});
    const std::uint64_t h = TextHash{}(key);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.index == 0) break;
      if (s.hash == h && items_[s.index - 1].first == key) return items_[s.index - 1].second;
    }
    items_.emplace_back(std::string(key), make(key));
    if (items_.size() * 2 > slots_.size()) {
      rehash(slots_.size() * 2);
    } else {
      place(h, items_.size());
    }
    return items_.back().second;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t index = 0;  // 1-based into items_; 0 = empty
  };
  void place(std::uint64_t h, std::size_t index) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (slots_[i].index != 0) i = (i + 1) & mask;
    slots_[i] = {h, index};
  }
  void rehash(std::size_t size) {
    slots_.assign(size, Slot{});
    for (std::size_t k = 0; k < items_.size(); ++k) place(TextHash{}(items_[k].first), k + 1);
  }

  std::vector<Slot> slots_;
  std::deque<std::pair<std::string, V>> items_;
};

}  // namespace qv::matchchars
