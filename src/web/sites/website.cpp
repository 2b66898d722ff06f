/*
 * Runs one web server per account on the local address and reports each change to a single
 * process-wide listener. start() builds and binds an HttpServer under mu_, and stop() takes it out
 * under mu_ but waits for it after letting go. running_ and port_ are atomics, so status readers
 * need no lock. At launch, web_start_on_launch() walks the accounts, starting each enabled website
 * first and then its tunnel, which needs the bound port.
 */
#include "web/sites/website.hpp"

#include <system_error>

#include "accounts/account_manager.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "services/server_mode.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/front/tunnel.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/site_names.hpp"

namespace qv {

HttpServerOptions website_server_options() {
  HttpServerOptions o;
  o.address = "127.0.0.1";
  o.server_header = "QELWeb";
  o.log_source = "web";
  o.max_connections = 4096;  // a long poll and idle keep-alives per open chat page
  o.methods = {"GET", "HEAD", "POST"};
  return o;
}

namespace {

std::mutex g_listener_mu;
std::shared_ptr<const std::function<void()>> g_listener;

// Copies the shared pointer under the lock and calls the function after releasing it, so a
// listener may replace itself without deadlock, and the copy keeps the running function alive.
void website_changed() {
  std::shared_ptr<const std::function<void()>> fn;
  {
    std::lock_guard lock(g_listener_mu);
    fn = g_listener;
  }
  if (fn && *fn) (*fn)();
}

}  // namespace

void set_website_change_listener(std::function<void()> listener) {
  auto fn = std::make_shared<const std::function<void()>>(std::move(listener));
  std::lock_guard lock(g_listener_mu);
  g_listener = std::move(fn);
}

WebsiteManager::~WebsiteManager() { stop(); }

SvcResult WebsiteManager::start() {
  {
    std::lock_guard lock(mu_);
    if (server_) return {true, ""};
    Json raw = acc_->db().read([](const Json& d) { return setting(d, "web_port"); });
    long long configured = 0;
    if (truthy(raw)) {
      std::string t = trim(text_of(raw));
      std::size_t used = 0;
      try {
        configured = std::stoll(t, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // stoll stops at the first non-digit, so the whole text must have been consumed: "8080x"
      // gives used = 4 of 5 and is refused. "70000" parses but is out of range.
      if (used == 0 || used != t.size() || configured < 0 || configured > 65535)
        throw std::invalid_argument("web_port is not a port number: " + t);
    }
    HttpServerOptions opt = options_;
    opt.port = static_cast<std::uint16_t>(configured);
    opt.account = acc_;
    Account* acc = acc_;
    opt.around_run = [acc](const std::function<void()>& run) {
      using_serving bind(acc);
      run();
    };
    auto server = std::make_unique<HttpServer>(make_web_handler(acc_), opt);
    try {
      server->start();
    } catch (const std::system_error&) {
      // Port 0 already means any free port, so there is nothing to fall back to.
      if (configured == 0) throw;
      opt.port = 0;
      // The options were handed over at construction, so another port needs a new server. If this
      // start throws too, server_ is still null and the website counts as stopped.
      server = std::make_unique<HttpServer>(make_web_handler(acc_), opt);
      server->start();
      add_log("web", "Port " + std::to_string(configured) + " is busy, another free port is used",
              "warn");
    }
    // Stored before running_, so a thread that sees this start's running() as true also reads its
    // port.
    port_ = server->port();
    server_ = std::move(server);
    running_ = true;
  }
  add_log("web", "Website server running on http://127.0.0.1:" + std::to_string(port_.load()));
  website_changed();
  return {true, tr("m_web_started")};
}

SvcResult WebsiteManager::stop() {
  std::unique_ptr<HttpServer> old;
  {
    std::lock_guard lock(mu_);
    // Moving the server out lets handlers that are still finishing take mu_, for example through
    // server(); waiting for them with the lock held could deadlock.
    old = std::move(server_);
    running_ = false;
  }
  if (!old) return {true, tr("m_web_stopped")};
  try {
    old->stop();
    old.reset();  // waits for the handlers still running
  } catch (const std::exception&) {
    // the server is gone either way
  }
  add_log("web", "Website server stopped");
  website_changed();
  return {true, tr("m_web_stopped")};
}

// port_ keeps its last value after a stop, so running() decides whether there is an address to
// give.
std::string WebsiteManager::local_url() const {
  return running() ? "http://127.0.0.1:" + std::to_string(port()) : std::string();
}

Json WebsiteManager::status() {
  TunnelManager* t = tunnel_of(*acc_);
  Json tunnel = t ? t->status() : Json{{"state", "stopped"}};
  Json s = Json::object();
  s["running"] = running();
  s["local_url"] = local_url();
  s["tunnel"] = tunnel;
  s["sub"] = sub_view(acc_);
  s["admin"] = admin_available();
  s["public_url"] = text_is(member_or_null(tunnel, "state"), "running")
                        ? text_or_empty(member_or_null(tunnel, "url"))
                        : std::string();
  return s;
}

// The lock covers reading the pointer, not using it: the server lives until stop() takes it.
HttpServer* WebsiteManager::server() const {
  std::lock_guard lock(mu_);
  return server_.get();
}

WebsiteManager& WEBSITE() { return current_part<WebsitePart>(AccountPart::website).site; }

void register_website_part() {
  register_account_part(AccountPart::website, [](Account& a) -> std::shared_ptr<AccountService> {
    return std::make_shared<WebsitePart>(&a);
  });
}

void web_start_on_launch() {
  for (const auto& acc : ACCOUNTS().all()) {
    using_account bind(acc.get());
    try {
      bool on = acc->db().read([](const Json& d) { return truthy(setting(d, "web_enabled")); });
      if (!on) continue;
      auto part = acc->part(AccountPart::website);
      if (!part) continue;
      WebsiteManager& site = static_cast<WebsitePart&>(*part).site;
      site.start();
      bool wanted = acc->db().read([](const Json& d) {
        return truthy(setting(d, "web_autostart_tunnel"));
      }) || SERVER().on.load();
      if (!wanted || !sub_ready(acc.get())) continue;
      TunnelManager* t = tunnel_of(*acc);
      if (!t) continue;
      // The callback may run after this loop turn, when the account binding is gone, so it carries
      // the tunnel and the port itself.
      if (!cloudflared_path()) {
        // Only an account whose public link is on, with a name and a token, fetches the client.
        fetch_cloudflared_then([t, port = site.port()] { (void)t->start(port); });
        continue;
      }
      (void)t->start(site.port());
    } catch (const std::exception& e) {
      // A bad web_port thrown by start() ends up here, and the next account still gets its turn.
      add_log("web", std::string("Website auto-start error: ") + e.what(), "error");
    }
  }
}

}  // namespace qv
