#include "records/themes.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace qv {

const std::array<ThemePalette, 5> THEMES = {{
    {"midnight_gold", "Midnight Gold", true,      "#0d1424", "#111a2d", "#131c30", "#172238",
     "#25324d",       "#e6eaf2",       "#8c97ae", "#d8b45f", "#b48a35", "#17120a", "#0b111f",
     "#121c31",       "#f2f4f8",       "#a8b2c7", "#0f1729", "#26375c", "#121a2c", "#151f34",
     "#4cc38a",       "#e3b341",       "#ef6b6b", "#8c97ae", "#6aa7f0"},
    {"emerald_night", "Emerald Night", true,      "#0a1512", "#0e1c18", "#10201b", "#132720",
     "#21392f",       "#e2efe9",       "#88a399", "#3fbf8c", "#25936a", "#ffffff", "#08110e",
     "#0f1f19",       "#eef6f2",       "#9fbcb0", "#0b1814", "#1c4436", "#0f1d18", "#11231d",
     "#4cc38a",       "#d9b23c",       "#ef6b6b", "#88a399", "#5fb8d6"},
    {"royal_purple", "Royal Purple", true,      "#120f1d", "#171326", "#19152b", "#1e1933",
     "#332b4f",      "#ebe7f5",      "#9d94b8", "#a98bf0", "#7c5fd1", "#ffffff", "#0f0c18",
     "#1a1530",      "#f3f0fa",      "#b9b0d2", "#141124", "#33295a", "#17132a", "#1b1730",
     "#4cc38a",      "#e3b341",      "#ef6b6b", "#9d94b8", "#7fb2f0"},
    {"ocean_blue", "Ocean Blue", false,     "#eef2f7", "#e6ecf4", "#ffffff", "#f7f9fc",
     "#d3dce8",    "#1b2738",    "#627288", "#3d7fe0", "#2563c2", "#ffffff", "#17325c",
     "#1f447c",    "#ffffff",    "#c2d3ee", "#ffffff", "#dde8f8", "#edf1f7", "#f6f8fb",
     "#1d8a4f",    "#b06b0a",    "#c0392b", "#627288", "#2563c2"},
    {"pearl_white", "Pearl White", false,     "#f4f4f2", "#ecebe7", "#ffffff", "#fafaf8",
     "#dcdad3",     "#23252a",     "#6c6e74", "#2a9d6f", "#1d7f57", "#ffffff", "#1f2a2b",
     "#2a393a",     "#ffffff",     "#bfcbc9", "#ffffff", "#dcefe6", "#f0efeb", "#f8f8f6",
     "#1d8a4f",     "#a26208",     "#c0392b", "#6c6e74", "#2563c2"},
}};

const std::array<std::string_view, 5> THEME_ORDER = {"midnight_gold", "emerald_night",
                                                     "royal_purple", "ocean_blue", "pearl_white"};

std::string_view ThemePalette::color(std::string_view e) const {
  struct Entry {
    std::string_view name;
    std::string_view ThemePalette::*field;
  };
  static constexpr Entry kEntries[] = {
      {"bg1", &ThemePalette::bg1},
      {"bg2", &ThemePalette::bg2},
      {"panel", &ThemePalette::panel},
      {"panel2", &ThemePalette::panel2},
      {"border", &ThemePalette::border},
      {"text", &ThemePalette::text},
      {"muted", &ThemePalette::muted},
      {"accent1", &ThemePalette::accent1},
      {"accent2", &ThemePalette::accent2},
      {"accent_text", &ThemePalette::accent_text},
      {"header1", &ThemePalette::header1},
      {"header2", &ThemePalette::header2},
      {"header_text", &ThemePalette::header_text},
      {"header_muted", &ThemePalette::header_muted},
      {"input", &ThemePalette::input},
      {"sel", &ThemePalette::sel},
      {"tab", &ThemePalette::tab},
      {"alt", &ThemePalette::alt},
      {"ok", &ThemePalette::ok},
      {"wait", &ThemePalette::wait},
      {"bad", &ThemePalette::bad},
      {"off", &ThemePalette::off},
      {"info", &ThemePalette::info},
  };
  for (const auto& x : kEntries)
    if (x.name == e) return this->*x.field;
  return {};
}

const ThemePalette* find_theme(std::string_view key) {
  for (const auto& t : THEMES)
    if (t.key == key) return &t;
  return nullptr;
}

const ThemePalette& theme_or_default(std::string_view key) {
  const ThemePalette* t = find_theme(key);
  return t ? *t : *find_theme(DEFAULT_THEME);
}

std::string_view font_for_lang(std::string_view lang) {
  for (const auto& [code, font] : FONT_BY_LANG)
    if (code == lang) return font;
  return "Segoe UI";
}

std::string shade(std::string_view hex, double factor) {
  while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not a colour: " + std::string(hex));
  };
  if (hex.size() < 6) throw std::invalid_argument("not a colour: " + std::string(hex));
  int out[3];
  for (int i = 0; i < 3; ++i) {
    double c = digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]);
    double v = factor >= 1 ? c + (255 - c) * (factor - 1) : c * factor;
    // Truncated toward zero, then held to a channel's range.
    double t = v == v ? std::clamp(v, -1.0, 256.0) : 0.0;
    out[i] = std::clamp(static_cast<int>(t), 0, 255);
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", out[0], out[1], out[2]);
  return buf;
}

std::string grad(std::string_view c1, std::string_view c2, bool horizontal) {
  std::string s = "qlineargradient(x1:0, y1:0, x2:";
  s += horizontal ? "1, y2:0" : "0, y2:1";
  s += ", stop:0 ";
  s += c1;
  s += ", stop:1 ";
  s += c2;
  s += ")";
  return s;
}

}  // namespace qv
