// The embedded engine script on the real WhatsApp library, run by the engine
// manager against the program's bridge, with no WhatsApp server reachable: it
// keeps retrying, survives a crash on its saved session, and ends on a stop or
// on the logout command.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e_fixture.hpp"
#include "engine_fixture.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

const std::string kNoServer =
    "Status: reconnecting - WebSocket Error (getaddrinfo ENOTFOUND web.whatsapp.com)";

class RealEngine : public qvtest::EngineEndToEndBase {
 protected:
  std::string install_runtime(const fs::path& base) override {
    return qvtest::install_real_engine_runtime(base);
  }
  void SetUp() override {
    EngineEndToEndBase::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(qvtest::write_real_session(acc->auth_dir));
    creds = qvtest::read_file(acc->auth_dir / "creds.json");
  }
  void TearDown() override {
    if (eng) (void)eng->stop_engine();
    for (pid_t pid : qvtest::engines_running(qv::paths().NODE_SCRIPT)) ::kill(pid, SIGKILL);
    EngineEndToEndBase::TearDown();
  }

  // Waits until the engine `pid` has failed to reach WhatsApp `n` times.
  bool retried(size_t n) {
    return qvtest::wait_for(
        [&] {
          size_t seen = 0;
          for (const auto& e : qv::log_book().entries_after("system", mark))
            if (e.message == kNoServer) ++seen;
          return seen >= n;
        },
        std::chrono::seconds(30));
  }

  qvtest::ScopedEnv offline{"NODE_OPTIONS", qvtest::offline_node_options()};
  std::string creds;
};

TEST_F(RealEngine, RetriesSurvivesACrashOnItsSessionAndLogsOutOnCommand) {
  ASSERT_TRUE(eng->start_engine().ok());
  const pid_t first = eng->current_pid();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(retried(1)) << "the engine never reported the failed connection";
  EXPECT_TRUE(reaches("reconnecting"));
  EXPECT_TRUE(eng->is_running());
  EXPECT_EQ(eng->restarts_scheduled(), 0u);

  // A crashed engine comes back on the same saved session.
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(qvtest::wait_for([&] {
    pid_t p = eng->current_pid();
    return p > 0 && p != first;
  }));
  const pid_t second = eng->current_pid();
  EXPECT_EQ(eng->restarts_scheduled(), 1u);
  ASSERT_TRUE(retried(2));
  EXPECT_EQ(qvtest::read_file(acc->auth_dir / "creds.json"), creds);
  EXPECT_TRUE(eng->has_session());

  // The logout command of a linked engine: WhatsApp cannot be told, yet the
  // engine clears the session, reports it and ends by itself, long before the
  // program's grace time runs out. (No server here, so "connected" is set by hand
  // right after a report, while the engine waits for its next try.)
  ASSERT_TRUE(retried(3));
  eng->update_status({{"state", "connected"}, {"me", {{"id", "923110000000:7@s.whatsapp.net"}}}});
  auto t0 = std::chrono::steady_clock::now();
  auto out = eng->logout();
  EXPECT_TRUE(out.ok()) << out.message;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_TRUE(logged("Logging out of WhatsApp as the program asked."));
  EXPECT_EQ(eng->status().err_code, "logout");  // the engine's own "logged_out" report
  EXPECT_EQ(eng->state(), "logged_out");
  EXPECT_FALSE(fs::exists(acc->auth_dir));
  EXPECT_TRUE(qvtest::wait_for([&] { return !qvtest::process_alive(second); }));
  EXPECT_FALSE(logged("nhandled"));
}

TEST_F(RealEngine, StopEndsTheEngineAndKeepsTheSession) {
  ASSERT_TRUE(eng->start_engine().ok());
  const pid_t pid = eng->current_pid();
  ASSERT_TRUE(retried(1));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(eng->stop_engine().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_FALSE(qvtest::process_alive(pid));
  EXPECT_EQ(eng->state(), "stopped");
  EXPECT_EQ(qvtest::read_file(acc->auth_dir / "creds.json"), creds);
  EXPECT_TRUE(eng->has_session());
  EXPECT_FALSE(logged("nhandled"));
}

}  // namespace
