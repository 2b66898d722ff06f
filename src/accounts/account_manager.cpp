#include "accounts/account_manager.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "accounts/app_config.hpp"
#include "base/clock.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/settings_table.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {
AccountManager* g_accounts = nullptr;  // never destroyed: detached threads may use it

std::string clean_name(const std::string& name) { return cut_chars(trim(name), 40); }

long account_number(const std::string& id) {
  return AccountManager::valid_account_id(id) ? std::stol(id.substr(1)) : -1;
}

void move_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return;
  if (ec != std::errc::cross_device_link) throw fs::filesystem_error("move", from, to, ec);
  fs::copy(from, to, fs::copy_options::recursive);
  fs::remove_all(from);
}

// The machine's local time (not the business zone) for file names.
std::string local_stamp() { return format_datetime(machine_now(), "%Y%m%d-%H%M%S"); }
}  // namespace

bool AccountManager::valid_account_id(const std::string& id) {
  if (id.size() < 2 || id.size() > 10 || id[0] != 'a' || id[1] == '0') return false;
  return std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

AccountManager::AccountManager() : items_(std::make_shared<List>()) {}

std::shared_ptr<const AccountManager::List> AccountManager::items() const {
  std::lock_guard lock(items_mu_);
  return items_;
}

void AccountManager::publish(List list) {
  auto p = std::make_shared<const List>(std::move(list));
  std::lock_guard lock(items_mu_);
  items_ = std::move(p);
}

void AccountManager::migrate_single() {
  const auto& p = paths();
  fs::path dest = p.ACCOUNTS_DIR / "a1";
  create_private_dirs(dest);
  for (const char* name : {"bot_data.json", "bot_data.json.bak", "auth_info", "qr_data.txt"}) {
    fs::path src = p.BASE_DIR / name, target = dest / name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(src, ec)) || fs::exists(fs::symlink_status(target, ec)))
      continue;
    try {
      move_path(src, target);
    } catch (const std::exception& e) {
      add_log("db", std::string("Could not move ") + name + " into accounts/a1: " + e.what(),
              "error");
    }
  }
  Json old_settings;
  try {
    std::ifstream in(dest / "bot_data.json", std::ios::binary);
    if (in) {
      Json d = Json::parse(in);
      if (d.is_object() && d.contains("settings") && d["settings"].is_object())
        old_settings = d["settings"];
    }
  } catch (...) {
  }
  AppConfig& cfg = APP_CFG();
  std::lock_guard cfg_lock(cfg.lock());
  Json& data = cfg.data();
  if (old_settings.is_object())
    for (std::string_view k : GLOBAL_KEYS) {
      std::string key(k);
      if (old_settings.contains(key) && !data["settings"].contains(key))
        data["settings"][key] = old_settings[key];
    }
  data["accounts"] =
      Json::array({Json{{"id", "a1"}, {"name", "WhatsApp 1"}, {"created", fmt_datetime()}}});
  data["selected"] = "a1";
  cfg.save();
}

// After an unreadable app_settings.json, folders of accounts still on disk are
// listed again so their data is not silently orphaned.
void AccountManager::recover_listed_from_disk() {
  AppConfig& cfg = APP_CFG();
  std::vector<long> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(paths().ACCOUNTS_DIR, ec)) {
    std::string id = e.path().filename().string();
    if (valid_account_id(id) && e.is_directory() && fs::exists(e.path() / "bot_data.json"))
      found.push_back(account_number(id));
  }
  std::sort(found.begin(), found.end());
  std::lock_guard cfg_lock(cfg.lock());
  Json& list = cfg.data()["accounts"];
  bool changed = false;
  for (long n : found) {
    std::string id = "a" + std::to_string(n);
    bool listed = std::any_of(list.begin(), list.end(), [&](const Json& r) {
      return r.is_object() && text_of(r.value("id", Json())) == id;
    });
    if (listed) continue;
    list.push_back(
        {{"id", id}, {"name", "WhatsApp " + std::to_string(n)}, {"created", fmt_datetime()}});
    add_log("db", "Account folder " + id + " found on disk was listed again", "warn");
    changed = true;
  }
  if (changed) cfg.save();
}

void AccountManager::load() {
  std::lock_guard lock(lock_);
  if (loaded_) return;
  create_private_dirs(paths().ACCOUNTS_DIR);
  AppConfig& cfg = APP_CFG();
  bool empty;
  {
    std::lock_guard cfg_lock(cfg.lock());
    empty = cfg.data()["accounts"].empty();
  }
  if (empty) migrate_single();
  if (cfg.load_failed()) recover_listed_from_disk();

  Json records;
  {
    std::lock_guard cfg_lock(cfg.lock());
    records = cfg.data()["accounts"];
  }
  List list(*items());
  std::vector<std::string> failed;
  for (const auto& rec : records) {
    std::string id = rec.is_object() ? text_of(rec.value("id", Json())) : std::string();
    if (!valid_account_id(id)) {
      add_log("db", "Skipped an account entry with a bad id: " + text_of(rec).substr(0, 200),
              "error");
      continue;
    }
    if (std::any_of(list.begin(), list.end(), [&](const auto& a) { return a->id() == id; }))
      continue;
    try {
      list.push_back(std::make_shared<Account>(rec));
      publish(list);
    } catch (const std::exception& e) {
      add_log("db", "Account " + id + " could not be loaded: " + e.what(), "error");
      failed.push_back(id);
    }
  }
  if (list.empty()) throw std::runtime_error("no account could be loaded");
  loaded_ = true;
  for (const auto& a : list) a->attach_web();

  std::lock_guard cfg_lock(cfg.lock());
  std::string sel = text_of(cfg.data().value("selected", Json()));
  // An account that failed to load this time stays selected on disk: once its
  // file is mended it opens again as before. Until then the first one serves.
  bool load_failed = std::find(failed.begin(), failed.end(), sel) != failed.end();
  if (!get(sel) && !load_failed) {
    cfg.data()["selected"] = list.front()->id();
    cfg.save();
  }
}

