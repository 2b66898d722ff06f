// Server mode with a WhatsApp engine, seen from outside: a real server process
// in its own data folder starts the engine of an account with a saved session
// (the real engine script on the real Node.js, the stand-in WhatsApp library),
// answers a customer and ends the engine when it stops.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/process.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using qv::Json;

TEST(ServerEngine, AnswersACustomerWhileRunningAndEndsTheEngineOnStop) {
  const std::string chat = "923001234567@s.whatsapp.net";
  qvtest::TempDir tmp;
  const fs::path base = tmp / "app";
  auto exe = qvtest::install_copy(base);
  ASSERT_EQ(qvtest::install_engine_runtime(base), "");
  // An account that paired before: its session and a registered customer.
  const fs::path acc = qvtest::write_one_account(base);
  qvtest::write_file(acc / "auth_info" / "creds.json", "{}");
  Json doc = {
      {"delay_seconds", 0},
      {"settings", {{"seen_delay_mode", "off"}}},
      {"registered_users", {{{"jid", chat}, {"name", "Ali"}, {"mobile_number", "923001234567"}}}}};
  qvtest::write_file(acc / "bot_data.json", doc.dump());

  qvtest::StandIn stand_in(tmp / "stand-in");
  qvtest::EngineReaper engines{stand_in, base / "whatsapp_bot.js"};
  auto server = qvtest::start_server(exe, stand_in);
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};

  // The server starts the engine by itself; it connects and answers "menu".
  pid_t engine = 0;
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        for (const Json& e : stand_in.events())
          if (e.value("ev", "") == "socket") engine = e.value("pid", 0);
        return engine > 0;
      },
      std::chrono::seconds(30)))
      << "no engine started";
  EXPECT_EQ(qvtest::read_file(base / "whatsapp_bot.js").empty(), false);
  stand_in.open({{"id", "923110000000:7@s.whatsapp.net"}, {"name", "Shop"}});
  ASSERT_TRUE(
      qvtest::wait_for([&] { return qvtest::read_file(acc / "qr_data.txt") == "CONNECTED"; }));
  stand_in.customer_says(chat, "IN1", "menu");
  std::string answer;
  ASSERT_TRUE(qvtest::wait_for([&] {
    auto texts = stand_in.texts_to(chat, engine);
    if (!texts.empty()) answer = texts[0];
    return !answer.empty();
  })) << "the customer got no answer";
  EXPECT_NE(answer.find("Sample Question"), std::string::npos) << answer;

  // A stop ends the engine; the session and the document stay whole.
  ASSERT_EQ(kill(server->pid, SIGTERM), 0);
  EXPECT_EQ(qv::wait_child(server->pid), 0) << qvtest::drain(server->out_fd);
  EXPECT_TRUE(qvtest::wait_for([&] { return !qvtest::process_alive(engine); }));
  EXPECT_EQ(stand_in.pids(), std::set<pid_t>{engine});
  EXPECT_TRUE(fs::exists(acc / "auth_info" / "creds.json"));
  Json saved = Json::parse(qvtest::read_file(acc / "bot_data.json"), nullptr, false);
  ASSERT_FALSE(saved.is_discarded());
  EXPECT_EQ(saved["registered_users"][0]["jid"], chat);
  EXPECT_EQ(qvtest::read_file(acc / "qr_data.txt"), "DISCONNECTED");
}
