#pragma once
// Character helpers of the matchers: ASCII fast paths over core/unicode.hpp (most
// customer messages are plain ASCII) and the few Unicode classes they need.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/unicode.hpp"

namespace qv::matchchars {

inline bool is_ascii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t high = 0;  // the top bits of all bytes, eight at a time
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    high |= v;
  }
  for (; n; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ull) == 0;
}

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Text equality and prefixes of words, settled by the first byte before any
// library call (most pairs of words differ there).
inline bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}
inline bool has_prefix(std::string_view a, std::string_view b) {
  return b.size() <= a.size() && (b.empty() || (a[0] == b[0] && a.starts_with(b)));
}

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

// Several fields of a record in one pass over it, each as field_view gives it
// (cheaper than one lookup per field on the rule loops).
template <std::size_t N>
std::array<std::string_view, N> field_views(const Json& rec,
                                            const std::array<std::string_view, N>& keys,
                                            std::array<std::string, N>& scratch) {
  std::array<std::string_view, N> out{};
  if (!rec.is_object()) return out;
  std::size_t found = 0;
  for (const auto& [key, value] : rec.template get_ref<const Json::object_t&>().entries())
    for (std::size_t i = 0; i < N; ++i)
      if (same_text(key, keys[i])) {
        out[i] = value.is_string() ? std::string_view(value.template get_ref<const std::string&>())
                                   : field_view(rec, keys[i], scratch[i]);
        if (++found == N) return out;  // keys are unique
        break;
      }
  return out;
}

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

// Numbering of distinct words: per call, of the words met (a message is compared
// with hundreds of rules that share their words), callers keeping what they
// worked out for a word in arrays indexed by its number; or as a fixed word
// list. Open addressing over a power-of-two table of 8-byte slots (a part of the
// hash and the number), small enough to stay in the nearest cache; a match is
// confirmed on the word's length and first 16 bytes, kept per number.
class WordIds {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // The number of `key` (0, 1, 2, ... in order of first sight); `fresh` is set
  // when the key is new.
  std::uint32_t id(std::string_view key, bool& fresh) {
    if (slots_.empty()) slots_.assign(512, Slot{});
    const Key probe = key_of(key);
    const std::uint32_t found = lookup(probe, key);
    fresh = found == kNone;
    return fresh ? add(probe, key) : found;
  }
  // A fixed list, numbered in its order (repeats keep their first number).
  template <class Words>
  static WordIds of(const Words& words) {
    WordIds ids;
    bool fresh = false;
    for (const auto& w : words) ids.id(w, fresh);
    return ids;
  }
  // The number of `key`, or kNone for a word never met.
  std::uint32_t find(std::string_view key) const {
    return slots_.empty() ? kNone : lookup(key_of(key), key);
  }
  // The word of a number (valid until the next new word).
  std::string_view word(std::uint32_t id) const {
    return std::string_view(text_).substr(keys_[id].start, keys_[id].len);
  }
  std::size_t size() const { return keys_.size(); }

 private:
  struct Slot {
    std::uint32_t tag = 0;  // high half of the hash, never 0; 0 = empty
    std::uint32_t id = 0;
  };
  struct Key {
    std::uint64_t hash = 0;
    std::uint64_t head[2] = {0, 0};
    std::uint32_t len = 0;
    std::uint32_t start = 0;  // in text_
    std::uint32_t tag() const { return static_cast<std::uint32_t>(hash >> 32) | 1u; }
  };
  static std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static std::uint64_t load4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // Equal keys of equal length give equal heads (overlapping loads are fine for
  // that); longer keys are compared in full as well.
  static Key key_of(std::string_view key) {
    Key k;
    const char* p = key.data();
    const std::size_t n = key.size();
    k.len = static_cast<std::uint32_t>(n);
    if (n >= 8) {
      k.head[0] = load8(p);
      k.head[1] = n <= 16 ? load8(p + n - 8) : load8(p + 8);
    } else if (n >= 4) {
      k.head[0] = load4(p) | load4(p + n - 4) << 32;
    } else if (n > 0) {
      k.head[0] = static_cast<unsigned char>(p[0]) |
                  static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                  static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    std::uint64_t h = (k.head[0] ^ n) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ k.head[1]) * 0xBF58476D1CE4E5B9ull;
    if (n > 16) h ^= TextHash{}(key.substr(16));
    k.hash = h ^ (h >> 32);
    return k;
  }
  std::uint32_t lookup(const Key& probe, std::string_view key) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = probe.tag();
    for (std::size_t i = probe.hash & mask;; i = (i + 1) & mask) {
      const Slot s = slots_[i];
      if (s.tag == 0) return kNone;
      if (s.tag != tag) continue;
      const Key& k = keys_[s.id];
      if (k.len == probe.len && k.head[0] == probe.head[0] && k.head[1] == probe.head[1] &&
          (key.size() <= 16 || word(s.id) == key))
        return s.id;
    }
  }
  std::uint32_t add(Key probe, std::string_view key);
  void place(std::uint32_t id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = keys_[id].hash & mask;
    while (slots_[i].tag != 0) i = (i + 1) & mask;
    slots_[i] = {keys_[id].tag(), id};
  }

  std::vector<Slot> slots_;
  std::vector<Key> keys_;  // per number
  std::string text_;       // the words one after another
};

}  // namespace qv::matchchars
