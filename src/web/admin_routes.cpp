// The admin panel's routes and hooks on every account's website.
#include "accounts/account.hpp"
#include "core/context.hpp"
#include "services/settings_save.hpp"
#include "text/emoji.hpp"
#include "web/admin_api.hpp"
#include "web/web_chat.hpp"
#include "web/web_handler.hpp"

namespace qv {

namespace {

HttpResponse state_route(WebHandler& h) {
  std::optional<HttpResponse> refusal;
  auto s = admin_auth(h, false, refusal);
  if (!s) return std::move(*refusal);
  Json doc;
  {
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
  web_register_get_prefix("/admin/media/", [](WebHandler& h, std::string_view rest) {
    std::optional<HttpResponse> refusal;
    if (!admin_auth(h, false, refusal)) return std::move(*refusal);
    return web_media(h, rest, std::nullopt);
  });
  set_admin_sessions_drop_hook([] { admin_sessions_drop_all(); });
}

}  // namespace qv
