// See files.hpp: the store's reads, copies, writes and syncs.
#include "store/files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <mutex>
#include <system_error>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/paths.hpp"
#include "store/database.hpp"

namespace qv::store {

// The machine's local time now, in a strftime form (statistics days, stamps).
std::string machine_stamp(std::string_view fmt) {
  return format_datetime(machine_local(clock_now()), fmt);
}

// Whole file, or nullopt when it does not exist. Throws std::system_error for any
// other reason it cannot be read.
std::optional<std::string> read_bytes(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), p.filename().string());
  }
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), p.filename().string());
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

fs::path backup_dir_for(const fs::path& doc) {
  const fs::path& dir = paths().BACKUP_DIR;
  return dir.empty() ? doc.parent_path() / "backups" : dir;
}

// The account a store belongs to, for log lines: the account bound while it
// loads, else the folder the document lives in (accounts/<id>).
std::string account_label(const fs::path& doc) {
  if (AccountCore* acc = bound_account()) {
    std::string name = acc->name();
    return name.empty() || name == acc->id() ? "account " + acc->id()
                                             : "account " + acc->id() + " (" + name + ")";
  }
  return "account " + doc.parent_path().filename().string();
}

// The same account as a file-name part: the id, letters, digits, '-' and '_' only.
std::string account_tag(const fs::path& doc) {
  AccountCore* acc = bound_account();
  std::string raw = acc ? acc->id() : doc.parent_path().filename().string();
  std::string tag;
  for (char c : raw)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') tag += c;
  return tag.empty() ? "account" : tag;
}

// Keeps `bytes` (a document about to be replaced) as a private file in the
// backups folder, under a name no other copy has (two accounts damaged in the
// same second keep both), and makes sure it is on disk. Returns its path; throws
// std::system_error when the copy is not whole and safely written, leaving no
// partial copy behind.
fs::path keep_damaged_copy(const fs::path& doc, const std::string& bytes) {
  return write_new_file(
      backup_dir_for(doc),
      "bot_data.corrupt-" + machine_stamp("%Y%m%d-%H%M%S") + "-" + account_tag(doc), ".json", bytes,
      0600);
}

// The file as it stands becomes its ".bak" copy: a hard link is instant; where
// links are not possible the bytes are copied. Either way the copy is made
// beside it and renamed, so ".bak" is always whole. Failures are not fatal.
void keep_backup_copy(const fs::path& file) {
  fs::path bak = file;
  bak += ".bak";
  fs::path bak_tmp = file;
  bak_tmp += ".bak.tmp";
  ::unlink(bak_tmp.c_str());
  bool kept = ::link(file.c_str(), bak_tmp.c_str()) == 0;
  if (!kept) {
    std::error_code ec;
    kept = fs::copy_file(file, bak_tmp, ec);
  }
  if (!kept || ::rename(bak_tmp.c_str(), bak.c_str()) != 0) ::unlink(bak_tmp.c_str());
}

namespace {

std::mutex& save_hook_mutex() {
  static std::mutex mu;
  return mu;
}
std::function<void(std::string_view)>& save_hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

void save_step(std::string_view step) {
  std::function<void(std::string_view)> hook;
  {
    std::lock_guard lock(save_hook_mutex());
    hook = save_hook();
  }
  if (hook) hook(step);
}

void write_parts(int fd, std::vector<iovec>& parts, const fs::path& path) {
  std::size_t at = 0;
  while (at < parts.size()) {
    int n = static_cast<int>(std::min<std::size_t>(parts.size() - at, IOV_MAX));
    ssize_t w = ::writev(fd, parts.data() + at, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    auto done = static_cast<std::size_t>(w);
    while (at < parts.size() && done >= parts[at].iov_len) done -= parts[at++].iov_len;
    if (at < parts.size() && done) {
      parts[at].iov_base = static_cast<char*>(parts[at].iov_base) + done;
      parts[at].iov_len -= done;
    }
  }
}

void sync_dir(const fs::path& file) {
  fs::path dir = file.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void pwrite_all(int fd, const std::string& bytes, std::uint64_t at, const fs::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    done += static_cast<std::size_t>(w);
  }
}

}  // namespace qv::store

namespace qv {

void Database::set_save_step_hook(std::function<void(std::string_view step)> hook) {
  std::lock_guard lock(store::save_hook_mutex());
  store::save_hook() = std::move(hook);
}

}  // namespace qv
