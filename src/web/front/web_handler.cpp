#include "web/front/web_handler.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "accounts/account.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/front/rate_limiter.hpp"
#include "web/sites/web_pages.hpp"

namespace qv {

// ---------------------------------------------------------------- serving account

namespace {
thread_local Account* t_serving = nullptr;
}  // namespace

struct using_serving::Bind {
  explicit Bind(Account* a) : acc(a) {}
  using_account acc;
};

Account* serving_account() { return t_serving; }

using_serving::using_serving(Account* acc) : prev_(t_serving), bind_(std::make_unique<Bind>(acc)) {
  t_serving = acc;
}

using_serving::~using_serving() { t_serving = prev_; }

// ---------------------------------------------------------------- registrations

namespace {

struct Registry {
  std::shared_mutex mu;
  std::map<std::string, WebRoute, std::less<>> get;
  std::map<std::string, WebPrefixRoute, std::less<>> get_prefix;
  std::map<std::string, WebRoute, std::less<>> raw_post;
  std::map<std::string, WebJsonRoute, std::less<>> post;
  std::optional<WebAdminHooks> admin;
  std::optional<WebSetupHooks> setup;
  std::optional<std::string_view> emoji;
  std::function<Json(Account&)> tunnel_status;
  WebServerMode server;
};

Registry& reg() {
  static auto* r = new Registry();  // never destroyed: request threads read it at exit
  return *r;
}

template <class T>
std::optional<T> find_route(const std::map<std::string, T, std::less<>>& m, std::string_view k) {
  std::shared_lock lock(reg().mu);
  auto it = m.find(k);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

template <class T>
std::optional<T> read_reg(const std::optional<T> Registry::*field) {
  std::shared_lock lock(reg().mu);
  return reg().*field;
}

WebServerMode server_mode() {
  std::shared_lock lock(reg().mu);
  return reg().server;
}

bool server_on() {
  auto m = server_mode();
  return m.on && m.on();
}

Json current_setting(std::string_view key) {
  return DB().read([&](const Json& d) { return setting(d, key); });
}

std::string lower_trimmed(std::string_view s) { return ascii_lower(trim(s)); }

// The host of a Host value: a bracketed address whole, else the text before the last ":".
std::string host_name(std::string_view host, bool brackets) {
  std::string h = lower_trimmed(host);
  if (brackets && !h.empty() && h.front() == '[') return h;
  auto colon = h.rfind(':');
  return colon == std::string::npos ? h : h.substr(0, colon);
}

// The GET paths of the media prefixes, in the order they are tried.
constexpr std::array<std::string_view, 3> kMediaPrefixes = {"/media/", "/api/media/",
                                                            "/admin/media/"};

bool json_area(std::string_view path) {
  return path.starts_with("/api/") || path.starts_with("/admin/api/") ||
         path.starts_with("/setup/");
}

}  // namespace

void web_register_get(std::string path, WebRoute route) {
  std::unique_lock lock(reg().mu);
  reg().get[std::move(path)] = std::move(route);
}
void web_register_get_prefix(std::string prefix, WebPrefixRoute route) {
  std::unique_lock lock(reg().mu);
  reg().get_prefix[std::move(prefix)] = std::move(route);
}
void web_register_raw_post(std::string path, WebRoute route) {
  std::unique_lock lock(reg().mu);
  reg().raw_post[std::move(path)] = std::move(route);
}
void web_register_post(std::string path, WebJsonRoute route) {
  std::unique_lock lock(reg().mu);
  reg().post[std::move(path)] = std::move(route);
}
void web_register_admin(WebAdminHooks hooks) {
  std::unique_lock lock(reg().mu);
  reg().admin = std::move(hooks);
}
std::optional<WebAdminHooks> web_admin_hooks() { return read_reg(&Registry::admin); }
void web_register_setup(WebSetupHooks hooks) {
  std::unique_lock lock(reg().mu);
  reg().setup = std::move(hooks);
}
void web_register_emoji_data(std::string_view json_text) {
  std::unique_lock lock(reg().mu);
  reg().emoji = json_text;
}
void web_register_tunnel_status(std::function<Json(Account&)> status) {
  std::unique_lock lock(reg().mu);
  reg().tunnel_status = std::move(status);
}
void web_register_server_mode(WebServerMode mode) {
  std::unique_lock lock(reg().mu);
  reg().server = std::move(mode);
}
void web_reset_registrations() {
  std::unique_lock lock(reg().mu);
  auto& r = reg();
  r.get.clear();
  r.get_prefix.clear();
  r.raw_post.clear();
  r.post.clear();
  r.admin.reset();
  r.setup.reset();
  r.emoji.reset();
  r.tunnel_status = nullptr;
  r.server = {};
}

bool admin_available() {
  if (!truthy(current_setting("web_admin_enabled"))) return false;
  auto m = server_mode();
  return m.has_users && m.has_users();
}

// ---------------------------------------------------------------- the frame

bool WebHandler::host_ok() const {
  std::string name = host_name(req_.header_or("Host"), true);
  if (name.empty()) return false;
  if (name == "127.0.0.1" || name == "localhost") return true;
  if (name.size() > QUICK_TUNNEL_SUFFIX.size() && name.ends_with(QUICK_TUNNEL_SUFFIX)) return true;
  for (const char* key : {"web_sub_host", "web_domain"}) {
    std::string v = ascii_lower(trim(text_of(current_setting(key))));
    v.erase(std::remove_if(v.begin(), v.end(), [](unsigned char c) { return std::isspace(c); }),
            v.end());
    if (!v.empty() && name == v) return true;
  }
  return false;
}

bool WebHandler::same_origin() const {
  auto origin = req_.header("Origin");
  if (!origin || origin->empty()) return true;
  std::string_view o = *origin;
  std::string_view authority;
  if (auto s = o.find("//"); s != std::string_view::npos) {
    authority = o.substr(s + 2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
      authority.remove_prefix(at + 1);
  }
  return authority == req_.header_or("Host");
}

bool WebHandler::local_request() const {
  const std::string& peer = req_.peer_address();
  if (peer != "127.0.0.1" && peer != "::1") return false;
  // The tunnel adds these to every request it carries in.
  if (req_.header("CF-Connecting-IP") || req_.header("CF-Ray")) return false;
  // A proxy on this computer carries outside visitors in; it names them in these.
  if (req_.proxied()) return false;
  std::string name = host_name(req_.header_or("Host"), false);
  return name == "127.0.0.1" || name == "localhost";
}

bool WebHandler::is_https() const {
  if (ascii_lower(req_.header_or("X-Forwarded-Proto")) == "https") return true;
  auto ray = req_.header("CF-Ray");
  return ray && !ray->empty();
}

std::pair<std::string, std::string> WebHandler::set_cookie(std::string_view name,
                                                           std::string_view value,
                                                           long long max_age,
                                                           std::string_view path) const {
  std::string v = std::string(name) + "=" + std::string(value) + "; Path=" + std::string(path) +
                  "; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(max_age);
  if (is_https()) v += "; Secure";
  return {"Set-Cookie", v};
}

// ---------------------------------------------------------------- answers

HttpResponse WebHandler::send_bytes(int code, std::string body, std::string_view ctype,
                                    const HttpHeaders& extra) const {
  HttpResponse r(code);
  r.header("Content-Type", std::string(ctype));
  r.header("Content-Length", std::to_string(body.size()));
  bool own_cache = std::any_of(extra.begin(), extra.end(),
                               [](const auto& h) { return h.first == "Cache-Control"; });
  for (const auto& [k, v] : SECURITY_HEADERS) {
    if (own_cache && k == "Cache-Control") continue;
    r.header(std::string(k), std::string(v));
  }
  if (is_https()) r.header("Strict-Transport-Security", "max-age=31536000");
  for (const auto& [k, v] : extra) r.header(k, v);
  r.body = std::move(body);
  return r;
}

HttpResponse WebHandler::send_json(const Json& obj, int code, const HttpHeaders& extra) const {
  return send_bytes(code, to_json_text(obj, -1), "application/json; charset=utf-8", extra);
}

// ---------------------------------------------------------------- GET and HEAD

HttpResponse WebHandler::logo() {
  std::string file = media_path(text_of(current_setting("bot_logo")));
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.good() || in.eof()) {
      std::string ext;
      if (auto dot = file.rfind('.'); dot != std::string::npos) ext = ascii_lower(file.substr(dot));
      std::string ctype = "image/png";
      for (const auto& [e, t] : IMAGE_TYPES)
        if (e == ext) ctype = std::string(t);
      return send_bytes(200, std::move(bytes), ctype);
    }
  }
  return send_bytes(200, web_logo_svg(), "image/svg+xml");
}

HttpResponse WebHandler::do_GET() {
  const std::string p = path();
  const auto text = [this](int code, std::string body) {
    return send_bytes(code, std::move(body), "text/plain; charset=utf-8");
  };
  if (!host_ok()) return text(421, "Unknown host");
  if (!truthy(current_setting("web_enabled"))) return text(503, "Website is turned off");

  // The first-run setup, for this computer alone and only in server mode. Without the
  // setup module its paths step aside.
  if (auto setup = read_reg(&Registry::setup); setup && server_on() && local_request()) {
    if (p == "/setup/status" && setup->status) {
      Json tunnel = Json{{"state", ""}, {"url", ""}};
      std::function<Json(Account&)> ts;
      {
        std::shared_lock lock(reg().mu);
        ts = reg().tunnel_status;
      }
      if (acc_ && ts) tunnel = ts(*acc_);
      Json st = setup->status();
      st["public_url"] = text_of(tunnel.value("state", Json())) == "running"
                             ? text_of(tunnel.value("url", Json()))
                             : std::string();
      return send_json(st);
    }
    if (p == "/setup/details" && setup->details) return send_json(setup->details());
    if (p == "/static/setup.js")
      return send_bytes(200, std::string(setup->script), "text/javascript; charset=utf-8");
    auto m = server_mode();
    bool needed = !(m.has_users && m.has_users());
    if (needed && (p == "/" || p == "/admin"))
      return send_bytes(302, "", "text/plain", {{"Location", "/setup"}});
    if (needed && p == "/setup" && setup->page_html)
      return send_bytes(200, setup->page_html(), "text/html; charset=utf-8");
    // Setup is done: an old bookmark of it leads to the panel it made.
    if (!needed && p == "/setup")
      return send_bytes(302, "", "text/plain", {{"Location", "/admin"}});
  }

  for (auto prefix : kMediaPrefixes) {
    if (!p.starts_with(prefix)) continue;
    auto route = find_route(reg().get_prefix, prefix);
    if (route) return (*route)(*this, std::string_view(p).substr(prefix.size()));
    break;
  }
  if (p == "/" || p == "/index.html")
    return send_bytes(200, web_page("chat"), "text/html; charset=utf-8");
  if (p == "/admin") {
    if (!admin_available()) return text(404, "Not found");
    return send_bytes(200, web_page("admin"), "text/html; charset=utf-8");
  }
  if (p == "/theme.css") return send_bytes(200, web_theme_css(), "text/css; charset=utf-8");
  if (const auto* f = web_static(p)) return send_bytes(200, std::string(f->text), f->content_type);
  if (p == "/logo.svg") return logo();
  if (p == "/admin/api/strings") {
    if (!admin_available()) return send_json(Json::object(), 404);
    Json out = Json::object();
    for (const auto& [key, row] : STRINGS()) out[key] = tr(key);
    return send_json(out);
  }
  if (p == "/admin/api/emoji") {
    auto admin = read_reg(&Registry::admin);
    auto emoji = read_reg(&Registry::emoji);
    if (admin && admin->auth && emoji) {
      if (auto refused = admin->auth(*this, false)) return std::move(*refused);
      return send_bytes(200, std::string(*emoji), "application/json; charset=utf-8");
    }
  }
  if (auto route = find_route(reg().get, p)) return (*route)(*this);
  return text(404, "Not found");
}

// ---------------------------------------------------------------- POST

HttpResponse WebHandler::do_POST() {
  const std::string p = path();
  const auto refuse = [this](int code, std::optional<std::string> message = std::nullopt) {
    Json j{{"ok", false}};
    if (message) j["message"] = *message;
    return send_json(j, code);
  };
  if (!host_ok()) return refuse(421);
  if (!truthy(current_setting("web_enabled"))) return refuse(503, "Website is turned off");
  if (!same_origin()) return refuse(403, "Bad origin");
  if (!RATE().allow("post:" + client_ip(), 120, 60)) return refuse(429, tr("m_web_slow_down"));

  if (p == "/admin/api/upload" || p == "/admin/api/restore") {
    if (auto route = find_route(reg().raw_post, p)) return (*route)(*this);
    return refuse(404);
  }
  Json body = Json::object();
  if (p != "/api/voice") {
    std::size_t limit = WEB_BODY_LIMIT;
    if (p == "/admin/api/action") {
      auto admin = read_reg(&Registry::admin);
      auto token = cookie("qel_admin");
      if (admin && admin->session_live && token && !token->empty() && admin->session_live(*token))
        limit = WEB_ADMIN_ACTION_LIMIT;
    }
    body = body_json(limit);
  }
  if (p == "/api/voice") {
    auto route = find_route(reg().raw_post, p);
    if (!route) return refuse(404);
    try {
      return (*route)(*this);
    } catch (const std::exception& e) {
      add_log("web", std::string("Website voice error: ") + e.what(), "error");
      return refuse(500, tr("m_web_error"));
    }
  }
  if (p == "/setup/stop") {
    std::string token = text_of(body.value("token", Json()));
    auto m = server_mode();
    std::string expected = m.stop_token ? m.stop_token() : std::string();
    bool ok = m.on && m.on() && local_request() && !expected.empty() && m.stop &&
              token.size() == expected.size() &&
              CRYPTO_memcmp(token.data(), expected.data(), expected.size()) == 0;
    if (!ok) return refuse(404);
    add_log("app", "Stopped from this computer (Stop command)");
    // The stop starts once the answer is out: a shutdown that raced it would cut it off.
    auto answer = send_json(Json{{"ok", true}});
    answer.after_send = [stop = m.stop] { stop(); };
    return answer;
  }
  if (p == "/setup/api") {
    auto setup = read_reg(&Registry::setup);
    if (!setup || !setup->api || !server_on() || !local_request()) return refuse(404);
    if (!RATE().allow("setup:" + client_ip(), 30, 60)) return refuse(429, tr("m_web_slow_down"));
    return send_json(setup->api(body));
  }
  auto route = find_route(reg().post, p);
  if (!route) return refuse(404);
  return (*route)(*this, body);
}

// ---------------------------------------------------------------- the guard

namespace {

// A parked answer's continuation runs under the same guard as the first run.
HttpResponse guard_parked(HttpResponse r, Account* acc);

HttpResponse guarded(HttpRequest& req, Account* acc,
                     const std::function<HttpResponse(WebHandler&)>& fn) {
  WebHandler h(req, acc);
  std::string what;
  try {
    return guard_parked(fn(h), acc);
  } catch (const SaveFailed&) {
    // The store logs failed saves itself, once per spell; the answer says
    // what happened to the change.
    if (json_area(h.path()))
      return h.send_json(Json{{"ok", false}, {"message", tr("m_save_failed")}}, 500);
    return h.send_bytes(500, tr("m_save_failed"), "text/plain; charset=utf-8");
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown error";
  }
  std::string p = h.path();
  add_log("web", "Website error on " + p + ": " + what, "error");
  if (json_area(p)) return h.send_json(Json{{"ok", false}, {"message", tr("m_web_error")}}, 500);
  return h.send_bytes(500, tr("m_web_error"), "text/plain; charset=utf-8");
}

HttpResponse guard_parked(HttpResponse r, Account* acc) {
  auto p = r.parked();
  if (!p) return r;
  return HttpResponse::park(p->deadline, p->wake, [then = p->then, acc](HttpRequest& req) {
    return guarded(req, acc, [&](WebHandler&) { return then(req); });
  });
}

}  // namespace

HttpResponse WebHandler::handle() {
  if (req_.method() == "POST") return do_POST();
  if (req_.method() == "HEAD") return do_HEAD();
  return do_GET();
}

HttpHandler make_web_handler(Account* acc) {
  return [acc](HttpRequest& req) {
    return guarded(req, acc, [](WebHandler& h) { return h.handle(); });
  };
}

}  // namespace qv
