#pragma once
// The request handler of every account's website: the checks of each request (host,
// website switch, origin, rate, body size), the answers with their security headers,
// and the routing of GET, HEAD and POST. The customer chat, the admin panel and the
// first-run setup register their own handlers; until a module is present its paths
// answer as unknown paths.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.hpp"
#include "net/http_server.hpp"

namespace qv {

class Account;

// The account whose website serves the running request (nullptr outside one).
Account* serving_account();
// Binds the serving account and the current account for a scope.
class using_serving {
 public:
  explicit using_serving(Account* acc);
  ~using_serving();
  using_serving(const using_serving&) = delete;
  using_serving& operator=(const using_serving&) = delete;

 private:
  Account* prev_;
  struct Bind;
  std::unique_ptr<Bind> bind_;
};

// Sent on every website answer, in this order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SECURITY_HEADERS{{
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
     "media-src 'self' blob:; connect-src 'self'; font-src 'self'; frame-ancestors 'none'; "
     "base-uri 'none'; form-action 'self'"},
    {"Permissions-Policy", "camera=(), microphone=(self), geolocation=()"},
    {"Cache-Control", "no-store"},
}};

// Host names under the tunnel provider's quick-tunnel domain are always this website.
inline constexpr std::string_view QUICK_TUNNEL_SUFFIX = ".trycloudflare.com";
inline constexpr std::size_t WEB_BODY_LIMIT = 200000;
inline constexpr std::size_t WEB_ADMIN_ACTION_LIMIT = 8000000;

// One request to one account's website.
class WebHandler {
 public:
  WebHandler(HttpRequest& req, Account* acc) : req_(req), acc_(acc) {}

  HttpRequest& request() { return req_; }
  Account* account() const { return acc_; }
  std::string path() const { return std::string(req_.path()); }

  // ---- the frame
  bool host_ok() const;
  bool same_origin() const;
  // Made on this computer to a local name, and not carried in by the tunnel or a proxy.
  bool local_request() const;
  std::string client_ip() const { return req_.client_ip(); }
  bool is_https() const;
  std::optional<std::string> cookie(std::string_view name) const { return req_.cookie(name); }
  std::pair<std::string, std::string> set_cookie(std::string_view name, std::string_view value,
                                                 long long max_age,
                                                 std::string_view path = "/") const;
  Json body_json(std::size_t limit = WEB_BODY_LIMIT) { return req_.body_json(limit); }

  // ---- answers
  HttpResponse send_bytes(int code, std::string body, std::string_view ctype,
                          const HttpHeaders& extra = {}) const;
  HttpResponse send_json(const Json& obj, int code = 200, const HttpHeaders& extra = {}) const;

  // ---- routes
  HttpResponse do_GET();
  HttpResponse do_HEAD() { return do_GET(); }
  HttpResponse do_POST();
  // Runs a method's route under the error guard.
  HttpResponse handle();

 private:
  HttpResponse logo();

  HttpRequest& req_;
  Account* acc_;
};

// ---- modules that register their routes -------------------------------------------

using WebRoute = std::function<HttpResponse(WebHandler&)>;
using WebPrefixRoute = std::function<HttpResponse(WebHandler&, std::string_view rest)>;
using WebJsonRoute = std::function<HttpResponse(WebHandler&, Json& body)>;

// GET routes of other modules: exact paths (/api/me, /api/poll, /admin/api/state, ...)
// and the media prefixes (/media/, /api/media/, /admin/media/).
void web_register_get(std::string path, WebRoute route);
void web_register_get_prefix(std::string prefix, WebPrefixRoute route);
// POST routes that read their own body (/admin/api/upload, /admin/api/restore, /api/voice).
void web_register_raw_post(std::string path, WebRoute route);
// POST routes that take the JSON body (/api/auth/*, /api/send, /admin/api/login, ...).
void web_register_post(std::string path, WebJsonRoute route);

// The admin panel's session checks, installed by the admin module.
struct WebAdminHooks {
  // True when the token names a live session of the serving account (this moves its
  // expiry, as every lookup does).
  std::function<bool(const std::string& token)> session_live;
  // Checks the request's admin session; nullopt when it may go on, else the refusal.
  std::function<std::optional<HttpResponse>(WebHandler&, bool csrf)> auth;
};
void web_register_admin(WebAdminHooks hooks);
// The installed admin hooks; none until the admin module is present.
std::optional<WebAdminHooks> web_admin_hooks();

// The first-run setup page, installed by the setup module.
struct WebSetupHooks {
  std::function<Json()> status;
  std::function<std::string()> page_html;
  std::string_view script;
  std::function<Json(const Json& body)> api;
  std::function<Json()> details;  // the status command's lines for a person
};
void web_register_setup(WebSetupHooks hooks);

// The built-in emoji table's JSON text, installed by the module that holds it.
void web_register_emoji_data(std::string_view json_text);
// The tunnel's status ({"state", "url", ...}) of the serving account, installed by the
// tunnel module; without it the tunnel counts as not running.
void web_register_tunnel_status(std::function<Json(Account&)> status);

// What server mode tells the website, installed by the server layer.
struct WebServerMode {
  std::function<bool()> on;                 // the headless server mode runs
  std::function<std::string()> stop_token;  // the stop command's token ("" when none)
  std::function<bool()> stop;               // sets the stop event; false when there is none
  std::function<bool()> has_users;          // a staff user exists
};
void web_register_server_mode(WebServerMode mode);

// Forgets every registration (tests).
void web_reset_registrations();

// The website's handler for one account's server.
HttpHandler make_web_handler(Account* acc);

// True when the admin panel can be used: its switch is on and a staff user exists.
bool admin_available();

}  // namespace qv
