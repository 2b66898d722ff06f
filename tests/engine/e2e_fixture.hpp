#pragma once
// The whole WhatsApp path in one process: a bridge on a loopback port, the
// account's engine manager and the embedded engine script run by the real
// Node.js on the WhatsApp library that `install_runtime` puts in the data folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace qvtest {

class EngineEndToEndBase : public ::testing::Test {
 protected:
  // Gives the program folder a Node.js and engine packages; the reason when it cannot.
  virtual std::string install_runtime(const fs::path& base) = 0;

  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    std::string why = install_runtime(qv::paths().BASE_DIR);
    ASSERT_EQ(why, "");
    qv::register_engine_part();
    qv::register_bot_part();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::init_accounts();
    qv::ACCOUNTS().load();
    acc = qv::ACCOUNTS().get("a1");
    ASSERT_TRUE(acc);
    keep_alive().push_back(acc);  // request threads may hold it a moment past the test
    bridge = std::make_unique<qv::EngineBridge>();
    bridge->start();
    qv::set_internal_port(bridge->port());
    eng = std::static_pointer_cast<qv::EngineManager>(acc->part(qv::AccountPart::engine));
    qv::EngineTimings t;
    t.restart_delay = std::chrono::milliseconds(20);
    eng->set_timings(t);
    mark = qv::log_book().last_id();
  }
  // Subclasses end their engines first, then call this.
  void TearDown() override {
    if (eng) (void)eng->stop_engine();
    if (bridge) {
      bridge->stop();
      bridge->server().wait_idle(std::chrono::seconds(10));
    }
  }
  static std::vector<std::shared_ptr<qv::Account>>& keep_alive() {
    static auto* v = new std::vector<std::shared_ptr<qv::Account>>;
    return *v;
  }

  bool reaches(const std::string& state,
               std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    return wait_for([&] { return eng->state() == state; }, timeout);
  }
  // The outgoing_history entry with this id (null when there is none).
  qv::Json history_entry(const std::string& id) {
    const qv::Json d = acc->db().snapshot();
    for (const qv::Json& e : d["outgoing_history"])
      if (e.value("id", "") == id) return e;
    return qv::Json();
  }
  // Sends the delivered and the seen receipt of the sent message `id` to `chat`
  // and expects its history entry to follow each.
  void expect_receipts_followed(StandIn& stand_in, const std::string& chat, const std::string& id) {
    const std::string wa_id = history_entry(id).value("wa_id", "");
    ASSERT_FALSE(wa_id.empty());
    for (const auto& step : {std::pair{3, "delivered"}, std::pair{4, "seen"}}) {
      const int code = step.first;
      const std::string status = step.second;  // a lambda below reads it
      stand_in.emit(
          "messages.update",
          qv::Json::array({{{"key", {{"remoteJid", chat}, {"id", wa_id}, {"fromMe", true}}},
                            {"update", {{"status", code}}}}}));
      EXPECT_TRUE(wait_for([&] { return history_entry(id).value("status", "") == status; }))
          << status << ": " << history_entry(id).dump();
    }
  }
  // Whether a log line of the engine since the test began holds `text`.
  bool logged(const std::string& text) const {
    for (const char* kind : {"activity", "error", "system"})
      for (const auto& e : qv::log_book().entries_after(kind, mark))
        if (e.message.find(text) != std::string::npos) return true;
    return false;
  }

  TempDir tmp;
  std::shared_ptr<qv::Account> acc;
  std::unique_ptr<qv::EngineBridge> bridge;
  std::shared_ptr<qv::EngineManager> eng;
  std::int64_t mark = 0;
};

}  // namespace qvtest
