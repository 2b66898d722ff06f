#pragma once
// Currencies, and prices read from numbers or typed text, as the rule records
// and the shop store them. Amounts are doubles with at most two decimals,
// rounded the way printf rounds ("%.2f": the exact binary value, ties to even),
// never by round(x*100)/100.
#include <array>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

struct ShopCurrency {
  std::string_view code;
  std::string_view label;
};

// The currencies offered to the owner, in the order offered.
extern const std::array<ShopCurrency, 21> CURRENCIES;
// Membership in CURRENCY_CODES (exact).
bool is_currency_code(std::string_view code);

// The highest price price_value gives.
inline constexpr double PRICE_CAP = 1000000000.0;

// "%.2f" of `v` without the process locale.
std::string two_decimals(double v);
// `v` rounded to two decimals as "%.2f" would write it.
double round_money(double v);
// `v` rounded to `places` decimals the same way (the exact binary value, ties to
// even).
double round_decimals(double v, int places);

// A price from a number or typed text: commas dropped ("1,5" is 15), blanks
// trimmed, anything that is not a decimal number, NaN and negatives give 0;
// capped at PRICE_CAP (also when too large for a double), then rounded to two
// decimals. Never fails.
double price_value(const Json& v);

}  // namespace qv
