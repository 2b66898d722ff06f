#pragma once
// The store's own file work: reading a file whole, private copies kept in the
// backups folder, the backup copy beside the document, writing and syncing, and
// the save-step hook the tests use to fail a save at any step. Apart so the
// load, journal and save paths share one careful version of each.
#include <sys/uio.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::store {

namespace fs = std::filesystem;

// The machine's local time now, in a strftime form (statistics days, stamps).
std::string machine_stamp(std::string_view fmt);
// Whole file, or nullopt when it does not exist. Throws std::system_error for any
// other reason it cannot be read.
std::optional<std::string> read_bytes(const fs::path& p);
fs::path backup_dir_for(const fs::path& doc);
// The account a store belongs to, for log lines: the account bound while it
// loads, else the folder the document lives in (accounts/<id>).
std::string account_label(const fs::path& doc);
// The same account as a file-name part: the id, letters, digits, '-' and '_' only.
std::string account_tag(const fs::path& doc);
// Keeps `bytes` (a document about to be replaced) as a private file in the
// backups folder, under a name no other copy has (two accounts damaged in the
// same second keep both), and makes sure it is on disk. Returns its path; throws
// std::system_error when the copy is not whole and safely written, leaving no
// partial copy behind.
fs::path keep_damaged_copy(const fs::path& doc, const std::string& bytes);
// The file as it stands becomes its ".bak" copy: a hard link is instant; where
// links are not possible the bytes are copied. Either way the copy is made
// beside it and renamed, so ".bak" is always whole. Failures are not fatal.
void keep_backup_copy(const fs::path& file);
// Calls the tests' save-step hook, if one is set.
void save_step(std::string_view step);
// Writes every part (writev, as often as it takes); throws on failure.
void write_parts(int fd, std::vector<iovec>& parts, const fs::path& path);
void sync_dir(const fs::path& file);
void pwrite_all(int fd, const std::string& bytes, std::uint64_t at, const fs::path& path);

}  // namespace qv::store
