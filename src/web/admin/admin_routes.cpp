// The admin panel's routes and hooks on every account's website.
#include <zlib.h>

#include <algorithm>
#include <optional>

#include "accounts/account.hpp"
#include "accounts/app_config.hpp"
#include "accounts/permissions.hpp"
#include "base/context.hpp"
#include "base/unicode.hpp"
#include "services/settings_save.hpp"
#include "store/database.hpp"
#include "text/emoji.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"
#include "web/admin/admin_state_parts.hpp"
#include "web/chat/web_chat.hpp"
#include "web/front/web_handler.hpp"

namespace qv {

const std::array<ActionArea, 4> ADMIN_MEDIA_AREAS{{
    {"customer", "complaints", 1},
    {"customer", "members", 1},
    {"rules", "rules", 1},
    {"rules", "settings", 1},
}};

std::string_view admin_media_kind(const Json& doc, std::string_view name) {
  if (name.starts_with("rule_") || name.starts_with("logo_")) return "rules";
  return public_media_names(doc).contains(std::string(name)) ? "rules" : "customer";
}

namespace {

HttpResponse media_route(WebHandler& h, std::string_view rest) {
  std::optional<HttpResponse> refusal;
  auto s = admin_auth(h, false, refusal);
  if (!s) return std::move(*refusal);
  const std::string name = url_decode(rest);
  const std::string_view kind = DB().read([&](const Json& d) { return admin_media_kind(d, name); });
  const Json u = s->user_record();
  const bool allowed =
      std::any_of(ADMIN_MEDIA_AREAS.begin(), ADMIN_MEDIA_AREAS.end(), [&](const ActionArea& row) {
        return row.action == kind && perm_level(u, row.area) >= row.level;
      });
  if (!allowed) return h.send_json(Json{{"ok", false}, {"message", tr("m_no_permission")}}, 403);
  return web_media(h, rest, std::nullopt);
}

// The encodings of `accept` the state may go in: gzip before deflate, none for
// "identity" only or a weight of 0.
std::string_view state_encoding(std::string_view accept) {
  bool gzip = false, deflate = false;
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    std::string item = ascii_lower(std::string(accept.substr(0, comma)));
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    std::erase(item, ' ');
    std::erase(item, '\t');
    const std::size_t semi = item.find(';');
    const std::string name = item.substr(0, semi);
    const bool refused = semi != std::string::npos && item.substr(semi) == ";q=0";
    if (refused) continue;
    if (name == "gzip") gzip = true;
    if (name == "deflate") deflate = true;
  }
  return gzip ? "gzip" : deflate ? "deflate" : "";
}

// zlib's stream in the gzip or zlib wrapper; nullopt when it fails (sent plain then).
std::optional<std::string> compressed(const std::string& body, std::string_view encoding) {
  z_stream z{};
  const int bits = encoding == "gzip" ? 15 + 16 : 15;
  if (deflateInit2(&z, 1, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string out(deflateBound(&z, body.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// Answers under this size go plain: a compressed one would hardly be smaller.
constexpr std::size_t kCompressFrom = 1400;

HttpResponse state_route(WebHandler& h) {
  std::optional<HttpResponse> refusal;
  auto s = admin_auth(h, false, refusal);
  if (!s) return std::move(*refusal);
  const auto have = h.request().header("X-State-Have");
  const bool revealed = s->revealed();
  const Json user = s->user_record();
  std::string body;
  {
    Account* target = admin_target(h);
    using_account bind(target);
    StateBuild b = admin_state_parts(revealed, user);
    admin_state_cut(b, revealed, user);
    if (!have) {
      // Other callers get the whole document as it always was, token inside.
      return h.send_bytes(200, admin_state_text(b, s->csrf), "application/json; charset=utf-8");
    }
    // Whatever the user sees changing as a whole makes the panel take a whole state.
    std::string view = current_account().id();
    view += revealed ? "|r|" : "|h|";
    for (const auto& p : b.parts)
      if (p.key == "me") view += *p.text;
    view += '|' + current_lang() + '|' + text_or_empty(APP_CFG().get("ui_theme"));
    view += '|' + std::to_string(b.root) + '|' + s->csrf;
    body = admin_state_changes(b, *have, text_hash(view));
  }
  // The token goes in a header: a compressed answer also carries text customers
  // chose, and the two must not share a compression window.
  HttpHeaders extra{{"X-CSRF-Token", s->csrf}, {"Vary", "Accept-Encoding"}};
  const std::string_view encoding = state_encoding(h.request().header_or("Accept-Encoding"));
  if (!encoding.empty() && body.size() >= kCompressFrom)
    if (auto z = compressed(body, encoding)) {
      body = std::move(*z);
      extra.emplace_back("Content-Encoding", std::string(encoding));
    }
  return h.send_bytes(200, std::move(body), "application/json; charset=utf-8", extra);
}

}  // namespace

void admin_register() {
  WebAdminHooks hooks;
  hooks.session_live = [](const std::string& token) {
    return admin_session_get(token).has_value();
  };
  hooks.auth = [](WebHandler& h, bool csrf) -> std::optional<HttpResponse> {
    std::optional<HttpResponse> refusal;
    if (admin_auth(h, csrf, refusal)) return std::nullopt;
    return refusal;
  };
  web_register_admin(hooks);
  web_register_emoji_data(EMOJI_DATA_JSON);
  web_register_post("/admin/api/login",
                    [](WebHandler& h, Json& body) { return admin_login(h, body); });
  web_register_post("/admin/api/logout", [](WebHandler& h, Json&) { return admin_logout(h); });
  web_register_post("/admin/api/action", admin_do);
  web_register_get("/admin/api/state", state_route);
  web_register_raw_post("/admin/api/upload", admin_upload);
  web_register_raw_post("/admin/api/restore", admin_restore);
  web_register_get_prefix("/admin/media/", media_route);
  set_admin_sessions_drop_hook([] { admin_sessions_drop_all(); });
}

}  // namespace qv
