#pragma once
// add_log: one entry in the live ring of its kind and one line in its rotating file.
//
// Three kinds: "activity" (what the bot and the staff did), "error" (errors and
// warnings) and "system" (everything else). Each has a ring of the newest 1500
// entries (one id sequence for all kinds, from 1 at each start) and a file in
// the logs folder rotated at 2,000,000 bytes with three backups (.1 newest).
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

inline constexpr std::array<std::string_view, 3> LOG_KINDS{"activity", "error", "system"};
inline constexpr std::size_t LIVE_LOG_CAPACITY = 1500;
inline constexpr std::size_t LIVE_LOG_MESSAGE_CHARS = 3000;
inline constexpr std::uint64_t LOG_ROTATE_BYTES = 2'000'000;
inline constexpr int LOG_BACKUPS = 3;

// Index of a kind in LOG_KINDS, or -1.
int log_kind_index(std::string_view kind);
// The kind's file name ("activity.log", "errors.log", "system.log"), or "" for another kind.
std::string_view log_file_name(std::string_view kind);

struct LiveLogEntry {
  std::int64_t id = 0;
  std::string time;  // business clock, "%d/%m/%Y %I:%M:%S %p"
  std::string source;
  std::string level;
  std::string message;  // at most LIVE_LOG_MESSAGE_CHARS characters

  Json to_json() const;  // {id, time, source, level, message}
};

// Entries added per kind since the start or since the kind was last cleared.
struct LogCounts {
  std::array<std::int64_t, 3> by_kind{};  // LOG_KINDS order
  // Entries of the error log at level "error": the error indicators
  // count these, so a warning never looks like a fault.
  std::int64_t errors = 0;
  std::int64_t of(std::string_view kind) const;
  // {"activity": n, "error": n, "system": n, "errors": the count above}
  Json to_json() const;
};

// A consistent copy of the rings (newest entries only) and the counts.
struct LiveLogView {
  std::array<std::vector<LiveLogEntry>, 3> rings;  // LOG_KINDS order, oldest first
  LogCounts counts;
};

class LogFile;

// The rings, the id sequence, the counts and the three files. The process has
// one (log_book()); tests may make their own.
class LogBook {
 public:
  LogBook();
  ~LogBook();
  LogBook(const LogBook&) = delete;
  LogBook& operator=(const LogBook&) = delete;

  // Opens (creates) the three files in `dir`, owner-readable only. Throws
  // std::runtime_error naming the file when one cannot be opened. Until this
  // has run, entries go to the rings only.
  void open_files(const std::filesystem::path& dir);

  // Outside text reaches messages: line breaks and other control characters
  // are shown escaped ("\n"), so every entry is one line of its file.
  void add(std::string_view source, std::string_view message, std::string_view level = "info",
           std::string_view kind = {});
  // The program's own multi-line text (a crash report): its lines stay, each
  // after the first starting with a blank, so none can pass for an entry.
  void add_report(std::string_view source, std::string_view report, std::string_view level = "info",
                  std::string_view kind = {});

  // Entries of a kind whose id is above `after_id`, oldest first.
  std::vector<LiveLogEntry> entries_after(std::string_view kind, std::int64_t after_id) const;
  // The newest `n` entries of each ring and the counts, taken together.
  LiveLogView view(std::size_t newest_n = LIVE_LOG_CAPACITY) const;
  LogCounts counts() const;
  std::int64_t last_id() const;

  // Empties a kind's ring, count and current file (not its backups); the id
  // sequence goes on. False for an unknown kind. When the file cannot be
  // emptied, `file_error` (if given) gets the reason, else "".
  bool clear(std::string_view kind, std::string* file_error = nullptr);

  // The kind's current file (empty before open_files or for an unknown kind).
  std::filesystem::path file_path(std::string_view kind) const;

 private:
  void add_entry(std::string_view source, std::string_view message, std::string_view level,
                 std::string_view kind, bool report);
  struct Rings;
  std::unique_ptr<Rings> rings_;
  std::array<std::unique_ptr<LogFile>, 3> files_;
};

// The process's log book; never destroyed, so detached threads may log at exit.
LogBook& log_book();

// Start-up: opens the log files in the logs folder. Throws when one cannot be opened.
void setup_logging(const std::filesystem::path& log_dir);

// kind: "activity", "error", "system", or anything else to let add_log choose:
// level "error"/"warn" -> error; source "bot"/"activity" -> activity; else system.
// A blank message is ignored. From a thread bound to an account while more than
// one account exists, the line is tagged "[<account name>] ".
void add_log(std::string_view source, std::string_view message, std::string_view level = "info",
             std::string_view kind = {});

// One multi-line entry of the program's own (see LogBook::add_report).
void add_log_report(std::string_view source, std::string_view report,
                    std::string_view level = "info", std::string_view kind = {});

// Text as a log line shows it: control characters and direction controls escaped
// ("\n", "\r", "\t", "\x1b", "\u2028", "\u202e").
std::string log_safe_line(std::string_view text);
// Lines kept, each after the first starting with a blank; each line escaped.
std::string log_safe_block(std::string_view text);

// The user-visible activity feed.
void log_activity(std::string_view message);

}  // namespace qv
