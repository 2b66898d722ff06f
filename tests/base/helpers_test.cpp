#include "base/helpers.hpp"

#include <gtest/gtest.h>

#include "base/unicode.hpp"

namespace qv {
namespace {

TEST(NormalizePhone, FormsOfOneNumber) {
  struct Case {
    const char* typed;
    const char* cc;
    std::optional<std::string> want;
  } cases[] = {
      {"+923001234567", "92", "923001234567"},
      {"+92 300 123 4567", "92", "923001234567"},
      {"+92-300-123-4567", "92", "923001234567"},
      {"+92 (300) 123.4567", "92", "923001234567"},
      {"  03001234567 ", "92", "923001234567"},
      {"00923001234567", "92", "923001234567"},
      {"03001234567", "", "03001234567"},          // no default code: leading 0 kept
      {"3001234567", "", "3001234567"},            // no default code: taken as international
      {"+03001234567", "92", "03001234567"},       // a plus sign is never changed
      {"1234567890", "", "1234567890"},            // exactly 10
      {"123456789012345", "", "123456789012345"},  // exactly 15
      {"123456789", "", std::nullopt},
      {"1234567890123456", "", std::nullopt},
      {"0300123456a", "92", std::nullopt},
      {"O3001234567", "92", std::nullopt},  // a letter O, not a zero
      {"0300/1234567", "92", std::nullopt},
      {"0300_1234567", "92", std::nullopt},
      {"", "92", std::nullopt},
      {"   ", "92", std::nullopt},
      {"+", "92", std::nullopt},
      // Digits of other scripts come out as ASCII, ready for a WhatsApp id.
      {"۰۳۰۰۱۲۳۴۵۶۷", "92", "923001234567"},
      {"+٩٢٣٠٠١٢٣٤٥٦٧", "92", "923001234567"},
      {"०३००१२३४५६७", "91", "913001234567"},
      {"0300\xff"
       "1234567",
       "92", std::nullopt},                         // broken UTF-8 is refused
      {"0300\u00a01234567", "92", "923001234567"},  // a no-break space is a blank
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_phone(c.typed, c.cc), c.want) << c.typed;
}

// A national number typed without its 0 belongs to the default country; digits
// that already read as a valid international number stay as they are.
TEST(NormalizePhone, NationalNumberWithoutItsZero) {
  struct Case {
    const char* typed;
    const char* cc;
    std::optional<std::string> want;
  } cases[] = {
      // Pakistan
      {"3001234567", "92", "923001234567"},
      {"300 1234567", "92", "923001234567"},
      {"300-123-4567", "92", "923001234567"},
      {"(300) 123 4567", "92", "923001234567"},
      {"۳۰۰۱۲۳۴۵۶۷", "92", "923001234567"},
      {"0300 1234567", "92", "923001234567"},
      {"923001234567", "92", "923001234567"},
      {"0092 300 1234567", "92", "923001234567"},
      {"+92 300 1234567", "92", "923001234567"},
      // India: mobiles are written 5 + 5
      {"98765 43210", "91", "919876543210"},
      {"098765-43210", "91", "919876543210"},
      {"९८७६५ ४३२१०", "91", "919876543210"},
      {"+91 98765 43210", "91", "919876543210"},
      {"919876543210", "91", "919876543210"},
      // The Gulf: nine or eight national digits, refused before
      {"50 123 4567", "971", "971501234567"},
      {"050 123 4567", "971", "971501234567"},
      {"٥٠١٢٣٤٥٦٧", "971", "971501234567"},
      {"4 234 5678", "971", "97142345678"},
      {"00971 50 123 4567", "971", "971501234567"},
      {"501234567", "966", "966501234567"},
      {"3312 3456", "974", "97433123456"},
      {"5001 2345", "965", "96550012345"},
      // The UK
      {"7911 123456", "44", "447911123456"},
      {"07911 123456", "44", "447911123456"},
      {"(20) 7946 0958", "44", "442079460958"},
      {"+44 7911 123456", "44", "447911123456"},
      {"447911123456", "44", "447911123456"},
      // Everything else as before
      {"12025550123", "92", "12025550123"},  // a valid number abroad
      {"1234567890", "92", "1234567890"},    // no number of the country
      {"501234567", "", std::nullopt},       // no default code: too short
      {"300123", "92", std::nullopt},
      {"7911 123456", "92", "7911123456"},  // no Pakistani number: as before
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalize_phone(c.typed, c.cc), c.want) << c.typed << " with " << c.cc;
}

TEST(Fill, PlainReplacementInOrder) {
  EXPECT_EQ(fill("{a} and {a}", {{"a", "x"}}), "x and x");
  EXPECT_EQ(fill("{a} {missing}", {{"a", 1}}), "1 {missing}");
  EXPECT_EQ(fill("plain", {{"unused", "x"}}), "plain");
  // Later values fill placeholders that earlier values brought in.
  EXPECT_EQ(fill("{a}", {{"a", "<{b}>"}, {"b", "B"}}), "<B>");
  EXPECT_EQ(fill("{b}{a}", {{"b", "{a}"}, {"a", "A"}}), "AA");
  // Values in their text form; no format specs read.
  EXPECT_EQ(
      fill("{n} {f} {t} {z} {x:02}", {{"n", 5}, {"f", 2.5}, {"t", true}, {"z", nullptr}, {"x", 1}}),
      "5 2.5 True  {x:02}");
  EXPECT_EQ(fill("{}{{a}}", {{"", "E"}, {"a", "A"}}), "E{A}");
  std::vector<FillArg> v{{"id", "C-0001"}};
  EXPECT_EQ(fill("Complaint *{id}*", v), "Complaint *C-0001*");
}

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
      ASSERT_NE(got, nullptr) << c.path;
      EXPECT_EQ(*got, *c.want) << c.path;
    } else {
      EXPECT_EQ(got, nullptr) << c.path;
    }
  }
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
  EXPECT_EQ(format_api_value(list)->size(), 1500u);
  EXPECT_EQ(char_count(*format_api_value(Json(std::string(1000, 'x') + std::string(1000, 'x')))),
            1500u);
  // Characters, not bytes.
  std::string urdu;
  for (int i = 0; i < 2000; ++i) urdu += "ب";
  EXPECT_EQ(*format_api_value(Json(urdu)), cut_chars(urdu, 1500));
  // Broken UTF-8 from an API never throws.
  Json bad = Json::object({{"k", std::string("a\xff")}});
  EXPECT_EQ(format_api_value(bad), "{\n \"k\": \"a\uFFFD\"\n}");
}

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
  EXPECT_EQ(stored_int("x"), 0);
  EXPECT_EQ(stored_int("12"), 12);
  EXPECT_EQ(stored_int(Json()), 0);
}

}  // namespace
}  // namespace qv
