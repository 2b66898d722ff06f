#pragma once
// Each account's website server: started and stopped by its switch, bound to
// 127.0.0.1 at the account's web_port (a busy port falls back to one the system
// chooses), serving the account's WebHandler.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "accounts/account.hpp"
#include "base/svc_result.hpp"
#include "net/http_server.hpp"

namespace qv {

// What every website server gets; tests shorten the timeouts.
HttpServerOptions website_server_options();

class WebsiteManager {
 public:
  explicit WebsiteManager(Account* acc, HttpServerOptions options = website_server_options())
      : acc_(acc), options_(std::move(options)) {}
  ~WebsiteManager();
  WebsiteManager(const WebsiteManager&) = delete;
  WebsiteManager& operator=(const WebsiteManager&) = delete;

  // (true, m_web_started); (true, "") when it already runs. Other failures than a
  // busy port throw, and the website stays stopped.
  SvcResult start();
  // (true, m_web_stopped) always. Returns once the server's parked requests have ended.
  SvcResult stop();

  bool running() const { return running_.load(); }
  std::string local_url() const;
  int port() const { return port_.load(); }  // the last port bound; 0 before the first start
  HttpServer* server() const;                // the running server, or nullptr (tests)
  // {running, local_url, tunnel, sub, admin, public_url} for the window and the panel.
  Json status();

 private:
  Account* acc_;
  HttpServerOptions options_;
  mutable std::mutex mu_;
  std::unique_ptr<HttpServer> server_;
  std::atomic<bool> running_{false};
  std::atomic<int> port_{0};
};

// The account part `website`: the manager, seen by shutdown and server.json.
class WebsitePart : public AccountService {
 public:
  explicit WebsitePart(Account* acc) : site(acc) {}
  void stop() override { site.stop(); }
  int listening_port() const override { return site.running() ? site.port() : 0; }
  WebsiteManager site;
};

// The current account's website manager.
WebsiteManager& WEBSITE();

// Registers the website as the account part `website`.
void register_website_part();

// Called after any website starts or stops (server mode keeps server.json current
// with it); empty by default.
void set_website_change_listener(std::function<void()> listener);

// Starts the website of every account whose switch is on, and its public link
// when asked for (or in server mode) and the client and the name are there;
// errors are logged per account and the loop goes on.
void web_start_on_launch();

}  // namespace qv
