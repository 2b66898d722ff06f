#pragma once
// A data folder with two loaded accounts (bot and engine parts built, engines
// not started), the first bound to the test's thread, the interface in English.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"
#include "text/languages.hpp"

namespace qvtest {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::set_current_lang("en");
    qv::init_program_paths(tmp.path() / "quelvane");
    qv::register_engine_part();
    qv::register_bot_part();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::PasswordVault::set_iter(1000);
    vault = std::make_unique<qv::PasswordVault>();
    qv::set_vault(vault.get());
    qv::init_accounts();
    qv::ACCOUNTS().load();
    ASSERT_TRUE(qv::ACCOUNTS().add("Two").ok);
    a1 = qv::ACCOUNTS().get("a1");
    a2 = qv::ACCOUNTS().get("a2");
    bind = std::make_unique<qv::using_account>(a1.get());
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    qv::set_vault(nullptr);
    qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
    bind.reset();
    qv::set_current_lang("en");
  }

  qv::Json doc(qv::Account& acc) { return acc.db().snapshot(); }
  qv::Json doc() { return doc(*a1); }
  qv::Json settings() { return doc()["settings"]; }
  template <class F>
  void change(F&& fn) {
    a1->db().tx(std::forward<F>(fn));
  }
  // Messages of a log kind since the test began, without account tags.
  std::vector<std::string> lines(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after(kind, mark)) {
      std::string m = e.message;
      for (const auto* acc : {a1.get(), a2.get()})
        if (m.starts_with("[" + acc->name() + "] ")) m.erase(0, acc->name().size() + 3);
      out.push_back(m);
    }
    return out;
  }
  qv::Json app_file() { return qv::Json::parse(read_file(qv::paths().APP_CFG_FILE)); }

  VaultEnv keys;  // sealing and the staff store in private folders
  TempDir tmp;
  std::unique_ptr<qv::PasswordVault> vault;
  std::shared_ptr<qv::Account> a1, a2;
  std::unique_ptr<qv::using_account> bind;
  std::int64_t mark = 0;
};

}  // namespace qvtest
