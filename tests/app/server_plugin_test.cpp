// A new server gets its QR plug-in by itself: server mode in a fresh data folder,
// with no plug-in index named, puts the program's own "qrcode" package in place
// (the very package the build's index holds), and the engine's next QR code is
// drawn as a matrix.
#include <gtest/gtest.h>
#include <signal.h>

#include "accounts/password_vault.hpp"
#include "app/admin_client.hpp"
#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "base/process.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"

namespace fs = std::filesystem;
using qv::Json;

namespace {

// The admin panel's state as the master sees it, hidden parts (the QR) opened.
Json admin_state(std::uint16_t port) {
  qvtest::AdminClient panel{port};
  if (!panel.sign_in_and_reveal({{"username", "boss"}, {"password", "secret1"}})) return nullptr;
  return panel.state();
}

}  // namespace

TEST(ServerPlugins, NewServerPlacesItsOwnQrPluginAndDrawsTheEngineQr) {
  if (qvtest::real_node().empty()) GTEST_SKIP() << "Node.js is not on PATH";
  qvtest::VaultEnv env;  // inherited by the started copy
  const fs::path base = env.tmp / "app";
  auto exe = qvtest::install_copy(base);
  ASSERT_EQ(qvtest::install_engine_runtime(base), "");
  ASSERT_TRUE(qvtest::give_master(exe));
  const fs::path acc = qvtest::write_one_account(base);
  qvtest::write_file(acc / "auth_info" / "creds.json", "{}");

  qvtest::StandIn stand_in(env.tmp / "stand-in");
  qvtest::EngineReaper engines{stand_in, base / "whatsapp_bot.js"};
  auto server = qvtest::start_server(exe, stand_in);
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};
  auto logs = [&] {
    return qvtest::read_file(base / "logs" / "system.log") +
           qvtest::read_file(base / "logs" / "activity.log") +
           qvtest::read_file(base / "logs" / "errors.log");
  };

  // The engine starts once the installs are over.
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        for (const Json& e : stand_in.events())
          if (e.value("ev", "") == "socket") return true;
        return false;
      },
      std::chrono::seconds(90)))
      << logs();
  std::string log = logs();
  EXPECT_NE(log.find("QR code module put in place from the program's own package"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("installing qrcode"), std::string::npos) << log;
  const fs::path marker = base / "pylib" / qv::pylib_tag() / "qrcode" / ".qel-plugin.json";
  Json m = Json::parse(qvtest::read_file(marker), nullptr, false);
  ASSERT_TRUE(m.is_object()) << marker;
  EXPECT_EQ(m["packages"], (Json{{"qrcode", "1.0.0"}}));

  stand_in.emit("connection.update", {{"qr", "2@plugin-test-code"}});
  ASSERT_TRUE(qvtest::wait_for(
      [&] { return qvtest::read_file(acc / "qr_data.txt") == "2@plugin-test-code"; }));
  Json info = Json::parse(qvtest::read_file(base / ".sys" / "server.json"), nullptr, false);
  ASSERT_TRUE(info.is_object());
  auto port = static_cast<std::uint16_t>(info["ports"]["a1"].get<int>());
  Json state;
  ASSERT_TRUE(qvtest::wait_for([&] {
    state = admin_state(port);
    return state.is_object() && state["qr"].is_array();
  })) << state.dump().substr(0, 300);
  EXPECT_GE(state["qr"].size(), 21u);  // a module matrix, version 1 or larger
  EXPECT_EQ(state["qr"].size(), state["qr"][0].size());

  ASSERT_EQ(kill(server->pid, SIGTERM), 0);
  EXPECT_EQ(qv::wait_child(server->pid), 0);
}
