// Staff logins, login protection and user management on the staff user store.
#include <cmath>
#include <stdexcept>

#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "accounts/vault_internal.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/random.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

using namespace vault_detail;

std::string num(std::int64_t n) { return std::to_string(n); }

// A record that matches no name: an unknown name still costs one derivation,
// so the time of the answer does not tell whether the name exists.
const Json& dummy_record() {
  static const Json rec = [] {
    Json r = Json::object();
    r["salt"] = random_hex(16);
    r["hash"] = std::string(64, '0');
    return r;
  }();
  return rec;
}

bool long_enough(std::string_view password) { return char_count(password) >= 6; }

}  // namespace

// ---- logins ------------------------------------------------------------------------

namespace {

// What a check needs of a record, copied under the lock.
Json password_fields(const Json& u) {
  // A missing `iter` stays missing, so password_matches falls back to STORED_ITER just as it would
  // on the record itself.
  Json p = Json::object();
  for (const char* k : {"salt", "hash", "iter"})
    if (u.contains(k)) p[k] = u[k];
  return p;
}

// Each new hash comes with a fresh salt, so these two fields show any password set meanwhile, even
// the same one again. `iter` needs no comparing.
bool same_password(const Json& u, const Json& fields) {
  return member_or_null(u, "salt") == member_or_null(fields, "salt") &&
         member_or_null(u, "hash") == member_or_null(fields, "hash");
}

}  // namespace

// One count per door and name: "Anna" gives "outside:anna" for remote and "here:anna" for the
// website on this computer. Failures typed at the program's own prompts count on the record
// instead, and callers keep that door away from this map.
std::string PasswordVault::guard_key(std::string_view name, SignInFrom from) {
  return (from == SignInFrom::remote ? "outside:" : "here:") + ascii_lower(name);
}

// A blocked user or a running `locked_until` is refused at every door, while an entry in remote_
// refuses only at the door where it was counted.
std::optional<LoginResult> PasswordVault::refusal_locked(const Json& u, SignInFrom from,
                                                         double now) {
  if (truthy(member_or_null(u, "blocked")))
    return LoginResult{false, tr("m_user_blocked"), nullptr};
  double lu = number_or_zero(member_or_null(u, "locked_until"));
  if (lu > now) {
    // At least 1, because minutes_left cuts to 0 below one second: 0.5 s left give (0.5 + 59) / 60
    // = 0.99.
    std::int64_t m = std::max<std::int64_t>(1, minutes_left(lu, now));
    return LoginResult{false, tr("m_user_banned", {{"m", num(m)}}), nullptr};
  }
  if (from != SignInFrom::here) {
    auto it = remote_.find(guard_key(u["username"].get<std::string>(), from));
    if (it != remote_.end() && it->second.until > now) {
      std::int64_t m = std::max<std::int64_t>(1, minutes_left(it->second.until, now));
      const char* key = from == SignInFrom::remote ? "m_user_banned_remote" : "m_user_banned_panel";
      return LoginResult{false, tr(key, {{"m", num(m)}}), nullptr};
    }
  }
  return std::nullopt;
}

// With the default of 3, the first two wrong passwords answer with 2 and 1 tries left; the third
// starts the ban, clears the count and sets `capped`. Callers run refusal_locked first, so no try
// is counted during a ban.
LoginResult PasswordVault::count_failure_locked(Json& u, std::string_view where, SignInFrom from,
                                                double now) {
  // cfg() takes `lock` again, which works because the mutex is recursive. It holds both values in
  // range, so a ban is at most 10080 * 60 = 604800 seconds.
  Json c = cfg();
  const std::int64_t max_fails = c["max_fails"].get<std::int64_t>();
  const std::int64_t ban_minutes = c["ban_minutes"].get<std::int64_t>();
  const std::string name = u["username"].get<std::string>();
  const bool web = from != SignInFrom::here;
  const bool remote = from == SignInFrom::remote;
  std::int64_t fails = 0;
  if (web) {
    fails = ++remote_[guard_key(name, from)].fails;
  } else {
    // Held in range before adding, so a damaged count neither overflows nor, when negative, grants
    // extra tries.
    fails = clamp_int(member_or_null(u, "fails"), 0, 0, INT32_MAX) + 1;
    u["fails"] = fails;
  }
  const std::string door = remote ? "from outside, " : web ? "website on this computer, " : "";
  add_log("security",
          "Wrong password for '" + name + "' (" + std::string(where) + "), " + door + "try " +
              num(fails) + " of " + num(max_fails),
          "warn");
  if (fails < max_fails) {
    // A count from the window is on the record and has to survive a restart; a website count lives
    // in memory only, so there is nothing to write.
    if (!web) try_save_vault();
    const char* key = remote ? "m_login_wrong_left_outside"
                      : web  ? "m_login_wrong_left_panel"
                             : "m_login_wrong_left_ban";
    return {false, tr(key, {{"n", num(max_fails - fails)}, {"m", num(ban_minutes)}}), nullptr};
  }
  const double until = now + static_cast<double>(ban_minutes * 60);
  if (web) {
    // The count restarts at 0 with the ban, so the user has the full number of tries again once it
    // ends.
    remote_[guard_key(name, from)] = RemoteGuard{0, until};
    log_activity("Sign-ins of '" + name + "' " +
                 (remote ? "from outside this computer" : "through the website on this computer") +
                 " refused for " + num(ban_minutes) + " min after " + num(max_fails) +
                 " wrong passwords (" + std::string(where) + ")");
    return {false,
            tr(remote ? "m_user_banned_remote" : "m_user_banned_panel", {{"m", num(ban_minutes)}}),
            nullptr, true};
  }
  // This ban is on the record, so unlike the website's it holds at every door and, once saved,
  // after a restart.
  u["fails"] = 0;
  u["locked_until"] = until;
  try_save_vault();
  log_activity("User '" + name + "' banned for " + num(ban_minutes) + " min after " +
               num(max_fails) + " wrong passwords (" + std::string(where) + ")");
  return {false, tr("m_user_banned", {{"m", num(ban_minutes)}}), nullptr, true};
}

