#pragma once
// A staff user store on private folders: key folder, home, config and data
// folder in a temp folder, the clock pinned, the business zone at UTC, and
// a low iteration count unless a test asks for the real one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/seal.hpp"
#include "support/runtime_fixtures.hpp"
#include "support/vault_env.hpp"

namespace qvtest {

using qv::Json;

class VaultFixture : public ::testing::Test {
 protected:
  static qv::SysTime start_time() { return qv::make_utc(2025, 3, 3, 10, 0, 0); }

  void SetUp() override {
    qv::init_program_paths(env.tmp / "app" / "quelvane");
    qv::PasswordVault::set_iter(1000);
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    qv::set_vault(nullptr);
    qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
  }

  // A new vault over the same files, as at a new start of the program.
  qv::PasswordVault& reopen(bool writable = true) {
    vault = std::make_unique<qv::PasswordVault>(writable);
    qv::set_vault(vault.get());
    return *vault;
  }
  qv::PasswordVault& v() {
    if (!vault) reopen();
    return *vault;
  }

  fs::path copy1() const { return env.key_dir() / "sv.dat"; }
  fs::path copy2() const { return qv::paths().BASE_DIR / ".sys" / "sv.dat"; }
  Json open_copy(const fs::path& p) const { return Json::parse(qv::unseal_secret(read_file(p))); }
  void seal_into(const fs::path& p, const std::string& text) const {
    write_file(p, qv::seal_secret(text));
  }

  // Log entries since the test began, of every kind.
  std::vector<qv::LiveLogEntry> logs() const {
    std::vector<qv::LiveLogEntry> out;
    for (auto kind : qv::LOG_KINDS)
      for (auto& e : qv::log_book().entries_after(kind, mark)) out.push_back(e);
    return out;
  }
  int count_logs(const std::string& level, const std::string& starts) const {
    int n = 0;
    for (auto& e : logs())
      if (e.level == level && e.message.rfind(starts, 0) == 0) ++n;
    return n;
  }

  // A master "boss" (password "secret1") and an employee "ann" ("annpass").
  void two_users() {
    ASSERT_TRUE(v().setup_master("boss", "secret1", "secret1").ok);
    ASSERT_TRUE(v().create_user("ann", "annpass", "employee", Json{{"members", 2}}).ok);
  }

  // Pins the clock `s` seconds (may be fractional) after the start.
  void at(double s) {
    clock.set(start_time() + std::chrono::milliseconds(static_cast<std::int64_t>(s * 1000)));
  }
  double epoch_at(double s) const {
    return static_cast<double>(start_time().time_since_epoch().count()) / 1000.0 + s;
  }

  VaultEnv env;
  ScopedTz tz{"UTC0"};
  ScopedZone zone{"+00:00"};
  qv::PinnedClock clock{start_time()};
  std::unique_ptr<qv::PasswordVault> vault;
  std::int64_t mark = 0;
};

}  // namespace qvtest
