#pragma once
// A real account in a temporary data folder with its BotBrain, the clock pinned,
// the business zone and the machine zone at UTC, and a small rule tree:
//
//   1 Prices    (text)                        id p0000001
//   2 Services  (sub-menu)                    id s0000001
//       1 Haircut  (text)                     id c0000001
//       2 Booking  (mysql, asks, sticky)      id c0000002
//   3 Track     (mysql, asks)                 id t0000001
//   4 Weather   (get, live, no value)         id w0000001
//
// Lookups, the AI router and the admin chat can be replaced by the fakes below.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/chain/brain.hpp"
#include "bot/standin_steps.hpp"
#include "records/settings_lookup.hpp"
#include "support/bot_account_test.hpp"
#include "support/runtime_fixtures.hpp"
#include "support/test_support.hpp"

namespace qvtest {

using qv::Json;
using qv::ReplyResult;

inline const std::string CUST = "923001112222@s.whatsapp.net";
inline const std::string OTHER = "923003334444@s.whatsapp.net";
inline const std::string WEB = "web-5a1b2c";

// Live lookups whose answers the test chooses; counts the calls.
class FakeLookups : public qv::LiveLookups {
 public:
  std::function<qv::RuleLookup(const Json& faq, const std::optional<std::string>& value)> answer =
      [](const Json& faq, const std::optional<std::string>& value) {
        return qv::RuleLookup{
            "answer " + qv::text_of(faq.value("question", Json())) + " " + value.value_or("-"),
            true, "raw"};
      };
  std::atomic<int> calls{0};
  std::mutex mu;
  std::vector<std::optional<std::string>> values;

  qv::RuleLookup run(const Json& faq, const std::optional<std::string>& value) {
    ++calls;
    {
      std::lock_guard g(mu);
      values.push_back(value);
    }
    return answer(faq, value);
  }
  qv::RuleLookup mysql(const Json&, const Json& faq,
                       const std::optional<std::string>& value) override {
    return run(faq, value);
  }
  qv::RuleLookup http(const Json&, const Json& faq,
                      const std::optional<std::string>& value) override {
    return run(faq, value);
  }
  std::string api_reply(const Json& faq, const std::optional<std::string>& query,
                        const std::string&) override {
    return run(faq, query).reply;
  }
};

// An admin chat that keeps to what the chain relies on: sessions that last
// `SESSION` seconds after their last message, "⚙️ Admin panel" on opening and
// the text echoed back.
class StandInAdminChat : public qv::AdminChat {
 public:
  static constexpr double SESSION = 1800;
  bool active(const std::string& jid) override {
    std::lock_guard g(mu_);
    auto it = sessions_.find(jid);
    return it != sessions_.end() && now() - it->second < SESSION;
  }
  std::optional<std::string> open(Json& d, const std::string& jid) override {
    if (!qv::wa_admin_of(static_cast<const Json&>(d), jid)) return std::nullopt;
    std::lock_guard g(mu_);
    sessions_[jid] = now();
    return std::string("⚙️ Admin panel");
  }
  std::optional<std::string> handle(Json& d, const std::string& jid,
                                    const std::string& text) override {
    const bool admin = qv::wa_admin_of(static_cast<const Json&>(d), jid) != nullptr;
    std::lock_guard g(mu_);
    if (!admin || !sessions_.count(jid)) {
      sessions_.erase(jid);
      return std::nullopt;
    }
    sessions_[jid] = now();
    return "⚙️ Admin panel: " + text;
  }
  std::optional<qv::AfterTask> take_after(const std::string&) override { return std::nullopt; }
  void leave(const std::string& jid) override {
    std::lock_guard g(mu_);
    sessions_.erase(jid);
  }

 private:
  static double now() { return static_cast<double>(qv::now_ms()) / 1000.0; }
  std::mutex mu_;
  std::map<std::string, double> sessions_;
};

// An AI router with a fixed decision.
class FakeAi : public qv::AiRouter {
 public:
  bool on = true;
  qv::AiDecision decision;
  std::atomic<int> calls{0};
  bool enabled(const Json&) override { return on; }
  qv::AiDecision decide(const Json&, const std::string&) override {
    ++calls;
    return decision;
  }
};

inline Json rule(const std::string& id, const std::string& question, const std::string& parent = "",
                 Json extra = Json::object()) {
  Json f = {
      {"id", id},       {"parent", parent}, {"question", question}, {"answer", "A: " + question},
      {"keywords", ""}, {"emoji", ""}};
  for (auto it = extra.begin(); it != extra.end(); ++it) f[it.key()] = it.value();
  return f;
}

class BotFixture : public BotAccountTest {
 protected:
  void SetUp() override {
    BotAccountTest::SetUp();
    lookups = std::make_shared<FakeLookups>();
    ai = std::make_shared<FakeAi>();
    ai->on = false;
    // The chain's own tests run on the stand-ins, whatever the parts factory
    // gives, so they pin the chain and not its neighbours.
    qv::BotParts p = brain->parts();
    p.menus = std::make_shared<qv::StandInMenus>(*brain);
    p.cart = std::make_shared<qv::StandInCart>(*brain);
    p.admin = std::make_shared<StandInAdminChat>();
    p.lookups = lookups;
    p.ai = ai;
    brain->set_parts(p);
    edit([](Json& d) {
      d["faqs"] = Json::array({
          rule("p0000001", "Prices"),
          rule("s0000001", "Services"),
          rule("c0000001", "Haircut", "s0000001"),
          rule("c0000002", "Booking", "s0000001", {{"source", "mysql"}, {"sticky", true}}),
          rule("t0000001", "Track", "", {{"source", "mysql"}}),
          rule("w0000001", "Weather", "",
               {{"source", "get"}, {"target_url", "http://127.0.0.1:9/w"}}),
      });
      d["settings"]["otp_enabled"] = false;
      d["delay_seconds"] = 5;
      d["spam_delay"] = 15;
      d["registered_users"] = Json::array(
          {{{"jid", CUST}, {"mobile_number", "+923001112222"}, {"name", "Ali"}, {"credits", 0}}});
    });
  }

  void set(const std::string& key, const Json& v) {
    edit([&](Json& d) { d["settings"][key] = v; });
  }
  Json file() { return *qv::Database::saved_state(acc->db().path()); }
  std::int64_t stat(const std::string& field) {
    return qv::day_stat(doc(), qv::stats_day(), field);
  }

  ReplyResult msg(const std::string& text, const std::string& jid = CUST,
                  const std::string& channel = "whatsapp", const std::string& audio = "",
                  double secs = 0.0, const std::string& name = "Ali") {
    return brain->handle_incoming(jid, text, name, channel, audio, secs);
  }
  ReplyResult web(const std::string& text, const std::string& jid = WEB) {
    return msg(text, jid, "web", "", 0.0, "");
  }

  static bool is_menu(const ReplyResult& r) {
    return !r.actions.empty() && qv::truthy(r.actions.front().value("menu", Json()));
  }
  std::string setting_text(const std::string& key) { return qv::text_of(qv::setting(doc(), key)); }

  // Pins the clock `s` seconds (may be fractional) after the start.
  void at(double s) {
    clock.set(start_time() + std::chrono::milliseconds(static_cast<std::int64_t>(s * 1000)));
  }

  std::shared_ptr<FakeLookups> lookups;
  std::shared_ptr<FakeAi> ai;
};

}  // namespace qvtest
