// A fresh install with Node.js and the engine's packages present, no network and
// no plug-in index: the start logs no error, and the panel counts none.
#include <gtest/gtest.h>
#include <signal.h>

#include "accounts/password_vault.hpp"
#include "app/admin_client.hpp"
#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"

namespace fs = std::filesystem;
using qv::Json;

TEST(ServerFresh, AFreshStartWithTheEngineInPlaceLogsNoErrorAndCountsNone) {
  if (qvtest::real_node().empty()) GTEST_SKIP() << "Node.js is not on PATH";
  qvtest::VaultEnv env;  // inherited by the started copy
  const fs::path base = env.tmp / "app";
  auto exe = qvtest::install_copy(base);
  ASSERT_EQ(qvtest::install_engine_runtime(base), "");
  ASSERT_TRUE(qvtest::give_master(exe));

  // app_options names no plug-in index and an unreachable Node.js download site.
  auto server = qv::spawn_process({exe.string(), "--server"}, qvtest::app_options());
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};
  const fs::path info_file = base / ".sys" / "server.json";
  Json info;
  ASSERT_TRUE(qvtest::wait_for([&] {
    info = Json::parse(qvtest::read_file(info_file), nullptr, false);
    return info.is_object() && info["ports"].is_object() && info["ports"].contains("a1");
  }));
  qvtest::AdminClient panel{static_cast<std::uint16_t>(info["ports"]["a1"].get<int>())};
  ASSERT_TRUE(panel.sign_in_and_reveal({{"username", "boss"}, {"password", "secret1"}}));

  // The start-up installs are over once no component is busy and the engine and
  // the QR module count as there.
  Json state;
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        state = panel.state();
        const Json rows =
            state.is_object() ? state["plugins"].value("rows", Json::array()) : Json();
        if (!rows.is_array() || rows.empty()) return false;
        int there = 0;
        for (const Json& r : rows) {
          if (r.value("busy", false)) return false;
          const std::string key = r.value("key", "");
          if ((key == "node" || key == "engine" || key == "qrcode") && r.value("installed", false))
            ++there;
        }
        return there == 3;
      },
      std::chrono::seconds(60)))
      << state.dump().substr(0, 2000);

  const std::string errors = qvtest::read_file(base / "logs" / "errors.log");
  EXPECT_EQ(errors.find("[ERROR]"), std::string::npos) << errors;
  EXPECT_EQ(state["log_counts"]["errors"], 0) << state["log_counts"].dump() << "\n" << errors;

  ASSERT_EQ(kill(server->pid, SIGTERM), 0);
  EXPECT_EQ(qv::wait_child(server->pid), 0);
}
