// Staff logins, login protection and user management on the staff user store.
#include <cmath>
#include <stdexcept>

#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "accounts/vault_internal.hpp"
#include "core/clock.hpp"
#include "core/log.hpp"
#include "core/random.hpp"
#include "core/unicode.hpp"
#include "core/values.hpp"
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

LoginResult PasswordVault::authenticate(std::string_view username, std::string_view password,
                                        std::string_view where) {
  std::lock_guard lk(lock);
  return login_locked(username, password, where);
}

LoginResult PasswordVault::login_locked(std::string_view username, std::string_view password,
                                        std::string_view where) {
  Json* u = _find(username);
  if (!u) {
    Json dummy = dummy_record();
    dummy["iter"] = ITER();
    (void)_check(dummy, password);
    add_log("security",
            "Login with unknown user name '" + cut_chars(username, 32) + "' (" +
                std::string(where) + ")",
            "warn");
    return {false, tr("m_login_wrong"), nullptr};
  }
  const double now = now_seconds();
  if (truthy(member_or_null(*u, "blocked"))) return {false, tr("m_user_blocked"), nullptr};
  double lu = number_or_zero(member_or_null(*u, "locked_until"));
  if (lu > now) {
    std::int64_t m = std::max<std::int64_t>(1, minutes_left(lu, now));
    return {false, tr("m_user_banned", {{"m", num(m)}}), nullptr};
  }
  const std::string name = (*u)["username"].get<std::string>();
  if (_check(*u, password)) {
    (*u)["fails"] = 0;
    (*u)["locked_until"] = 0;
    (*u)["last_login"] = fmt_datetime();
    (*u)["last_from"] = std::string(where);
    // Older records move to the current count with a fresh salt.
    if (clamp_int(member_or_null(*u, "iter"), STORED_ITER, 1, INT64_MAX) < ITER()) {
      std::string salt = random_hex(16);
      (*u)["salt"] = salt;
      (*u)["iter"] = ITER();
      (*u)["hash"] = _hash(password, salt, ITER());
    }
    Json view = *public_view(u);
    _try_save();
    return {true, "", std::move(view)};
  }
  Json c = cfg();
  const std::int64_t max_fails = c["max_fails"].get<std::int64_t>();
  const std::int64_t ban_minutes = c["ban_minutes"].get<std::int64_t>();
  std::int64_t fails = clamp_int(member_or_null(*u, "fails"), 0, 0, INT32_MAX) + 1;
  (*u)["fails"] = fails;
  add_log("security",
          "Wrong password for '" + name + "' (" + std::string(where) + "), try " + num(fails) +
              " of " + num(max_fails),
          "warn");
  if (fails >= max_fails) {
    (*u)["fails"] = 0;
    (*u)["locked_until"] = now + static_cast<double>(ban_minutes * 60);
    _try_save();
    log_activity("User '" + name + "' banned for " + num(ban_minutes) + " min after " +
                 num(max_fails) + " wrong passwords (" + std::string(where) + ")");
    return {false, tr("m_user_banned", {{"m", num(ban_minutes)}}), nullptr};
  }
  _try_save();
  return {false, tr("m_login_wrong_left", {{"n", num(max_fails - fails)}}), nullptr};
}

LoginResult PasswordVault::check_master(std::string_view username, std::string_view password,
                                        std::string_view where) {
  LoginResult r = authenticate(username, password, where);
  if (!r.ok) return r;
  if (text_of(member_or_null(r.user, "role")) != "master")
    return {false, tr("m_need_master"), nullptr};
  return r;
}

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
      _save();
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
    Json* u = _find(username);
    if (!u) return {false, tr("m_user_missing")};
    (*u)["locked_until"] = 0;
    (*u)["fails"] = 0;
    _try_save();
  }
  log_activity("User unbanned: " + std::string(username));
  return {true, tr("m_user_unbanned")};
}

SvcResult PasswordVault::change_own_password(std::string_view username, std::string_view current,
                                             std::string_view new_password,
                                             std::string_view repeat) {
  if (new_password != repeat) return {false, tr("m_pw_mismatch")};
  LoginResult r = authenticate(username, current, "password change");
  if (!r.ok) return {false, r.message};
  return update_user(username, std::nullopt, std::nullopt, std::string(new_password));
}

// ---- user management ----------------------------------------------------------------

SvcResult PasswordVault::setup_master(std::string_view username, std::string_view password,
                                      std::string_view repeat, std::string_view legacy_password) {
  {
    std::lock_guard lk(lock);
    if (has_users()) return {false, tr("m_master_exists")};
    if (truthy(member_or_null(data, "legacy")) && !_check(data["legacy"], legacy_password))
      return {false, tr("m_old_pw_wrong")};
    if (!_valid_name(Json(std::string(username)))) return {false, tr("m_user_name_bad")};
    if (!long_enough(password)) return {false, tr("m_pw_short6")};
    if (password != repeat) return {false, tr("m_pw_mismatch")};
    Json before = data;
    Json users = Json::array();
    users.push_back(_new_rec(trim(username), password, "master", Json::object()));
    data["users"] = std::move(users);
    data.erase("legacy");
    if (auto err = save_or_undo(before)) return {false, tr("m_pw_save_fail", {{"e", *err}})};
  }
  log_activity("Master Admin account created: " + std::string(username));
  return {true, tr("m_master_created")};
}

SvcResult PasswordVault::create_user(std::string_view username, std::string_view password,
                                     const Json& role, const Json& perms) {
  if (role.is_string() && role.get<std::string>() == "master") return {false, tr("m_one_master")};
  {
    std::lock_guard lk(lock);
    if (!_valid_name(Json(std::string(username)))) return {false, tr("m_user_name_bad")};
    if (_find(username)) return {false, tr("m_user_exists")};
    if (!long_enough(password)) return {false, tr("m_pw_short6")};
    Json rec = _new_rec(trim(username), password, "employee", perms);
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
  {
    std::lock_guard lk(lock);
    Json* u = _find(username);
    if (!u) return {false, tr("m_user_missing")};
    const bool is_master = text_of(member_or_null(*u, "role")) == "master";
    const std::string r = role && role->is_string() ? role->get<std::string>() : "";
    if (is_master && ((!r.empty() && r != "master") || (blocked && *blocked)))
      return {false, tr("m_master_fixed")};
    if (!is_master && r == "master") return {false, tr("m_one_master")};
    if (password && !password->empty() && !long_enough(*password))
      return {false, tr("m_pw_short6")};
    Json cleaned;
    if (!is_master && perms) cleaned = clean_perms(*perms);  // may refuse before any change
    std::string salt, hash;
    if (password && !password->empty()) {
      salt = random_hex(16);
      hash = _hash(*password, salt, ITER());
    }
    Json before = data;
    if (!is_master && perms) (*u)["perms"] = std::move(cleaned);
    if (!salt.empty()) {
      (*u)["salt"] = salt;
      (*u)["iter"] = ITER();
      (*u)["hash"] = hash;
    }
    if (blocked) (*u)["blocked"] = *blocked;
    if (auto err = save_or_undo(before)) return {false, kNotWritable};
  }
  log_activity("User changed: " + std::string(username));
  return {true, tr("m_user_saved")};
}

SvcResult PasswordVault::delete_user(std::string_view username) {
  {
    std::lock_guard lk(lock);
    Json* u = _find(username);
    if (!u) return {false, tr("m_user_missing")};
    if (text_of(member_or_null(*u, "role")) == "master") return {false, tr("m_master_fixed")};
    Json before = data;
    Json& users = data["users"];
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
