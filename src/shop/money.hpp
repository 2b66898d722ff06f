#pragma once
// The shop's currency, prices read from typed text, money written for customers,
// cart totals per currency, and the two short cart replies (quantity, remove N).
// Amounts are doubles with at most two decimals, rounded the way printf rounds
// ("%.2f": the exact binary value, ties to even), never by round(x*100)/100.
// The currency list and reading a price (price_value, round_money, PRICE_CAP)
// are in records/price.hpp, shared with the rule records.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "records/price.hpp"

namespace qv {

struct ShopCountry {
  std::string_view code;
  std::string_view name;
  std::string_view currency;
};

// The countries offered to the owner, in the order offered (the currencies and
// is_currency_code are in records/price.hpp).
extern const std::array<ShopCountry, 21> COUNTRIES;

// COUNTRY_CURRENCY: the currency of a country code (exact, upper-case), or "".
std::string_view country_currency(std::string_view country);

// Amounts per currency code, keys in the order first added.
class CurrencySums {
 public:
  // Adds to the code's amount (0 when absent); the sum is rounded to two decimals.
  void add(std::string_view code, double amount);
  double get(std::string_view code) const;  // 0 when absent
  bool contains(std::string_view code) const;
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const std::vector<std::pair<std::string, double>>& entries() const { return entries_; }
  Json to_json() const;  // {"PKR": 1100, ...}

  bool operator==(const CurrencySums&) const = default;

 private:
  std::vector<std::pair<std::string, double>> entries_;
};

// The number part of `money`: "{:,.2f}" without trailing zeros or point
// ("1,500", "1,234.5", "0", "-5").
std::string money_number(double v);

// The shop's country code: the stored `shop_country` when it is a known country,
// else "PK".
std::string shop_country(const Json& d);
// The shop's currency: that of a known `shop_country`, else a known
// `order_currency`, else "PKR".
std::string shop_currency(const Json& d);

// "<code> <number>", the code being `cur` as given when not empty, else the shop
// currency ("PKR 1,500").
std::string money(const Json& d, double v, std::string_view cur = {});

// (amount, currency) of a rule with a price, or (0, "") when it has none.
std::pair<double, std::string> item_price(const Json& d, const Json& faq);

// The amounts of `sums` that are not 0, written with money and joined " + ";
// money(d, 0) when nothing is left.
std::string sums_text(const Json& d, const CurrencySums& sums);

// The quantity of a cart entry: its `qty` as a whole number, 1 when absent,
// empty, zero or negative.
std::int64_t cart_qty(const Json& item);

struct CartTotals {
  std::string lines;    // "1. Tea x2 = PKR 300" per item, joined with "\n"
  CurrencySums sums;    // items only
  double delivery = 0;  // in the shop currency
  CurrencySums totals;  // items plus delivery
};

// Lines and totals of cart items ({name, qty, price, cur}); `mode` is the delivery
// choice: "pickup" has no delivery charge, "delivery" and "" have the setting's.
CartTotals cart_totals(const Json& d, const Json& items, std::string_view mode = {});

// The answer to the quantity question: 1-3 digits (any script) with at most one
// unit word ("2 pcs", "10X", "3 wale"); nullopt for anything else.
std::optional<int> qty_number(std::string_view text);
// A request to remove item N ("hatao 2", "2 nikal do", "DELETE 12"), or nullopt.
std::optional<int> remove_number(std::string_view text);

}  // namespace qv
