#include "services/backups.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "accounts/permissions.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxListed = 100;
// Real documents nest a handful of levels; deeper text is refused before parsing.
constexpr int kMaxDepth = 512;

bool name_rule(const std::string& name) {
  static constexpr std::string_view ext = ".json";
  if (name.size() <= ext.size() || name.size() > 120 + ext.size()) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  for (size_t i = 0; i + ext.size() < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == ' ' || c == '_' || c == '.' || c == '(' || c == ')' || c == '-';
    if (!ok) return false;
  }
  return true;
}

LocalDateTime local_of(const struct timespec& ts) {
  SysTime t{std::chrono::milliseconds(static_cast<std::int64_t>(ts.tv_sec) * 1000 +
                                      ts.tv_nsec / 1000000)};
  return machine_local(t);
}

}  // namespace

std::string backup_json_text(const Json& doc) { return to_json_text(doc, 2, false); }

Json backup_snapshot() {
  Json doc = DB().snapshot();
  doc["pending_outgoing_messages"] = Json::array();
  doc.erase("_backup");  // a restored file's own never survives; ours goes last
  doc["_backup"] = Json{{"app", APP_NAME},
                        {"version", APP_VERSION},
                        {"created", fmt_datetime()},
                        {"number", current_account().name()}};
  return doc;
}

SvcResult svc_backup_to(const fs::path& path) {
  write_file_atomic(path, backup_json_text(backup_snapshot()));
  log_activity("Backup saved: " + path.string());
  return {true, tr("m_backup_saved")};
}

Json saved_backups() {
  struct Row {
    std::string name;
    std::int64_t size_kb;
    struct timespec mtime;
  };
  std::vector<Row> rows;
  const fs::path dir = paths().BACKUP_DIR;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.size() < 5 || lower.compare(lower.size() - 5, 5, ".json") != 0) continue;
    struct stat st {};
    // Links are left out: one planted here must not hand out a file elsewhere.
    if (::lstat(it->path().c_str(), &st) != 0) break;
    if (!S_ISREG(st.st_mode)) continue;
    rows.push_back({name, std::max<std::int64_t>(1, st.st_size / 1024), st.st_mtim});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
    return a.mtime.tv_nsec > b.mtime.tv_nsec;
  });
  Json out = Json::array();
  for (size_t i = 0; i < rows.size() && i < kMaxListed; ++i)
    out.push_back(Json{{"name", rows[i].name},
                       {"size_kb", rows[i].size_kb},
                       {"time", fmt_datetime(local_of(rows[i].mtime))}});
  return out;
}

std::optional<fs::path> saved_backup_path(const Json& name) {
  std::string text = name.is_string() ? name.get<std::string>()
                     : name.is_null() ? ""
                                      : text_of(name);
  size_t slash = text.find_last_of('/');
  if (slash != std::string::npos) text = text.substr(slash + 1);
  if (!name_rule(text)) return std::nullopt;
  fs::path p = paths().BACKUP_DIR / text;
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return p;
}

fs::path write_backup_copy(const std::string& prefix, std::string_view text) {
  return write_new_file(paths().BACKUP_DIR,
                        prefix + format_datetime(machine_local(clock_now()), "%Y%m%d-%H%M%S"),
                        ".json", text, 0600);
}

