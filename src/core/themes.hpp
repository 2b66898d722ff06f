#pragma once
// The five built-in colour themes, as data: the desktop window, the website and the
// settings all read this one table.
#include <array>
#include <string_view>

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

}  // namespace qv
