#pragma once
// app_settings.json: the account list, the selected account, the app-wide options
// and the vendor notices already seen on each side ("software", "panel").
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace qv {

class AppConfig {
 public:
  // Loads the file; never fails (defaults on any read error). A damaged file is
  // kept beside it as app_settings.json.bad-<stamp> so nothing is lost.
  explicit AppConfig(std::filesystem::path path);

  static const Json& DEFAULTS();

  // The stored option, else its default, else null.
  Json get(const std::string& key) const;
  // Stores and saves at once (no checks: callers validate).
  void set(const std::string& key, Json value);
  // Writes the whole document atomically (temp file, fsync, rename). Throws on failure.
  void save();

  std::vector<long long> notices_seen(const std::string& where);
  void notice_mark_seen(const std::string& where, const Json& nid);
  // The feed's notices for that side not yet seen there, in the feed's order.
  Json notices_unseen(const std::string& where);

  // The notices feed (website-name service); installed by the web layer.
  static void set_notice_feed(std::function<Json(const std::string& where)> feed);

  // Whether the file could not be read at start (the account list may be incomplete).
  bool load_failed() const { return load_failed_; }

  std::recursive_mutex& lock() const { return mu_; }
  Json& data() { return data_; }  // hold lock() while reading or changing
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  mutable std::recursive_mutex mu_;
  Json data_;
  bool load_failed_ = false;
};

// The one instance, built at start from APP_CFG_FILE.
AppConfig& APP_CFG();
bool app_cfg_ready();
void init_app_cfg(const std::filesystem::path& file);

}  // namespace qv
