// Server mode on a data folder whose staff store already holds a Master Admin.
#include <gtest/gtest.h>
#include <signal.h>

#include "accounts/password_vault.hpp"
#include "app/admin_client.hpp"
#include "app/app_support.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"

namespace fs = std::filesystem;
using qv::Json;

TEST(ServerMode, StaffStoreWithAMasterOpensTheAdminPanelInsteadOfSetup) {
  qvtest::VaultEnv env;  // inherited by the started copy
  auto exe = qvtest::install_copy(env.tmp / "app");
  ASSERT_TRUE(qvtest::give_master(exe));

  auto child = qv::spawn_process({exe.string(), "--server"}, qvtest::app_options());
  ASSERT_TRUE(child);
  qvtest::Reaper reap{child->pid};
  auto info_file = env.tmp / "app" / ".sys" / "server.json";
  ASSERT_TRUE(qvtest::wait_for([&] { return !qvtest::read_file(info_file).empty(); }));
  kill(child->pid, SIGTERM);
  EXPECT_EQ(qv::wait_child(child->pid), 0);
  std::string out = qvtest::drain(child->out_fd);
  EXPECT_NE(out.find("  Admin panel: "), std::string::npos) << out;
  EXPECT_NE(out.find("/admin\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Setup code"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(env.tmp / "app" / ".sys" / "setup-code.txt"));
  for (auto& e : fs::directory_iterator(env.tmp / "app" / "accounts")) {
    Json d = Json::parse(qvtest::read_file(e.path() / "bot_data.json"));
    EXPECT_EQ(d["settings"]["web_admin_enabled"], true) << e.path();
  }
}
