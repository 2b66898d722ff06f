#include "web/sites/web_pages.hpp"

#include <array>
#include <deque>
#include <span>
#include <vector>

#include "base/context.hpp"
#include "base/embedded.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "engine/engine_manager.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace qv {

std::span<const EmbeddedFile> embedded_web_assets();

namespace {

Json current_setting(std::string_view key) {
  return DB().read([&](const Json& d) { return setting(d, key); });
}

std::string_view asset(std::string_view name) {
  for (const auto& f : embedded_web_assets())
    if (f.name == name) return f.data;
  return {};
}

// The 22 colours the website reads, in the style sheet's order.
constexpr std::array<std::string_view, 22> kCssColors = {
    "bg1",         "bg2",          "panel",   "panel2",      "border",  "text",
    "muted",       "accent1",      "accent2", "accent_text", "header1", "header2",
    "header_text", "header_muted", "input",   "sel",         "tab",     "alt",
    "ok",          "wait",         "bad",     "info"};

}  // namespace

std::string web_theme_key() {
  std::string k = text_of(current_setting("web_theme"));
  if (k.empty()) k = "auto";
  if (!find_theme(k)) {
    k = text_of(current_setting("ui_theme"));
    if (k.empty()) k = std::string(DEFAULT_THEME);
  }
  return find_theme(k) ? k : std::string(DEFAULT_THEME);
}

const ThemePalette& web_palette() { return theme_or_default(web_theme_key()); }

std::string web_theme_css() {
  const ThemePalette& p = web_palette();
  std::string out = ":root{";
  bool first = true;
  for (auto key : kCssColors) {
    if (!first) out += ';';
    first = false;
    out += "--";
    for (char c : key) out += c == '_' ? '-' : c;
    out += ':';
    out += p.color(key);
  }
  out += ";color-scheme:";
  out += p.dark ? "dark" : "light";
  out += "}\n";
  return out;
}

std::string web_logo_svg() {
  const ThemePalette& p = web_palette();
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">";
  s += "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">";
  s += "<stop offset=\"0\" stop-color=\"" + std::string(p.accent1) + "\"/>";
  s += "<stop offset=\"1\" stop-color=\"" + std::string(p.accent2) + "\"/>";
  s += "</linearGradient></defs>";
  s += "<rect width=\"64\" height=\"64\" rx=\"14\" fill=\"url(#g)\"/>";
  s += "<path d=\"M17 19h30v21H27l-10 9z\" fill=\"none\" stroke=\"" + std::string(p.accent_text) +
       "\" stroke-width=\"4.5\" stroke-linejoin=\"round\"/>";
  s += "</svg>";
  return s;
}

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string web_site_name(const Json* d) {
  std::string name;
  if (d && d->is_object() && !d->empty())
    name = trim(text_of(setting(*d, "web_business_name")));
  else
    name = trim(text_of(current_setting("web_business_name")));
  if (!name.empty()) return name;
  try {
    const Json me = ENGINE().status().me;
    if (me.is_object()) name = trim(text_of(me.value("name", Json())));
  } catch (const std::exception&) {
    // no engine for this account: no name from it
  }
  // The last resort is a word of the shop's own language, as the rest of its page.
  return name.empty() ? tr("web_support") : name;
}

std::string web_page(std::string_view kind) {
  bool chat = kind == "chat";
  std::string css = chat ? "/static/chat.css" : "/static/admin.css";
  std::string js = chat ? "/static/chat.js" : "/static/admin.js";
  std::string title = chat ? web_site_name() : std::string(APP_NAME);
  std::string lang = current_lang();
  if (!is_lang_code(lang)) lang = "en";
  std::string dir = (lang == "ur" || lang == "ar") ? "rtl" : "ltr";
  std::string h = "<!doctype html>";
  h += "<html lang=\"" + lang + "\" dir=\"" + dir + "\"><head>";
  h += "<meta charset=\"utf-8\">";
  h += "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1,viewport-fit=cover\">";
  h += "<meta name=\"theme-color\" content=\"" + esc(web_palette().header2) + "\">";
  h += "<meta name=\"robots\" content=\"noindex,nofollow\">";
  h += "<title>" + esc(title) + "</title>";
  h += "<link rel=\"icon\" href=\"/logo.svg\">";
  h += "<link rel=\"stylesheet\" href=\"/theme.css\">";
  h += "<link rel=\"stylesheet\" href=\"" + css + "\">";
  // Both pages are sets of modules; a module script is deferred by itself.
  h += "<script type=\"module\" src=\"" + js + "\"></script>";
  h += "</head><body><div id=\"app\"></div><noscript>Please enable JavaScript.</noscript>";
  h += "</body></html>";
  return h;
}

std::span<const WebStaticFile> WEB_STATIC() {
  static const std::vector<WebStaticFile> table = [] {
    constexpr std::string_view js = "text/javascript; charset=utf-8";
    std::vector<WebStaticFile> t{
        {"/static/chat.css", "text/css; charset=utf-8", asset("chat.css")},
        {"/static/chat.js", js, asset("chat.js")},
        {"/static/admin.css", "text/css; charset=utf-8", asset("admin.css")},
        {"/static/admin.js", js, asset("admin.js")},
    };
    // The pages' modules, each under its page's folder. The paths live as long as
    // the table: kept in a list that never moves.
    static std::deque<std::string> paths;
    for (const auto& f : embedded_web_assets())
      if ((f.name.starts_with("admin/") || f.name.starts_with("chat/")) && f.name.ends_with(".js"))
        t.push_back({paths.emplace_back("/static/" + std::string(f.name)), js, f.data});
    return t;
  }();
  return table;
}

const WebStaticFile* web_static(std::string_view path) {
  for (const auto& f : WEB_STATIC())
    if (f.path == path) return &f;
  return nullptr;
}

}  // namespace qv