namespace {

// Which of two copies of one prefix is newer: the later write, else the later stamp
// and number of the name (copies of one second are "<stamp>", "<stamp>-2", ...).
struct CopyOrder {
  fs::file_time_type time;
  std::string stamp;
  long number = 1;
  auto operator<=>(const CopyOrder&) const = default;
};

CopyOrder copy_order(const std::string& stem, fs::file_time_type time) {
  CopyOrder o{time, stem.substr(0, std::min<std::size_t>(stem.size(), 15)), 1};
  if (stem.size() > 16 && stem[15] == '-') {
    try {
      o.number = std::stol(stem.substr(16));
    } catch (const std::exception&) {
      o.number = 0;  // no name of ours: older than ours of that second
    }
  }
  return o;
}

// Only the newest `keep` copies named "<prefix>...json" stay; older ones go.
void prune_copies(const std::string& prefix, std::size_t keep) {
  struct Old {
    fs::path path;
    CopyOrder order;
  };
  std::vector<Old> found;
  std::error_code ec;
  for (fs::directory_iterator it(paths().BACKUP_DIR, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".json")) continue;
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string stem = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    found.push_back({it->path(), copy_order(stem, it->last_write_time(ec))});
  }
  if (found.size() <= keep) return;
  std::sort(found.begin(), found.end(), [](const Old& a, const Old& b) {
    return a.order != b.order ? a.order > b.order : a.path.filename() > b.path.filename();
  });
  for (std::size_t i = keep; i < found.size(); ++i) {
    std::error_code rm;
    if (!fs::remove(found[i].path, rm) && rm)
      add_log("db",
              "Could not remove an old " + prefix + " copy " + found[i].path.string() + ": " +
                  rm.message(),
              "warn");
  }
}

bool is_account_backup(const Json& doc) {
  if (doc.contains("_backup")) return true;
  static const Json main = default_db();
  for (const auto& [k, v] : main.items())
    if (k != "faqs" && doc.contains(k)) return true;
  return false;
}

// A WhatsApp admin's record by its chat id.
std::map<std::string, Json> admins_by_jid(const Json& doc) {
  std::map<std::string, Json> out;
  const Json& list = member_or_null(doc, "wa_admins");
  if (list.is_array())
    for (const Json& a : list)
      if (a.is_object()) out[text_of(member_or_null(a, "jid"))] = a;
  return out;
}

// Activity lines naming each WhatsApp admin a Master Admin's restore changes.
void log_admin_changes(const Json& before, const Json& after) {
  const auto old_list = admins_by_jid(before), new_list = admins_by_jid(after);
  for (const auto& [jid, rec] : new_list) {
    auto it = old_list.find(jid);
    if (it == old_list.end()) {
      log_activity("Restore added WhatsApp admin " + jid + " (role " +
                   text_of(member_or_null(rec, "role")) + ")");
    } else if (it->second != rec) {
      std::string what;
      for (const char* k : {"role", "perms", "pin"})
        if (member_or_null(it->second, k) != member_or_null(rec, k))
          what += std::string(what.empty() ? "" : ", ") + k;
      log_activity("Restore changed WhatsApp admin " + jid + " (" +
                   (what.empty() ? std::string("record") : what) + "; role now " +
                   text_of(member_or_null(rec, "role")) + ")");
    }
  }
  for (const auto& [jid, rec] : old_list)
    if (!new_list.contains(jid)) log_activity("Restore removed WhatsApp admin " + jid);
}

}  // namespace

fs::path replace_keeping_copy(Database& db, Json doc,
                              const std::function<void(Json& doc, const Json& current)>& adjust) {
  // Held from the snapshot through the replace: a message queued, or marked
  // as sent, meanwhile waits for the restore instead of being lost or undone.
  std::lock_guard lock(db.mutex());
  Json current = db.snapshot();
  fs::path copy = write_backup_copy("before-restore-", backup_json_text(current));
  prune_copies("before-restore-", KEPT_BEFORE_RESTORE);
  if (adjust) adjust(doc, current);
  doc.erase("_backup");
  auto queue = current.find("pending_outgoing_messages");
  doc["pending_outgoing_messages"] =
      queue != current.end() && queue->is_array() ? *queue : Json::array();
  try {
    db.replace_all(std::move(doc));
  } catch (...) {
    // The new document never reached the disk whole: memory goes back too.
    try {
      db.replace_all(std::move(current));
    } catch (const std::exception&) {
      // Logged by the save; the caller has the first error.
    }
    throw;
  }
  return copy;
}

std::optional<std::string> backup_refusal(const Json& doc) {
  if (!doc.is_object()) return tr("m_restore_bad");
  auto faqs = doc.find("faqs");
  if (faqs == doc.end() || !faqs->is_array()) return tr("m_restore_bad");
  if (!is_account_backup(doc)) return tr("m_restore_not_backup");
  return std::nullopt;
}

