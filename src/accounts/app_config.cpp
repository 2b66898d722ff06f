#include "accounts/app_config.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "base/clock.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {
std::mutex g_feed_mu;
std::function<Json(const std::string&)> g_feed;
AppConfig* g_app_cfg = nullptr;  // never destroyed: detached threads may use it at exit

// The machine's local time (not the business zone) for file names.
std::string local_stamp() { return format_datetime(machine_now(), "%Y%m%d-%H%M%S"); }

// A whole number >= 0 from a stored seen id, or nothing.
std::optional<long long> seen_id(const Json& v) {
  if (v.is_boolean()) return std::nullopt;
  if (v.is_number_integer() || v.is_number_unsigned()) {
    long long n = v.get<long long>();
    if (n < 0) return std::nullopt;
    return n;
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > 18) return std::nullopt;
    for (char c : s)
      if (c < '0' || c > '9') return std::nullopt;
    return std::stoll(s);
  }
  return std::nullopt;
}
}  // namespace

const Json& AppConfig::DEFAULTS() {
  // Never destroyed, like the settings themselves: an install thread still logging
  // at exit reads the time zone through here.
  static const Json* d =
      new Json{{"ui_language", "en"},   {"ui_theme", "midnight_gold"}, {"auto_lock_minutes", 0},
               {"lock_on_start", true}, {"minimize_to_tray", true},    {"time_zone", "auto"},
               {"start_with_os", true}};
  return *d;
}

AppConfig::AppConfig(fs::path path) : path_(std::move(path)) {
  data_ = Json::object();
  data_["accounts"] = Json::array();
  data_["selected"] = "";
  data_["settings"] = Json::object();

  std::error_code ec;
  if (fs::exists(path_, ec)) {
    std::string text;
    std::string error;
    {
      std::ifstream in(path_, std::ios::binary);
      if (!in) {
        error = std::strerror(errno);
      } else {
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
      }
    }
    // A byte-order mark (some editors add one) is not part of the JSON.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    Json parsed;
    if (error.empty()) {
      try {
        parsed = Json::parse(text);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    // Valid JSON of the wrong shape loses the account list just the same.
    if (error.empty() && !parsed.is_object()) error = "not a JSON object";
    if (error.empty() && parsed.contains("accounts") && !parsed["accounts"].is_array()) {
      error = "the account list is not a list";
      for (auto it = parsed.begin(); it != parsed.end(); ++it)
        if (it.key() != "accounts") data_[it.key()] = it.value();
    }
    if (!error.empty()) {
      load_failed_ = true;
      add_log("db", "app_settings.json could not be read (" + error + "); defaults used", "error");
      // Keep the broken file: the next save replaces it.
      fs::path bad = path_;
      bad += ".bad-" + local_stamp();
      fs::copy_file(path_, bad, fs::copy_options::overwrite_existing, ec);
      narrow_to_owner(bad);
    } else if (parsed.is_object()) {
      for (auto it = parsed.begin(); it != parsed.end(); ++it) data_[it.key()] = it.value();
    }
  }
  if (!data_["settings"].is_object()) data_["settings"] = Json::object();
  if (!data_["accounts"].is_array()) data_["accounts"] = Json::array();
}

Json AppConfig::get(const std::string& key) const {
  std::lock_guard lock(mu_);
  const Json& s = data_["settings"];
  if (auto it = s.find(key); it != s.end()) return *it;
  const Json& d = DEFAULTS();
  if (auto it = d.find(key); it != d.end()) return *it;
  return nullptr;
}

void AppConfig::set(const std::string& key, Json value) {
  std::lock_guard lock(mu_);
  data_["settings"][key] = std::move(value);
  save();
}

void AppConfig::save() {
  std::lock_guard lock(mu_);
  // Private: it holds the owner's keys and the accounts' settings.
  write_file_atomic(path_, data_.dump(2, ' ', false, Json::error_handler_t::replace), 0600);
}

std::vector<long long> AppConfig::notices_seen(const std::string& where) {
  std::lock_guard lock(mu_);
  Json& ns = data_["notices_seen"];
  if (!ns.is_object()) ns = Json::object();
  std::vector<long long> out;
  auto it = ns.find(where);
  if (it == ns.end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (auto n = seen_id(v)) out.push_back(*n);
  return out;
}

void AppConfig::notice_mark_seen(const std::string& where, const Json& nid) {
  std::optional<long long> id;
  if (nid.is_number_integer() || nid.is_number_unsigned())
    id = nid.get<long long>();
  else if (nid.is_number_float() && std::isfinite(nid.get<double>()))
    id = static_cast<long long>(nid.get<double>());
  else if (nid.is_string()) {
    std::string t = trim(nid.get_ref<const std::string&>());
    char* end = nullptr;
    errno = 0;
    long long n = t.empty() ? 0 : std::strtoll(t.c_str(), &end, 10);
    if (!t.empty() && end && *end == '\0' && errno == 0) id = n;
  }
  if (!id) return;
  std::lock_guard lock(mu_);
  auto seen = notices_seen(where);
  for (long long s : seen)
    if (s == *id) return;
  seen.push_back(*id);
  if (seen.size() > 300) seen.erase(seen.begin(), seen.end() - 300);
  data_["notices_seen"][where] = seen;
  save();
}

void AppConfig::set_notice_feed(std::function<Json(const std::string&)> feed) {
  std::lock_guard lock(g_feed_mu);
  g_feed = std::move(feed);
}

Json AppConfig::notices_unseen(const std::string& where) {
  auto seen = notices_seen(where);
  std::function<Json(const std::string&)> feed;
  {
    std::lock_guard lock(g_feed_mu);
    feed = g_feed;
  }
  Json out = Json::array();
  if (!feed) return out;
  Json items = feed(where);
  if (!items.is_array()) return out;
  for (const auto& n : items) {
    auto id = n.is_object() ? seen_id(n.value("id", Json())) : std::nullopt;
    if (id && std::find(seen.begin(), seen.end(), *id) != seen.end()) continue;
    out.push_back(n);
  }
  return out;
}

AppConfig& APP_CFG() {
  if (!g_app_cfg) throw std::runtime_error("app settings are not loaded");
  return *g_app_cfg;
}

bool app_cfg_ready() { return g_app_cfg != nullptr; }

void init_app_cfg(const fs::path& file) {
  delete g_app_cfg;
  g_app_cfg = new AppConfig(file);
}

}  // namespace qv
