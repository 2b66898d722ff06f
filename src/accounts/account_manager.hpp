#pragma once
// The registry of every account of the installation (ACCOUNTS).
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account.hpp"
#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

class AccountManager {
 public:
  AccountManager();

  // Builds every listed account (once). Bad entries are skipped with a log line;
  // throws only when no account at all can be loaded.
  void load();
  bool loaded() const { return loaded_; }

  // The selected account, else the first; loads an empty registry first.
  Account& selected();
  void select(const std::string& acc_id);
  std::shared_ptr<Account> get(const std::string& acc_id) const;
  std::shared_ptr<Account> by_token(const std::string& token) const;
  std::vector<std::shared_ptr<Account>> all() const;
  int count() const;

  [[nodiscard]] SvcResult add(const std::string& name);
  [[nodiscard]] SvcResult rename(const std::string& acc_id, const std::string& name);
  [[nodiscard]] SvcResult remove(const std::string& acc_id);

  // Account ids are "a" followed by a positive number; nothing else becomes a folder.
  static bool valid_account_id(const std::string& id);

 private:
  using List = std::vector<std::shared_ptr<Account>>;
  std::shared_ptr<const List> items() const;
  void publish(List list);
  void migrate_single();
  void recover_listed_from_disk();

  mutable std::recursive_mutex lock_;  // loading, adding, removing
  mutable std::mutex items_mu_;        // guards only the pointer swap below
  std::shared_ptr<const List> items_;
  bool loaded_ = false;
  List removed_;  // kept alive: threads may still be bound to them
};

AccountManager& ACCOUNTS();
// Whether the registry has been created (ACCOUNTS() throws before that).
bool accounts_exist();
// Creates the registry and installs it as the core's account resolver.
void init_accounts();

}  // namespace qv
