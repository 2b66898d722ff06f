/*
 * Reads and writes whole files through POSIX calls so that a reader sees complete content under
 * the final name. Both kinds of write fill and flush a temp file in the target's folder first.
 * write_file_atomic() then renames it over the target, while write_new_file() and
 * write_file_if_absent() hard-link it to a name that must be free. write_all() is their shared
 * write loop, and the folder helpers create or narrow permissions for the owner.
 */
#include "base/fileio.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

void write_file_atomic(const fs::path& path, std::string_view data, unsigned mode) {
  // The temp file sits beside the target because rename cannot cross file systems. Its name is
  // fixed, so two writes of the same path must not overlap.
  fs::path tmp = path;
  tmp += ".tmp";
  ::unlink(tmp.c_str());  // a leftover keeps its old mode; the new file gets `mode`
  // The process umask can still remove bits from `mode` here; link_new_file() sets its mode with
  // fchmod, which ignores the umask.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0)
    throw std::runtime_error("cannot write " + tmp.string() + ": " + std::strerror(errno));
  // A failure leaves neither a partial file nor the temp file behind.
  auto fail = [&](const std::string& what, int err) {
    ::unlink(tmp.c_str());
    throw std::runtime_error(what + ": " + std::strerror(err));
  };
  try {
    write_all(fd, data, "write");
  } catch (const std::system_error& e) {
    ::close(fd);
    fail("cannot write " + tmp.string(), e.code().value());
  }
  // The data must reach the disk before the rename, or a power loss could leave the final name on
  // a file without its content.
  if (::fsync(fd) != 0) {
    // Saved first, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    fail("cannot write " + tmp.string(), err);
  }
  if (::close(fd) != 0) fail("cannot write " + tmp.string(), errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot replace " + path.string(), errno);
  // Flushing the folder makes the rename itself durable. It is best effort: the new file is
  // already in place, so a failure here is not reported.
  int dfd = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

namespace {

// Writes `data` to a flushed temp file in `dir`, then links it under the first
// of name(1), name(2), ... (up to `tries`) that no other file has. Returns the
// name taken, or an empty path when all were taken; throws std::system_error
// and leaves no partial file when it cannot be written whole.
fs::path link_new_file(const fs::path& dir, const std::string& stem, std::string_view data,
                       unsigned mode, int tries, const std::function<fs::path(int)>& name) {
  // The temp name is unique to this call, so two writers never share one.
  std::string tmpl = (dir / ("." + stem + ".XXXXXX")).string();
  // mkstemp replaces the X characters in `tmpl` with the name it chose, so `tmp` is taken from it
  // afterwards.
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot write in " + dir.string());
  const fs::path tmp = tmpl;
  try {
    ::fchmod(fd, mode);
    write_all(fd, data, "cannot write the copy");
    // These three codes are tolerated, so a file system that cannot flush does not make the copy
    // fail.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
      throw std::system_error(errno, std::generic_category(), "cannot flush the copy");
    int rc = ::close(fd);
    // Marks the descriptor as closed, so the handler below does not close it a second time.
    fd = -1;
    if (rc != 0) throw std::system_error(errno, std::generic_category(), "cannot write the copy");
    for (int n = 1; n <= tries; ++n) {
      fs::path cand = name(n);
      // Unlike rename, link refuses an existing name, so testing and taking the name are one step
      // and no other file is overwritten. The data is written once; only the link is retried.
      if (::link(tmp.c_str(), cand.c_str()) != 0) {
        if (errno == EEXIST) continue;
        throw std::system_error(errno, std::generic_category(), "cannot write " + cand.string());
      }
      ::unlink(tmp.c_str());
      int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
      }
      return cand;
    }
    ::unlink(tmp.c_str());
    return {};
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
}

}  // namespace

fs::path write_new_file(const fs::path& dir, const std::string& stem, const std::string& ext,
                        std::string_view data, unsigned mode) {
  std::error_code ec;
  create_private_dirs(dir, ec);
  if (ec) throw std::system_error(ec, "cannot create " + dir.string());
  // With stem "photo" and ext ".jpg" the names are photo.jpg, photo-2.jpg and so on to
  // photo-999.jpg; if the first two exist, the result is photo-3.jpg.
  fs::path taken = link_new_file(dir, stem, data, mode, 999, [&](int n) {
    return dir / (n == 1 ? stem + ext : stem + "-" + std::to_string(n) + ext);
  });
  if (taken.empty())
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "no free name for a copy in " + dir.string());
  return taken;
}

// Offers a single name, so false means it was taken; other failures throw. The folder must already
// exist.
bool write_file_if_absent(const fs::path& path, std::string_view data, unsigned mode) {
  const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  return !link_new_file(dir, path.filename().string(), data, mode, 1, [&](int) {
            return path;
          }).empty();
}

void create_private_dirs(const fs::path& dir, std::error_code& ec) {
  ec.clear();
  if (dir.empty()) return;
  fs::path at;
  // Creates the path one part at a time from the top. New folders get mode 0700 and existing ones
  // keep theirs.
  for (const fs::path& part : dir) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0) continue;
    // stat decides whether the folder is there, as mkdir may report something other than EEXIST
    // for an existing one. The mkdir error is kept because stat can overwrite errno.
    const int err = errno;
    struct stat st {};
    if (::stat(at.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      ec = std::make_error_code(std::errc::not_a_directory);
      return;
    }
    ec.assign(err, std::generic_category());
    return;
  }
}

void create_private_dirs(const fs::path& dir) {
  std::error_code ec;
  create_private_dirs(dir, ec);
  if (ec) throw fs::filesystem_error("cannot create folder", dir, ec);
}

bool narrow_to_owner(const fs::path& path) {
  struct stat st {};
  // A missing file counts as success, since there is nothing to narrow.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if ((st.st_mode & 077) == 0) return true;
  // Drops the group and other bits and keeps the rest: 0644 becomes 0600.
  return ::chmod(path.c_str(), st.st_mode & 07700) == 0;
}

void write_all(int fd, std::string_view data, const char* what) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), what);
    }
    // write may accept only part of the data, so the loop goes on from the new offset.
    off += static_cast<size_t>(n);
  }
}

std::string read_whole_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is repeated; other errors close the file and throw.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), path.string());
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// An empty file gives an empty string, and nullopt means it could not be opened or read.
std::optional<std::string> read_file_text(const fs::path& path) {
  try {
    return read_whole_file(path);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace qv
