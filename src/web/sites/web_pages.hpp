#pragma once
// The website's page shells, theme style sheet, logo and built-in static assets.
// Everything works on the account bound to the running request.
#include <span>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "records/themes.hpp"

namespace qv {

// The theme the website uses: web_theme, else (auto or unknown) the window's
// ui_theme, else DEFAULT_THEME.
std::string web_theme_key();
const ThemePalette& web_palette();
std::string web_theme_css();
std::string web_logo_svg();
// "chat" for the chat page; any other kind gives the admin panel's shell.
std::string web_page(std::string_view kind);
// & < > and " replaced; safe in element content and double-quoted attributes only.
std::string esc(std::string_view text);

// The business name the website shows: web_business_name, else the engine's own name,
// else "Support" in the interface language. `d`: a document, or null for the current account's live
// one.
std::string web_site_name(const Json* d = nullptr);

struct WebStaticFile {
  std::string_view path;
  std::string_view content_type;
  std::string_view text;
};
// The built-in assets by request path; nullptr for any other path.
const WebStaticFile* web_static(std::string_view path);
// Every built-in asset, in table order: the four page assets, then the admin
// panel's modules as /static/admin/<name>.js.
std::span<const WebStaticFile> WEB_STATIC();

}  // namespace qv
