#include "records/phone.hpp"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include "base/unicode.hpp"

namespace qv {

namespace {

// Digits typed without any prefix that form a real number of the default
// country, and read as an international number form none: the owner wrote a
// national number without its 0 ("3001234567" in Pakistan, "98765 43210" in
// India). Any doubt keeps the digits as they are.
bool national_without_zero(const std::string& digits, std::string_view default_cc) {
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  if (default_cc.empty() || default_cc.size() > 3 || digits.empty() || digits.size() > 15 ||
      digits[0] == '0')
    return false;
  const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
  PhoneNumber national;
  national.set_country_code(std::stoi(std::string(default_cc)));
  national.set_national_number(std::stoull(digits));
  if (!util->IsValidNumber(national)) return false;
  PhoneNumber international;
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
  if (raw[0] == '+') {
    // kept as typed
  } else if (digits.rfind("00", 0) == 0) {
    digits.erase(0, 2);
  } else if (digits.rfind('0', 0) == 0 && !default_cc.empty()) {
    digits = std::string(default_cc) + digits.substr(1);
  } else if (national_without_zero(digits, default_cc)) {
    digits = std::string(default_cc) + digits;
  }
  if (digits.size() < 10 || digits.size() > 15) return std::nullopt;
  return digits;
}

}  // namespace qv
