#pragma once
// The store and account set-ups the targets share, and the account check of the
// targets that drive routes: after each request the account's files equal memory,
// and a copy of them still loads.
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/clock.hpp"
#include "base/paths.hpp"
#include "fuzz_support.hpp"
#include "store/database.hpp"

namespace qvfuzz {

// Program paths in the scratch folder and the clock pinned, so a document's
// trimming by date gives the same result on every run.
struct PinnedStore {
  PinnedStore() : clock(qv::SysTime(std::chrono::milliseconds(1741010709000))) {
    qv::init_program_paths(scratch() / "quelvane");
  }
  qv::PinnedClock clock;
};

// Copies of damaged documents are named by the (pinned) time, so a long run would
// use up the names: each input starts without the earlier inputs' copies.
inline void forget_damaged_copies() {
  std::error_code ec;
  std::filesystem::remove_all(scratch() / "backups", ec);
}

// The program's settings and accounts in the scratch folder (the account parts
// registered first); the first account, as a new install has it.
inline std::shared_ptr<qv::Account> open_first_account() {
  qv::init_program_paths(scratch() / "quelvane");
  qv::init_app_cfg(qv::paths().APP_CFG_FILE);
  qv::init_accounts();
  qv::ACCOUNTS().load();
  return qv::ACCOUNTS().get("a1");
}

inline void account_files_agree(qv::Database& db) {
  const auto check_dir = scratch() / "check";
  std::error_code ec;
  std::filesystem::remove_all(check_dir, ec);
  std::filesystem::create_directories(check_dir);
  // Memory runs ahead of the files while a transaction of a background worker
  // (the chat's bot reply) is being written; that transaction returns only once
  // it is on disk, so the files must catch up: wait for them, a bounded time.
  db.fold();
  for (int attempt = 0;; ++attempt) {
    bool agree = false;
    std::string shown_saved = "none";
    db.read([&](const qv::Json& d) {
      auto saved = qv::Database::saved_state(db.path());
      agree = saved && *saved == d;
      if (saved && !agree) shown_saved = qvfuzz::shown(qv::Json::diff(*saved, d));
      if (!agree) return;
      std::filesystem::copy_file(db.path(), check_dir / "bot_data.json");
      if (std::filesystem::exists(db.journal_path()))
        std::filesystem::copy_file(db.journal_path(), check_dir / "bot_data.json.journal");
    });
    if (agree) break;
    check(attempt < 1000, "account files differ from memory", shown_saved);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  try {
    qv::Database loaded(check_dir / "bot_data.json");
  } catch (const std::exception& e) {
    fail("the account document no longer loads", e.what());
  }
}

}  // namespace qvfuzz
