/*
 * Checks four small conversions: filling placeholders in a text, finding a value in JSON by a
 * dotted path, turning a JSON value into display text, and reading a whole number. They share one
 * habit: bad or missing input gives an unchanged placeholder, a null pointer or an empty optional
 * instead of an exception. The last two are exercised at their limits, 1500 characters and the
 * range of int64_t.
 */
#include <gtest/gtest.h>

#include "base/json_path.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/whole_number.hpp"

namespace qv {
namespace {

TEST(Fill, PlainReplacementInOrder) {
  EXPECT_EQ(fill("{a} and {a}", {{"a", "x"}}), "x and x");
  EXPECT_EQ(fill("{a} {missing}", {{"a", 1}}), "1 {missing}");
  EXPECT_EQ(fill("plain", {{"unused", "x"}}), "plain");
  // Later values fill placeholders that earlier values brought in.
  EXPECT_EQ(fill("{a}", {{"a", "<{b}>"}, {"b", "B"}}), "<B>");
  // Arguments are applied one after another to the whole text: b turns it into "{a}{a}", then a
  // into "AA". The other order would leave "{a}A".
  EXPECT_EQ(fill("{b}{a}", {{"b", "{a}"}, {"a", "A"}}), "AA");
  // Values in their text form; no format specs read.
  EXPECT_EQ(
      fill("{n} {f} {t} {z} {x:02}", {{"n", 5}, {"f", 2.5}, {"t", true}, {"z", nullptr}, {"x", 1}}),
      "5 2.5 True  {x:02}");
  // Doubled braces are no escape: the inner {a} is still replaced. An empty name fills "{}".
  EXPECT_EQ(fill("{}{{a}}", {{"", "E"}, {"a", "A"}}), "E{A}");
  std::vector<FillArg> v{{"id", "C-0001"}};
  EXPECT_EQ(fill("Complaint *{id}*", v), "Complaint *C-0001*");
}

// Empty parts between dots are skipped, and blanks around an index are ignored. Negative indexes
// count from the end, so with two items -2 is the first and -3 a miss. A stored null counts as a
// miss too, as "a.n" shows.
TEST(JsonPath, ListsMapsAndMisses) {
  Json data = Json::parse(R"({"a": {"b": [10, 20], "n": null}, "1": "one", "s": "text"})");
  struct Case {
    const char* path;
    std::optional<Json> want;
  } cases[] = {
      {"a.b.1", 20},
      {"a.b.-1", 20},
      {"a..b.0", 10},
      {".a.b.0.", 10},
      {"a.b. 1 ", 20},
      {"a.b.+0", 10},
      {"a.b.-2", 10},
      {"1", "one"},
      {"a.b.2", {}},
      {"a.b.-3", {}},
      {"a.b.x", {}},
      {"a.c", {}},
      {"a.b.0.c", {}},
      {"a.n", {}},
      {"s.x", {}},
      {"a.b.1.5", {}},
      {"a.b.99999999999999999999", {}},
  };
  for (const auto& c : cases) {
    const Json* got = resolve_json_path(data, c.path);
    if (c.want) {
      // ASSERT, because the next line dereferences the pointer.
      ASSERT_NE(got, nullptr) << c.path;
      EXPECT_EQ(*got, *c.want) << c.path;
    } else {
      EXPECT_EQ(got, nullptr) << c.path;
    }
  }
  // Compares addresses: a path without parts gives the document itself, not a copy.
  EXPECT_EQ(resolve_json_path(data, ""), &data);
  EXPECT_EQ(resolve_json_path(data, "..."), &data);
  // A number-like part is an index only in a list.
  EXPECT_EQ(*resolve_json_path(Json::parse(R"({"0": "k"})"), "0"), "k");
  EXPECT_EQ(resolve_json_path(Json(nullptr), ""), nullptr);
}

TEST(FormatApiValue, TextsAndIndentedJson) {
  EXPECT_EQ(format_api_value(nullptr), std::nullopt);
  EXPECT_EQ(format_api_value(Json(nullptr)), std::nullopt);
  EXPECT_EQ(format_api_value(Json(true)), "True");
  EXPECT_EQ(format_api_value(Json(false)), "False");
  EXPECT_EQ(format_api_value(Json(42)), "42");
  EXPECT_EQ(format_api_value(Json(0.1)), "0.1");
  EXPECT_EQ(format_api_value(Json(2.0)), "2.0");
  EXPECT_EQ(format_api_value(Json("قیمت")), "قیمت");
  EXPECT_EQ(format_api_value(Json::parse(R"({"نام": "علی"})")), "{\n \"نام\": \"علی\"\n}");
  EXPECT_EQ(format_api_value(Json::parse(R"({"z": [1, {}], "a": []})")),
            "{\n \"z\": [\n  1,\n  {}\n ],\n \"a\": []\n}");

  Json list = Json::array();
  for (int i = 0; i < 2000; ++i) list.push_back(i);
  // The limit holds for the indented text as a whole, so a long list is cut in the middle. Its
  // text is ASCII, so size() counts characters here.
  EXPECT_EQ(format_api_value(list)->size(), 1500u);
  EXPECT_EQ(char_count(*format_api_value(Json(std::string(1000, 'x') + std::string(1000, 'x')))),
            1500u);
  // Characters, not bytes.
  std::string urdu;
  // This letter takes two bytes in UTF-8, so a cut at 1500 bytes would keep just 750 of them.
  for (int i = 0; i < 2000; ++i) urdu += "ب";
  EXPECT_EQ(*format_api_value(Json(urdu)), cut_chars(urdu, 1500));
  // Broken UTF-8 from an API never throws.
  Json bad = Json::object({{"k", std::string("a\xff")}});
  EXPECT_EQ(format_api_value(bad), "{\n \"k\": \"a\uFFFD\"\n}");
}

// Numbers lose their fraction toward zero, so -7.9 gives -7, but a text with a fraction is
// refused. Values outside int64_t give nothing instead of wrapping: 2^63 is one too many as text,
// double or unsigned, while -2^63 still fits.
TEST(WholeNumber, TextsAndNumbers) {
  struct Case {
    Json in;
    std::optional<std::int64_t> want;
  } cases[] = {
      {" 30 ", 30},
      {"+7", 7},
      {"-7", -7},
      {"٣٠", 30},
      {"abc", {}},
      {"1.5", {}},
      {"", {}},
      {"-", {}},
      {"1 2", {}},
      {"0x10", {}},
      {7.9, 7},
      {-7.9, -7},
      {true, 1},
      {nullptr, {}},
      {Json::array(), {}},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", {}},
      {"-9223372036854775809", {}},
      {"99999999999999999999999", {}},
      {1e300, {}},
      {9223372036854775808.0, {}},
      {std::uint64_t(1) << 63, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_number(c.in), c.want) << c.in.dump();
  // stored_int gives 0 where whole_number would give nothing, so its caller cannot tell a bad
  // value from a real zero.
  EXPECT_EQ(stored_int("x"), 0);
  EXPECT_EQ(stored_int("12"), 12);
  EXPECT_EQ(stored_int(Json()), 0);
}

}  // namespace
}  // namespace qv
