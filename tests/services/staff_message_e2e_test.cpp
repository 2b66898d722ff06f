// A staff message from the members page reaches the customer through the real
// bridge and engine script, and its history entry follows the receipts.
#include <gtest/gtest.h>

#include <string>

#include "engine/e2e_fixture.hpp"
#include "engine/engine_fixture.hpp"
#include "services/member_tools.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

const std::string kChat = "923001234567@s.whatsapp.net";

class StaffMessage : public qvtest::EngineEndToEndBase {
 protected:
  std::string install_runtime(const fs::path& base) override {
    return qvtest::install_engine_runtime(base);
  }
  void TearDown() override {
    if (eng) (void)eng->stop_engine();
    stand_in.kill_engines(qv::paths().NODE_SCRIPT);
    EngineEndToEndBase::TearDown();
  }

  qvtest::StandIn stand_in{tmp / "stand-in"};
  qvtest::ScopedEnv control{"STAND_IN_CONTROL", (tmp / "stand-in").string()};
};

TEST_F(StaffMessage, QueuedWhileOfflineThenSentDeliveredAndSeen) {
  qv::using_account bind(acc.get());
  acc->db().tx([](Json& d) {
    d["registered_users"].push_back(
        {{"jid", kChat}, {"name", "Ali"}, {"mobile_number", "923001234567"}});
  });
  auto r = qv::svc_send_message(kChat, "  Your order is ready \n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Message queued. It will be sent as soon as WhatsApp connects.");
  const std::string id = acc->db().snapshot()["outgoing_history"][0]["id"];
  EXPECT_EQ(history_entry(id)["status"], "queued");
  EXPECT_EQ(history_entry(id)["to"], "923001234567");

  ASSERT_TRUE(eng->start_engine().ok());
  pid_t pid = 0;
  ASSERT_TRUE(qvtest::wait_for([&] {
    pid = eng->current_pid();
    return pid > 0 && stand_in.has_socket(pid);
  }));
  stand_in.emit("creds.update", Json::object());
  stand_in.open({{"id", "923110000000:7@s.whatsapp.net"}, {"name", "Shop"}});
  ASSERT_TRUE(reaches("connected"));

  ASSERT_TRUE(qvtest::wait_for([&] { return history_entry(id).value("status", "") == "sent"; }))
      << history_entry(id).dump();
  EXPECT_EQ(stand_in.texts_to(kChat, pid).back(), "Your order is ready");
  const std::string wa_id = history_entry(id).value("wa_id", "");
  ASSERT_FALSE(wa_id.empty());
  for (const auto& step : {std::pair{3, "delivered"}, std::pair{4, "seen"}}) {
    const int code = step.first;
    const std::string status = step.second;
    stand_in.emit("messages.update",
                  Json::array({{{"key", {{"remoteJid", kChat}, {"id", wa_id}, {"fromMe", true}}},
                                {"update", {{"status", code}}}}}));
    EXPECT_TRUE(qvtest::wait_for([&] { return history_entry(id).value("status", "") == status; }))
        << status << ": " << history_entry(id).dump();
  }

  // Connected now: the answer says it is on its way.
  auto now = qv::svc_send_message(kChat, "Thanks");
  EXPECT_EQ(now.message, "Sending message...");
}

}  // namespace
