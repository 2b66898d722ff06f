/*
 * Checks how prices are read, rounded, summed and written, and how short cart replies are
 * understood. Settings choose the shop currency, price_value turns loose input into a bounded
 * number, and cart_totals gathers the lines into one sum per currency without converting between
 * them. The functions work on plain documents built here, so no account, clock or database is
 * involved.
 */
#include "shop/money.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace qv {
namespace {

Json doc(Json settings = Json::object()) { return Json{{"settings", std::move(settings)}}; }

TEST(ShopCurrency, CountryWinsThenOrderCurrencyThenPakistan) {
  // A known country decides the currency: "ae" gives AED although the order currency is USD. An
  // unknown country is reported as PK but does not force PKR: with "XX" and "JPY" the currency is
  // JPY.
  struct Case {
    Json settings;
    std::string country, currency;
  } cases[] = {
      {Json::object(), "PK", "PKR"},
      {{{"order_currency", "USD"}}, "PK", "USD"},
      {{{"order_currency", " usd "}}, "PK", "USD"},
      {{{"shop_country", "ae"}, {"order_currency", "USD"}}, "AE", "AED"},
      {{{"shop_country", " gb "}}, "GB", "GBP"},
      {{{"shop_country", "XX"}, {"order_currency", "JPY"}}, "PK", "JPY"},
      {{{"shop_country", "XX"}, {"order_currency", "XYZ"}}, "PK", "PKR"},
      {{{"shop_country", nullptr}, {"order_currency", false}}, "PK", "PKR"},
  };
  for (const auto& c : cases) {
    Json d = doc(c.settings);
    EXPECT_EQ(shop_country(d), c.country) << c.settings.dump();
    EXPECT_EQ(shop_currency(d), c.currency) << c.settings.dump();
  }
}

TEST(ShopCurrency, TablesAgree) {
  ASSERT_EQ(COUNTRIES.size(), 21u);
  ASSERT_EQ(CURRENCIES.size(), 21u);
  EXPECT_EQ(CURRENCIES[2].code, "USD");
  // Every country must point to a listed currency, or its shop would get a code that
  // is_currency_code refuses.
  for (const auto& c : COUNTRIES) EXPECT_TRUE(is_currency_code(c.currency)) << c.code;
  EXPECT_EQ(country_currency("EU"), "EUR");
  // The table lookup is exact, so trimming and upper-casing must happen before it, as the " gb "
  // case shows for shop_country.
  EXPECT_EQ(country_currency("eu"), "");
  EXPECT_FALSE(is_currency_code("usd"));
}

TEST(Money, WritesGroupsAndDropsTrailingZeros) {
  Json d = doc();
  // Rounding to two decimals comes before grouping and dropping zeros: 999.999 becomes 1000.00 and
  // then "1,000". It works on the exact binary value, so what looks like a tie in decimal can go
  // either way. An empty code means the shop currency.
  struct Case {
    double v;
    const char* cur;
    std::string out;
  } cases[] = {
      {1234.5, "USD", "USD 1,234.5"},
      {1000000000, "", "PKR 1,000,000,000"},
      {0, "", "PKR 0"},
      {-5, "", "PKR -5"},
      {1500, "", "PKR 1,500"},
      {999.999, "", "PKR 1,000"},
      {-1234567.25, "", "PKR -1,234,567.25"},
      {100, "abc", "abc 100"},  // the code is used as given
      {0.125, "", "PKR 0.12"},  // exact tie: to even
      {0.375, "", "PKR 0.38"},
      {2.675, "", "PKR 2.67"},  // binary value is below the tie
      {1.005, "", "PKR 1"},
      {12.345, "", "PKR 12.35"},  // binary value is above the tie
  };
  for (const auto& c : cases) EXPECT_EQ(money(d, c.v, c.cur), c.out) << c.v;
  EXPECT_EQ(money(doc({{"shop_country", "AE"}}), 20), "AED 20");
}

TEST(PriceValue, ReadsTypedPricesNeverFails) {
  // The result stays between 0 and 1,000,000,000 with two decimals. The whole text must be a
  // number once commas are dropped, so "12abc" gives 0 and not 12. Too large a value stops at the
  // upper limit instead of counting as unreadable, and true is not read as 1.
  struct Case {
    Json in;
    double out;
  } cases[] = {
      {"  1,250.50 ", 1250.5},
      {"1,5", 15},  // a comma is never a decimal separator
      {"abc", 0},
      {"", 0},
      {nullptr, 0},
      {"-3", 0},
      {"nan", 0},
      {"NaN", 0},
      {"inf", 1000000000},
      {"-inf", 0},
      {"5e12", 1000000000},
      {"1e400", 1000000000},  // too large for a double
      {"1e-400", 0},          // too small for a double
      {2.675, 2.67},
      {12.345, 12.35},
      {"1.005", 1},
      {150, 150},
      {"+7.5", 7.5},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1e", 0},
      {"12abc", 0},
      {"1 000", 0},
      {"١٢٣", 123},  // Arabic-Indic digits
      {true, 0},
      {Json::array(), 0},
      {std::numeric_limits<double>::max(), 1000000000},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(price_value(c.in), c.out) << c.in.dump();
}

TEST(ItemPrice, RuleCurrencyOrShopCurrency) {
  Json d = doc();
  auto rule = [](Json price, Json cur, bool on = true) {
    return Json{{"price_on", on}, {"price", std::move(price)}, {"currency", std::move(cur)}};
  };
  using P = std::pair<double, std::string>;
  EXPECT_EQ(item_price(d, rule("150", "usd")), P(150, "USD"));
  EXPECT_EQ(item_price(d, rule("150", "XYZ")), P(150, "PKR"));
  EXPECT_EQ(item_price(d, rule("150", nullptr)), P(150, "PKR"));
  EXPECT_EQ(item_price(d, rule("150", " usd")), P(150, "PKR"));  // not stripped
  // A rule without a usable price gives an empty currency as well, even though it names USD.
  EXPECT_EQ(item_price(d, rule("0", "USD")), P(0, ""));
  EXPECT_EQ(item_price(d, rule("150", "USD", false)), P(0, ""));
  EXPECT_EQ(item_price(d, nullptr), P(0, ""));
  EXPECT_EQ(item_price(d, Json::object()), P(0, ""));
}

TEST(SumsText, JoinsNonZeroAmountsOrShowsZero) {
  Json d = doc();
  CurrencySums s;
  EXPECT_EQ(sums_text(d, s), "PKR 0");
  // A zero amount creates an entry that the text hides but the JSON at the end still shows, in the
  // order of first adding.
  s.add("USD", 0);
  EXPECT_EQ(sums_text(d, s), "PKR 0");
  s.add("PKR", 1000);
  s.add("AED", 20);
  EXPECT_EQ(sums_text(d, s), "PKR 1,000 + AED 20");
  s.add("PKR", 0.1);
  s.add("PKR", 0.2);
  EXPECT_DOUBLE_EQ(s.get("PKR"), 1000.3);
  // Stricter than the check before it, which tolerates a few units of rounding error: the dump
  // would show any drift away from 1000.3.
  EXPECT_EQ(s.to_json().dump(), R"({"USD":0.0,"PKR":1000.3,"AED":20.0})");
}

TEST(CartTotals, LinesSumsAndDelivery) {
  // Water has no price and a quantity of one, so its line shows neither an amount nor a count.
  Json items = Json::parse(R"([
    {"id": "r1", "name": "burger", "qty": 2, "price": 550, "cur": "PKR"},
    {"id": "r2", "name": "water", "qty": 1, "price": 0}
  ])");
  Json d = doc({{"delivery_charge", 150}});

  CartTotals pick = cart_totals(d, items, "pickup");
  EXPECT_EQ(pick.lines, "1. burger x2 = PKR 1,100\n2. water");
  EXPECT_EQ(pick.sums.to_json(), Json::parse(R"({"PKR": 1100.0})"));
  EXPECT_EQ(pick.delivery, 0);
  EXPECT_EQ(pick.totals.to_json(), Json::parse(R"({"PKR": 1100.0})"));

  // An empty mode is charged like a delivery. The charge goes into the totals (1,100 + 150 =
  // 1,250), while the sums keep the goods alone.
  for (const char* mode : {"", "delivery"}) {
    CartTotals t = cart_totals(d, items, mode);
    EXPECT_EQ(t.delivery, 150) << mode;
    EXPECT_EQ(t.totals.to_json(), Json::parse(R"({"PKR": 1250.0})")) << mode;
    EXPECT_EQ(t.sums.to_json(), Json::parse(R"({"PKR": 1100.0})")) << mode;
  }

  // Items in another currency: the delivery stays in the shop currency.
  CartTotals usd =
      cart_totals(d, Json::parse(R"([{"name":"mug","qty":"3","price":"2.5","cur":"USD"}])"));
  EXPECT_EQ(usd.lines, "1. mug x3 = USD 7.5");
  EXPECT_EQ(usd.totals.to_json(), Json::parse(R"({"USD": 7.5, "PKR": 150.0})"));
  EXPECT_EQ(usd.sums.to_json(), Json::parse(R"({"USD": 7.5})"));

  // An empty cart still carries the configured charge; without a configured charge, no currency
  // enters the totals at all.
  CartTotals empty = cart_totals(d, Json::array(), "");
  EXPECT_EQ(empty.lines, "");
  EXPECT_TRUE(empty.sums.empty());
  EXPECT_EQ(empty.totals.to_json(), Json::parse(R"({"PKR": 150.0})"));
  EXPECT_TRUE(cart_totals(doc(), Json::array()).totals.empty());
}

TEST(CartTotals, QuantityFallsBackToOne) {
  Json d = doc();
  Json items = Json::parse(R"([{"name":"a","price":10},{"name":"b","qty":0,"price":10},
                              {"name":"c","qty":"","price":10},{"name":"d","qty":2.9,"price":10},
                              {"name":"e","qty":-4,"price":10}])");
  // A missing, zero, empty or negative quantity counts as one, and 2.9 is cut down to 2, so the
  // sum is 10 + 10 + 10 + 20 + 10 = 60.
  CartTotals t = cart_totals(d, items);
  EXPECT_EQ(t.lines,
            "1. a = PKR 10\n2. b = PKR 10\n3. c = PKR 10\n4. d x2 = PKR 20\n5. e = PKR 10");
  EXPECT_EQ(t.sums.get("PKR"), 60);
}