fs::path keep_uploaded_copy(std::string_view text) {
  fs::path copy = write_backup_copy("uploaded-", text);
  prune_copies("uploaded-", KEPT_UPLOADED);
  return copy;
}

bool RestoreBy::may_change(std::string_view area) const {
  if (master) return true;
  if (!user.is_object()) return area != "admin";  // the caller checked the rights
  return perm_level(user, area) >= 2;
}

SettingsSaveResult svc_restore_from(const fs::path& path, const RestoreBy& by) {
  SettingsSaveResult out;
  Json doc;
  try {
    std::string text = read_whole_file(path);
    if (json_nesting_depth(text) > kMaxDepth)
      throw std::runtime_error("the file nests deeper than " + std::to_string(kMaxDepth) +
                               " levels");
    doc = Json::parse(text);
  } catch (const Json::exception&) {
    out.message = tr("m_restore_not_json");  // the parser's own words help nobody
    return out;
  } catch (const std::exception& e) {
    out.message = tr("m_restore_read", {{"e", e.what()}});
    return out;
  }
  if (auto refused = backup_refusal(doc)) {
    out.message = std::move(*refused);
    return out;
  }
  std::vector<std::string> replaced;
  Database::repair_document(doc, &replaced);
  for (const auto& k : replaced)
    add_log("db",
            "Restored file " + path.filename().string() + ": \"" + k +
                "\" held a value of the wrong type and was reset to its default",
            "warn");

  std::vector<std::string> kept;  // areas the restorer may not change, where the file differs
  bool admins_kept = false, panel_kept = false;
  fs::path copy = replace_keeping_copy(DB(), std::move(doc), [&](Json& d, const Json& current) {
    if (!by.master)
      for (const auto& row : AREA_KEYS) {
        if (by.may_change(row.area)) continue;
        bool differs = false;
        for (auto k : row.doc) {
          if (k.empty()) continue;
          const std::string key(k);
          auto now = current.find(key);
          if (now == current.end()) {
            differs = d.erase(key) > 0 || differs;
          } else if (member_or_null(d, key) != *now) {
            differs = true;
            d[key] = *now;
          }
        }
        if (!differs) continue;
        if (row.area == "admin")
          admins_kept = true;
        else
          kept.emplace_back(row.area);
      }
    // The panel that restores must stay open for its owner: turning it off is the
    // window's or the command line's, never a file's.
    const Json& was = member_or_null(member_or_null(current, "settings"), "web_admin_enabled");
    if (truthy(was) &&
        !truthy(member_or_null(member_or_null(d, "settings"), "web_admin_enabled"))) {
      // A file without settings gets the defaults, the panel's switch kept.
      if (!member_or_null(d, "settings").is_object()) d["settings"] = Json::object();
      d["settings"]["web_admin_enabled"] = was;
      panel_kept = true;
    }
    // Kept settings stay exactly as they are; restored ones get the save's ranges.
    if (by.may_change("settings")) out.corrected = clamp_restored(d, current);
    if (by.master) log_admin_changes(current, d);
  });
  add_log("db", "Backup restored. Previous data saved to " + copy.string());
  log_activity("Backup restored from " + path.string() +
               (by.who.empty() ? std::string() : " by " + by.who));
  out.ok = true;
  out.message = tr("m_restore_done");
  if (!kept.empty()) {
    std::string names, areas;
    for (const auto& a : kept) {
      names += (names.empty() ? "" : "; ") + tr("area_" + a);
      areas += (areas.empty() ? "" : ", ") + a;
    }
    log_activity("Restore kept what the restorer may not change: " + areas);
    out.message += " " + tr("m_restore_areas_kept", {{"areas", names}});
  }
  if (admins_kept) out.message += " " + tr("m_restore_admins_kept");
  if (panel_kept) out.message += " " + tr("m_restore_panel_kept");
  return out;
}

}  // namespace qv
