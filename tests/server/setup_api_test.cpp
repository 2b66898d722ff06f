// The setup API's code checks under concurrent requests.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "accounts/password_vault.hpp"
#include "base/paths.hpp"
#include "server/server_state.hpp"
#include "server/setup.hpp"
#include "support/vault_env.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;

TEST(SetupApi, ConcurrentWrongCodesGetEightTriesPerCodeAndAMissingCodeIsMade) {
  qvtest::VaultEnv env;
  qv::init_program_paths(env.tmp / "app" / "quelvane");
  qv::init_vault(true);
  qv::set_has_users_resolver([] { return qv::VAULT().has_users(); });
  qv::ServerState& s = qv::SERVER();
  {
    std::lock_guard lock(s.code_mu);
    s.code.clear();
    s.fails = 0;
  }
  // No code held: one is made on the request, which its sender cannot know.
  EXPECT_EQ(qv::setup_api(Json{{"code", "123456"}})["bad_code"], true);
  std::string first;
  {
    std::lock_guard lock(s.code_mu);
    first = s.code;
    EXPECT_EQ(s.fails, 1);
  }
  ASSERT_EQ(first.size(), 6u);

  // 23 more wrong tries at once: the count reaches 8 exactly three times.
  std::atomic<int> renewed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 23; ++i)
    threads.emplace_back([&] {
      Json r = qv::setup_api(Json{{"code", "0"}});
      if (r["message"] == qv::tr("setup_new_code")) ++renewed;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(renewed.load(), 3);
  std::lock_guard lock(s.code_mu);
  EXPECT_EQ(s.fails, 0);
  EXPECT_NE(s.code, first);
}

}  // namespace
