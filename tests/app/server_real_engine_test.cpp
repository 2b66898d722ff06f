// Server mode on the real WhatsApp library, with no WhatsApp server reachable:
// the server starts the engine of an account with a saved session, the engine
// keeps retrying, and when the server dies without stopping it the engine ends
// by itself and leaves the session in place.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/app_support.hpp"
#include "base/process.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

TEST(ServerRealEngine, TheEngineEndsWhenTheServerDies) {
  qvtest::TempDir tmp;
  const fs::path base = tmp / "app";
  auto exe = qvtest::install_copy(base);
  ASSERT_EQ(qvtest::install_real_engine_runtime(base), "");
  const fs::path acc = qvtest::write_one_account(base);
  ASSERT_TRUE(qvtest::write_real_session(acc / "auth_info"));
  const std::string creds = qvtest::read_file(acc / "auth_info" / "creds.json");

  const fs::path script = base / "whatsapp_bot.js";
  auto server =
      qv::spawn_process({exe.string(), "--server"},
                        qvtest::app_options({{"NODE_OPTIONS", qvtest::offline_node_options()}}));
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};
  struct EngineReaper {
    fs::path script;
    ~EngineReaper() {
      for (pid_t pid : qvtest::engines_running(script)) ::kill(pid, SIGKILL);
    }
  } engines{script};

  // The engine runs and has told the server that WhatsApp cannot be reached.
  std::set<pid_t> running;
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        running = qvtest::engines_running(script);
        return running.size() == 1 &&
               qvtest::read_file(base / "logs" / "system.log").find("Status: reconnecting") !=
                   std::string::npos;
      },
      std::chrono::seconds(30)))
      << qvtest::read_file(base / "logs" / "system.log");
  const pid_t engine = *running.begin();

  // The server dies at once; its engine notices and ends.
  ASSERT_EQ(::kill(server->pid, SIGKILL), 0);
  qv::wait_child(server->pid);
  EXPECT_TRUE(
      qvtest::wait_for([&] { return !qvtest::process_alive(engine); }, std::chrono::seconds(15)))
      << "the engine outlived the server";
  EXPECT_EQ(qvtest::read_file(acc / "auth_info" / "creds.json"), creds);
}
