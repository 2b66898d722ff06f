// The admin panel's routes and hooks on every account's website.
#include <algorithm>

#include "accounts/account.hpp"
#include "accounts/permissions.hpp"
#include "core/context.hpp"
#include "core/helpers.hpp"
#include "services/settings_save.hpp"
#include "store/database.hpp"
#include "text/emoji.hpp"
#include "text/strings.hpp"
#include "web/admin_api.hpp"
#include "web/web_chat.hpp"
#include "web/web_handler.hpp"

namespace qv {

// Each row gives a media kind, an area and the level needed there. One matching row is enough: a
// user with level 1 in members sees customer media without any right in complaints.
const std::array<ActionArea, 4> ADMIN_MEDIA_AREAS{{
    {"customer", "complaints", 1},
    {"customer", "members", 1},
    {"rules", "rules", 1},
    {"rules", "settings", 1},
}};

// The prefix decides first, so a name such as rule_7.png is "rules" without a look at the
// document. A name that is neither prefixed nor public falls to "customer", which needs complaints
// or members.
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
  const std::string_view kind =
      DB().read([&](const Json& d) { return admin_media_kind(d, name); });
  // The rights come from the session's own user record, and are checked before web_media gets to
  // answer.
  const Json u = s->user_record();
  const bool allowed = std::any_of(ADMIN_MEDIA_AREAS.begin(), ADMIN_MEDIA_AREAS.end(),
                                   [&](const ActionArea& row) {
                                     return row.action == kind && perm_level(u, row.area) >= row.level;
                                   });
  if (!allowed) return h.send_json(Json{{"ok", false}, {"message", tr("m_no_permission")}}, 403);
  return web_media(h, rest, std::nullopt);
}

HttpResponse state_route(WebHandler& h) {
  std::optional<HttpResponse> refusal;
  auto s = admin_auth(h, false, refusal);
  if (!s) return std::move(*refusal);
  Json doc;
  {
    // The binding must be in place before admin_state runs, since the state is built for the
    // current account. It ends with the block, and the csrf token is added afterwards because
    // admin_state leaves it out.
    using_account bind(admin_target(h));
    doc = admin_state(s->revealed(), s->user_record());
  }
  doc["csrf"] = s->csrf;
  return h.send_json(doc);
}

}  // namespace

void admin_register() {
  WebAdminHooks hooks;
  hooks.session_live = [](const std::string& token) {
    return admin_session_get(token).has_value();
  };
  // An empty result means the request may go on; a filled one is the refusal to send back.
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
