/*
 * Turns typed or stored amounts into prices, and rounds and prints doubles by way of their decimal
 * text. A price has its commas dropped and its digits made ASCII, is parsed strictly as a whole,
 * and is then capped and rounded. Text that does not parse ends as 0, while a number too large for
 * a double ends at the cap.
 */
#include "records/price.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/unicode.hpp"
#include "base/values.hpp"

namespace qv {

const std::array<ShopCurrency, 21> CURRENCIES{{
    {"PKR", "PKR - Pakistani Rupee"},   {"INR", "INR - Indian Rupee"},
    {"USD", "USD - US Dollar"},         {"AED", "AED - UAE Dirham"},
    {"SAR", "SAR - Saudi Riyal"},       {"QAR", "QAR - Qatari Riyal"},
    {"KWD", "KWD - Kuwaiti Dinar"},     {"OMR", "OMR - Omani Rial"},
    {"BHD", "BHD - Bahraini Dinar"},    {"BDT", "BDT - Bangladeshi Taka"},
    {"AFN", "AFN - Afghani"},           {"NPR", "NPR - Nepalese Rupee"},
    {"GBP", "GBP - British Pound"},     {"EUR", "EUR - Euro"},
    {"CAD", "CAD - Canadian Dollar"},   {"AUD", "AUD - Australian Dollar"},
    {"MYR", "MYR - Malaysian Ringgit"}, {"SGD", "SGD - Singapore Dollar"},
    {"CNY", "CNY - Chinese Yuan"},      {"TRY", "TRY - Turkish Lira"},
    {"JPY", "JPY - Japanese Yen"},
}};

// The comparison is exact, so "pkr" is not a currency code.
bool is_currency_code(std::string_view code) {
  for (const auto& c : CURRENCIES)
    if (c.code == code) return true;
  return false;
}

// to_chars rounds the exact binary value, ties to even, as printf does.
std::string two_decimals(double v) {
  // The longest finite double needs 313 characters here: a sign, 309 digits, the point and two
  // decimals.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

// Rounds by writing the decimals and reading them back. 2.675 is held slightly below that value
// and gives 2.67; 0.125 is an exact tie and gives 0.12.
double round_decimals(double v, int places) {
  if (!std::isfinite(v)) return v;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
  double out = 0;
  std::from_chars(buf, r.ptr, out);
  return out;
}

double round_money(double v) { return round_decimals(v, 2); }

namespace {

// Parses an optional sign, digits with an optional fraction, and an optional
// exponent (the whole text). Overflow reads as PRICE_CAP, underflow as 0.
std::optional<double> parse_decimal(std::string_view t) {
  bool neg = false;
  // The sign is taken off here because from_chars accepts no "+". A second sign, as in "--5", then
  // fails for want of a digit.
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  std::string low = to_lower(t);
  if (low == "inf" || low == "infinity") return neg ? -PRICE_CAP : PRICE_CAP;
  if (low == "nan") return 0.0;
  // digits [. digits] [e [sign] digits], at least one mantissa digit
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++int_digits;
  std::size_t int_end = i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++frac_digits;
  }
  // "5." and ".5" pass, a lone "." does not.
  if (int_digits + frac_digits == 0) return std::nullopt;
  std::size_t mant_end = i;
  long long exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    std::size_t ed = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      // The exponent stops growing once it reaches 100000, so a long run of digits can't overflow
      // it; the remaining digits are still consumed and checked.
      if (exp < 100000) exp = exp * 10 + (t[i] - '0');
      ++i, ++ed;
    }
    if (ed == 0) return std::nullopt;
    if (eneg) exp = -exp;
  }
  if (i != t.size()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars reports too large and too small alike and leaves v unchanged, so the side is worked
  // out here. "1e400" has magnitude 1 and 1 + 400 > 0 gives the cap; "0.001e-400" has -2 and -2 -
  // 400 gives 0.
  if (r.ec == std::errc::result_out_of_range) {
    // Order of magnitude of the mantissa's first non-zero digit decides.
    long long mag = 0;
    std::size_t first = 0;
    while (first < int_end && t[first] == '0') ++first;
    if (first < int_end) {
      mag = static_cast<long long>(int_end - first);
    } else {
      std::size_t j = int_end + 1;
      while (j < mant_end && t[j] == '0') ++j;
      mag = -static_cast<long long>(j - int_end - 1);
    }
    v = mag + exp > 0 ? PRICE_CAP : 0.0;
  } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    return std::nullopt;
  }
  return neg ? -v : v;
}

}  // namespace

double price_value(const Json& v) {
  std::string t;
  for (char c : text_of(v))
    if (c != ',') t += c;
  t = ascii_digits(trim(t));
  if (t.empty()) return 0;
  std::optional<double> p = parse_decimal(t);
  if (!p || std::isnan(*p) || *p < 0) return 0;
  // The cap comes before rounding, so an infinite or huge input is already an ordinary number when
  // it is rounded.
  return round_money(std::min(*p, PRICE_CAP));
}

}  // namespace qv
