#pragma once
// Character helpers of the matchers: ASCII fast paths over base/unicode.hpp (most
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

#include "base/json.hpp"
#include "base/unicode.hpp"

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

// White space as base/unicode.hpp's is_space (Python's str.isspace), without a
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
// The words of `s` as written, in their own script: cut at white space,
// punctuation, symbols and separators.
std::vector<std::string> script_words(std::string_view s);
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
// worked out for a word in arrays indexed by its number, or in the 32-bit note
// kept beside it; or as a fixed word list. Open addressing over a power-of-two
// table whose 32-byte slots hold the word's length and first 16 bytes, so a
// lookup reads one slot and nothing else for words of up to 16 bytes.
class WordIds {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Entry {
    std::uint32_t id;    // 0, 1, 2, ... in order of first sight
    std::uint32_t note;  // the caller's, 0 for a new word
  };

  // The entry of `key`, added when new (then `fresh` is set). The reference
  // stays valid until the next new word.
  // Kept inline (as the helpers below): it runs for every word of every rule.
  [[gnu::always_inline]] Entry& entry(std::string_view key, bool& fresh) {
    if (slots_.empty()) slots_.assign(512, Slot{});
    const Slot probe = slot_of(key);
    Slot* found = const_cast<Slot*>(lookup(probe, key));
    fresh = found->len == kEmpty;
    return fresh ? add(probe, key) : found->entry;
  }
  std::uint32_t id(std::string_view key, bool& fresh) { return entry(key, fresh).id; }
  // A fixed list, numbered in its order (repeats keep their first number).
  template <class Words>
  static WordIds of(const Words& words) {
    WordIds ids;
    bool fresh = false;
    for (const auto& w : words) ids.id(w, fresh);
    return ids;
  }
  // The entry of `key`, or nullptr for a word never met.
  const Entry* find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const Slot* s = lookup(slot_of(key), key);
    return s->len == kEmpty ? nullptr : &s->entry;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The word of a number (valid until the next new word).
  std::string_view word(std::uint32_t id) const {
    return std::string_view(text_).substr(starts_[id], lens_[id]);
  }
  std::size_t size() const { return starts_.size(); }

 private:
  static constexpr std::uint32_t kEmpty = kNone;
  struct alignas(32) Slot {
    std::uint64_t head[2] = {0, 0};
    std::uint32_t len = kEmpty;  // kEmpty: a free slot
    std::uint32_t hash = 0;      // the low half of the word's hash
    Entry entry{0, 0};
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
  [[gnu::always_inline]] static Slot slot_of(std::string_view key) {
    Slot s;
    const char* p = key.data();
    const std::size_t n = key.size();
    s.len = static_cast<std::uint32_t>(n);
    if (n >= 8) {
      s.head[0] = load8(p);
      s.head[1] = n <= 16 ? load8(p + n - 8) : load8(p + 8);
    } else if (n >= 4) {
      s.head[0] = load4(p) | load4(p + n - 4) << 32;
    } else if (n > 0) {
      s.head[0] = static_cast<unsigned char>(p[0]) |
                  static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                  static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    std::uint64_t h = (s.head[0] ^ n) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ s.head[1]) * 0xBF58476D1CE4E5B9ull;
    if (n > 16) h ^= TextHash{}(key.substr(16));
    s.hash = static_cast<std::uint32_t>(h ^ (h >> 32));
    return s;
  }
  // The slot of `key`, or the free slot where it would go.
  [[gnu::always_inline]] const Slot* lookup(const Slot& probe, std::string_view key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = probe.hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.len == kEmpty) return &s;
      if (s.len == probe.len && s.head[0] == probe.head[0] && s.head[1] == probe.head[1] &&
          (key.size() <= 16 || word(s.entry.id) == key))
        return &s;
    }
  }
  Entry& add(const Slot& probe, std::string_view key);
  Slot& place(const Slot& s) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = s.hash & mask;
    while (slots_[i].len != kEmpty) i = (i + 1) & mask;
    return slots_[i] = s;
  }

  std::vector<Slot> slots_;
  std::string text_;                   // the words one after another
  std::vector<std::uint32_t> starts_;  // per number, in text_
  std::vector<std::uint32_t> lens_;    // per number
};

}  // namespace qv::matchchars
