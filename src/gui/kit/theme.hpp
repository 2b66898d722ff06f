#pragma once
// The current palette and everything of the look made from it: the Qt palette,
// the application style sheet and its painted images.
#include <QPalette>
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// The current theme: its 25 entries ("name", "dark", 23 colours) plus "key".
// One object for the whole run, emptied and refilled in place by set_theme.
Json& CUR();
// Makes `key` current; an unknown key gives the default theme.
void set_theme(std::string_view key);
// The palette of a built-in theme as entries (no "key").
Json theme_entries(std::string_view key);

// A tone ("ok", "wait", "bad", "off", "info") or colour entry of CUR as a colour
// text; anything else gives the theme's "off" colour.
std::string tone_color(std::string_view tone);
QPalette build_palette(const Json& t);

// Painted style-sheet images by name ("check", "down", "up"): file paths with "/".
using UiAssets = std::map<std::string, std::string>;
// The latest images the look was built with; empty after a failed painting.
UiAssets& UI_ASSETS();
// Paints the three images of `t` into BASE_DIR/ui_assets/<key>/; an empty map
// (and one error entry) when any of them cannot be painted or saved.
UiAssets make_ui_assets(const Json& t);
// The application style sheet for palette `t`; image rules only for given images.
QString build_qss(const Json& t, const UiAssets& assets = {});

// The interface font families for `lang`, first choice first: the table's
// family where this machine has it for the language's script, else the script's
// Noto family (any family of the script without it). A family without the
// script would leave each glyph to some fallback font, and letters drawn from
// two fonts do not join. A script family without "…" gets a Latin family with
// no letter of the script in front, for the "…" of cut texts.
QStringList ui_font_families(std::string_view lang);

}  // namespace qv
