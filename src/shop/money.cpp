#include "shop/money.hpp"

#include <cmath>
#include <cstdint>

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "shop/records.hpp"

namespace qv {

const std::array<ShopCountry, 21> COUNTRIES{{
    {"PK", "Pakistan", "PKR"},
    {"IN", "India", "INR"},
    {"AE", "United Arab Emirates", "AED"},
    {"SA", "Saudi Arabia", "SAR"},
    {"QA", "Qatar", "QAR"},
    {"KW", "Kuwait", "KWD"},
    {"OM", "Oman", "OMR"},
    {"BH", "Bahrain", "BHD"},
    {"BD", "Bangladesh", "BDT"},
    {"AF", "Afghanistan", "AFN"},
    {"NP", "Nepal", "NPR"},
    {"GB", "United Kingdom", "GBP"},
    {"EU", "Europe (Euro)", "EUR"},
    {"US", "United States", "USD"},
    {"CA", "Canada", "CAD"},
    {"AU", "Australia", "AUD"},
    {"MY", "Malaysia", "MYR"},
    {"SG", "Singapore", "SGD"},
    {"CN", "China", "CNY"},
    {"TR", "Turkey", "TRY"},
    {"JP", "Japan", "JPY"},
}};

std::string_view country_currency(std::string_view country) {
  for (const auto& c : COUNTRIES)
    if (c.code == country) return c.currency;
  return {};
}

namespace {

// The setting as the cleaners read it: text, blanks trimmed, upper-cased.
std::string setting_code(const Json& d, std::string_view key) {
  return to_upper(trim(text_or_empty(setting(d, key))));
}

}  // namespace

std::string money_number(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string s = two_decimals(v);
  std::string sign;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  auto dot = s.find('.');
  std::string ip = s.substr(0, dot), frac = s.substr(dot + 1);
  std::string grouped;
  for (std::size_t i = 0; i < ip.size(); ++i) {
    if (i > 0 && (ip.size() - i) % 3 == 0) grouped += ',';
    grouped += ip[i];
  }
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return sign + grouped + (frac.empty() ? "" : "." + frac);
}

void CurrencySums::add(std::string_view code, double amount) {
  for (auto& [k, v] : entries_)
    if (k == code) {
      v = round_money(v + amount);
      return;
    }
  entries_.emplace_back(std::string(code), round_money(amount));
}

double CurrencySums::get(std::string_view code) const {
  for (const auto& [k, v] : entries_)
    if (k == code) return v;
  return 0;
}

bool CurrencySums::contains(std::string_view code) const {
  for (const auto& [k, v] : entries_)
    if (k == code) return true;
  return false;
}

Json CurrencySums::to_json() const {
  Json out = Json::object();
  for (const auto& [k, v] : entries_) out[k] = v;
  return out;
}

std::string shop_country(const Json& d) {
  std::string c = setting_code(d, "shop_country");
  return country_currency(c).empty() ? "PK" : c;
}

std::string shop_currency(const Json& d) {
  std::string_view by_country = country_currency(setting_code(d, "shop_country"));
  if (!by_country.empty()) return std::string(by_country);
  std::string cur = setting_code(d, "order_currency");
  return is_currency_code(cur) ? cur : "PKR";
}

std::string money(const Json& d, double v, std::string_view cur) {
  std::string code = cur.empty() ? shop_currency(d) : std::string(cur);
  return code + " " + money_number(v);
}

std::pair<double, std::string> item_price(const Json& d, const Json& faq) {
  if (!faq.is_object() || faq.empty() || !truthy(faq.value("price_on", Json()))) return {0, ""};
  double amt = price_value(faq.value("price", Json()));
  std::string cur = to_upper(text_or_empty(faq.value("currency", Json())));
  if (amt == 0) return {0, ""};
  if (is_currency_code(cur)) return {amt, cur};
  return {amt, shop_currency(d)};
}

std::string sums_text(const Json& d, const CurrencySums& sums) {
  std::string out;
  for (const auto& [code, amount] : sums.entries()) {
    if (amount == 0) continue;
    if (!out.empty()) out += " + ";
    out += money(d, amount, code);
  }
  return out.empty() ? money(d, 0) : out;
}

std::int64_t cart_qty(const Json& item) {
  if (!item.is_object()) return 1;
  // Quantities are whole numbers from the cart; a negative count is no count.
  std::int64_t qty = clamp_int(item.value("qty", Json()), 1, 0, 1000000000);
  return qty == 0 ? 1 : qty;
}

CartTotals cart_totals(const Json& d, const Json& items, std::string_view mode) {
  CartTotals out;
  const std::string shop_cur = shop_currency(d);
  if (items.is_array()) {
    int n = 0;
    for (const Json& it : items) {
      ++n;
      const Json empty = Json::object();
      const Json& item = it.is_object() ? it : empty;
      std::int64_t qty = cart_qty(item);
      double p = price_value(item.value("price", Json())) * static_cast<double>(qty);
      std::string cur = text_or_empty(item.value("cur", Json()));
      if (cur.empty()) cur = shop_cur;
      if (p != 0) out.sums.add(cur, p);
      std::string line = std::to_string(n) + ". " + text_or_empty(item.value("name", Json()));
      if (qty > 1) line += " x" + std::to_string(qty);
      if (p != 0) line += " = " + money(d, p, cur);
      if (!out.lines.empty()) out.lines += "\n";
      out.lines += line;
    }
  }
  out.delivery = mode == "pickup" ? 0.0 : price_value(setting(d, "delivery_charge"));
  out.totals = out.sums;
  if (out.delivery != 0) out.totals.add(shop_cur, out.delivery);
  return out;
}

std::optional<int> qty_number(std::string_view text) {
  static const Regex& re = Regex::cached(
      R"(^\s*(\d{1,3})\s*(pcs|pc|piece|pieces|qty|x|adad|ada|wala|wale)?\s*$)", Regex::kCaseless);
  auto m = re.match(text);
  if (!m) return std::nullopt;
  return digit_number(m->group(1));
}

std::optional<int> remove_number(std::string_view text) {
  static const Regex& re = Regex::cached(
      R"(^\s*(?:hatao|hata do|remove|delete|nikalo|nikal do)\s+(\d{1,2})\s*$|^\s*(\d{1,2})\s+(?:hatao|hata do|remove|delete|nikalo|nikal do)\s*$)",
      Regex::kCaseless);
  auto m = re.match(text);
  if (!m) return std::nullopt;
  return digit_number(m->matched(1) ? m->group(1) : m->group(2));
}

}  // namespace qv
