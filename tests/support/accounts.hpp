#pragma once
// Accounts for tests and benchmarks: the program's own account manager on a
// data folder, or a bare document store standing in for an account.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/context.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "store/database.hpp"

namespace qvtest {

// Points the program at `root`/quelvane, registers `parts` and starts its
// account manager on that folder (a new data folder has one account, a1).
inline void load_program_accounts(const std::filesystem::path& root,
                                  std::initializer_list<void (*)()> parts) {
  qv::init_program_paths(root / "quelvane");
  for (auto register_part : parts) register_part();
  qv::init_app_cfg(qv::paths().APP_CFG_FILE);
  qv::init_accounts();
  qv::ACCOUNTS().load();
}

// As load_program_accounts with the bot part; the selected account.
inline qv::Account* open_bot_account(const std::filesystem::path& root) {
  load_program_accounts(root, {qv::register_bot_part});
  return &qv::ACCOUNTS().selected();
}

// An account a1 that is only a document store: bot_data.json in `dir` (made
// when missing), or a store of the caller's.
class StoreAccount : public qv::AccountCore {
 public:
  explicit StoreAccount(const std::filesystem::path& dir) : StoreAccount(open_in(dir), "Test") {}
  StoreAccount(std::unique_ptr<qv::Database> db, std::string name)
      : name_(std::move(name)), db_(std::move(db)) {}
  const std::string& id() const override { return id_; }
  std::string name() const override { return name_; }
  qv::Database& db() override { return *db_; }
  std::filesystem::path folder() const override { return db_->path().parent_path(); }

 private:
  static std::unique_ptr<qv::Database> open_in(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    return std::make_unique<qv::Database>(dir / "bot_data.json");
  }
  std::string id_ = "a1";
  std::string name_;
  std::unique_ptr<qv::Database> db_;
};

}  // namespace qvtest
