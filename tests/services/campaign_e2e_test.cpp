// Campaigns over the whole WhatsApp path: a bridge on a loopback port, the
// account's engine manager and sender, the embedded engine script on the real
// Node.js and the stand-in WhatsApp library.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/engine_manager.hpp"
#include "records/settings_lookup.hpp"
#include "services/campaign_runner.hpp"
#include "services/campaigns.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;

// The ':7' before the '@' gives the linked account a device-level address, unlike the plain
// addresses of the members below.
const Json kShop = {{"id", "923110000000:7@s.whatsapp.net"}, {"name", "Shop"}};
// Every expected text is built from these pairs, so 'Ali' must receive exactly 'Eid Mubarak Ali!'.
const std::vector<std::pair<std::string, std::string>> kMembers = {
    {"923001111111@s.whatsapp.net", "Ali"},
    {"923002222222@s.whatsapp.net", "Sara"},
    {"923003333333@s.whatsapp.net", "Omar"}};

// SetUp leaves the engine stopped and the sender idle. A test calls connect(), creates its
// campaign and only then starts the runner; results come back through the bridge into the
// account's document, which the tests poll.
class CampaignEndToEnd : public ::testing::Test {
 protected:
  // Paths come first because the runtime install and the config file are located through them. The
  // bridge starts before its port is read and passed on.
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    ASSERT_EQ(qvtest::install_engine_runtime(qv::paths().BASE_DIR), "");
    qv::register_engine_part();
    qv::register_bot_part();
    qv::register_campaigns_part();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::init_accounts();
    qv::ACCOUNTS().load();
    acc = qv::ACCOUNTS().get("a1");
    ASSERT_TRUE(acc);
    // A second owner that outlives the fixture, so the account is not destroyed when the test's
    // own pointer goes.
    keep_alive().push_back(acc);
    // The service calls in the tests take no account argument; they depend on this binding.
    bind = std::make_unique<qv::using_account>(acc.get());
    acc->db().tx([](Json& d) {
      for (const auto& [jid, name] : kMembers)
        d["registered_users"].push_back({{"jid", jid}, {"name", name}, {"wa_name", ""}});
      // Sara's entry has a ':3' device suffix that her member record lacks, so the list mixes both
      // address forms.
      d["wa_broadcast_lists"] = Json::array(
          {{{"jid", "4455@broadcast"},
            {"name", "VIP"},
            {"recipients", {"923001111111@s.whatsapp.net", "923002222222:3@s.whatsapp.net"}}}});
    });
    qv::set_bridge_bot({});
    bridge = std::make_unique<qv::EngineBridge>();
    bridge->start();
    qv::set_internal_port(bridge->port());
    eng = std::static_pointer_cast<qv::EngineManager>(acc->part(qv::AccountPart::engine));
    runner = std::static_pointer_cast<qv::CampaignRunner>(acc->part(qv::AccountPart::campaigns));
    ASSERT_TRUE(runner);
    // The ten-minute limit for a missing result is far above the 30 seconds a test waits, so a
    // slow engine cannot turn a recipient 'unknown' here.
    runner->set_timings(
        {std::chrono::milliseconds(20), std::chrono::minutes(10), std::chrono::minutes(1)});
    runner->set_uniform([](double, double) { return 0.0; });  // no real safety gaps here
  }
  // gtest runs this even when an ASSERT in SetUp failed, hence the null checks. The sender stops
  // first, then the engine, and the bridge they talk through last.
  void TearDown() override {
    if (runner) runner->stop();
    if (eng) (void)eng->stop_engine();
    stand_in.kill_engines(qv::paths().NODE_SCRIPT);
    if (bridge) {
      bridge->stop();
      // Gives work still running in the server up to ten seconds to end before the bridge is
      // destroyed.
      bridge->server().wait_idle(std::chrono::seconds(10));
    }
    bind.reset();
  }
  // The vector is allocated and never deleted, so no account is torn down during static
  // destruction at exit.
  static std::vector<std::shared_ptr<qv::Account>>& keep_alive() {
    static auto* v = new std::vector<std::shared_ptr<qv::Account>>;
    return *v;
  }
  // The state change travels from the engine process over the bridge, so it is waited for, not
  // read at once. A failed ASSERT ends only this helper, not the calling test.
  void connect() {
    ASSERT_TRUE(eng->start_engine().ok());
    ASSERT_NE(stand_in.engine_with_socket(*eng), 0);
    stand_in.emit("creds.update", Json::object());
    stand_in.open(kShop);
    ASSERT_TRUE(qvtest::wait_for([&] { return eng->state() == "connected"; }));
  }
  Json campaign(std::size_t i = 0) { return acc->db().snapshot()["campaigns"][i]; }
  // The copy keeps the array alive during the loop. An empty recipient list would count as a
  // match.
  bool all_recipients(const std::string& status) {
    const Json c = campaign();
    for (const Json& r : c["recipients"])
      if (r["status"] != status) return false;
    return true;
  }

  // Declared first, so the folder exists before the members built from it and is removed after
  // them.
  qvtest::TempDir tmp;
  qvtest::StandIn stand_in{tmp / "stand-in"};
  qvtest::ScopedEnv control{"STAND_IN_CONTROL", (tmp / "stand-in").string()};
  std::shared_ptr<qv::Account> acc;
  std::unique_ptr<qv::using_account> bind;
  std::unique_ptr<qv::EngineBridge> bridge;
  std::shared_ptr<qv::EngineManager> eng;
  std::shared_ptr<qv::CampaignRunner> runner;
};

