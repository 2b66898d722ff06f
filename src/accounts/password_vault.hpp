#pragma once
// The staff user store: one Master Admin and any number of employees, the login
// protection settings and, after an upgrade, the old single-password record.
// Kept in memory, sealed into two copies of sv.dat after every change.
//
// Locking: `lock` serialises every change and the writing of the copies; add_log
// is called under it. Password derivations run outside it (a sign-in never
// waits for another's derivation): a check reads the record under the lock,
// derives, then counts its outcome under the lock again, on the record as it is
// then, so failure counts stay exact. The state queries and the read-only views
// (users, get) read a snapshot published under the lock after each change, so
// they never wait behind a login.
//
// Wrong passwords typed at the program's own prompts (the window) count on the
// user record (`fails`, `banned_until`: the Admin tab shows and unbans them).
// Wrong passwords that come over the website count in memory only, per user and
// per door (the website on this computer, or from outside): past the guard's
// count they refuse that user's sign-ins through that door for the guard's
// minutes, but never the window, never an open session. So nobody who can only
// reach the website can lock the owner out of his own computer.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// (ok, public view) on success, (false, message) otherwise.
struct LoginResult {
  bool ok = false;
  std::string message;
  Json user;            // the public view when ok
  bool capped = false;  // this failure reached the count of its door
};

// Where a password is typed: the program's own prompts on this computer, the
// website as reached on this computer (loopback, a local name, no tunnel or proxy
// headers), or the website from anywhere else.
enum class SignInFrom { here, web_here, remote };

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
  std::vector<Json> users() const;                           // public views, stored order
  std::optional<Json> get(std::string_view username) const;  // public view

  // ---- logins and protection ----
  LoginResult authenticate(std::string_view username, std::string_view password,
                           std::string_view where = "software", SignInFrom from = SignInFrom::here);
  LoginResult check_master(std::string_view username, std::string_view password,
                           std::string_view where = "software", SignInFrom from = SignInFrom::here);
  // The hidden parts' check: a Master Admin's name and password, typed by the
  // signed-in user `typist`. A wrong password counts against the typist, never
  // against the Master Admin's record.
  LoginResult check_master_for(std::string_view typist, std::string_view username,
                               std::string_view password, std::string_view where,
                               SignInFrom from = SignInFrom::here);
  // Changes whenever the user's password does ("" for no such user); sessions
  // keep the one of their sign-in.
  std::string password_stamp(std::string_view username) const;
  Json cfg() const;  // {max_fails, ban_minutes}
  [[nodiscard]] SvcResult set_cfg(const Json& max_fails, const Json& ban_minutes);
  [[nodiscard]] SvcResult unban(std::string_view username);
  [[nodiscard]] SvcResult change_own_password(std::string_view username, std::string_view current,
                                              std::string_view new_password,
                                              std::string_view repeat,
                                              SignInFrom from = SignInFrom::here);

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
  static bool is_valid_user_name(const Json& name);
  // Master records that are not blocked, except the one named `except_name`
  // (any letter case). Call under `lock`.
  std::vector<Json*> masters_active(std::string_view except_name = {});
  // The stored record of a name (blanks around it and letter case ignored), or
  // nullptr. Call under `lock`.
  Json* find_user_record(std::string_view username);
  // A new record, not yet stored. Throws std::invalid_argument for perms that are no map.
  static Json new_user_record(std::string_view username, std::string_view password,
                              const Json& role, const Json& perms);

  // ---- hashing ----
  static std::string hash_password(std::string_view password, std::string_view salt_hex,
                                   std::int64_t iterations);
  // Throws std::runtime_error for a record without salt or hash, or a salt
  // that is not hexadecimal.
  static bool password_matches(const Json& rec, std::string_view password);

  // ---- the store ----
  static std::vector<std::filesystem::path> vault_file_paths();
  // Under lock, after every change of `data`: shows it to the readers, then
  // writes the copies; throws "user store not writable" when none was written.
  void save_vault();
  void try_save_vault();  // under lock; logs instead of throwing
  bool unreadable() const { return unreadable_; }
  // Under lock: no wrong password counted over the website, for any user or door
  // (the tests start each case from there).
  bool web_guard_clear() const { return remote_.empty(); }

  mutable std::recursive_mutex lock;
  Json data;  // the document; read and changed only under `lock`

 private:
  struct Snapshot;
  struct CopyRead;
  Json load_newest_copy();
  void enforce_one_master();
  void publish();  // under lock, after every change of `data`
  std::shared_ptr<const Snapshot> snap() const;
  // Saves; on failure restores `before`, logs, and gives the error's text.
  std::optional<std::string> save_or_undo(const Json& before);
  void keep_unreadable_copies();
  struct RemoteGuard {
    std::int64_t fails = 0;
    double until = 0;
  };
  // Under lock: why `u` may not try now, if it may not.
  std::optional<LoginResult> refusal_locked(const Json& u, SignInFrom from, double now);
  // Under lock: one wrong password of `u`, counted where it was typed.
  LoginResult count_failure_locked(Json& u, std::string_view where, SignInFrom from, double now);
  static void unknown_name_check(std::string_view username, std::string_view password,
                                 std::string_view where);

  bool writable_ = true;
  bool unreadable_ = false;
  static std::string guard_key(std::string_view name, SignInFrom from);
  std::map<std::string, RemoteGuard> remote_;  // door and lower-case name; under `lock`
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
