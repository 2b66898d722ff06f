#include "base/log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/unicode.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kFileNames{"activity.log", "errors.log", "system.log"};

// Removes trailing white space (blanks, tabs, line breaks, other Unicode
// spaces) from valid UTF-8; leading white space stays.
void strip_trailing_space(std::string& s) {
  std::size_t pos = 0, keep = 0;
  while (pos < s.size())
    if (!is_space(next_code_point(s, pos))) keep = pos;
  s.resize(keep);
}

std::string_view file_level(std::string_view level) {
  if (level == "warn") return "WARNING";
  if (level == "error") return "ERROR";
  return "INFO";
}

int choose_kind(std::string_view source, std::string_view level, std::string_view kind) {
  if (int k = log_kind_index(kind); k >= 0) return k;
  if (level == "error" || level == "warn") return 1;
  if (source == "bot" || source == "activity") return 0;
  return 2;
}

// "2025-03-05 14:07:09,123" on the machine's own clock.
std::string file_stamp(SysTime t) {
  const LocalDateTime lt = machine_local(t);
  std::string s = format_datetime(lt, "%Y-%m-%d %H:%M:%S");
  const auto ms = (lt.time_since_epoch().count() % 1000 + 1000) % 1000;
  char buf[8];
  std::snprintf(buf, sizeof buf, ",%03d", static_cast<int>(ms));
  return s + buf;
}

void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  char buf[12];
  if (c < 0x80)
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
  else
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
  out += buf;
}