TEST_F(CampaignEndToEnd, SendToAllReachesEachMemberOnceAndReceiptsRaiseIt) {
  connect();
  ASSERT_TRUE(qv::svc_create_campaign("Eid", "all", "Eid Mubarak {name}!", "send_all").ok);
  runner->start();
  ASSERT_TRUE(
      qvtest::wait_for([&] { return campaign()["state"] == "done"; }, std::chrono::seconds(30)))
      << campaign().dump();
  // Comparing the whole list also catches a duplicate: two equal texts would fail.
  for (const auto& [jid, name] : kMembers)
    EXPECT_EQ(stand_in.texts_to(jid), std::vector<std::string>{"Eid Mubarak " + name + "!"});
  Json c = campaign();
  EXPECT_EQ(c["sent"], 3);
  EXPECT_TRUE(all_recipients("sent")) << c.dump();
  EXPECT_EQ(qv::sendall_usage(acc->db().snapshot())["today"], 3);

  // Code 3 must raise all recipients to 'delivered' before code 4 raises them to 'seen'.
  for (const auto& step : {std::pair{3, "delivered"}, std::pair{4, "seen"}}) {
    const int code = step.first;
    const std::string status = step.second;
    Json updates = Json::array();
    const Json current = campaign();
    for (const Json& r : current["recipients"])
      updates.push_back({{"key", {{"remoteJid", r["jid"]}, {"id", r["wa_id"]}, {"fromMe", true}}},
                         {"update", {{"status", code}}}});
    stand_in.emit("messages.update", updates);
    EXPECT_TRUE(qvtest::wait_for([&] { return all_recipients(status); })) << campaign().dump();
  }
}

TEST_F(CampaignEndToEnd, BroadcastReachesTheListOnce) {
  connect();
  ASSERT_TRUE(qv::svc_create_campaign("", "4455@broadcast", "Sale {name} today !", "broadcast").ok);
  runner->start();
  ASSERT_TRUE(
      qvtest::wait_for([&] { return campaign()["state"] == "done"; }, std::chrono::seconds(30)))
      << campaign().dump();
  // One text serves the whole list, so {name} is dropped, the doubled space closes up and the
  // space before '!' goes.
  EXPECT_EQ(stand_in.texts_to("4455@broadcast"), std::vector<std::string>{"Sale today!"});
  Json c = campaign();
  // The campaign counts the list's two recipients, while the daily figure below counts one
  // broadcast.
  EXPECT_EQ(c["sent"], 2);
  EXPECT_TRUE(c.contains("finished"));
  EXPECT_TRUE(all_recipients("sent"));
  EXPECT_EQ(qv::day_stat(acc->db().snapshot(), qv::stats_day(), "broadcast_sent"), 1);
}

}  // namespace
