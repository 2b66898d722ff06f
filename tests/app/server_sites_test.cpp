// Server mode keeps server.json in step with the websites that run, and its banner
// says how to reach the panel from another computer.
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

TEST(ServerMode, ServerInfoFollowsWebsitesStartedAndStoppedAfterLaunch) {
  qvtest::VaultEnv env;  // inherited by the started copy
  const fs::path base = env.tmp / "app";
  auto exe = qvtest::install_copy(base);
  ASSERT_TRUE(qvtest::give_master(exe));
  qvtest::write_one_account(base);

  auto server = qv::spawn_process({exe.string(), "--server"}, qvtest::app_options());
  ASSERT_TRUE(server);
  qvtest::Reaper reap{server->pid};
  const fs::path info_file = base / ".sys" / "server.json";
  auto ports = [&] {
    Json j = Json::parse(qvtest::read_file(info_file), nullptr, false);
    return j.is_object() && j["ports"].is_object() ? j["ports"] : Json();
  };
  ASSERT_TRUE(qvtest::wait_for([&] { return ports().contains("a1"); }));
  const int first = ports()["a1"].get<int>();

  qvtest::AdminClient panel{static_cast<std::uint16_t>(first)};
  ASSERT_TRUE(panel.sign_in({{"username", "boss"}, {"password", "secret1"}}));
  Json added = panel.action({{"action", "acc_add"}, {"name", "Second shop"}});
  ASSERT_TRUE(added.value("ok", false)) << added.dump();
  Json started = panel.action({{"action", "website_start"}, {"acc", "a2"}});
  ASSERT_TRUE(started.value("ok", false)) << started.dump();
  ASSERT_TRUE(qvtest::wait_for([&] { return ports().contains("a2"); })) << ports().dump();
  EXPECT_EQ(ports()["a1"], first);

  Json stopped = panel.action({{"action", "website_stop"}, {"acc", "a2"}});
  ASSERT_TRUE(stopped.value("ok", false)) << stopped.dump();
  ASSERT_TRUE(qvtest::wait_for([&] { return !ports().contains("a2"); })) << ports().dump();
  EXPECT_EQ(ports()["a1"], first);

  kill(server->pid, SIGTERM);
  EXPECT_EQ(qv::wait_child(server->pid), 0);
  std::string out = qvtest::drain(server->out_fd);
  const std::string p = std::to_string(first);
  EXPECT_NE(out.find("Admin panel: http://127.0.0.1:" + p + "/admin"), std::string::npos) << out;
  EXPECT_NE(out.find("ssh -L " + p + ":127.0.0.1:" + p + " user@this-server"), std::string::npos)
      << out;
  // No website-name service is configured: no public-link line.
  EXPECT_EQ(out.find(" online NAME"), std::string::npos) << out;
}
