/*
 * Pins the text helpers for case, digits, character classes, cutting and UTF-8 repair. The cutting
 * helpers count code points, while next_code_point moves a byte offset. In repaired or cut text
 * each bad byte becomes one U+FFFD and nothing is thrown, so the length of the result can be
 * worked out from the input.
 */
#include "base/unicode.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Unicode, CaseMappingIsFullAndLanguageNeutral) {
  EXPECT_EQ(to_lower("ÀBC Straße ΣΑΣ"), "àbc straße σας");  // final sigma, as Python
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  // Folding turns ß into ss, so the two spellings match; to_lower would keep the ß and they would
  // differ.
  EXPECT_EQ(casefold("Straße"), casefold("STRASSE"));
  EXPECT_EQ(to_lower("اردو"), "اردو");  // no case: unchanged
  EXPECT_EQ(to_lower(""), "");
  EXPECT_EQ(to_lower("A\xffZ"), "a\uFFFDz");  // bad byte replaced, not thrown
}

// Protocol names and extensions: only A-Z change, never other letters.
TEST(Unicode, AsciiCaseTouchesOnlyAToZ) {
  EXPECT_EQ(ascii_lower("HTTP/\xc3\x84.PNG"), "http/\xc3\x84.png");
  EXPECT_TRUE(ascii_iequals("Content-Type", "content-TYPE"));
  // These bytes are Ä and ä in UTF-8, equal under full case mapping but different to the ASCII
  // comparison.
  EXPECT_FALSE(ascii_iequals("\xc3\x84", "\xc3\xa4"));
  EXPECT_FALSE(ascii_iequals("ab", "abc"));
}

TEST(Unicode, DigitsOfEveryScriptFoldToAscii) {
  EXPECT_EQ(ascii_digits("۰۳۰۰-١٢٣ ०९ 7"), "0300-123 09 7");
  EXPECT_EQ(ascii_digits("abc ½ ²"), "abc ½ ²");  // not decimal digits: kept
  EXPECT_EQ(digit_value(U'٧'), 7);
  EXPECT_EQ(digit_value(U'۹'), 9);
  EXPECT_EQ(digit_value(U'५'), 5);
  EXPECT_EQ(digit_value(U'x'), -1);
  EXPECT_EQ(digit_value(U'²'), -1);
  EXPECT_TRUE(is_decimal_digit(U'٣'));
}

TEST(Unicode, CharacterClasses) {
  EXPECT_TRUE(is_letter(U'ب'));
  EXPECT_TRUE(is_letter(U'क'));
  EXPECT_FALSE(is_letter(U'1'));
  EXPECT_TRUE(is_letter_or_digit(U'۱'));
  EXPECT_TRUE(is_space(U'\u00A0'));
  EXPECT_TRUE(is_space(U'\u3000'));
  EXPECT_TRUE(is_space(U'\n'));
  EXPECT_FALSE(is_space(U'x'));
  EXPECT_TRUE(is_punct(U'؟'));
  EXPECT_TRUE(is_upper(U'Ä'));
  EXPECT_TRUE(is_lower(U'ä'));
}

TEST(Unicode, CutsCountCharactersNotBytes) {
  // The four characters take 1, 2, 1 and 4 bytes, so a byte count would give 8.
  EXPECT_EQ(char_count("aبc😀"), 4u);
  EXPECT_EQ(cut_chars("aبc😀d", 4), "aبc😀");
  EXPECT_EQ(cut_chars("ab", 10), "ab");
  EXPECT_EQ(cut_chars("😀😀", 1), "😀");
  EXPECT_EQ(cut_chars("abc", 0), "");
  EXPECT_EQ(substr_chars("aبc😀d", 1, 2), "بc");
  // A start past the end gives empty text, where std::string::substr would throw.
  EXPECT_EQ(substr_chars("ab", 5, 2), "");
  // A cut through a broken sequence leaves valid text.
  std::string cut = cut_chars("a\xe2\x82", 2);
  EXPECT_TRUE(is_valid_utf8(cut));
  // The two bytes of the unfinished sequence count one each, and the letter before them makes
  // three.
  EXPECT_EQ(char_count("a\xe2\x82"), 3u);
  // Bad bytes in the part taken become U+FFFD, one each; a real U+FFFD stays one.
  EXPECT_EQ(cut_chars("a\xff"
                      "b\xc0\xaf"
                      "c",
                      4),
            "a\uFFFD"
            "b\uFFFD");
  // The real U+FFFD is three bytes but one character, so the three taken from index 1 are it, the
  // y and the bad byte.
  EXPECT_EQ(substr_chars("x\uFFFDy\xff", 1, 3), "\uFFFDy\uFFFD");
  EXPECT_EQ(substr_chars("\xff"
                         "ab",
                         1, 2),
            "ab");
}

TEST(Unicode, InvalidUtf8IsReplaced) {
  struct Case {
    std::string in;
    bool valid;
    std::string sanitized;
  } cases[] = {
      {"plain", true, "plain"},
      {"ok ب 😀", true, "ok ب 😀"},
      {"a\xff"
       "b",
       false, "a\uFFFDb"},
      {"\xc0\xaf", false, "\uFFFD\uFFFD"},            // overlong "/"
      {"\xed\xa0\x80", false, "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"end\xe2\x82", false, "end\uFFFD\uFFFD"},  // truncated
      {"\uFFFD", true, "\uFFFD"},                 // a real replacement char is valid
  };
  // Replacement goes byte by byte, not sequence by sequence: the four bytes F4 90 80 80, a value
  // above U+10FFFF, give four U+FFFD.
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(sanitize_utf8(c.in), c.sanitized) << c.in;
    EXPECT_TRUE(is_valid_utf8(sanitize_utf8(c.in)));
  }
}

TEST(Unicode, CodePointRoundTripAndTrim) {
  std::u32string u = to_u32("aب😀");
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[1], U'ب');
  EXPECT_EQ(to_utf8(u), "aب😀");
  EXPECT_EQ(to_utf8(char32_t(0xD800)), "\uFFFD");
  // A byte offset: it starts on the first byte of the two-byte letter and ends at 3, just past it.
  std::size_t pos = 1;
  EXPECT_EQ(next_code_point("aب", pos), U'ب');
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(trim_unicode("\u00A0\t سلام \u3000\n"), "سلام");
  EXPECT_EQ(trim_unicode("   "), "");
}

}  // namespace
}  // namespace qv
