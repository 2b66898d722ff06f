#pragma once
// A data folder with two accounts and a real engine bridge on a loopback port,
// with a small HTTP client that talks to it the way the engine does.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "support/accounts.hpp"
#include "support/raw_http.hpp"
#include "support/test_support.hpp"

namespace qvtest {

using BridgeReply = RawReply;
using BridgeClient = RawHttpClient;

inline std::string raw_post(std::string_view path, std::string_view body,
                            std::string_view headers) {
  return "POST " + std::string(path) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         std::string(headers) + "\r\n" + std::string(body);
}

inline std::string raw_get(std::string_view path, std::string_view headers) {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(headers) +
         "\r\n";
}

class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    load_program_accounts(tmp.path(), {qv::register_engine_part, qv::register_bot_part});
    ASSERT_TRUE(qv::ACCOUNTS().add("Two").ok);
    a1 = qv::ACCOUNTS().get("a1");
    a2 = qv::ACCOUNTS().get("a2");
    // Request threads may hold an account a moment past the test.
    keep_alive().push_back(a1);
    keep_alive().push_back(a2);
    reset_hooks();
    qv::clear_receipt_buffer();
    qv::reset_contact_warning();
    bridge = std::make_unique<qv::EngineBridge>(options());
    bridge->start();
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    bridge->stop();
    bridge->server().wait_idle(std::chrono::seconds(10));
    reset_hooks();
    // Tests of this binary that build their own account expect untagged log lines.
    qv::set_account_count_resolver(nullptr);
  }
  virtual qv::HttpServerOptions options() { return qv::bridge_server_options(); }

  static void reset_hooks() {
    qv::set_bridge_bot({});
    qv::set_voice_transcriber({});
    qv::set_campaign_result_handler({});
  }
  static std::vector<std::shared_ptr<qv::Account>>& keep_alive() {
    static auto* v = new std::vector<std::shared_ptr<qv::Account>>;
    return *v;
  }

  std::string token_header(const qv::Account& acc) const {
    return "X-Engine-Token: " + acc.token() + "\r\n";
  }
  std::optional<BridgeReply> post(std::string_view path, const qv::Json& body,
                                  const qv::Account* acc = nullptr) {
    BridgeClient c(bridge->port());
    return c.request(raw_post(path, body.dump(), token_header(acc ? *acc : *a1)));
  }
  std::optional<BridgeReply> get(std::string_view path, const qv::Account* acc = nullptr) {
    BridgeClient c(bridge->port());
    return c.request(raw_get(path, token_header(acc ? *acc : *a1)));
  }
  // The body of a 200 answer (fails the test otherwise).
  qv::Json post_ok(std::string_view path, const qv::Json& body, const qv::Account* acc = nullptr) {
    auto r = post(path, body, acc);
    EXPECT_TRUE(r && r->status == 200) << path << " -> " << (r ? r->body : "no answer");
    return r ? r->json() : qv::Json();
  }
  qv::Json poll(bool connected, const qv::Account* acc = nullptr) {
    auto r = get(connected ? "/internal/outgoing?connected=1" : "/internal/outgoing", acc);
    EXPECT_TRUE(r && r->status == 200);
    return r ? r->json() : qv::Json();
  }

  qv::Json doc(qv::Account& acc) { return acc.db().snapshot(); }
  qv::Json doc() { return doc(*a1); }
  template <class F>
  void change(qv::Account& acc, F&& fn) {
    acc.db().tx(std::forward<F>(fn));
  }

  std::vector<qv::LiveLogEntry> logs(std::string_view kind) const {
    return qv::log_book().entries_after(kind, mark);
  }
  // Messages of one source and level since the test began (any kind), without the
  // "[account] " tag that lines get while several accounts exist.
  std::vector<std::string> lines(std::string_view source, std::string_view level) const {
    std::vector<std::string> out;
    for (auto kind : qv::LOG_KINDS)
      for (const auto& e : logs(kind)) {
        if (e.source != source || e.level != level) continue;
        std::string m = e.message;
        for (const auto& acc : {a1, a2})
          if (m.starts_with("[" + acc->name() + "] ")) m.erase(0, acc->name().size() + 3);
        out.push_back(m);
      }
    return out;
  }

  TempDir tmp;
  std::shared_ptr<qv::Account> a1, a2;
  std::unique_ptr<qv::EngineBridge> bridge;
  std::int64_t mark = 0;
};

}  // namespace qvtest