// Control characters (C0, DEL, C1) and the Unicode line and paragraph
// separators break a line in some viewer or terminal; the direction marks,
// embeddings, overrides and isolates reorder how the rest of it reads.
bool breaks_line(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0x200e ||
         c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// One rotating log file. Other processes (a command-line copy of the program)
// may append to the same file: each line is one O_APPEND write, and rotation
// runs under an flock of the current file, after which every writer notices the
// renamed file and reopens the path.
class LogFile {
 public:
  explicit LogFile(fs::path path) : path_(std::move(path)) {
    std::lock_guard lock(mu_);
    if (!open_locked())
      throw std::runtime_error("log file " + path_.string() +
                               " could not be opened: " + std::strerror(errno));
  }
  ~LogFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const fs::path& path() const { return path_; }

  // `chars` is the line's length in characters, line break included.
  bool write_line(std::string_view line, std::uint64_t chars) {
    std::lock_guard lock(mu_);
    if (!current_locked()) return false;
    for (int tries = 0; tries < 2 && needs_rotation_locked(chars); ++tries)
      if (!rotate_locked()) break;
    return write_all(fd_, line);
  }

  // Empties the current file under the same flock as rotation, so a rotation in
  // another process never moves the old text aside half way and brings it back.
  // Returns "" or the reason the file could not be emptied.
  std::string truncate() {
    std::lock_guard lock(mu_);
    if (!current_locked()) return std::strerror(errno);
    for (int tries = 0; tries < 2; ++tries) {
      const int fd = fd_;
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      if (!names_file(fd)) {  // rotated meanwhile: empty the new file instead
        ::flock(fd, LOCK_UN);
        if (!open_locked()) return std::strerror(errno);
        continue;
      }
      const int rc = ::ftruncate(fd, 0);
      const int err = errno;
      ::flock(fd, LOCK_UN);
      return rc == 0 ? std::string() : std::string(std::strerror(err));
    }
    return "the file was rotated while it was being cleared";
  }

 private:
  bool open_locked() {
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return false;
    struct stat st {};
    // Logs may name customers and numbers: owner only, also for files of older versions.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077)) ::fchmod(fd, 0600);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
  }

  // Makes fd_ the file that the path names now (it may have been rotated by
  // another process, or deleted by hand). False when there is no file to write.
  bool current_locked() {
    if (fd_ >= 0 && names_file(fd_)) return true;
    return open_locked() || fd_ >= 0;
  }

  // Whether the path still names the file open as `fd`.
  bool names_file(int fd) const {
    struct stat on_path {
    }, open_one{};
    return ::stat(path_.c_str(), &on_path) == 0 && ::fstat(fd, &open_one) == 0 &&
           same_file(on_path, open_one);
  }

  // Never for an empty file (a single huge line would only push out a backup
  // for nothing) nor for anything but a regular file (/dev/null, a pipe).
  bool needs_rotation_locked(std::uint64_t chars) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    return static_cast<std::uint64_t>(st.st_size) + chars >= LOG_ROTATE_BYTES;
  }

  fs::path backup(int n) const { return fs::path(path_.string() + "." + std::to_string(n)); }

  // False when the file could not be rotated (the line then goes to the old file).
  bool rotate_locked() {
    const int old_fd = fd_;
    while (::flock(old_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const bool still_ours = names_file(old_fd);
    bool ok = true;
    if (still_ours) {
      for (int n = LOG_BACKUPS - 1; n >= 1; --n)
        ::rename(backup(n).c_str(), backup(n + 1).c_str());  // a missing one is fine
      ok = ::rename(path_.c_str(), backup(1).c_str()) == 0;
    }
    // Another process rotated it while we waited, or we just did: open the new file.
    if (ok) {
      fd_ = -1;
      if (!open_locked()) {
        fd_ = old_fd;  // keep writing somewhere rather than lose lines
        ::flock(old_fd, LOCK_UN);
        return false;
      }
    }
    ::flock(old_fd, LOCK_UN);
    if (fd_ != old_fd) ::close(old_fd);
    return ok;
  }

  fs::path path_;
  int fd_ = -1;
  std::mutex mu_;
};

int log_kind_index(std::string_view kind) {
  for (std::size_t i = 0; i < LOG_KINDS.size(); ++i)
    if (LOG_KINDS[i] == kind) return static_cast<int>(i);
  return -1;
}

std::string_view log_file_name(std::string_view kind) {
  int k = log_kind_index(kind);
  return k < 0 ? std::string_view{} : kFileNames[static_cast<std::size_t>(k)];
}

Json LiveLogEntry::to_json() const {
  return Json{
      {"id", id}, {"time", time}, {"source", source}, {"level", level}, {"message", message}};
}

std::int64_t LogCounts::of(std::string_view kind) const {
  int k = log_kind_index(kind);
  return k < 0 ? 0 : by_kind[static_cast<std::size_t>(k)];
}

Json LogCounts::to_json() const {
  Json j = Json::object();
  for (std::size_t i = 0; i < LOG_KINDS.size(); ++i) j[std::string(LOG_KINDS[i])] = by_kind[i];
  j["errors"] = errors;
  return j;
}

struct LogBook::Rings {
  mutable std::mutex mu;  // guards everything below; nothing inside it logs
  std::int64_t seq = 0;
  LogCounts counts;
  std::array<std::deque<LiveLogEntry>, 3> rings;

  mutable std::mutex files_mu;  // guards the pointers only
  std::array<std::shared_ptr<LogFile>, 3> files;
};

LogBook::LogBook() : rings_(std::make_unique<Rings>()) {}
LogBook::~LogBook() = default;

void LogBook::open_files(const fs::path& dir) {
  std::array<std::shared_ptr<LogFile>, 3> opened;
  for (std::size_t i = 0; i < LOG_KINDS.size(); ++i)
    opened[i] = std::make_shared<LogFile>(dir / kFileNames[i]);
  std::lock_guard lock(rings_->files_mu);
  rings_->files = std::move(opened);
}

std::string log_safe_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    if (breaks_line(c))
      append_escaped(out, c);
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string log_safe_block(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  bool first = true;
  for (;;) {
    const std::size_t nl = text.find('\n', from);
    std::string_view part = text.substr(from, nl == std::string_view::npos ? nl : nl - from);
    if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
    if (!first) {
      out += '\n';
      if (part.empty() || (part.front() != ' ' && part.front() != '\t')) out += ' ';
    }
    out += log_safe_line(part);
    first = false;
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  return out;
}

void LogBook::add(std::string_view source, std::string_view message, std::string_view level,
                  std::string_view kind) {
  add_entry(source, message, level, kind, false);
}

void LogBook::add_report(std::string_view source, std::string_view report, std::string_view level,
                         std::string_view kind) {
  add_entry(source, report, level, kind, true);
}

void LogBook::add_entry(std::string_view source, std::string_view message, std::string_view level,
                        std::string_view kind, bool report) {
  std::string line = sanitize_utf8(message);
  strip_trailing_space(line);
  if (line.empty()) return;
  line = report ? log_safe_block(line) : log_safe_line(line);

  if (AccountCore* acc = bound_account(); acc && account_count() > 1)
    line = "[" + log_safe_line(sanitize_utf8(acc->name())) + "] " + line;

  const int k = choose_kind(source, level, kind);
  const auto ki = static_cast<std::size_t>(k);

  // The clock reads the zone setting under the settings' lock: read it before
  // taking ours, so the two locks never nest.
  const auto zone = business_utc_offset();
  const SysTime t = clock_now();

  LiveLogEntry e;
  e.time = fmt_datetime(local_in_zone(t, zone));
  e.source = log_safe_line(sanitize_utf8(source));
  e.level = log_safe_line(sanitize_utf8(level));
  e.message = cut_chars(line, LIVE_LOG_MESSAGE_CHARS);
  const std::string file_source = e.source;
  {
    std::lock_guard lock(rings_->mu);
    e.id = ++rings_->seq;
    ++rings_->counts.by_kind[ki];
    if (LOG_KINDS[ki] == "error" && e.level == "error") ++rings_->counts.errors;
    auto& ring = rings_->rings[ki];
    ring.push_back(std::move(e));
    if (ring.size() > LIVE_LOG_CAPACITY) ring.pop_front();
  }

  // The file line: a failure here is lost, never the caller's problem.
  try {
    std::shared_ptr<LogFile> file;
    {
      std::lock_guard lock(rings_->files_mu);
      file = rings_->files[ki];
    }
    if (!file) return;
    std::string text = file_stamp(t);
    text += " [";
    text += file_level(level);
    text += "] [";
    text += file_source;
    text += "] ";
    text += line;
    text += '\n';
    file->write_line(text, char_count(text));
  } catch (...) {
  }
}

std::vector<LiveLogEntry> LogBook::entries_after(std::string_view kind,
                                                 std::int64_t after_id) const {
  const int k = log_kind_index(kind);
  if (k < 0) return {};
  std::lock_guard lock(rings_->mu);
  const auto& ring = rings_->rings[static_cast<std::size_t>(k)];
  auto from = std::upper_bound(ring.begin(), ring.end(), after_id,
                               [](std::int64_t id, const LiveLogEntry& e) { return id < e.id; });
  return {from, ring.end()};
}

LiveLogView LogBook::view(std::size_t newest_n) const {
  LiveLogView v;
  std::lock_guard lock(rings_->mu);
  for (std::size_t i = 0; i < LOG_KINDS.size(); ++i) {
    const auto& ring = rings_->rings[i];
    const std::size_t n = std::min(newest_n, ring.size());
    v.rings[i].assign(ring.end() - static_cast<std::ptrdiff_t>(n), ring.end());
  }
  v.counts = rings_->counts;
  return v;
}

LogCounts LogBook::counts() const {
  std::lock_guard lock(rings_->mu);
  return rings_->counts;
}

std::int64_t LogBook::last_id() const {
  std::lock_guard lock(rings_->mu);
  return rings_->seq;
}

bool LogBook::clear(std::string_view kind, std::string* file_error) {
  const int k = log_kind_index(kind);
  if (k < 0) return false;
  const auto ki = static_cast<std::size_t>(k);
  {
    std::lock_guard lock(rings_->mu);
    rings_->rings[ki].clear();
    rings_->counts.by_kind[ki] = 0;
    if (LOG_KINDS[ki] == "error") rings_->counts.errors = 0;
  }
  std::shared_ptr<LogFile> file;
  {
    std::lock_guard lock(rings_->files_mu);
    file = rings_->files[ki];
  }
  std::string err = file ? file->truncate() : std::string();
  if (file_error) *file_error = std::move(err);
  return true;
}

fs::path LogBook::file_path(std::string_view kind) const {
  const int k = log_kind_index(kind);
  if (k < 0) return {};
  std::lock_guard lock(rings_->files_mu);
  const auto& f = rings_->files[static_cast<std::size_t>(k)];
  return f ? f->path() : fs::path{};
}

LogBook& log_book() {
  static LogBook* book = new LogBook();
  return *book;
}

void setup_logging(const fs::path& log_dir) { log_book().open_files(log_dir); }

void add_log(std::string_view source, std::string_view message, std::string_view level,
             std::string_view kind) {
  log_book().add(source, message, level, kind);
}

void add_log_report(std::string_view source, std::string_view report, std::string_view level,
                    std::string_view kind) {
  log_book().add_report(source, report, level, kind);
}

void log_activity(std::string_view message) { add_log("activity", message, "info", "activity"); }

}  // namespace qv
