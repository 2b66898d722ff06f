/*
 * Compares colour shading, gradient text and font choice with exact strings, and walks the theme
 * table so that a colour of the wrong length is reported with its theme and key.
 */
#include "records/themes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Above 1 the excess moves each channel towards white: 128 at 1.5 gives 128 + 127 * 0.5 = 191.5,
// cut to bf. Below 1 the channel is multiplied: 128 * 0.5 = 64, hex 40.
TEST(Themes, ShadeLightensDarkensTruncatesAndClamps) {
  struct Case {
    const char* in;
    double factor;
    const char* out;
  } cases[] = {
      {"#808080", 1.5, "#bfbfbf"},  {"#808080", 0.5, "#404040"}, {"#808080", 1, "#808080"},
      {"#ffffff", 2.5, "#ffffff"},  {"#123456", -1, "#000000"},  {"#d8b45f", 1.1, "#dbbb6f"},
      {"#b48a35", 0.85, "#99752d"}, {"d8b45f", 1.1, "#dbbb6f"},  {"##D8B45F", 1, "#d8b45f"},
      {"#808080ff", 1, "#808080"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::shade(c.in, c.factor), c.out) << c.in << " " << c.factor;
  // Fewer than six hex digits, or a letter outside hex, throws; digits after the sixth are
  // ignored.
  for (const char* bad : {"", "#12345", "#12345g", "red", "#"})
    EXPECT_THROW(qv::shade(bad, 1.0), std::invalid_argument) << bad;
}

TEST(Themes, GradientText) {
  EXPECT_EQ(qv::grad("#111111", "#222222"),
            "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #111111, stop:1 #222222)");
  EXPECT_EQ(qv::grad("#111111", "#222222", true),
            "qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #111111, stop:1 #222222)");
}

TEST(Themes, FontsAndColourKeys) {
  EXPECT_EQ(qv::font_for_lang("hi"), "Nirmala UI");
  EXPECT_EQ(qv::font_for_lang("ur"), "Segoe UI");
  EXPECT_EQ(qv::font_for_lang("xx"), "Segoe UI");
  // Seven is the "#" plus six digits.
  for (const auto& t : qv::THEMES)
    for (auto k : qv::THEME_COLOR_KEYS) EXPECT_EQ(t.color(k).size(), 7u) << t.key << " " << k;
}

}  // namespace
