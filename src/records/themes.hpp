#pragma once
// The five built-in colour themes, as data: the desktop window, the website and the
// settings all read this one table.
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

struct ThemePalette {
  std::string_view key;
  std::string_view name;  // display text, never translated
  bool dark;
  std::string_view bg1, bg2, panel, panel2, border, text, muted, accent1, accent2, accent_text,
      header1, header2, header_text, header_muted, input, sel, tab, alt, ok, wait, bad, off, info;

  // A colour entry by its name ("bg1", "accent_text", ...); empty for an unknown name.
  std::string_view color(std::string_view entry) const;
};

// In menu order.
extern const std::array<ThemePalette, 5> THEMES;
extern const std::array<std::string_view, 5> THEME_ORDER;
inline constexpr std::string_view DEFAULT_THEME = "midnight_gold";

// The palette of `key`, or nullptr when no theme has that key.
const ThemePalette* find_theme(std::string_view key);
// The palette of `key`, else that of DEFAULT_THEME.
const ThemePalette& theme_or_default(std::string_view key);

// The 23 colour entries of a palette, in table order.
inline constexpr std::array<std::string_view, 23> THEME_COLOR_KEYS{
    "bg1",         "bg2",          "panel",   "panel2",      "border",  "text",
    "muted",       "accent1",      "accent2", "accent_text", "header1", "header2",
    "header_text", "header_muted", "input",   "sel",         "tab",     "alt",
    "ok",          "wait",         "bad",     "off",         "info"};

// Interface font family by language; other languages get "Segoe UI".
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> FONT_BY_LANG{
    {{"en", "Segoe UI"},
     {"ro", "Segoe UI"},
     {"ur", "Segoe UI"},
     {"hi", "Nirmala UI"},
     {"ar", "Segoe UI"}}};
std::string_view font_for_lang(std::string_view lang);

// Lightens (factor >= 1, towards white) or darkens (below 1, towards black) a
// "#rrggbb" colour; channels are truncated, not rounded. Throws
// std::invalid_argument when the text does not start with six hex digits.
std::string shade(std::string_view hex_color, double factor);
// A style-sheet linear gradient, top to bottom or left to right.
std::string grad(std::string_view c1, std::string_view c2, bool horizontal = false);

}  // namespace qv
