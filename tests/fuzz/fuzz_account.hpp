#pragma once
// The store and account set-ups the targets share, and the account check of the
// targets that drive routes: after each request the account's files equal memory,
// and a copy of them still loads.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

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

// The document and its journal (nothing when there is none) as bytes.
using AccountFiles = std::pair<std::string, std::optional<std::string>>;

inline AccountFiles account_files(const qv::Database& db) {
  AccountFiles f{read_file(db.path()), std::nullopt};
  if (std::filesystem::exists(db.journal_path())) f.second = read_file(db.journal_path());
  return f;
}

inline void account_files_agree(qv::Database& db) {
  // Memory runs ahead of the files while a transaction of a background worker
  // (the chat's bot reply) is being written; that transaction returns only once
  // it is on disk, so the files must catch up: wait for them, a bounded time.
  db.fold();
  // What the files hold follows from their bytes alone, and most requests leave
  // both the files and memory as an earlier check found them: that check stands.
  static std::optional<std::pair<AccountFiles, qv::Json>> agreed;
  // The files as the store reads them: while the document file stays the same,
  // only the journal's new records are read.
  static std::optional<std::pair<std::filesystem::path, qv::SavedStateReader>> reader;
  if (!reader || reader->first != db.path()) reader.emplace(db.path(), db.path());
  AccountFiles files;
  for (int attempt = 0;; ++attempt) {
    bool agree = false;
    std::string shown_saved = "none";
    db.read([&](const qv::Json& d) {
      files = account_files(db);
      if (agreed && agreed->first == files && agreed->second == d) {
        agree = true;
        return;
      }
      const qv::Json* saved = reader->second.read();
      agree = saved && *saved == d;
      if (saved && !agree) shown_saved = qvfuzz::shown(qv::Json::diff(*saved, d));
      if (!agree) return;
      // The bytes the state was read from, unless a fold swapped the files meanwhile.
      AccountFiles again = account_files(db);
      if (again == files) agreed.emplace(files, d);
      files = std::move(again);
    });
    if (agree) break;
    check(attempt < 1000, "account files differ from memory", shown_saved);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A load gives the same verdict for the same bytes: only files not loaded before
  // are loaded again.
  static std::optional<AccountFiles> loaded;
  if (loaded == files) return;
  const auto check_dir = scratch() / "check";
  std::error_code ec;
  std::filesystem::remove_all(check_dir, ec);
  write_file(check_dir / "bot_data.json", files.first);
  if (files.second) write_file(check_dir / "bot_data.json.journal", *files.second);
  try {
    qv::Database copy(check_dir / "bot_data.json");
  } catch (const std::exception& e) {
    fail("the account document no longer loads", e.what());
  }
  loaded = std::move(files);
}

}  // namespace qvfuzz
