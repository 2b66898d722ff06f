// Loose values: whole numbers through clamp_int, text of a value, truthiness.
#include "base/values.hpp"

#include <gtest/gtest.h>

namespace {

using qv::Json;

// Text is read as a whole number with an optional sign, blanks around it and single underscores
// between digits; "4.5" and "1e3" do not qualify and give the default. A number too big for 64
// bits is still a number, so it goes to the nearer bound instead of the default.
TEST(ClampInt, ReadsWholeNumbersAndHoldsThemInBounds) {
  struct Case {
    Json value;
    std::int64_t def, lo, hi, want;
  };
  // The bounds are chosen to tell outcomes apart. With 3..60, true gives 3: it was read as 1 and
  // raised, as the default would give 5. Infinity gives the default, but the finite 1e300 is held
  // to 60.
  const Case cases[] = {
      {"42", 5, 0, 60, 42},
      {" 42 ", 5, 0, 60, 42},
      {"\u00a0\u300042\t", 5, 0, 60, 42},  // Unicode blanks around
      {"+42", 5, 0, 60, 42},
      {"-3", 5, 0, 60, 0},
      {99, 5, 0, 60, 60},
      {"4.5", 5, 0, 60, 5},
      {"1e3", 5, 0, 60, 5},
      {"", 5, 0, 60, 5},
      {nullptr, 5, 0, 60, 5},
      {2.9, 5, 0, 60, 2},
      {-2.9, 5, 0, 60, 0},
      {true, 5, 3, 60, 3},
      {false, 5, -10, 60, 0},
      {"1_000", 5, 0, 5000, 1000},
      {"\u0661\u0662", 5, 0, 60, 12},   // Arabic-Indic twelve
      {"\u0967\u0968", 5, 0, 60, 12},   // Devanagari twelve
      {"\u06f1_\u06f2", 5, 0, 60, 12},  // Extended Arabic-Indic, underscore between
      {"99999999999999999999", 5, 0, 60, 60},
      {"-99999999999999999999", 5, 0, 60, 0},
      {"abc", 500, 0, 60, 500},  // the default is neither converted nor clamped
      {7, 5, 20, 10, 20},        // low bound above high bound: always low
      {"1__0", 5, 0, 60, 5},
      {"_1", 5, 0, 60, 5},
      {"1_", 5, 0, 60, 5},
      {"0x10", 5, 0, 60, 5},
      {"1 2", 5, 0, 60, 5},
      {"12abc", 5, 0, 60, 5},
      {"+", 5, 0, 60, 5},
      {Json::array({1}), 5, 0, 60, 5},
      {Json::object(), 5, 0, 60, 5},
      {std::numeric_limits<double>::infinity(), 5, 0, 60, 5},
      {std::nan(""), 5, 0, 60, 5},
      {1e300, 5, 0, 60, 60},
      {std::uint64_t(18446744073709551615ULL), 5, 0, INT64_MAX, INT64_MAX},
      {INT64_MIN, 5, INT64_MIN, INT64_MAX, INT64_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::clamp_int(c.value, c.def, c.lo, c.hi), c.want)
        << c.value.dump() << " in " << c.lo << ".." << c.hi;
}

TEST(TextOf, GivesTheTextFormOfEveryKind) {
  struct Case {
    Json value;
    std::string text;
  };
  // Doubles up to 1e15 and down to 0.0001 are written out, while 1e16 and 1e-5 take an exponent of
  // at least two digits. A whole double keeps its ".0", so 100.0 stays distinct from 100.
  const Case cases[] = {
      {nullptr, ""},
      {"as is ", "as is "},
      {true, "True"},
      {false, "False"},
      {-12, "-12"},
      {2.5, "2.5"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {1e-5, "1e-05"},
      {0.0001, "0.0001"},
      {-0.5, "-0.5"},
      {1.5e-7, "1.5e-07"},
      {Json::array({1, "a"}), "[1, \"a\"]"},
      {Json{{"k", 1}}, "{\"k\": 1}"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::text_of(c.value), c.text) << c.value.dump();
  // Zero, false and an empty array count as no text here, although text_of turns false into
  // "False".
  EXPECT_EQ(qv::text_or_empty(0), "");
  EXPECT_EQ(qv::text_or_empty(false), "");
  EXPECT_EQ(qv::text_or_empty(Json::array()), "");
  EXPECT_EQ(qv::text_or_empty(7), "7");
}

TEST(Truthy, FalseOnlyForEmptyAndZeroValues) {
  for (const Json& v :
       {Json(), Json(false), Json(0), Json(0.0), Json(""), Json::array(), Json::object()})
    EXPECT_FALSE(qv::truthy(v)) << v.dump();
  // What a text or container holds does not matter, just that it is not empty: "false", one blank
  // and an array holding 0 are all true.
  for (const Json& v : {Json(true), Json(-1), Json(0.5), Json("false"), Json(" "), Json::array({0}),
                        Json{{"a", nullptr}}})
    EXPECT_TRUE(qv::truthy(v)) << v.dump();
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(qv::trim(" \t\u00a0x y\u2003\n"), "x y");
  EXPECT_EQ(qv::trim("   "), "");
  // Trimming comes before the cut; cutting first would keep " ab" and end with "ab".
  EXPECT_EQ(qv::trimmed_text(Json(" abcdef "), 3), "abc");
  // The limit counts characters, so two letters of two bytes each remain.
  EXPECT_EQ(qv::trimmed_text(Json(" \u062c\u0648\u0627\u0628 "), 2), "\u062c\u0648");
}

TEST(SameJson, EqualOnlyInTypeValueAndKeyOrder) {
  const Json rule = Json::parse(R"({"id": "a", "price": 2.5, "tags": [1, "x"], "h": {"k": null}})");
  // Both sides come from parse, so their numbers are stored with the same types, which the
  // comparison requires.
  EXPECT_TRUE(qv::same_json(rule, Json::parse(rule.dump())));
  // Pairs that Json's == calls equal but whose texts differ, and plain differences.
  const std::pair<Json, Json> differ[] = {
      {Json(1), Json(1.0)},
      {Json(1), Json(1u)},
      {Json(0.0), Json(-0.0)},
      {Json::parse(R"({"a": 1, "b": 2})"), Json::parse(R"({"b": 2, "a": 1})")},
      {Json::parse(R"({"a": [1, 2]})"), Json::parse(R"({"a": [1, 2.0]})")},
      {Json::array({1}), Json::array({1, 1})},
      {Json("a"), Json("b")},
      {Json(), Json(false)},
  };
  // The stored type counts even where the printed text is alike: signed 1 and unsigned 1 differ.
  // The check also goes into nested values, as 2 against 2.0 inside an array shows.
  for (const auto& [a, b] : differ)
    EXPECT_FALSE(qv::same_json(a, b)) << a.dump() << " " << b.dump();
  EXPECT_TRUE(qv::same_json(Json(), Json()));
}

}  // namespace
