#include "records/phone.hpp"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include "base/unicode.hpp"

namespace qv {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Whether `national` (digits, a leading 0 kept as written) is a valid number of
// the country with calling code `cc`.
bool valid_in(std::string_view cc, std::string_view national) {
  if (cc.empty() || cc.size() > 3 || national.empty() || national.size() > 17) return false;
  const std::size_t zeros = national.find_first_not_of('0');
  if (zeros == std::string_view::npos) return false;
  PhoneNumber n;
  n.set_country_code(std::stoi(std::string(cc)));
  // Italy and a few others write a 0 that belongs to the number itself.
  if (zeros > 0) {
    n.set_italian_leading_zero(true);
    n.set_number_of_leading_zeros(static_cast<int>(zeros));
  }
  n.set_national_number(std::stoull(std::string(national.substr(zeros))));
  return PhoneNumberUtil::GetInstance()->IsValidNumber(n);
}

// The calling code international digits begin with ("" for none): codes are
// prefix-free, so the first known one is the one.
std::string_view calling_code(std::string_view digits) {
  if (digits.empty() || digits[0] == '0') return {};
  const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
  for (std::size_t len = 1; len <= 3 && len < digits.size(); ++len) {
    std::string region;
    util->GetRegionCodeForCountryCode(std::stoi(std::string(digits.substr(0, len))), &region);
    if (region != "ZZ") return digits.substr(0, len);
  }
  return {};
}

// "+92 0300 ...", "+44 (0)20 ...": the trunk 0 people write after the code goes
// when the rest is a valid number of that country and the whole is not.
void drop_trunk_zero(std::string& digits) {
  const std::string_view cc = calling_code(digits);
  if (cc.empty()) return;
  const std::string_view rest = std::string_view(digits).substr(cc.size());
  if (rest.size() < 2 || rest[0] != '0' || rest[1] == '0') return;
  if (valid_in(cc, rest) || !valid_in(cc, rest.substr(1))) return;
  digits.erase(cc.size(), 1);
}

// The default code as the settings may hold it ("+92", "0092", Urdu digits):
// its ASCII digits without zeros in front; "" when anything else is in it.
std::string clean_code(std::string_view default_cc) {
  std::string cc;
  bool bad = false;
  for_each_code_point(ascii_digits(trim_unicode(default_cc)), [&](char32_t c) {
    if (c >= '0' && c <= '9')
      cc += static_cast<char>(c);
    else if (c != '+' && !is_space(c))
      bad = true;
  });
  if (bad) return {};
  const std::size_t lead = cc.find_first_not_of('0');
  return lead == std::string::npos ? std::string() : cc.substr(lead);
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
  const std::string cc = clean_code(default_cc);
  bool international = true;
  if (raw[0] == '+') {
    // the country code is written
  } else if (digits.starts_with("00")) {
    digits.erase(0, 2);
  } else if (digits.starts_with('0') && !cc.empty()) {
    digits = cc + digits.substr(1);
    international = false;
  } else if (!cc.empty() && digits.starts_with(cc) &&
             valid_in(cc, std::string_view(digits).substr(cc.size()))) {
    international = false;  // written with the shop's code, without "+"
  } else if (valid_in(cc, digits)) {
    // A national number without its 0: the shop's own country comes first, even
    // where the digits also read as a number abroad ("321..." in Belgium).
    digits = cc + digits;
    international = false;
  }
  if (international) drop_trunk_zero(digits);
  if (digits.size() < 10 || digits.size() > 15) return std::nullopt;
  return digits;
}

}  // namespace qv