Account& AccountManager::selected() {
  if (items()->empty()) load();
  auto list = items();
  if (list->empty()) throw std::runtime_error("no account is loaded");
  std::string sel;
  if (app_cfg_ready()) {
    AppConfig& cfg = APP_CFG();
    std::lock_guard cfg_lock(cfg.lock());
    sel = text_of(cfg.data().value("selected", Json()));
  }
  for (const auto& a : *list)
    if (a->id() == sel) return *a;
  return *list->front();
}

void AccountManager::select(const std::string& acc_id) {
  if (!get(acc_id)) return;
  AppConfig& cfg = APP_CFG();
  std::lock_guard cfg_lock(cfg.lock());
  cfg.data()["selected"] = acc_id;
  cfg.save();
}

std::shared_ptr<Account> AccountManager::get(const std::string& acc_id) const {
  for (const auto& a : *items())
    if (a->id() == acc_id) return a;
  return nullptr;
}

std::shared_ptr<Account> AccountManager::by_token(const std::string& token) const {
  if (token.empty()) return nullptr;
  for (const auto& a : *items()) {
    const std::string& t = a->token();
    if (t.size() == token.size() && CRYPTO_memcmp(t.data(), token.data(), t.size()) == 0) return a;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Account>> AccountManager::all() const { return *items(); }

int AccountManager::count() const { return static_cast<int>(items()->size()); }

SvcResult AccountManager::add(const std::string& name) {
  std::shared_ptr<Account> acc;
  {
    std::lock_guard lock(lock_);
    long n = 1;
    for (;; ++n) {
      std::string id = "a" + std::to_string(n);
      std::error_code ec;
      if (!get(id) && !fs::exists(fs::symlink_status(paths().ACCOUNTS_DIR / id, ec))) break;
    }
    std::string nm = clean_name(name);
    if (nm.empty()) nm = "WhatsApp " + std::to_string(n);
    Json info = {{"id", "a" + std::to_string(n)}, {"name", nm}, {"created", fmt_datetime()}};
    acc = std::make_shared<Account>(info);
    {
      using_account bind(acc.get());
      acc->db().tx([&](Json& d) { d["settings"]["web_port"] = 8764 + n; });
    }
    acc->attach_web();
    List list(*items());
    list.push_back(acc);
    publish(std::move(list));
    AppConfig& cfg = APP_CFG();
    {
      std::lock_guard cfg_lock(cfg.lock());
      cfg.data()["accounts"].push_back(info);
      cfg.save();
    }
    using_account bind(acc.get());
    if (auto c = acc->part(AccountPart::campaigns)) c->start();
  }
  log_activity("WhatsApp number added: " + acc->name());
  return {true, tr("m_acc_added", {{"name", acc->name()}})};
}

SvcResult AccountManager::rename(const std::string& acc_id, const std::string& name) {
  std::string nm = clean_name(name);
  auto acc = get(acc_id);
  if (!acc || nm.empty()) return {false, tr("m_name_empty")};
  acc->set_name(nm);
  AppConfig& cfg = APP_CFG();
  std::lock_guard cfg_lock(cfg.lock());
  for (auto& r : cfg.data()["accounts"])
    if (r.is_object() && text_of(r.value("id", Json())) == acc_id) r["name"] = nm;
  cfg.save();
  return {true, tr("m_acc_renamed")};
}

SvcResult AccountManager::remove(const std::string& acc_id) {
  auto acc = get(acc_id);
  if (!acc) return {false, "?"};
  if (count() <= 1) return {false, tr("m_acc_last")};
  stop_account_services(*acc);
  {
    std::lock_guard lock(lock_);
    List list(*items());
    // Checked again under the lock: two removals at once must leave one account.
    if (list.size() <= 1) return {false, tr("m_acc_last")};
    list.erase(std::remove(list.begin(), list.end(), acc), list.end());
    removed_.push_back(acc);
    AppConfig& cfg = APP_CFG();
    std::lock_guard cfg_lock(cfg.lock());
    Json kept = Json::array();
    for (const auto& r : cfg.data()["accounts"])
      if (!(r.is_object() && text_of(r.value("id", Json())) == acc_id)) kept.push_back(r);
    cfg.data()["accounts"] = kept;
    if (text_of(cfg.data().value("selected", Json())) == acc_id)
      cfg.data()["selected"] = list.front()->id();
    publish(std::move(list));
    cfg.save();
  }
  try {
    create_private_dirs(paths().BACKUP_DIR);
    move_path(acc->dir, paths().BACKUP_DIR / ("removed-" + acc_id + "-" + local_stamp()));
  } catch (const std::exception& e) {
    add_log("db", std::string("Removed number folder could not be moved to backups: ") + e.what(),
            "warn");
  }
  log_activity("WhatsApp number removed: " + acc->name() + " (data kept in backups)");
  return {true, tr("m_acc_removed")};
}

AccountManager& ACCOUNTS() {
  if (!g_accounts) throw std::runtime_error("the account registry does not exist yet");
  return *g_accounts;
}

bool accounts_exist() { return g_accounts != nullptr; }

void init_accounts() {
  g_accounts = new AccountManager();  // a previous registry is left alive on purpose
  set_selected_account_resolver([]() -> AccountCore* { return &g_accounts->selected(); });
  set_account_count_resolver([] { return g_accounts->count(); });
}

}  // namespace qv