void PasswordVault::unknown_name_check(std::string_view username, std::string_view password,
                                       std::string_view where) {
  Json dummy = dummy_record();
  // Without `iter` the check would derive with 300000 instead of the default 600000 and answer
  // faster than for a current record.
  dummy["iter"] = ITER();
  (void)password_matches(dummy, password);
  add_log(
      "security",
      "Login with unknown user name '" + cut_chars(username, 32) + "' (" + std::string(where) + ")",
      "warn");
}

// Copies the fields under the lock, derives without it, then looks everything up again, because
// the record may have changed, gone or been banned in between. A record without salt or hash makes
// password_matches throw out of here before anything is counted.
LoginResult PasswordVault::authenticate(std::string_view username, std::string_view password,
                                        std::string_view where, SignInFrom from) {
  Json fields;
  std::string name;
  {
    std::lock_guard lk(lock);
    if (Json* u = find_user_record(username)) {
      if (auto r = refusal_locked(*u, from, now_seconds())) return *r;
      fields = password_fields(*u);
      name = (*u)["username"].get<std::string>();
    }
  }
  if (name.empty()) {
    unknown_name_check(username, password, where);
    return {false, tr("m_login_wrong"), nullptr};
  }
  const bool right = password_matches(fields, password);
  // Older records move to the current count with a fresh salt.
  std::string salt, hash;
  // Only a right password can be derived anew, and only upwards: with the default count a record
  // at 300000, or without `iter`, moves to 600000, while one above ITER() stays. Done outside the
  // lock, as it costs a second derivation.
  if (right && clamp_int(member_or_null(fields, "iter"), STORED_ITER, 1, INT64_MAX) < ITER()) {
    salt = random_hex(16);
    hash = hash_password(password, salt, ITER());
  }
  std::lock_guard lk(lock);
  // The first pointer is no longer good: the users array may have moved or been replaced while the
  // lock was free.
  Json* u = find_user_record(name);
  // Changed or removed while deriving: the password checked is not the one stored.
  if (!u || !same_password(*u, fields)) return {false, tr("m_login_wrong"), nullptr};
  const double now = now_seconds();
  // A concurrent try may have reached the guard's count meanwhile.
  if (auto r = refusal_locked(*u, from, now)) return *r;
  if (!right) return count_failure_locked(*u, where, from, now);
  (*u)["fails"] = 0;
  (*u)["locked_until"] = 0;
  // Clears the count of this door only; the other website door keeps its own.
  if (from != SignInFrom::here) remote_.erase(guard_key(name, from));
  (*u)["last_login"] = fmt_datetime();
  (*u)["last_from"] = std::string(where);
  if (!salt.empty()) {
    (*u)["salt"] = salt;
    (*u)["iter"] = ITER();
    (*u)["hash"] = hash;
  }
  Json view = *public_view(u);
  // A failed write is only logged: the sign-in stands, with its changes in memory.
  try_save_vault();
  return {true, "", std::move(view)};
}

// A full sign-in comes first: wrong passwords count against the named user, and an employee with
// the right password is refused only after `last_login` was set and the failure count cleared.
LoginResult PasswordVault::check_master(std::string_view username, std::string_view password,
                                        std::string_view where, SignInFrom from) {
  LoginResult r = authenticate(username, password, where, from);
  if (!r.ok) return r;
  if (text_of(member_or_null(r.user, "role")) != "master")
    return {false, tr("m_need_master"), nullptr};
  return r;
}

