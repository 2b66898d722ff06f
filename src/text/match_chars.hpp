#pragma once
// Character helpers of the matchers: ASCII fast paths over core/unicode.hpp (most
// customer messages are plain ASCII) and the few Unicode classes they need.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// The keys are short words: eight bytes at a time, one multiply each.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    const char* p = s.data();
    std::size_t n = s.size();
    auto mix = [&h](std::uint64_t v) {
      h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 31;
    };
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      mix(v);
    }
    if (n) {
      std::uint64_t v = 0;
      std::memcpy(&v, p, n);
      mix(v);
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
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
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.item) break;
      if (s.hash == h && s.item->first == key) return s.item->second;
    }
    items_.emplace_back(std::string(key), make(key));
    if (items_.size() * 2 > slots_.size())
      rehash(slots_.size() * 2);
    else
      place(h, &items_.back());
    return items_.back().second;
  }

 private:
  using Item = std::pair<std::string, V>;
  struct Slot {
    std::uint64_t hash = 0;
    Item* item = nullptr;
  };
  void place(std::uint64_t h, Item* item) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (slots_[i].item) i = (i + 1) & mask;
    slots_[i] = {h, item};
  }
  void rehash(std::size_t size) {
    slots_.assign(size, Slot{});
    for (Item& item : items_) place(TextHash{}(item.first), &item);
  }

  std::vector<Slot> slots_;
  std::deque<Item> items_;
};

}  // namespace qv::matchchars
