/*
 * Turns loosely typed text and JSON values into strict forms: the digits of a phone number, a
 * filled template, a node inside a JSON tree, a 64-bit integer. Typed numbers are trimmed and
 * brought to ASCII digits before they are checked character by character, and refused input comes
 * back as an empty optional or a null pointer. parse_whole_number is the shared core: list indexes
 * in JSON paths and texts in whole_number both go through it, and stored_int adds the fallback to
 * zero.
 */
#include "base/helpers.hpp"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <cmath>
#include <limits>

#include "base/unicode.hpp"
#include "base/values.hpp"

namespace qv {

// ---- phone numbers ----------------------------------------------------------

namespace {

// Digits typed without any prefix that form a real number of the default
// country, and read as an international number form none: the owner wrote a
// national number without its 0 ("3001234567" in Pakistan, "98765 43210" in
// India). Any doubt keeps the digits as they are.
bool national_without_zero(const std::string& digits, std::string_view default_cc) {
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  // The length limits keep the conversions below in range: 15 digits always fit 64 bits. A leading
  // zero is refused because the number is handed over as an integer, which would lose it.
  if (default_cc.empty() || default_cc.size() > 3 || digits.empty() || digits.size() > 15 ||
      digits[0] == '0')
    return false;
  const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
  PhoneNumber national;
  national.set_country_code(std::stoi(std::string(default_cc)));
  national.set_national_number(std::stoull(digits));
  if (!util->IsValidNumber(national)) return false;
  PhoneNumber international;
  // "ZZ" names no region, so the country code can come only from the digits after the plus. A text
  // that does not even parse this way has no international reading to compete with the national
  // one.
  if (util->Parse("+" + digits, "ZZ", &international) != PhoneNumberUtil::NO_PARSING_ERROR)
    return true;
  return !util->IsValidNumber(international);
}

}  // namespace

std::optional<std::string> normalize_phone(std::string_view text, std::string_view default_cc) {
  // Other scripts' digits become 0-9 first: the result names a WhatsApp id, and
  // an id written in Urdu digits would never reach anyone.
  std::string raw = ascii_digits(trim_unicode(text));
  if (raw.empty()) return std::nullopt;
  std::string digits;
  bool bad = false;
  for_each_code_point(raw, [&](char32_t c) {
    if (c >= '0' && c <= '9') {
      digits += static_cast<char>(c);
    } else if (!(c == '+' || c == '-' || c == '(' || c == ')' || c == '.' || is_space(c))) {
      bad = true;  // letters, slashes, anything else (also U+FFFD of broken input)
    }
  });
  if (bad) return std::nullopt;
  // The order of the cases matters: "00" must be tested before "0", or 00923001234567 would get a
  // country code put before its own. With default_cc "92", 0300-1234567 becomes 03001234567 and
  // then 923001234567.
  if (raw[0] == '+') {
    // kept as typed
  } else if (digits.rfind("00", 0) == 0) {
    digits.erase(0, 2);
  } else if (digits.rfind('0', 0) == 0 && !default_cc.empty()) {
    digits = std::string(default_cc) + digits.substr(1);
  } else if (national_without_zero(digits, default_cc)) {
    digits = std::string(default_cc) + digits;
  }
  // The length is judged after the prefix was changed, so an added country code counts. Text of
  // punctuation alone has no digits and ends here too.
  if (digits.size() < 10 || digits.size() > 15) return std::nullopt;
  return digits;
}

// ---- templates --------------------------------------------------------------

FillArg::FillArg(std::string_view n, const Json& v) : name(n), value(text_of(v)) {}

namespace {

// The search goes on behind each match in the old text, so a value that contains its own
// placeholder is not expanded again. `from` must not be empty, or pos would never advance;
// fill_impl passes at least the two braces.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = s.find(from, pos);
    if (at == std::string::npos) break;
    out.append(s, pos, at - pos);
    out += to;
    pos = at + from.size();
  }
  if (pos == 0) return;
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

template <class Values>
std::string fill_impl(std::string_view tmpl, const Values& values) {
  std::string out(tmpl);
  for (const FillArg& v : values) replace_all(out, "{" + v.name + "}", v.value);
  return out;
}

}  // namespace

std::string fill(std::string_view tmpl, std::initializer_list<FillArg> values) {
  return fill_impl(tmpl, values);
}

std::string fill(std::string_view tmpl, const std::vector<FillArg>& values) {
  return fill_impl(tmpl, values);
}

// ---- JSON paths -------------------------------------------------------------

const Json* resolve_json_path(const Json& data, std::string_view path) {
  const Json* cur = &data;
  std::size_t pos = 0;
  // The last part sets dot to path.size(), which puts pos one past the end and stops the loop. An
  // empty path runs once, with an empty part.
  while (pos <= path.size()) {
    std::size_t dot = path.find('.', pos);
    if (dot == std::string_view::npos) dot = path.size();
    std::string_view part = path.substr(pos, dot - pos);
    pos = dot + 1;
    if (part.empty()) continue;
    if (cur->is_array()) {
      auto idx = parse_whole_number(part);
      if (!idx) return nullptr;
      auto n = static_cast<std::int64_t>(cur->size());
      // In a list of 3, -1 becomes 2, while -4 becomes -1 and is refused by the range check.
      std::int64_t i = *idx < 0 ? *idx + n : *idx;
      if (i < 0 || i >= n) return nullptr;
      cur = &(*cur)[static_cast<std::size_t>(i)];
    } else if (cur->is_object()) {
      auto it = cur->find(std::string(part));
      if (it == cur->end()) return nullptr;
      cur = &*it;
    } else {
      return nullptr;
    }
  }
  return cur->is_null() ? nullptr : cur;
}

std::optional<std::string> format_api_value(const Json* val) {
  if (!val) return std::nullopt;
  return format_api_value(*val);
}

std::optional<std::string> format_api_value(const Json& val) {
  constexpr std::size_t kMaxChars = 1500;
  if (val.is_null()) return std::nullopt;
  // The replace handler matters: with the library's default, dump throws on invalid UTF-8.
  std::string text = val.is_structured() ? val.dump(1, ' ', false, Json::error_handler_t::replace)
                                         : sanitize_utf8(text_of(val));
  return cut_chars(text, kMaxChars);
}

// ---- loose whole numbers ----------------------------------------------------

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  std::string t = ascii_digits(trim_unicode(text));
  std::size_t i = 0;
  bool neg = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    i = 1;
  }
  if (i >= t.size()) return std::nullopt;
  // Accumulate negatively so the most negative value fits too.
  std::int64_t acc = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    int d = t[i] - '0';
    // Checked before multiplying, since signed overflow is undefined. Division cuts toward zero,
    // which gives the exact limit: after 922337203685477580 a last digit 8 still passes, a 9 is
    // refused.
    if (acc < (kMin + d) / 10) return std::nullopt;
    acc = acc * 10 - d;
  }
  if (!neg) {
    // The minimum has no positive counterpart, so 9223372036854775808 is refused while the same
    // digits with a minus are accepted.
    if (acc == kMin) return std::nullopt;
    return -acc;
  }
  return acc;
}

std::optional<std::int64_t> whole_number(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
      return v.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
      // The fraction goes first, so -2.7 gives -2. The range check has to come before the cast,
      // which is undefined for values that do not fit.
      double d = std::trunc(v.get<double>());
      // 2^63 is exactly representable; anything at or beyond it does not fit.
      if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    case Json::value_t::string:
      return parse_whole_number(v.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::int64_t stored_int(const Json& v) { return whole_number(v).value_or(0); }

}  // namespace qv