// Copies, derives and looks up again like authenticate, but only the typist's count can change.
// The master's record is read and not written: `last_login` stays as it was and an older hash is
// not renewed.
LoginResult PasswordVault::check_master_for(std::string_view typist, std::string_view username,
                                            std::string_view password, std::string_view where,
                                            SignInFrom from) {
  Json fields;
  std::string master;
  {
    std::lock_guard lk(lock);
    const double now = now_seconds();
    Json* t = find_user_record(typist);
    if (!t) return {false, tr("m_login_wrong"), nullptr};
    if (auto r = refusal_locked(*t, from, now)) return *r;
    if (Json* u = find_user_record(username)) {
      if (text_of(member_or_null(*u, "role")) != "master")
        return {false, tr("m_need_master"), nullptr};
      // Asked as SignInFrom::here, so a block or ban on the master's record refuses, but website
      // counts under the master's name do not.
      if (auto r = refusal_locked(*u, SignInFrom::here, now)) return *r;
      fields = password_fields(*u);
      master = (*u)["username"].get<std::string>();
    }
  }
  bool right = false;
  if (master.empty())
    unknown_name_check(username, password, where);
  else
    right = password_matches(fields, password);
  std::lock_guard lk(lock);
  const double now = now_seconds();
  if (right) {
    Json* u = find_user_record(master);
    if (u && same_password(*u, fields)) return {true, "", *public_view(u)};
    // The password was right for the copied fields, so a record changed meanwhile refuses without
    // counting a failure.
    return {false, tr("m_login_wrong"), nullptr};
  }
  Json* t = find_user_record(typist);
  if (!t) return {false, tr("m_login_wrong"), nullptr};
  if (auto r = refusal_locked(*t, from, now)) return *r;
  return count_failure_locked(*t, std::string(where) + ", typed by '" + std::string(typist) + "'",
                              from, now);
}

// Values are brought into range at each read, whatever the file holds: a stored 50 tries become
// 20, a missing value 3. count_failure_locked relies on getting whole numbers.
Json PasswordVault::cfg() const {
  std::lock_guard lk(lock);
  const Json& stored = member_or_null(data, "cfg");
  static const Json empty = Json::object();
  const Json& c = stored.is_object() ? stored : empty;
  Json out = Json::object();
  out["max_fails"] = clamp_int(member_or_null(c, "max_fails"), 3, 1, 20);
  out["ban_minutes"] = clamp_int(member_or_null(c, "ban_minutes"), 60, 1, 10080);
  return out;
}

SvcResult PasswordVault::set_cfg(const Json& max_fails, const Json& ban_minutes) {
  std::int64_t mf = clamp_int(max_fails, 3, 1, 20);
  std::int64_t bm = clamp_int(ban_minutes, 60, 1, 10080);
  {
    std::lock_guard lk(lock);
    Json c = Json::object();
    c["max_fails"] = mf;
    c["ban_minutes"] = bm;
    data["cfg"] = std::move(c);
    try {
      save_vault();
    } catch (const std::exception& e) {
      // The values stay in memory; the caller hears that they are not stored.
      return {false, e.what()};
    }
  }
  log_activity("Login protection: " + num(mf) + " wrong passwords -> " + num(bm) + " min ban");
  return {true, tr("m_saved_short")};
}

SvcResult PasswordVault::unban(std::string_view username) {
  {
    std::lock_guard lk(lock);
    Json* u = find_user_record(username);
    if (!u) return {false, tr("m_user_missing")};
    (*u)["locked_until"] = 0;
    (*u)["fails"] = 0;
    // SignInFrom::here is not in the list: its count is on the record, cleared above.
    for (auto from : {SignInFrom::web_here, SignInFrom::remote})
      remote_.erase(guard_key((*u)["username"].get<std::string>(), from));
    try_save_vault();
  }
  log_activity("User unbanned: " + std::string(username));
  return {true, tr("m_user_unbanned")};
}

SvcResult PasswordVault::change_own_password(std::string_view username, std::string_view current,
                                             std::string_view new_password, std::string_view repeat,
                                             SignInFrom from) {
  if (new_password != repeat) return {false, tr("m_pw_mismatch")};
  // A wrong current password counts like any failed sign-in at this door. The lock is free between
  // this and update_user, which looks the user up again and checks the new password's length.
  LoginResult r = authenticate(username, current, "password change", from);
  if (!r.ok) return {false, r.message};
  return update_user(username, std::nullopt, std::nullopt, std::string(new_password));
}

// ---- user management ----------------------------------------------------------------

