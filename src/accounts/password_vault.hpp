#pragma once
// The staff user store: one Master Admin and any number of employees, the login
// protection settings and, after an upgrade, the old single-password record.
// Kept in memory, sealed into two copies of sv.dat after every change.
//
// Locking: `lock` serialises every change and every password check (held across
// the derivation, so failure counting stays exact) and the writing of the
// copies; add_log is called under it. The state queries and the read-only views
// (users, get) read a snapshot published under the lock after each change, so
// they never wait behind a login.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/svc_result.hpp"

namespace qv {

// (ok, public view) on success, (false, message) otherwise.
struct LoginResult {
  bool ok = false;
  std::string message;
  Json user;  // the public view when ok
};

class PasswordVault {
 public:
  // Iteration count of every new password hash (tests may lower it, see set_iter).
  static constexpr std::int64_t DEFAULT_ITER = 600000;
  // The count of a stored record without `iter` (and of the old single password).
  static constexpr std::int64_t STORED_ITER = 300000;
  static constexpr std::array<std::string_view, 2> ROLES = {"master", "employee"};
  static std::int64_t ITER();
  static void set_iter(std::int64_t iter);  // tests: fewer iterations for bulk users

  // Reads the copies. `writable` false (a copy of the program that does not
  // hold the single-instance lock) never writes them.
  explicit PasswordVault(bool writable = true);
  PasswordVault(const PasswordVault&) = delete;
  PasswordVault& operator=(const PasswordVault&) = delete;

  // ---- state queries (never wait for the lock) ----
  std::string state() const;  // "ok", "unreadable" or "none"
  bool has_users() const;
  bool has_password() const { return has_users(); }
  bool has_legacy() const;
  std::string master_name() const;
  std::vector<Json> users() const;                          // public views, stored order
  std::optional<Json> get(std::string_view username) const;  // public view

  // ---- logins and protection ----
  LoginResult authenticate(std::string_view username, std::string_view password,
                           std::string_view where = "software");
  LoginResult check_master(std::string_view username, std::string_view password,
                           std::string_view where = "software");
  Json cfg() const;  // {max_fails, ban_minutes}
  [[nodiscard]] SvcResult set_cfg(const Json& max_fails, const Json& ban_minutes);
  [[nodiscard]] SvcResult unban(std::string_view username);
  [[nodiscard]] SvcResult change_own_password(std::string_view username, std::string_view current,
                                              std::string_view new_password,
                                              std::string_view repeat);

  // ---- user management ----
  [[nodiscard]] SvcResult setup_master(std::string_view username, std::string_view password,
                                       std::string_view repeat,
                                       std::string_view legacy_password = {});
  [[nodiscard]] SvcResult create_user(std::string_view username, std::string_view password,
                                      const Json& role, const Json& perms);
  // Each of role, perms, password and blocked is left alone when not given.
  [[nodiscard]] SvcResult update_user(std::string_view username,
                                      const std::optional<Json>& role = std::nullopt,
                                      const std::optional<Json>& perms = std::nullopt,
                                      const std::optional<std::string>& password = std::nullopt,
                                      const std::optional<bool>& blocked = std::nullopt);
  [[nodiscard]] SvcResult delete_user(std::string_view username);

  // Public view of a stored record (no salt, iter or hash); nullopt for a
  // missing, empty or malformed record.
  static std::optional<Json> public_view(const Json* u);
  static bool _valid_name(const Json& name);
  // Master records that are not blocked, except the one named `except_name`
  // (any letter case). Call under `lock`.
  std::vector<Json*> masters_active(std::string_view except_name = {});
  // The stored record of a name (blanks around it and letter case ignored), or
  // nullptr. Call under `lock`.
  Json* _find(std::string_view username);
  // A new record, not yet stored. Throws std::invalid_argument for perms that are no map.
  static Json _new_rec(std::string_view username, std::string_view password, const Json& role,
                       const Json& perms);

  // ---- hashing ----
  static std::string _hash(std::string_view password, std::string_view salt_hex,
                           std::int64_t iterations);
  // Throws std::runtime_error for a record without salt or hash, or a salt
  // that is not hexadecimal.
  static bool _check(const Json& rec, std::string_view password);

  // ---- the store ----
  static std::vector<std::filesystem::path> _vault_paths();
  // Under lock, after every change of `data`: shows it to the readers, then
  // writes the copies; throws "user store not writable" when none was written.
  void _save();
  void _try_save();  // under lock; logs instead of throwing
  bool unreadable() const { return unreadable_; }

  mutable std::recursive_mutex lock;
  Json data;  // the document; read and changed only under `lock`

 private:
  struct Snapshot;
  struct CopyRead;
  Json _load();
  void _one_master();
  void publish();  // under lock, after every change of `data`
  std::shared_ptr<const Snapshot> snap() const;
  // Saves; on failure restores `before`, logs, and gives the error's text.
  std::optional<std::string> save_or_undo(const Json& before);
  void keep_unreadable_copies();
  LoginResult login_locked(std::string_view username, std::string_view password,
                           std::string_view where);

  bool writable_ = true;
  bool unreadable_ = false;
  std::vector<std::pair<std::filesystem::path, std::string>> unreadable_copies_;
  mutable std::mutex snap_mu_;  // held only to swap or copy the pointer
  std::shared_ptr<const Snapshot> snap_;
};

// The program's one store, built with the other load-time objects.
void init_vault(bool writable);
PasswordVault& VAULT();
// Tests: makes `vault` (owned by the caller; null to forget it) the one store.
void set_vault(PasswordVault* vault);

// The staff user signed in to the desktop window (a public view), or null.
// Written and read by the window's thread.
class SignedInUser {
 public:
  Json user() const;
  void set(Json user);
  void clear() { set(nullptr); }

 private:
  mutable std::mutex mu_;
  Json user_;
};
SignedInUser& CURRENT_USER();

// The signed-in window user's level in an area: the fresh record when the store
// still has that user, else the view kept at login; 0 with nobody signed in.
int gui_level(std::string_view area);

}  // namespace qv
