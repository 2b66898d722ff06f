// A key file lost or replaced while sealed data exists: said plainly, and the
// data it sealed kept in backups/ when setup runs.
#include <gtest/gtest.h>

#include "accounts/account_manager.hpp"
#include "accounts/password_vault.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "records/secrets.hpp"
#include "server/server_state.hpp"
#include "server/setup.hpp"
#include "services/server_mode.hpp"
#include "support/accounts.hpp"
#include "support/vault_env.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

constexpr const char* kNotice =
    "is missing or changed: staff users and saved secrets could not be opened";

// A Master Admin and a saved AI key sealed under the key file, then the key
// file gone, as after a restore without it; the program starts again.
class LostKey : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::load_program_accounts(env.tmp.path(), {});
    qv::PasswordVault::set_iter(1000);
    qv::set_vault(new qv::PasswordVault(true));
    qv::set_has_users_resolver([] { return qv::VAULT().has_users(); });
    ASSERT_TRUE(qv::VAULT().setup_master("boss", "Master-pw1", "Master-pw1").ok);
    qv::Account& acc = qv::ACCOUNTS().selected();
    qv::using_account bind(&acc);
    acc.db().tx([](Json& d) { d["settings"]["gemini_key"] = qv::hide_secret(Json("AIza-kept")); });
    sealed = acc.db().read([](const Json& d) { return d["settings"]["gemini_key"]; });
    ASSERT_TRUE(fs::remove(env.key_file()));
    qv::forget_sealing_key();
    qv::set_vault(new qv::PasswordVault(true));
  }
  void TearDown() override { qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER); }

  std::vector<std::string> backups(const std::string& prefix) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(qv::paths().BACKUP_DIR, ec))
      if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().string());
    return out;
  }

  qvtest::VaultEnv env;
  Json sealed;
};

TEST_F(LostKey, TheSetupPageSaysSoAndSetupKeepsTheSealedDataInBackups) {
  ASSERT_TRUE(qv::setup_needed());
  const std::string page = qv::setup_page_html();
  EXPECT_NE(page.find(kNotice), std::string::npos) << page;
  EXPECT_NE(page.find(env.key_file().string()), std::string::npos);

  ASSERT_TRUE(qv::VAULT().setup_master("owner", "Master-pw2", "Master-pw2").ok);
  qv::setup_finish();
  // Both unreadable copies of the user store and the sealed AI key, as they were.
  EXPECT_EQ(backups("sv.dat.unreadable-").size(), 2u);
  const auto secrets = backups("secrets.unreadable-");
  ASSERT_EQ(secrets.size(), 1u);
  const Json kept = Json::parse(*qv::read_file_text(secrets[0]));
  EXPECT_EQ(kept["a1"]["gemini_key"], sealed);
  qv::Account& acc = qv::ACCOUNTS().selected();
  qv::using_account bind(&acc);
  EXPECT_EQ(acc.db().read([](const Json& d) { return d["settings"]["gemini_key"]; }), "");
  // The new Master Admin signs in after a new start; nothing is lost any more.
  qv::forget_sealing_key();
  qv::set_vault(new qv::PasswordVault(true));
  EXPECT_TRUE(qv::VAULT().authenticate("owner", "Master-pw2").ok);
  EXPECT_EQ(qv::setup_page_html().find(kNotice), std::string::npos);
}

TEST_F(LostKey, OneConsoleLineAndOneErrorLineComeBeforeTheSetupCode) {
  const std::int64_t mark = qv::log_book().last_id();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(qv::announce_lost_key());
  qv::setup_new_code();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::size_t at = out.find(kNotice);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(kNotice, at + 1), std::string::npos) << out;
  EXPECT_LT(at, out.find("Setup code:")) << out;
  EXPECT_NE(out.find(env.key_file().string()), std::string::npos) << out;
  int lines = 0;
  for (const auto& e : qv::log_book().entries_after("error", mark))
    lines += e.message.find(kNotice) != std::string::npos;
  EXPECT_EQ(lines, 1);

  // With the key in place nothing is said.
  ASSERT_TRUE(qv::VAULT().setup_master("owner", "Master-pw2", "Master-pw2").ok);
  qv::setup_finish();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(qv::announce_lost_key());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