SvcResult PasswordVault::setup_master(std::string_view username, std::string_view password,
                                      std::string_view repeat, std::string_view legacy_password) {
  {
    // Held through the derivation, unlike in create_user, so two setups at once cannot both find
    // the store without users. has_users reads the snapshot, which matches `data` here because
    // changes are published before the lock is released.
    std::lock_guard lk(lock);
    if (has_users()) return {false, tr("m_master_exists")};
    if (truthy(member_or_null(data, "legacy")) &&
        !password_matches(data["legacy"], legacy_password))
      return {false, tr("m_old_pw_wrong")};
    if (!is_valid_user_name(Json(std::string(username)))) return {false, tr("m_user_name_bad")};
    if (!long_enough(password)) return {false, tr("m_pw_short6")};
    if (password != repeat) return {false, tr("m_pw_mismatch")};
    // The copy still holds `legacy`, so a failed save brings the old password record back too.
    Json before = data;
    Json users = Json::array();
    users.push_back(new_user_record(trim(username), password, "master", Json::object()));
    data["users"] = std::move(users);
    data.erase("legacy");
    if (auto err = save_or_undo(before)) return {false, tr("m_pw_save_fail", {{"e", *err}})};
  }
  log_activity("Master Admin account created: " + std::string(username));
  return {true, tr("m_master_created")};
}

SvcResult PasswordVault::create_user(std::string_view username, std::string_view password,
                                     const Json& role, const Json& perms) {
  // The role is looked at only to refuse a second master; whatever else is given, the record is
  // made as an employee.
  if (role.is_string() && role.get<std::string>() == "master") return {false, tr("m_one_master")};
  if (!is_valid_user_name(Json(std::string(username)))) return {false, tr("m_user_name_bad")};
  if (!long_enough(password)) return {false, tr("m_pw_short6")};
  // Derived before the lock: sign-ins do not wait for it.
  Json rec = new_user_record(trim(username), password, "employee", perms);
  {
    std::lock_guard lk(lock);
    // Looked up under the same lock as the insertion: a check before the derivation could miss a
    // user added meanwhile.
    if (find_user_record(username)) return {false, tr("m_user_exists")};
    Json before = data;
    if (!data["users"].is_array()) data["users"] = Json::array();
    data["users"].push_back(std::move(rec));
    if (auto err = save_or_undo(before)) return {false, kNotWritable};
  }
  log_activity("User created: " + std::string(username) + " (employee)");
  return {true, tr("m_user_saved")};
}

SvcResult PasswordVault::update_user(std::string_view username, const std::optional<Json>& role,
                                     const std::optional<Json>& perms,
                                     const std::optional<std::string>& password,
                                     const std::optional<bool>& blocked) {
  if (password && !password->empty() && !long_enough(*password)) return {false, tr("m_pw_short6")};
  // Derived before the lock: sign-ins do not wait for it.
  std::string salt, hash;
  if (password && !password->empty()) {
    salt = random_hex(16);
    hash = hash_password(*password, salt, ITER());
  }
  {
    std::lock_guard lk(lock);
    Json* u = find_user_record(username);
    if (!u) return {false, tr("m_user_missing")};
    const bool is_master = text_of(member_or_null(*u, "role")) == "master";
    const std::string r = role && role->is_string() ? role->get<std::string>() : "";
    // The master can be neither given another role nor blocked; naming "master" again or
    // unblocking passes. For an employee any other role text is ignored.
    if (is_master && ((!r.empty() && r != "master") || (blocked && *blocked)))
      return {false, tr("m_master_fixed")};
    if (!is_master && r == "master") return {false, tr("m_one_master")};
    Json cleaned;
    if (!is_master && perms) cleaned = clean_perms(*perms);  // may refuse before any change
    Json before = data;
    if (!is_master && perms) (*u)["perms"] = std::move(cleaned);
    if (!salt.empty()) {
      (*u)["salt"] = salt;
      (*u)["iter"] = ITER();
      (*u)["hash"] = hash;
    }
    if (blocked) (*u)["blocked"] = *blocked;
    // On failure `data` has been replaced, so `u` must not be used past this line.
    if (auto err = save_or_undo(before)) return {false, kNotWritable};
  }
  log_activity("User changed: " + std::string(username));
  return {true, tr("m_user_saved")};
}

SvcResult PasswordVault::delete_user(std::string_view username) {
  {
    std::lock_guard lk(lock);
    Json* u = find_user_record(username);
    if (!u) return {false, tr("m_user_missing")};
    if (text_of(member_or_null(*u, "role")) == "master") return {false, tr("m_master_fixed")};
    Json before = data;
    Json& users = data["users"];
    // Erasing needs an iterator, so the record is found again by its address. The erase shifts
    // later records, hence the break and no use of `u` afterwards.
    for (auto it = users.begin(); it != users.end(); ++it)
      if (&*it == u) {
        users.erase(it);
        break;
      }
    if (auto err = save_or_undo(before)) return {false, kNotWritable};
  }
  log_activity("User deleted: " + std::string(username));
  return {true, tr("m_user_deleted")};
}

}  // namespace qv
