#pragma once
// The remote admin panel's server side: staff sign-in and sessions, the one action
// route with its permission table, the state document cut per user, picture uploads
// and the restore of an uploaded backup, and the flags that ask the desktop window
// to rebuild or lock itself.
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "accounts/password_vault.hpp"
#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "net/http_server.hpp"
#include "services/settings_save.hpp"

namespace qv {

class Account;
class WebHandler;

// ---- sessions ------------------------------------------------------------------

inline constexpr double ADMIN_SESSION_SECONDS = 28800;
inline constexpr double ADMIN_SESSION_SLIDE = 1800;
// However busy, a session ends this long after its sign-in; the cookie lives as long.
inline constexpr double ADMIN_SESSION_CAP = 43200;
// Wrong sign-ins from this computer this close together are no person typing.
inline constexpr std::size_t ADMIN_FAIL_BURST = 5;
inline constexpr double ADMIN_FAIL_BURST_SECONDS = 5;

// One signed-in browser. `expires`, `u` and `reveal` are shared by the concurrent
// requests of that browser: read and write them only under ADMIN_LOCK (the accessors).
struct AdminSession {
  double expires = 0;
  double cap = 0;  // sign-in + ADMIN_SESSION_CAP: `expires` never passes it
  std::string csrf;
  std::string user;
  Json u;
  bool reveal = false;
  std::string pw_stamp;  // the user's password stamp: a new password ends the session

  Json user_record() const;
  bool revealed() const;
  void set_reveal(bool on);
  void set_user_record(Json rec);
  std::string password_stamp() const;
  void set_password_stamp(std::string stamp);
};
using AdminSessionPtr = std::shared_ptr<AdminSession>;

std::mutex& ADMIN_LOCK();
// Live sessions (expired ones are dropped at each sign-in); tests read the size.
std::size_t admin_session_count();
// The live session of a cookie value, its expiry moved; `at_cap`, when given, tells
// whether a session found dead ran until its cap.
std::optional<AdminSessionPtr> admin_session_get(std::string_view token, bool* at_cap = nullptr);
void admin_sessions_drop_all();
void admin_session_end(std::string_view token);

// Where the request was typed, for the vault's counting of wrong passwords.
SignInFrom admin_sign_in_from(const WebHandler& h);
// Tests: forgets the wrong sign-ins from this computer and the warning about them.
void admin_reset_failure_burst();
HttpResponse admin_login(WebHandler& h, const Json& body);
HttpResponse admin_logout(WebHandler& h);
// The session when the request may go on; else `refusal` holds the answer.
AdminSessionPtr admin_auth(WebHandler& h, bool csrf, std::optional<HttpResponse>& refusal);
Account* admin_target(WebHandler& h, const Json* body = nullptr);

// ---- remote window flags ----------------------------------------------------------

void remote_ui(std::string_view flag);  // "lock" or "rebuild"
Json remote_ui_take();                  // {lock, rebuild}, then both false

// ---- actions -------------------------------------------------------------------------

struct ActionArea {
  std::string_view action;
  std::string_view area;
  int level;
};
extern const std::array<ActionArea, 70> ADMIN_ACTION_AREAS;
// Who sees a media file in the panel, by what the file is (admin_media_kind): any
// row of its kind whose level the user holds lets it through.
extern const std::array<ActionArea, 4> ADMIN_MEDIA_AREAS;
// "rules" for rule pictures and the logo (in use, or uploaded for them), else
// "customer" (voice notes and pictures of chats and complaints).
std::string_view admin_media_kind(const Json& doc, std::string_view name);
inline constexpr std::array<std::string_view, 2> PROTECTED_LOGS{"error", "system"};
inline constexpr std::array<std::string_view, 1> ADMIN_PROTECTED_ACTIONS{"plugin_install"};
inline constexpr std::array<std::string_view, 7> MASTER_ONLY_ACTIONS{
    "logout_whatsapp", "acc_add",     "acc_remove", "domain_request",
    "plugin_install",  "sub_request", "sub_rename"};

// A dispatcher's answer: (ok, message) and optional extra answer fields.
struct ActionResult {
  bool ok = false;
  std::string message;
  Json extra;  // a map, or null
  ActionResult() = default;
  ActionResult(bool o, std::string m, Json e = nullptr)
      : ok(o), message(std::move(m)), extra(std::move(e)) {}
  ActionResult(const SvcResult& r) : ok(r.ok), message(r.message) {}  // NOLINT
  // The corrected keys travel beside the message.
  ActionResult(const SettingsSaveResult& r) : ok(r.ok), message(r.message) {  // NOLINT
    if (!r.corrected.empty()) extra = Json{{"corrected", r.corrected}};
  }
};

HttpResponse admin_do(WebHandler& h, Json& body);
// The signed-in user's password typed again for an action, checked by the vault
// as a sign-in where it was typed.
bool admin_password_again(Json& body);
// Where the action's request was typed, as admin_do marks the body.
inline SignInFrom admin_body_from(const Json& body) {
  auto it = body.find("_here");
  return it != body.end() && it->is_boolean() && it->get<bool>() ? SignInFrom::web_here
                                                                 : SignInFrom::remote;
}
ActionResult admin_action(const std::string& a, Json& body);
ActionResult admin_action_more(const std::string& a, Json& body, const std::string& jid);

// The optional components, in the order the panel lists them.
inline constexpr std::array<std::string_view, 6> COMPONENT_KEYS{"node",        "engine", "qrcode",
                                                                "cloudflared", "voice",  "mysql"};
// The component manager and the resource monitor as the panel sees them; each hook
// left empty reaches the program's own manager (tests replace them).
struct AdminComponentHooks {
  std::function<bool(const std::string& key)> installed;
  std::function<bool()> any_busy;
  std::function<Json(const std::string& key)> install;  // {status, message}
  std::function<Json(const std::string& key)> job;      // {busy, progress, text, ok}
  std::function<Json()> usage;                          // the resource monitor's snapshot
};
void set_admin_component_hooks(AdminComponentHooks hooks);
AdminComponentHooks admin_component_hooks();

// The most of a log file's tail that log_file hands over.
inline constexpr std::uint64_t ADMIN_LOG_TAIL = 8000000;

// Waits of the deferred work; tests shorten them.
struct AdminTimings {
  std::chrono::milliseconds restart_delay{1500};
};
AdminTimings admin_timings();
void set_admin_timings(AdminTimings t);
// Restarts the current account's website after the timings' delay, in a thread of
// its own, so the answer that asked for it goes out first.
void restart_website_soon();

// ---- state ------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 7> ADMIN_LOCKED_SETTINGS{
    "ui_language", "ui_theme",     "web_admin_enabled", "web_enabled",
    "web_domain",  "web_sub_host", "web_sub_token"};
inline constexpr std::array<std::string_view, 2> ADMIN_SECRET_SETTINGS{"gemini_key",
                                                                       "mysql_password"};

Json safe_settings(const Json& snap);
Json admin_state(bool revealed, const Json& user);
Json components_view();

// ---- files ----------------------------------------------------------------------------------

inline constexpr std::uint64_t ADMIN_PICTURE_LIMIT = 5242880;
inline constexpr std::uint64_t ADMIN_RESTORE_LIMIT = 60000000;
HttpResponse admin_upload(WebHandler& h);
HttpResponse admin_restore(WebHandler& h);
SettingsSaveResult admin_restore_upload(std::string_view raw, std::string_view password,
                                        const Json& user, SignInFrom from);

// Registers the panel's routes and session hooks with the website front and the
// settings save.
void admin_register();

}  // namespace qv
