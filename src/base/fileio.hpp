#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qv {

// Replaces `path` with `data` so that a crash or a full disk at any moment leaves
// either the old or the new file: temp file beside it, fsync, rename, fsync of the
// folder. Throws std::runtime_error with the reason on failure (the old file stays).
void write_file_atomic(const std::filesystem::path& path, std::string_view data,
                       unsigned mode = 0644);

// Writes `data` as a new file in `dir` (created privately when missing) under
// the first free name of stem + ext, stem + "-2" + ext, stem + "-3" + ext, ...:
// temp file, flushed, then linked into place, which claims the name only when no
// other file has it. Returns the path; throws std::system_error and leaves no
// partial file when it cannot be written whole.
std::filesystem::path write_new_file(const std::filesystem::path& dir, const std::string& stem,
                                     const std::string& ext, std::string_view data,
                                     unsigned mode = 0600);

// Writes `data` as `path` only when no file stands there, in the same way:
// temp file beside it, flushed, then linked into place. Returns false, leaving
// the other file alone, when the name is taken; throws std::system_error and
// leaves no partial file when it cannot be written whole.
bool write_file_if_absent(const std::filesystem::path& path, std::string_view data,
                          unsigned mode = 0600);

// Creates `dir` and any missing folders above it as private folders (0700): they
// hold customers' data and the owner's keys. Folders that exist keep their modes.
// The first form throws std::filesystem::filesystem_error; the second sets `ec`.
void create_private_dirs(const std::filesystem::path& dir);
void create_private_dirs(const std::filesystem::path& dir, std::error_code& ec);

// Takes the group and other bits off an existing file or folder (nothing when
// it is missing or already private). Returns false when that failed.
bool narrow_to_owner(const std::filesystem::path& path);

// Writes all of `data` to an open descriptor, retrying short writes and EINTR.
// Throws std::system_error naming `what` on failure.
void write_all(int fd, std::string_view data, const char* what = "write");

// The whole file; throws std::system_error naming the file and the reason.
std::string read_whole_file(const std::filesystem::path& path);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_file_text(const std::filesystem::path& path);

}  // namespace qv
