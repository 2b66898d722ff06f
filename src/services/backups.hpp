#pragma once
// Backup files of the current account and restores from them. The backups
// folder is shared by all accounts.
#include <filesystem>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/svc_result.hpp"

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

// Restores the current account from `path`, keeping the messages queued now and
// a before-restore copy of the current data in the backups folder.
SvcResult svc_restore_from(const std::filesystem::path& path);

// The locked part of a restore: keeps a before-restore copy of `db`'s document,
// then replaces it with `doc` (its `_backup` dropped, the live queue kept), all
// under the store's lock. Returns the copy's path.
std::filesystem::path replace_keeping_copy(Database& db, Json doc);

// Writes `text` as a new file "<prefix><local stamp>.json" (then -2, -3, ...)
// in the backups folder; returns its path. Throws when it cannot be written.
std::filesystem::path write_backup_copy(const std::string& prefix, std::string_view text);

// The text form of backup files: two-blank indent, characters as they are.
std::string backup_json_text(const Json& doc);

}  // namespace qv
