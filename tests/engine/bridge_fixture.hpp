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
#include "bot/brain.hpp"
#include "core/context.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "support/test_support.hpp"

namespace qvtest {

struct BridgeReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [k, v] : headers)
      if (strcasecmp(k.c_str(), std::string(name).c_str()) == 0) return v;
    return std::nullopt;
  }
  qv::Json json() const { return qv::Json::parse(body, nullptr, false); }
};

// One keep-alive connection; every read gives up after 10 s so a fault fails the
// test instead of hanging it.
class BridgeClient {
 public:
  explicit BridgeClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~BridgeClient() { ::close(fd_); }
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;
  bool connected() const { return connected_; }

  bool send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // The next answer; nothing when the connection ended first. `head`: an answer to
  // HEAD, whose Content-Length announces a body that is not sent.
  std::optional<BridgeReply> read(bool head = false) {
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!more()) return std::nullopt;
    std::string top = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    BridgeReply r;
    auto eol = top.find("\r\n");
    r.status = std::stoi(top.substr(9, 3));
    while (eol != std::string::npos) {
      auto next = top.find("\r\n", eol + 2);
      std::string line =
          top.substr(eol + 2, next == std::string::npos ? std::string::npos : next - eol - 2);
      auto colon = line.find(':');
      r.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
      eol = next;
    }
    std::size_t len = 0;
    if (auto cl = r.header("Content-Length"); cl && !head) len = std::stoul(*cl);
    while (buf_.size() < len)
      if (!more()) return std::nullopt;
    r.body = buf_.substr(0, len);
    buf_.erase(0, len);
    return r;
  }

  std::optional<BridgeReply> request(std::string_view raw, bool head = false) {
    if (!send(raw)) return std::nullopt;
    return read(head);
  }

  // True when the server has ended the connection with nothing more to read.
  bool closed() { return buf_.empty() && !more(); }

 private:
  bool more() {
    char tmp[65536];
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buf_;
};

inline std::string raw_post(std::string_view path, std::string_view body,
                            std::string_view headers) {
  return "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + std::string(headers) + "\r\n" +
         std::string(body);
}

inline std::string raw_get(std::string_view path, std::string_view headers) {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(headers) +
         "\r\n";
}

class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    qv::register_engine_part();
    qv::register_bot_part();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::init_accounts();
    qv::ACCOUNTS().load();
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