TEST(CartReplies, QuantityAnswers) {
  struct Case {
    const char* in;
    // Empty means that the reply is no quantity, which differs from 0, a valid answer. Up to three
    // digits are read, so "999" passes and "1000" does not. One known unit word may follow; any
    // other text makes the reply no quantity.
    std::optional<int> out;
  } cases[] = {
      {"3", 3},        {" 12 pcs ", 12},  {"5x", 5},  {"10X", 10}, {"999", 999},      {"3 wale", 3},
      {"2 Pieces", 2}, {"0", 0},          {"007", 7}, {"٣", 3},    {"१२ adad", 12},   {"1000", {}},
      {"two", {}},     {"2 burgers", {}}, {"x2", {}}, {"", {}},    {"2 pcs qty", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(qty_number(c.in), c.out) << c.in;
}

TEST(CartReplies, RemoveRequests) {
  struct Case {
    const char* in;
    // The word may stand before or after the number, but a space must separate them: "hatao2"
    // gives nothing. 12 is accepted and 100 is not.
    std::optional<int> out;
  } cases[] = {
      {"hatao 3", 3},        {"3 hatao", 3},      {"DELETE 12", 12}, {"Remove 12", 12},
      {"2 nikal do", 2},     {" hata do  4 ", 4}, {"remove", {}},    {"remove 100", {}},
      {"remove item 2", {}}, {"hatao2", {}},      {"", {}},          {"nikalo ٥", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_number(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qv
