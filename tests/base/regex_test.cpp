/*
 * Pins down the behaviour of the Regex wrapper: what a pattern matches, how matches report groups
 * and positions, and how replace, split and find_all treat empty matches and limits. Subjects are
 * UTF-8 and may be damaged, while a bad pattern throws. The last test runs one cached pattern from
 * several threads at once.
 */
#include "base/regex.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace qv {
namespace {

TEST(Regex, UnicodeClassesAndCaselessMatchingAreOn) {
  // \d takes digits of every script, \s every blank, (?i) folds non-ASCII letters.
  EXPECT_TRUE(Regex(R"(\d{3})").matches("۱۲۳"));
  EXPECT_TRUE(Regex(R"(\d+)").matches("०९८"));
  EXPECT_TRUE(Regex(R"(a\sb)").matches("a\u00A0b"));
  // Either spelling will do: matching ß with SS needs a case folding that changes the length of
  // the text, which not every engine offers.
  EXPECT_TRUE(Regex(R"((?i)straße)").matches("STRASSE") ||
              Regex(R"((?i)straße)").matches("STRAßE"));
  EXPECT_TRUE(Regex("ÄÖ", Regex::kCaseless).matches("äö"));
  EXPECT_TRUE(Regex(R"(\w+)").matches("سلام"));
  // . is one character, not one byte.
  EXPECT_TRUE(Regex("^.$").found_in("ب"));
}

TEST(Regex, FullMatchMatchAndSearchDiffer) {
  Regex re(R"((\d+)-(\d+))");
  EXPECT_FALSE(re.full_match("x12-34"));
  EXPECT_FALSE(re.match("x12-34"));
  // match ties the pattern to the start offset, so it fails at 0 on the "x" and succeeds at 1,
  // whereas search moves on by itself.
  EXPECT_TRUE(re.match("x12-34", 1));
  auto m = re.search("x12-34y");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group(), "12-34");
  EXPECT_EQ(m->group(2), "34");
  EXPECT_EQ(m->start(), 1u);
  // The end is one past the last character, so end minus start is the length: 6 - 1 = 5 for
  // "12-34".
  EXPECT_EQ(m->end(), 6u);
  // Full match means the whole text, also with a trailing newline.
  EXPECT_FALSE(re.full_match("12-34\n"));
  EXPECT_TRUE(re.full_match("12-34"));
}

TEST(Regex, NamedAndUnsetGroups) {
  Regex re(R"((?<h>\d{2}):(?<m>\d{2})(?: (am|pm))?)");
  auto m = re.search("at 09:30");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group("h"), "09");
  EXPECT_EQ(m->group("m"), "30");
  // An optional group that took no part gives an empty text, just like a group that matched
  // nothing; matched() and a start of npos tell the two apart.
  EXPECT_FALSE(m->matched(3));
  EXPECT_EQ(m->group(3), "");
  EXPECT_EQ(m->start(3), std::string::npos);
  EXPECT_EQ(m->group("nope"), "");
  // Named and plain groups both count, the (?: ) group does not.
  EXPECT_EQ(re.group_count(), 3u);
}

TEST(Regex, BadPatternThrowsClearError) {
  try {
    Regex re("(abc");
    FAIL() << "no error";
  } catch (const RegexError& e) {
    // Offset 4 is the end of the four-character pattern, where the missing bracket is noticed.
    EXPECT_NE(std::string(e.what()).find("bad pattern at offset 4"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Regex::cached("[z-a]"), RegexError);
  EXPECT_THROW(Regex::cached("[z-a]"), RegexError);  // not cached as a broken entry
}

TEST(Regex, InvalidUtf8SubjectNeverThrows) {
  Regex re(R"(\d+)");
  // The literal is split because a hex escape takes every hex digit that follows: "\xfe12" in one
  // piece would be read as a single, too large value.
  std::string bad =
      "ab\xff\xfe"
      "12\xc3";
  auto m = re.search(bad);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group(), "12");
  // Bad bytes outside the match come through unchanged, so replacing in damaged text alters
  // nothing but the matches.
  EXPECT_EQ(re.replace(bad, "#"), "ab\xff\xfe#\xc3");
  EXPECT_FALSE(Regex("x").found_in("\xff\xff"));
}

// For "x*" on "abxd" there are empty matches before a, before b, before d and at the end, besides
// the x itself. The two dashes in a row are the x and the empty match right after it.
TEST(Regex, ReplaceSplitAndFindAllFollowPythonRules) {
  struct Case {
    const char* pattern;
    const char* subject;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"x*", "abxd", "-", "-a-b--d-"},  // empty matches, Python 3.7+
      {R"((\w+)@(\w+))", "a@b c@d", "$2@$1", "b@a d@c"},
      {R"((?<u>\w+)@)", "me@x", "${u}$$", "me$x"},
      {"o", "foo", "${9}", "f"},  // an unknown group inserts nothing
      {"a", "banana", "o", "bonono"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Regex(c.pattern).replace(c.subject, c.replacement), c.expected) << c.pattern;
  EXPECT_EQ(Regex("a").replace("banana", "o", 1), "bonana");
  EXPECT_EQ(
      Regex(R"(\d)").replace("a1b22", [](const RegexMatch& m) { return "<" + m.group() + ">"; }),
      "a<1>b<2><2>");

  using V = std::vector<std::string>;
  EXPECT_EQ(Regex(R"(\s*,\s*)").split("a , b,c"), (V{"a", "b", "c"}));
  // A captured separator is returned between the pieces, as in Python's re.split.
  EXPECT_EQ(Regex("(,)").split("a,b"), (V{"a", ",", "b"}));
  EXPECT_EQ(Regex(",").split("a,b,c", 1), (V{"a", "b,c"}));
  // Splitting never gives an empty list: an empty subject is one empty piece, and a separator at
  // the end leaves an empty piece behind it.
  EXPECT_EQ(Regex(",").split(""), (V{""}));
  EXPECT_EQ(Regex(",").split("a,"), (V{"a", ""}));

  auto all = Regex(R"(\d+)").find_all("1 22 ٣٣٣");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].group(), "٣٣٣");
}

TEST(Regex, EscapeMatchesLiterally) {
  std::string text = "a.b*c+(d)[e]{1}|^$\\ ?";
  EXPECT_TRUE(Regex(Regex::escape(text)).matches(text));
  EXPECT_FALSE(Regex(Regex::escape("a.b")).matches("axb"));
  EXPECT_TRUE(Regex(Regex::escape("کیا؟")).matches("کیا؟"));
}

TEST(Regex, CachedPatternIsSharedAcrossThreads) {
  const Regex& a = Regex::cached(R"(\d+)", Regex::kCaseless);
  // Comparing addresses shows that the cache hands out the same object again; the flags are part
  // of its key, so the same pattern without them is another entry.
  EXPECT_EQ(&a, &Regex::cached(R"(\d+)", Regex::kCaseless));
  EXPECT_NE(&a, &Regex::cached(R"(\d+)"));
  std::vector<std::thread> threads;
  // The counter is atomic because all eight threads raise it; 8 times 500 correct searches make
  // 4000.
  std::atomic<int> ok{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i)
        if (Regex::cached(R"(\d+)", Regex::kCaseless).search("ab" + std::to_string(i))->group() ==
            std::to_string(i))
          ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 4000);
}

}  // namespace
}  // namespace qv
