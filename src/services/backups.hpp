#pragma once
// Backup files of the current account and restores from them. The backups
// folder is shared by all accounts.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "services/settings_save.hpp"

namespace qv {

class Database;

// The current account's document as a backup: the queue of outgoing messages
// empty and `_backup` (app, version, created, number) as the last key.
Json backup_snapshot();

// Writes the backup to `path` whole or not at all (a file already there stays
// as it was on failure). Throws on a file-system error; nothing is logged then.
SvcResult svc_backup_to(const std::filesystem::path& path);

// Rows {name, size_kb, time} of the .json files in the backups folder, newest
// first, at most 100. Never fails: a file-system error shortens the list.
Json saved_backups();

// The path of the saved backup `name` (a text; only its last path component
// counts), or nothing when the name breaks the rule or no regular file has it.
std::optional<std::filesystem::path> saved_backup_path(const Json& name);

// The keys of each rights area: of the account document (what a restore by a user
// below the area's change level keeps) and of the panel's state (what a user
// without the area's view level does not get). "" pads.
struct AreaKeys {
  std::string_view area;
  std::array<std::string_view, 9> doc;
  std::array<std::string_view, 5> state;
};
inline constexpr std::array<AreaKeys, 9> AREA_KEYS{{
    {"members",
     {"registered_users", "pending_verifications", "blocked_users", "web_blocked",
      "outgoing_history", "credit_log", "pending_contact_saves", "web_sessions", "web_chats"},
     {"members", "pending", "blocked", "outbox", "credit_log"}},
    {"broadcast",
     {"wa_broadcast_lists", "broadcast_lists", "campaigns"},
     {"lists", "campaigns", "quota", "sendall"}},
    {"rules", {"faqs", "topic_rules"}, {"faqs", "menu_preview"}},
    {"settings", {"settings", "delay_seconds", "spam_delay"}, {"settings", "defaults", "choices"}},
    {"spam", {"spam_logs"}, {"spam"}},
    {"complaints", {"complaints"}, {"complaints"}},
    {"orders", {"orders"}, {"orders"}},
    {"backup", {}, {"backups"}},
    // The state gives the WhatsApp admins empty, not cut, below the change level.
    {"admin", {"wa_admins"}, {}},
}};

// Who restores: a Master Admin's restore may change every area; anyone else's
// keeps the areas where `user` (his record) is below the change level, and
// without a record (a caller that checked the rights itself) the WhatsApp admins.
struct RestoreBy {
  bool master = false;
  std::string who;
  Json user;
  bool may_change(std::string_view area) const;
};

// Restores the current account from `path`, keeping the messages queued now and
// a before-restore copy of the current data in the backups folder (the newest
// 10 such copies are kept). Refuses a file that is no backup of an account.
// Values out of the settings save's ranges are corrected as it would (their
// keys in `corrected`); a restore not by a Master Admin keeps, and names, the
// current parts of every area (AREA_KEYS) he may not change. No restore turns
// the admin panel (`web_admin_enabled`) off: it stays on and the answer says so.
SettingsSaveResult svc_restore_from(const std::filesystem::path& path, const RestoreBy& by = {});

// The locked part of a restore: keeps a before-restore copy of `db`'s document,
// then replaces it with `doc` (its `_backup` dropped, the live queue kept), all
// under the store's lock; `adjust`, when given, first changes `doc` with the
// current document at hand. Returns the copy's path.
std::filesystem::path replace_keeping_copy(
    Database& db, Json doc, const std::function<void(Json& doc, const Json& current)>& adjust = {});

// How many before-restore copies the backups folder keeps.
inline constexpr std::size_t KEPT_BEFORE_RESTORE = 10;

// Why `doc` cannot be restored (the message), or nothing when it is an account's
// backup.
std::optional<std::string> backup_refusal(const Json& doc);

// Keeps `text`, a checked upload, as a new "uploaded-<stamp>.json" in the backups
// folder, and only the newest KEPT_UPLOADED of them; returns its path. Throws when
// it cannot be written.
std::filesystem::path keep_uploaded_copy(std::string_view text);
inline constexpr std::size_t KEPT_UPLOADED = 10;

// Writes `text` as a new file "<prefix><local stamp>.json" (then -2, -3, ...)
// in the backups folder; returns its path. Throws when it cannot be written.
std::filesystem::path write_backup_copy(const std::string& prefix, std::string_view text);

// The text form of backup files: two-blank indent, characters as they are.
std::string backup_json_text(const Json& doc);

}  // namespace qv
