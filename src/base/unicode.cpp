/*
 * Decodes, checks, repairs, cuts and case-maps UTF-8 text, with ICU supplying the character data.
 * next_code_point is the decoder the byte-level functions build on, and append_utf8 is its
 * counterpart for writing. Text that is not well formed is repaired instead of rejected: each bad
 * byte counts as one character and is written as U+FFFD. Several functions first try a shortcut
 * for ASCII or well-formed text, which must give the same result as the full path.
 */
#include "base/unicode.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/coverage.hpp"

namespace qv {

namespace {
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;  // the top bit of each byte
}  // namespace

// The caller makes sure that pos is inside the text; each call moves it on by at least one byte,
// so loops over it end.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  auto len = static_cast<std::int32_t>(s.size() > INT32_MAX ? INT32_MAX : s.size());
  auto i = static_cast<std::int32_t>(pos);
  UChar32 c;
  U8_NEXT(p, i, len, c);
  // ICU may have stepped over several bytes of a broken sequence, so its index is dropped. For E2
  // 82 41 the calls give U+FFFD, U+FFFD and then "A".
  if (c < 0) {
    pos += 1;  // one bad byte at a time, so the text after it is read again
    return kReplacementChar;
  }
  pos = static_cast<std::size_t>(i);
  return static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC, for example, splits into 2, 2 and 0x2C, which gives E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string to_utf8(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  // The byte count is an upper bound, since each character takes at least one byte.
  out.reserve(s.size());
  for_each_code_point(s, [&](char32_t c) { out += c; });
  return out;
}

namespace {

// Past the plain ASCII from `pos` on, eight bytes at a time.
QV_NO_COVERAGE std::size_t ascii_end(std::string_view s, std::size_t pos) {
  // memcpy loads eight bytes at any alignment. A set top bit ends the wide loop and the byte loop
  // finds the exact place: nine ASCII letters before an accented one are passed as 8 + 1.
  std::uint64_t w;
  while (pos + 8 <= s.size() && (std::memcpy(&w, s.data() + pos, 8), !(w & kHighBits))) pos += 8;
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      pos = ascii_end(s, pos);
      continue;
    }
    std::size_t at = pos;
    // A genuine U+FFFD in the text is three bytes long, so only a step of one byte means a bad
    // byte.
    if (next_code_point(s, pos) == kReplacementChar && pos == at + 1) return false;
  }
  return true;
}

std::string sanitize_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // A bad byte grows from one byte to three, so the spare eight cover four of them before the
  // string must grow.
  out.reserve(s.size() + 8);
  for_each_code_point(s, [&](char32_t c) { append_utf8(out, c); });
  return out;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0, pos = 0;
  while (pos < s.size()) {
    next_code_point(s, pos);
    ++n;
  }
  return n;
}

std::string substr_chars(std::string_view s, std::size_t start, std::size_t n) {
  // No more bytes than characters wanted: all of it, when it is well formed.
  if (start == 0 && s.size() <= n && is_valid_utf8(s)) return std::string(s);
  std::string out;
  std::size_t pos = 0, index = 0;
  // A start beyond the last character leaves pos at the end, and the result is empty.
  while (pos < s.size() && index < start) {
    next_code_point(s, pos);
    ++index;
  }
  // Well-formed text is taken as it stands; a bad byte makes it read again
  // character by character, each bad byte becoming U+FFFD.
  const std::size_t from = pos;
  bool clean = true;
  for (std::size_t taken = 0; pos < s.size() && taken < n; ++taken) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t at = pos;
    if (next_code_point(s, pos) == kReplacementChar && pos == at + 1) clean = false;
  }
  if (clean) return std::string(s.substr(from, pos - from));
  // Decoding again from the same place in the same text takes the same steps, so this ends exactly
  // at pos.
  for (std::size_t p = from; p < pos;) append_utf8(out, next_code_point(s, p));
  return out;
}

std::string cut_chars(std::string_view s, std::size_t n) { return substr_chars(s, 0, n); }

