/*
 * Holds the out-of-line parts of the matchers' text helpers: growing the word table, cutting and
 * trimming text, and reading record fields. Text is walked by code point, with byte-wise shortcuts
 * where it is plain ASCII.
 */
#include "text/match_chars.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/values.hpp"

namespace qv::matchchars {

WordIds::Entry& WordIds::add(const Slot& probe, std::string_view key) {
  Slot added = probe;
  added.entry = {static_cast<std::uint32_t>(starts_.size()), 0};
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  lens_.push_back(static_cast<std::uint32_t>(key.size()));
  text_.append(key);
  // At least half the slots stay free, which keeps probe runs short and lets lookup end at a free
  // slot. With 512 slots the 257th word doubles the table. The new word is placed only afterwards,
  // so the returned reference points into the final table.
  if (starts_.size() * 2 > slots_.size()) {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.len != kEmpty) place(s);
  }
  return place(added).entry;
}

std::string collapse_runs(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  if (is_ascii(s)) {
    for (char c : s)
      if (out.empty() || out.back() != c) out += c;
    return out;
  }
  char32_t last = 0;
  // Without this flag a leading U+0000 would equal the initial `last` and be dropped.
  bool first = true;
  for_each_code_point(s, [&](char32_t c) {
    if (first || c != last) append_utf8(out, c);
    last = c;
    first = false;
  });
  return out;
}

bool is_word_char_slow(char32_t c) {
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool is_punct_symbol_separator(char32_t c) {
  auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_P_MASK | U_GC_S_MASK | U_GC_Z_MASK)) != 0;
}

std::vector<std::string> script_words(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for_each_code_point(s, [&](char32_t c) {
    // Combining marks are in none of these classes, so Hindi vowel signs stay inside their word.
    // "_" is punctuation and cuts: "a_b" gives "a" and "b".
    if (space_char(c) || is_punct_symbol_separator(c)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      append_utf8(cur, c);
    }
  });
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

bool is_digit_char(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
  return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

bool all_digit_chars(std::string_view s) {
  if (s.empty()) return false;
  if (is_ascii(s))
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  bool all = true;
  for_each_code_point(s, [&](char32_t c) { all = all && is_digit_char(c); });
  return all;
}

std::string field_text(const Json& rec, std::string_view key) {
  std::string scratch;
  return std::string(field_view(rec, key, scratch));
}

// The view points into `rec` or `scratch`, so it holds only while both stay unchanged.
std::string_view field_view(const Json& rec, std::string_view key, std::string& scratch) {
  if (!rec.is_object()) return {};
  auto it = rec.find(key);
  if (it == rec.end() || it->is_null()) return {};
  if (it->is_string()) return it->get_ref<const std::string&>();
  scratch = text_of(*it);
  return scratch;
}

std::string_view trim_view(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e) {
    std::size_t next = b;
    if (!space_char(next_code_point(s, next))) break;
    b = next;
  }
  while (e > b) {
    // Steps back over continuation bytes to the start of the last character, at most four bytes in
    // all. For "a" and a no-break space (C2 A0), e is 3 and start goes from 2 to 1.
    std::size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && e - start < 4)
      --start;
    std::size_t probe = start;
    char32_t c = next_code_point(s, probe);
    // Decoding must end exactly at e; otherwise these bytes are not one whole character and
    // trimming stops.
    if (probe != e || !space_char(c)) break;
    e = start;
  }
  return s.substr(b, e - b);
}

}  // namespace qv::matchchars
