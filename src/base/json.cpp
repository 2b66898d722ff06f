/*
 * Writes Json values as text and measures how deeply JSON text is nested. write_json and
 * to_json_text both enter write_value, which calls itself once per level and appends everything to
 * one string owned by the caller. Keys and string values pass through append_json_string_inside,
 * which picks the escaping, and finite floats through float_text. When the depth limit throws, the
 * text appended so far stays in the output string. json_nesting_depth stands apart: it scans raw
 * text without parsing it.
 */
#include "base/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/unicode.hpp"

namespace qv {

namespace {

void append_indent(std::string& out, std::size_t n) {
  // Being left alive on purpose, the string can still be used by destructors that run at program
  // exit.
  static const std::string& blanks = *new std::string(256, ' ');  // never destroyed
  while (n > blanks.size()) {
    out += blanks;
    n -= blanks.size();
  }
  out.append(blanks, 0, n);
}

// The parameter is unsigned because a plain char may be signed: bytes of multi-byte characters
// would then be negative and count as control characters.
QV_NO_COVERAGE bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The first character from `from` on that needs an escape (the end when none).
QV_NO_COVERAGE std::size_t next_escape(std::string_view s, std::size_t from) {
  while (from < s.size() && !needs_escape(static_cast<unsigned char>(s[from]))) ++from;
  return from;
}

// \u and four lower-case hexadecimal digits.
void append_u4(std::string& out, unsigned x) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(x >> shift) & 15];
}

// Copies whole stretches between escapes instead of single characters. Bytes from 0x80 up go
// through unchanged, so the caller has to pass valid UTF-8.
void append_escaped(std::string& out, std::string_view s) {
  std::size_t run = 0;  // start of the pending stretch that needs no escape
  for (std::size_t i = next_escape(s, 0); i < s.size(); i = next_escape(s, i + 1)) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        append_u4(out, c);
    }
  }
  out.append(s.data() + run, s.size() - run);
}

// As append_escaped, and every character past U+007F as \uXXXX (an invalid
// byte reads as U+FFFD).
void append_escaped_ascii(std::string& out, std::string_view s) {
  std::size_t pos = 0, run = 0;
  while (pos < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80 && !needs_escape(c)) {
      ++pos;
      continue;
    }
    out.append(s.data() + run, pos - run);
    if (c < 0x80) {
      append_escaped(out, s.substr(pos, 1));
      ++pos;
    } else {
      // next_code_point moves pos past the character it read, so this branch has no step of its
      // own.
      char32_t cp = next_code_point(s, pos);
      if (cp > 0xFFFF) {
        unsigned x = static_cast<unsigned>(cp) - 0x10000;
        append_u4(out, 0xD800 + (x >> 10));
        append_u4(out, 0xDC00 + (x & 0x3FF));
      } else {
        append_u4(out, static_cast<unsigned>(cp));
      }
    }
    run = pos;
  }
  out.append(s.data() + run, s.size() - run);
}

void append_string(std::string& out, std::string_view s, bool ascii) {
  out += '"';
  append_json_string_inside(out, s, ascii);
  out += '"';
}

