// The built-in emoji table that the window's picker and the admin panel share.
#include "text/emoji.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "text/strings.hpp"

namespace qv {
namespace {

// EMOJI_DATA() and EMOJI_CAT_KEYS run in parallel: position i holds a category in one and its
// STRINGS() key in the other, so reordering one means reordering both.
TEST(EmojiTable, CategoriesCountsAndTextKeysInOrder) {
  const std::vector<std::pair<std::string, size_t>> want = {
      {"Food & Drinks", 126},   {"Business & Shopping", 68}, {"Tech & Communication", 73},
      {"Symbols & Signs", 125}, {"Faces & Emotions", 100},   {"Hands & People", 82},
      {"Hearts", 19},           {"Health & Education", 26},  {"Animals & Nature", 136},
      {"Travel & Places", 64},  {"Activities & Sports", 60}};
  const auto& data = EMOJI_DATA();
  // These stop the test instead of only reporting, since the loop indexes want and EMOJI_CAT_KEYS
  // by positions of data.
  ASSERT_EQ(data.size(), 11u);
  ASSERT_EQ(EMOJI_CAT_KEYS.size(), 11u);
  size_t total = 0, selectors = 0, joined = 0;
  std::set<std::string> seen;
  for (size_t i = 0; i < data.size(); ++i) {
    EXPECT_EQ(data[i].name, want[i].first);
    EXPECT_EQ(data[i].entries.size(), want[i].second) << data[i].name;
    EXPECT_TRUE(STRINGS().contains(EMOJI_CAT_KEYS[i])) << EMOJI_CAT_KEYS[i];
    for (const auto& e : data[i].entries) {
      ++total;
      // One set spans the whole table, so an emoji listed in two categories fails just like one
      // repeated within a category.
      EXPECT_TRUE(seen.insert(e.emoji).second) << e.emoji << " repeats";
      EXPECT_FALSE(e.name.empty()) << e.emoji;
      // The bytes are U+FE0F, the emoji variation selector, and on the next line U+200D, the
      // zero-width joiner; one entry can count for both.
      if (e.emoji.ends_with("\xEF\xB8\x8F")) ++selectors;
      if (e.emoji.find("\xE2\x80\x8D") != std::string::npos) ++joined;
    }
  }
  EXPECT_EQ(total, 879u);
  EXPECT_EQ(selectors, 65u);
  EXPECT_EQ(joined, 12u);
  EXPECT_EQ(tr(EMOJI_CAT_KEYS[0]), "Food & drinks");
}

TEST(EmojiTable, TextIsCompactAsciiJsonOfTheExactSize) {
  EXPECT_EQ(EMOJI_DATA_JSON.size(), 30382u);
  // Where char is signed, bytes from 0x80 up are negative and fail the first half; where it is
  // unsigned they fail the second.
  EXPECT_TRUE(std::all_of(EMOJI_DATA_JSON.begin(), EMOJI_DATA_JSON.end(),
                          [](char c) { return c >= 0x20 && c < 0x7F; }));
  // Compact separators and \u escapes (surrogate pairs) for every non-ASCII character.
  EXPECT_EQ(Json::parse(EMOJI_DATA_JSON).dump(-1, ' ', true), EMOJI_DATA_JSON);
  // The raw string keeps the backslashes: the pair d83e dd5f stands for U+1F95F.
  EXPECT_TRUE(
      EMOJI_DATA_JSON.starts_with(R"([["Food & Drinks",[["\ud83e\udd5f","Samosa / Dumpling"],)"));
}

TEST(EmojiTable, NamesAreOwnNamesOrTitleCasedUnicodeNames) {
  std::map<std::string, std::string> names;
  for (const auto& c : EMOJI_DATA())
    for (const auto& e : c.entries) names[e.emoji] = e.name;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"🥟", "Samosa / Dumpling"},
      {"🍕", "Pizza"},
      {"📌", "Pin (Default)"},
      {"💬", "Chat / Message"},
      {"🌭", "Hot Dog"},
      {"😋", "Face Savouring Delicious Food"},
      {"🗓", "Spiral Calendar Pad"},
      {"🦖", "T-Rex"},
      {"😆", "Smiling Face With Open Mouth And Tightly-Closed Eyes"},
      {"⚖️", "Scales"},
      {"👨‍🍳", "Man + Cooking"},
      {"👩‍⚕️", "Woman + Staff Of Aesculapius"},
      {"🧑‍🔬", "Adult + Microscope"},
  };
  // operator[] yields an empty name for an absent emoji, so that shows up as a mismatch. The key
  // is the exact bytes, selector and joiner included.
  for (const auto& [emoji, name] : cases) EXPECT_EQ(names[emoji], name) << emoji;
}

}  // namespace
}  // namespace qv
