#pragma once
// The website of one account with the customer chat's routes, a connected engine and
// the real bot, and helpers that log a customer in through the login routes.
#include <atomic>
#include <chrono>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "store/database.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_chat.hpp"
#include "web/chat/web_sessions.hpp"
#include "web/web_fixture.hpp"

namespace qvtest {

using qv::Json;

class ChatFixture : public qvtest::WebFixture {
 protected:
  void SetUp() override {
    qv::register_engine_part();
    qv::register_hub_part();
    qv::register_bot_part();
    WebFixture::SetUp();
    qv::web_chat_register();
    {
      std::lock_guard lk(qv::WEB_OTP_LOCK());
      qv::WEB_OTPS().clear();
      qv::WEB_NEW_CODES().clear();
    }
    engine().update_status(Json{{"state", "connected"}});
    set({{"web_otp_msg", "{otp}"}, {"web_allow_new", true}});
    qv::WebChatTimings t;
    t.reply_pause = 0.001;
    qv::set_web_chat_timings(t);
  }
  void TearDown() override {
    WebFixture::TearDown();
    qv::set_web_chat_timings({});
  }

  qv::EngineManager& engine() {
    return static_cast<qv::EngineManager&>(*acc->part(qv::AccountPart::engine));
  }

  // Each test speaks from its own address, so the process-wide limiter starts fresh.
  std::string ip() {
    static std::atomic<int> n{0};
    if (ip_.empty()) ip_ = "198.51.100." + std::to_string(++n);
    return ip_;
  }
  // A number of this test's own: the limiter counts each number process-wide.
  std::string num(int k) {
    std::string t = ip().substr(ip().rfind('.') + 1);
    t = std::string(3 - t.size(), '0') + t;
    std::string kk = std::to_string(k);
    return "+9230" + t + std::string(5 - kk.size(), '0') + kk;
  }
  std::string from(std::string_view extra = {}) {
    return "CF-Connecting-IP: " + ip() + "\r\nContent-Type: application/json\r\n" +
           std::string(extra);
  }
  RawReply ask(const Json& phone, std::string_view ipv = {}) {
    std::string h = ipv.empty() ? from() : "CF-Connecting-IP: " + std::string(ipv) + "\r\n";
    auto r = post("/api/auth/request", Json{{"phone", phone}}.dump(), h);
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  RawReply verify(const Json& phone, const Json& code) {
    auto r = post("/api/auth/verify", Json{{"phone", phone}, {"code", code}}.dump(), from());
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  // The code of the newest queued login message.
  std::string last_code() {
    return acc->db().read([](const Json& d) {
      const auto& q = d["pending_outgoing_messages"];
      return q.empty() ? std::string() : q.back()["message"].get<std::string>();
    });
  }
  static std::string message_of(const RawReply& r) {
    return qv::text_of(r.json().value("message", Json()));
  }
  static std::string token_of(const RawReply& r) {
    auto c = r.header("Set-Cookie").value_or("");
    auto eq = c.find('='), semi = c.find(';');
    return c.substr(eq + 1, semi - eq - 1);
  }
  std::string login(const std::string& phone) {
    EXPECT_TRUE(ask(phone).json()["ok"].get<bool>());
    return token_of(verify(phone, last_code()));
  }

  // The headers of a request by the customer of `token`.
  std::string as(const std::string& token) { return from("Cookie: qel_web=" + token + "\r\n"); }
  std::optional<RawReply> get_as(const std::string& token, std::string_view path) {
    return get(path, as(token));
  }
  std::string jid_of(const std::string& token) {
    qv::using_account bind(acc.get());
    return qv::text_of(qv::web_session_get(token).value()["jid"]);
  }
  Json chat(const std::string& jid) {
    return acc->db().read([&](const Json& d) {
      return d.contains("web_chats") && d["web_chats"].contains(jid) ? d["web_chats"][jid]
                                                                     : Json::array();
    });
  }

  std::string ip_;
};

}  // namespace qvtest