namespace {

using CaseFn = std::int32_t (*)(const UCaseMap*, char*, std::int32_t, const char*, std::int32_t,
                                UErrorCode*);

// One language-neutral case map per thread (a UCaseMap is not shared between threads).
const UCaseMap* case_map() {
  struct Holder {
    UCaseMap* map = nullptr;
    Holder() {
      UErrorCode err = U_ZERO_ERROR;
      map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &err);
      if (U_FAILURE(err))
        throw std::runtime_error(std::string("ICU case map: ") + u_errorName(err));
    }
    ~Holder() { ucasemap_close(map); }
  };
  // Opened on the thread's first use and closed when the thread ends. If opening throws, the next
  // call on that thread tries again.
  thread_local Holder holder;
  return holder.map;
}

std::string map_case(std::string_view in, CaseFn fn) {
  std::string src = sanitize_utf8(in);
  if (src.empty()) return src;
  // ICU lengths are signed 32-bit and mapping can lengthen text, so the limit leaves room for
  // growth.
  if (src.size() > INT32_MAX / 4) throw std::length_error("text too long for case mapping");
  std::string out(src.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Reset for each attempt, because ICU functions do nothing when handed an earlier failure.
    UErrorCode err = U_ZERO_ERROR;
    std::int32_t n = fn(case_map(), out.data(), static_cast<std::int32_t>(out.size()), src.data(),
                        static_cast<std::int32_t>(src.size()), &err);
    // On overflow ICU returns the length it needs, so the second attempt fits. Seventeen U+0149
    // take 34 bytes and get a 50-byte buffer, but their upper case needs 51.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(err))
      throw std::runtime_error(std::string("ICU case mapping: ") + u_errorName(err));
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  throw std::runtime_error("ICU case mapping: buffer size");
}

}  // namespace

std::string to_lower(std::string_view s) { return map_case(s, ucasemap_utf8ToLower); }
std::string to_upper(std::string_view s) { return map_case(s, ucasemap_utf8ToUpper); }
std::string casefold(std::string_view s) { return map_case(s, ucasemap_utf8FoldCase); }

// Only the decimal digit category counts, so a superscript two or a Roman numeral character is not
// a digit.
bool is_decimal_digit(char32_t cp) {
  return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER;
}

// -1 marks a character that is no digit, because 0 is the value of a real one.
int digit_value(char32_t cp) {
  return is_decimal_digit(cp) ? u_charDigitValue(static_cast<UChar32>(cp)) : -1;
}

bool is_letter(char32_t cp) { return u_isalpha(static_cast<UChar32>(cp)); }
bool is_letter_or_digit(char32_t cp) { return is_letter(cp) || is_decimal_digit(cp); }
bool is_upper(char32_t cp) { return u_isupper(static_cast<UChar32>(cp)); }
bool is_lower(char32_t cp) { return u_islower(static_cast<UChar32>(cp)); }
bool is_space(char32_t cp) { return u_isspace(static_cast<UChar32>(cp)); }
bool is_punct(char32_t cp) { return u_ispunct(static_cast<UChar32>(cp)); }

namespace {
bool all_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

std::string ascii_digits(std::string_view s) {
  if (all_ascii(s)) return std::string(s);  // ids and phone numbers: nothing to fold
  std::string out;
  out.reserve(s.size());
  for_each_code_point(s, [&](char32_t c) {
    // ASCII digits are already in the wanted form. Others are replaced by value: U+0663 becomes
    // "3".
    if (c >= 0x80) {
      int v = digit_value(c);
      if (v >= 0) {
        out += static_cast<char>('0' + v);
        // Leaves only the lambda, so the loop goes on with the next character.
        return;
      }
    }
    append_utf8(out, c);
  });
  return out;
}

std::string trim_unicode(std::string_view s) {
  if (all_ascii(s)) {  // the same test per character, without decoding
    std::size_t b = 0, e = s.size();
    while (b < e && is_space(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && is_space(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
  }
  // White space can be several bytes long here (U+3000 takes three), so trimming from the end
  // works on whole characters. Because the text is rebuilt from them, bad bytes come out as
  // U+FFFD.
  std::u32string u = to_u32(s);
  std::size_t b = 0, e = u.size();
  while (b < e && is_space(u[b])) ++b;
  while (e > b && is_space(u[e - 1])) --e;
  return to_utf8(std::u32string_view(u).substr(b, e - b));
}

}  // namespace qv
