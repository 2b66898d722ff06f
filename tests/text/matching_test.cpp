#include "text/matching.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/unicode.hpp"
#include "text/matching_steps.hpp"

namespace qv {
namespace {

using Words = std::vector<std::string>;

TEST(Matching, TablesHaveTheirRowsOnce) {
  std::set<std::u32string_view> urdu, deva;
  for (const auto& r : URDU_ROMAN) {
    EXPECT_EQ(r.key.size(), 1u);
    urdu.insert(r.key);
  }
  for (const auto& r : DEVA_ROMAN) deva.insert(r.key);
  EXPECT_EQ(urdu.size(), URDU_ROMAN.size());
  EXPECT_EQ(deva.size(), DEVA_ROMAN.size());
  EXPECT_EQ(std::count_if(DEVA_ROMAN.begin(), DEVA_ROMAN.end(),
                          [](const RomanRow& r) { return r.key.size() == 2; }),
            7);
  for (const auto& k : urdu) EXPECT_FALSE(deva.count(k));
  EXPECT_TRUE(std::is_sorted(STOP_WORDS.begin(), STOP_WORDS.end()));
  EXPECT_EQ(std::set<std::string_view>(STOP_WORDS.begin(), STOP_WORDS.end()).size(),
            STOP_WORDS.size());
  EXPECT_TRUE(is_stop_word("kya"));
  EXPECT_FALSE(is_stop_word("order"));
}

// Every letter and sign Hindi is typed with keeps the word whole: between two
// consonants it neither breaks the word nor vanishes.
TEST(Matching, EveryHindiLetterKeepsItsWord) {
  std::vector<char32_t> letters{0x0901, 0x0902, 0x0903, 0x090D, 0x093C, 0x0945, 0x0949, 0x094D};
  for (char32_t c = 0x0905; c <= 0x0939; ++c)
    if (c != 0x090C && c != 0x090E && c != 0x0912 && c != 0x0929 && c != 0x0931 && c != 0x0934)
      letters.push_back(c);
  for (char32_t c = 0x093E; c <= 0x0943; ++c) letters.push_back(c);
  for (char32_t c : {0x0947, 0x0948, 0x094B, 0x094C}) letters.push_back(c);
  for (char32_t c = 0x0958; c <= 0x095F; ++c) letters.push_back(c);
  for (char32_t c : letters) {
    const std::string word = to_utf8(std::u32string{U'\u092E', c, U'\u092E'});
    const Words got = norm_words(word);
    ASSERT_EQ(got.size(), 1u) << word;
    EXPECT_TRUE(got[0].starts_with('m') && got[0].ends_with('m')) << word << " " << got[0];
    const bool silent = c == 0x0903 || c == 0x093C || c == 0x094D;
    EXPECT_EQ(got[0].size() > 2, !silent) << word << " " << got[0];
  }
}

TEST(Matching, DigitMapCoversThreeScripts) {
  const std::u32string scripts[] = {U"۰۱۲۳۴۵۶۷۸۹", U"٠١٢٣٤٥٦٧٨٩", U"०१२३४५६७८९"};
  for (const auto& s : scripts)
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(digit_map(s[i]), '0' + int(i));
  EXPECT_EQ(digit_map(U'7'), 0);
  EXPECT_EQ(digit_map(U'৩'), 0);  // Bengali: not in the map
}

TEST(Matching, ToRomanFoldsLettersAndDigits) {
  const std::pair<std::string, std::string> cases[] = {
      {"١٢٣ ok", "123 ok"},
      {"", ""},
      {"میرا آرڈر", "mira aardr"},
      {"क़ीमत", "qeemt"},                                             // consonant + nukta is one key
      {"मेरा ऑर्डर", "mera ordr"},                                     // the open o of English words
      {"कृपया बॅंक", "kripya benk"},                                    // vocalic r, open e: no break
      {"Order ۲ KAB?", "Order 2 KAB?"},                              // case is kept
      {"\u0958\u0940\u092E\u0924 \u095B\u0930\u093E", "qeemt zra"},  // precomposed nukta letters
      {"ہ ه ة", "h h h"},                            // Arabic heh reads as the tied t it stands for
      {"إيش أيش", "aish aish"},                      // alef with hamza below as above
      {"مجانًا شكرٌ", "mjana shkr"},                   // tanween: no letter, no break
      {"کِدھر دُکان ألغِ", "kdhr dkan algh"},           // short vowels: the keywords write none
      {"جاۓ جائے", "jaie jaie"},                     // one letter for two
      {"\u0627\u0654\u0644 \u0671\u0644", "al al"},  // hamza apart, alef wasla
      {"pizza 🍕", "pizza 🍕"},
      {"ok \xff", "ok \uFFFD"},  // invalid byte: replaced, no crash
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(to_roman(in), out) << in;
}

TEST(Matching, NormWordsGivesLowerLatinWords) {
  const std::pair<std::string, Words> cases[] = {
      {"मेरा ऑर्डर", {"mera", "ordr"}},
      {"कृपया ऑफिस", {"kripya", "ofis"}},
      {"Mera ORDER kahan hai? ۲", {"mera", "order", "kahan", "hai", "2"}},
      {"شکایت", {"shkait"}},
      {"التوصيل مجانًا؟", {"altosil", "mjana"}},
      {"", {}},
      {"😀🙏", {}},
      {"café-menu!!", {"caf", "menu"}},                 // accented letters break words
      {"\u0130stanbul \u212A", {"i", "stanbul", "k"}},  // full lower-case mapping
      {"do do\tdo", {"do", "do", "do"}},
      {"ab\xff"
       "cd",
       {"ab", "cd"}},
      // "n't" joins its word, with either apostrophe; no other apostrophe does.
      {"I DON'T want, can’t come", {"i", "dont", "want", "cant", "come"}},
      {"won't", {"wont"}},
      {"n't 'nt don'ts don't", {"nt", "nt", "don", "ts", "dont"}},
      {"i'm it's ya'ni", {"i", "m", "it", "s", "ya", "ni"}},
      {"don'", {"don"}},
      {"don’", {"don"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(norm_words(in), out) << in;
}

TEST(Matching, SkeletonTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"shikayat", "skt"}, {"delivery", "dlvr"},
      {"pizza", "ps"},     {"jaldi", "sld"},
      {"Phone", "fn"},     {"thth", "t"},
      {"chahiye", "c"},    {"aeiou", ""},
      {"qeemat", "kmt"},   {"", ""},
      {"ÑaaÑÑm", "ñm"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(skeleton(in), out) << in;
}

// The steps exactly as written, one replacement at a time, to check the one-pass
// version on many words.
std::string skeleton_by_steps(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto [from, to] : {std::pair{"ph", "f"},
                          {"kh", "k"},
                          {"gh", "g"},
                          {"sh", "s"},
                          {"ch", "c"},
                          {"th", "t"},
                          {"z", "s"},
                          {"j", "s"},
                          {"q", "k"}})
    s = qvtest::replace_all(s, from, to);
  std::string kept, out;
  for (char c : s)
    if (std::string_view("aeiouyhw").find(c) == std::string_view::npos) kept += c;
  for (char c : kept)
    if (out.empty() || out.back() != c) out += c;
  return out;
}

TEST(Matching, SkeletonEqualsItsStepsOnManyWords) {
  std::mt19937 rng(11);
  const std::string letters = "phkgsctzjqaeiouyhwbPH";
  for (int n = 0; n < 5000; ++n) {
    std::string w;
    for (std::size_t len = rng() % 12; len > 0; --len) w += letters[rng() % letters.size()];
    ASSERT_EQ(skeleton(w), skeleton_by_steps(w)) << w;
  }
}

TEST(Matching, WordLikeTable) {
  struct Case {
    const char* a;
    const char* b;
    bool like;
  };
  const Case cases[] = {
      {"deliv", "delivery", true},  // prefix rule
      {"del", "delivery", false},   // prefix needs 4 characters on both sides
      {"price", "prise", true},     // ratio exactly 0.8
      {"menu", "meni", true},       // ratio 0.75, same skeleton "mn"
      {"parchi", "parcel", true},   // skeleton ratio 0.857
      {"parcel", "parsal", false},  // skeleton ratio 0.75
      {"ab", "ba", false},          // skeletons shorter than 2
      {"", "", true},
      {"pizaa", "pizza", true},
      {"dil", "deal", true},  // skeleton "dl"
      {"order", "ordr", true},
      {"xyz", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(word_like(c.a, c.b), c.like) << c.a << " / " << c.b;
}

TEST(Matching, RatioExamplesAndOrder) {
  EXPECT_EQ(match_ratio("", ""), 1.0);
  EXPECT_EQ(match_ratio("abc", ""), 0.0);
  EXPECT_EQ(match_ratio("tide", "diet"), 0.25);
  EXPECT_EQ(match_ratio("diet", "tide"), 0.5);
  EXPECT_EQ(match_ratio("price", "prise"), 0.8);
  EXPECT_TRUE(match_ratio_at_least("price", "prise", 0.8));
  EXPECT_FALSE(match_ratio_at_least("tide", "diet", 0.26));
  EXPECT_TRUE(match_ratio_at_least("", "", 1.0));
}

// Reference values computed once with difflib.SequenceMatcher(None, a, b).ratio():
// words, misspellings, other scripts, and texts from 200 characters on, where
// characters frequent in the second text stop anchoring blocks.
TEST(Matching, RatioAgreesWithReferenceTable) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/text/data/match_ratio_pairs.json");
  ASSERT_TRUE(in) << "missing reference table";
  Json table = Json::parse(in);
  ASSERT_GE(table.size(), 300u);
  for (const Json& row : table) {
    const std::string a = row[0], b = row[1];
    const double want = row[2];
    EXPECT_EQ(match_ratio(a, b), want) << "a=" << a << " b=" << b;
    EXPECT_TRUE(match_ratio_at_least(a, b, want)) << "a=" << a << " b=" << b;
    EXPECT_FALSE(match_ratio_at_least(a, b, want + 1e-9)) << "a=" << a << " b=" << b;
  }
}

}  // namespace
}  // namespace qv
