/*
 * Gives a test a fresh temporary data folder, the account "a1" loaded from it and that account's
 * website already running. SetUp works in a fixed order: paths and texts, then the app settings,
 * then the accounts, then the server-mode hooks, and only then the start of the site. A request
 * goes from get or post through raw, which builds the bytes, to a new RawHttpClient on port(). The
 * hooks read `mode` at each call, so a test changes what the server sees without restarting it.
 */
#pragma once
// A data folder with one account whose website runs on a loopback port chosen by
// the system, with server-mode hooks the tests control and a raw HTTP client.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "records/settings_lookup.hpp"
#include "support/raw_http.hpp"
#include "support/test_support.hpp"
#include "text/strings.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/website.hpp"

namespace qvtest {

// The flags are atomic because a test changes them while the running server may be reading them
// through the hooks. `token` is a plain string, so leave it alone while a request is under way.
struct ServerModeState {
  std::atomic<bool> on{false};
  std::atomic<bool> users{false};
  std::atomic<int> stops{0};
  std::string token = "0123456789abcdef0123456789abcdef";
};

class WebFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    qv::init_texts();
    qv::register_website_part();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    // App-wide keys (the window's theme) come from the app settings, as in the program.
    qv::set_app_setting_reader(
        [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
    qv::init_accounts();
    qv::ACCOUNTS().load();
    acc = qv::ACCOUNTS().get("a1");
    // A second owner, so the account outlives this fixture and its `acc` member.
    keep_alive().push_back(acc);
    // Registrations belong to the whole program, not to one site, so each test starts by clearing
    // them.
    qv::web_reset_registrations();
    auto* s = &mode;
    qv::web_register_server_mode({[s] { return s->on.load(); }, [s] { return s->token; },
                                  [s] {
                                    ++s->stops;
                                    return true;
                                  },
                                  [s] { return s->users.load(); }});
    set({{"web_enabled", true}, {"web_port", 0}});
    start();
    // Entries up to this id come from set-up or earlier; lines() reports only newer ones.
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    // The site stops first, because the hooks cleared next hold a pointer to `mode`, which dies
    // with the fixture.
    site().stop();
    qv::web_reset_registrations();
  }

  qv::WebsiteManager& site() {
    return static_cast<qv::WebsitePart&>(*acc->part(qv::AccountPart::website)).site;
  }
  void start() { ASSERT_TRUE(site().start().ok); }
  std::uint16_t port() { return static_cast<std::uint16_t>(site().port()); }

  // Writes the given keys in one transaction; settings that are not named keep their values.
  void set(const qv::Json& settings) {
    acc->db().tx([&](qv::Json& d) {
      for (const auto& [k, v] : settings.items()) d["settings"][k] = v;
    });
  }

  // A raw request; `host` empty leaves the Host header out.
  static std::string raw(std::string_view method, std::string_view path,
                         std::string_view headers = {}, std::string_view body = {},
                         std::string_view host = "127.0.0.1:8765") {
    std::string r = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\n";
    if (!host.empty()) r += "Host: " + std::string(host) + "\r\n";
    // `headers` must be whole lines ending in \r\n, since the \r\n added after them closes the
    // header block.
    if (method == "POST") r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + std::string(headers) + "\r\n" + std::string(body);
  }
  std::optional<RawReply> get(std::string_view path, std::string_view headers = {},
                              std::string_view host = "127.0.0.1:8765") {
    RawHttpClient c(port());
    return c.request(raw("GET", path, headers, {}, host));
  }
  std::optional<RawReply> post(std::string_view path, std::string_view body = "{}",
                               std::string_view headers = {},
                               std::string_view host = "127.0.0.1:8765") {
    RawHttpClient c(port());
    return c.request(raw("POST", path, headers, body, host));
  }

  std::vector<std::string> lines(std::string_view source, std::string_view level) const {
    std::vector<std::string> out;
    for (auto kind : qv::LOG_KINDS)
      for (const auto& e : qv::log_book().entries_after(kind, mark))
        if (e.source == source && e.level == level) out.push_back(e.message);
    return out;
  }

  static std::vector<std::shared_ptr<qv::Account>>& keep_alive() {
    // Allocated once and never deleted, so no account is destroyed through this list at program
    // exit.
    static auto* v = new std::vector<std::shared_ptr<qv::Account>>;
    return *v;
  }

  TempDir tmp;
  std::shared_ptr<qv::Account> acc;
  ServerModeState mode;
  std::int64_t mark = 0;
};

}  // namespace qvtest
