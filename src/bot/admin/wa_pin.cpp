/*
 * Makes salted PIN records and checks typed text against them, reducing both to digits through
 * pin_digits first.
 */
#include "bot/admin/wa_pin.hpp"

#include <climits>
#include <stdexcept>

#include "accounts/password_vault.hpp"
#include "base/digest.hpp"
#include "base/random.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"

namespace qv {

std::string pin_digits(std::string_view text) {
  std::string out;
  for_each_code_point(text, [&](char32_t cp) {
    if (is_decimal_digit(cp)) append_utf8(out, cp);
  });
  return out;
}

Json make_pin_record(std::string_view typed) {
  // Cut by characters, not bytes: an Arabic-Indic digit takes two bytes in UTF-8.
  std::string digits = cut_chars(pin_digits(typed), PIN_MAX_DIGITS);
  if (digits.empty()) return nullptr;
  std::string salt = random_hex(16);
  std::int64_t iter = PasswordVault::ITER();
  Json pin = Json::object();
  pin["salt"] = salt;
  // The count is stored with the hash, so a PIN still verifies after ITER() changes.
  pin["iter"] = iter;
  pin["hash"] = pbkdf2_sha256_hex(digits, hex_decode(salt), iter);
  return pin;
}

bool pin_is_old_form(const Json& pin) { return pin.is_object() && !pin.contains("iter"); }

bool pin_matches(const Json& pin, std::string_view typed) {
  std::string digits = pin_digits(typed);
  if (digits.empty() || !pin.is_object()) return false;
  std::string salt = text_or_empty(member_or_null(pin, "salt"));
  std::string hash = text_or_empty(member_or_null(pin, "hash"));
  if (salt.empty() || hash.empty()) return false;
  std::string got;
  if (pin_is_old_form(pin)) {
    got = sha256_hex(salt + digits);
  } else {
    // Reading a constant object with [] needs the key to exist, which the old-form check has just
    // established. A count of zero or less matches nothing.
    std::int64_t iter = clamp_int(pin["iter"], 0, 0, INT_MAX);
    if (iter <= 0) return false;
    try {
      got = pbkdf2_sha256_hex(digits, hex_decode(salt), iter);
    } catch (const std::invalid_argument&) {
      return false;  // a salt that is not hexadecimal matches nothing
    }
  }
  // The comparison time does not tell how much of the hash agreed.
  return equal_constant_time(got, hash);
}

}  // namespace qv