template <class N>
void append_number(std::string& out, N n) {
  // The longest 64-bit numbers take 20 characters, sign included. to_chars writes no terminating
  // zero, so the end comes from r.ptr.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

void write_value(std::string& out, const Json& v, int indent, int level, int max_depth,
                 bool ascii) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      append_number(out, v.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      append_number(out, v.get<std::uint64_t>());
      return;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      // JSON has no spelling for NaN or infinity, and the words float_text gives for them would
      // make the output unreadable to a parser.
      out += std::isfinite(d) ? float_text(d) : "null";
      return;
    }
    case Json::value_t::string:
      append_string(out, v.get_ref<const std::string&>(), ascii);
      return;
    case Json::value_t::binary:
      out += v.dump();
      return;
    case Json::value_t::array:
    case Json::value_t::object:
      break;
  }
  // Only lists and maps reach this check, empty ones too; plain values have returned above. With
  // max_depth 1000 and a start at level 0, containers may stand at levels 0 to 999.
  if (level >= max_depth) throw std::runtime_error("JSON nested too deeply to write");
  const bool pretty = indent >= 0;
  // Entries stand one level deeper than the closing bracket: with indent 4 at level 1, entries get
  // 8 blanks and the bracket 4.
  const std::size_t inner = pretty ? static_cast<std::size_t>(indent) * (level + 1) : 0;
  if (v.is_array()) {
    const auto& arr = v.get_ref<const Json::array_t&>();
    if (arr.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const Json& e : arr) {
      if (!first) out += pretty ? "," : ", ";
      first = false;
      if (pretty) {
        out += '\n';
        append_indent(out, inner);
      }
      write_value(out, e, indent, level + 1, max_depth, ascii);
    }
    if (pretty) {
      out += '\n';
      append_indent(out, static_cast<std::size_t>(indent) * level);
    }
    out += ']';
    return;
  }
  const auto& entries = v.get_ref<const Json::object_t&>().entries();
  if (entries.empty()) {
    out += "{}";
    return;
  }
  out += '{';
  bool first = true;
  for (const auto& [key, value] : entries) {
    if (!first) out += pretty ? "," : ", ";
    first = false;
    if (pretty) {
      out += '\n';
      append_indent(out, inner);
    }
    append_string(out, key, ascii);
    out += ": ";
    write_value(out, value, indent, level + 1, max_depth, ascii);
  }
  if (pretty) {
    out += '\n';
    append_indent(out, static_cast<std::size_t>(indent) * level);
  }
  out += '}';
}

}  // namespace

void append_json_string_inside(std::string& out, std::string_view s, bool ascii) {
  if (ascii) {
    append_escaped_ascii(out, s);
    return;
  }
  // Valid text, the usual case, is escaped without a copy; only broken text pays for a repaired
  // one. The ASCII branch above needs no such step because it replaces invalid bytes while
  // decoding.
  if (is_valid_utf8(s)) {
    append_escaped(out, s);
  } else {
    append_escaped(out, sanitize_utf8(s));
  }
}

void write_json(std::string& out, const Json& v, int indent, int level, int max_depth, bool ascii) {
  write_value(out, v, indent, level, max_depth, ascii);
}

std::string to_json_text(const Json& v, int indent, bool ascii) {
  std::string out;
  write_value(out, v, indent, 0, 1000, ascii);
  return out;
}

QV_NO_COVERAGE int json_nesting_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quotation mark does not end the
      // string and brackets behind it are still ignored.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

std::string float_text(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // Zero is answered here with its sign, because negative zero compares equal to zero.
  if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
  // Shortest round-trip digits and their exponent.
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same value: 100
  // becomes 1e+02, 12.5 becomes 1.25e+01.
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  bool neg = sci.front() == '-';
  // The sign is put back at the very end, so that the digit positions below count from the first
  // digit.
  if (neg) sci.remove_prefix(1);
  auto epos = sci.find('e');
  int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c != '.') digits += c;
  std::string out;
  // Exponents from -4 to 15 are written without an exponent. Digits 15 with exponent -4 get three
  // zeros in front, 0.00015; digits 125 with exponent 1 are split after the second digit, 12.5.
  if (exp >= -4 && exp < 16) {
    if (exp < 0) {
      out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exp) + 1 >= digits.size()) {
      // All digits lie before the point: digit 1 with exponent 2 gets two zeros, then ".0" keeps
      // the text recognizable as a float, 100.0.
      out = digits + std::string(static_cast<std::size_t>(exp) + 1 - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, static_cast<std::size_t>(exp) + 1) + "." +
            digits.substr(static_cast<std::size_t>(exp) + 1);
    }
  } else {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char e[16];
    // The exponent has a sign and at least two digits, so 1.5e-7 reads 1.5e-07.
    std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += e;
  }
  return neg ? "-" + out : out;
}

}  // namespace qv
