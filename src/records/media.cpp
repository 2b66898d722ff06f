/*
 * Resolves bare file names to paths in one media folder, and writes, deletes and imports files
 * there. Lookups and deletions go through the name rule first and then a check of what is on disk,
 * so a refused name never reaches the file system. Saving builds its own name, creates the file
 * exclusively, and flushes it before giving the name back. A picture import checks type, kind and
 * size, reads the whole file into memory and then hands the bytes to that same save step. The
 * functions without a folder argument take the folder from the current account on each call.
 */
#include "records/media.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/random.hpp"
#include "base/unicode.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

bool safe_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

template <class Table>
std::string_view lookup(const Table& table, std::string_view ext) {
  for (const auto& [e, type] : table)
    if (e == ext) return type;
  // An empty view means "not in the table"; the extension tests rely on this, as no table entry
  // has an empty type.
  return {};
}

std::string random_hex8() { return random_hex(4); }

// Writes all of `data` to `fd` and flushes it to disk.
void write_all_synced(int fd, std::string_view data) {
  write_all(fd, data, "write media file");
  if (::fsync(fd) != 0) throw std::system_error(errno, std::generic_category(), "flush media file");
}

}  // namespace

bool is_image_ext(std::string_view ext) { return !lookup(IMAGE_TYPES, ext).empty(); }
bool is_audio_ext(std::string_view ext) { return !lookup(AUDIO_TYPES, ext).empty(); }

std::string_view media_content_type(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    // The dot stays in the extension because the table keys carry it: "a.PNG" gives ".png" and so
    // "image/png".
    std::string ext = ascii_lower(name.substr(dot));
    auto t = lookup(IMAGE_TYPES, ext);
    if (t.empty()) t = lookup(AUDIO_TYPES, ext);
    if (!t.empty()) return t;
  }
  return "application/octet-stream";
}

bool is_safe_media_name(std::string_view name) {
  // Refusing a leading dot rules out "." and ".."; as "/" is not a safe character either, a name
  // that passes is a single path component.
  if (name.empty() || name.size() > MAX_MEDIA_NAME || name[0] == '.') return false;
  for (char c : name)
    if (!safe_char(c)) return false;
  return true;
}

fs::path media_dir() { return current_account().folder() / "media"; }

std::string media_path_in(const fs::path& dir, std::string_view name) {
  if (!is_safe_media_name(name)) return {};
  fs::path p = dir / std::string(name);
  // With the error code a missing file or folder gives a status that is not a regular file,
  // instead of an exception.
  std::error_code ec;
  // symlink_status: a link is no media file, even one that points at a picture.
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return {};
  return p.string();
}

std::string media_path(std::string_view name) {
  if (!is_safe_media_name(name)) return {};
  try {
    return media_path_in(media_dir(), name);
  } catch (const std::exception&) {
    return {};  // no account: no file
  }
}

std::string save_media_bytes_in(const fs::path& dir, std::string_view data, std::string_view ext,
                                std::string_view prefix) {
  std::string e = ascii_lower(ext);
  if (!is_image_ext(e) && !is_audio_ext(e)) e = ".bin";
  // prefix + "_" + 14 + "_" + 8 + ext must fit the name rule.
  std::size_t room = MAX_MEDIA_NAME - (1 + 14 + 1 + 8) - e.size();
  std::string pre;
  // Dots are replaced too, though the name rule allows them, so a prefix can't make the name start
  // with one. Bytes are judged singly: a two-byte UTF-8 letter becomes "__".
  for (char c : prefix.substr(0, room)) pre += (safe_char(c) && c != '.') ? c : '_';

  create_private_dirs(dir);  // throws filesystem_error (a system_error)
  std::string stamp = format_datetime(machine_now(), "%Y%m%d%H%M%S");
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = pre + "_" + stamp + "_" + random_hex8() + e;
    fs::path p = dir / name;
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // taken (by a file or a link): new random digits
      throw std::system_error(errno, std::generic_category(), "create media file " + name);
    }
    try {
      write_all_synced(fd, data);
    } catch (...) {
      ::close(fd);
      ::unlink(p.c_str());  // no partial file is ever left behind
      throw;
    }
    // This close stands outside the try block, so the descriptor is not closed twice. Its error
    // counts as a failed write; errno is saved first because unlink may change it.
    if (::close(fd) != 0) {
      int err = errno;
      ::unlink(p.c_str());
      throw std::system_error(err, std::generic_category(), "close media file " + name);
    }
    return name;
  }
  throw std::system_error(EEXIST, std::generic_category(), "no free media file name");
}

std::string save_media_bytes(std::string_view data, std::string_view ext, std::string_view prefix) {
  return save_media_bytes_in(media_dir(), data, ext, prefix);
}

void delete_media_in(const fs::path& dir, std::string_view name) {
  std::string p = media_path_in(dir, name);
  // An empty path covers a refused name, a missing file and a link, so a link in the folder is
  // left in place.
  if (p.empty()) return;
  std::error_code ec;
  fs::remove(p, ec);
}

void delete_media(std::string_view name) {
  std::string p = media_path(name);
  if (p.empty()) return;
  std::error_code ec;
  fs::remove(p, ec);
}

PictureImport import_picture_in(const fs::path& dir, const fs::path& path,
                                std::string_view prefix) {
  PictureImport r;
  std::string file = path.filename().string();
  auto dot = file.rfind('.');
  // A file name without a dot gives an empty extension, which the next test refuses as a wrong
  // type.
  std::string ext = dot == std::string::npos ? std::string() : to_lower(file.substr(dot));
  if (!is_image_ext(ext)) {
    r.error = PictureImport::Error::type;
    return r;
  }
  auto fail = [&](int err) {
    r.error = PictureImport::Error::read;
    r.detail = std::generic_category().message(err);
    return r;
  };
  // O_NONBLOCK keeps the open from waiting forever on a pipe that has no writer. Links are
  // followed here, unlike inside the media folder.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errno);
  struct stat st {};
  // Checking the open descriptor rather than the path means the kind and size belong to the very
  // file that is read below.
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(err);
  }
  if (!S_ISREG(st.st_mode)) {  // a folder, a pipe or a device is no picture
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  if (static_cast<std::uintmax_t>(st.st_size) > MAX_PICTURE_BYTES) {
    ::close(fd);
    r.error = PictureImport::Error::too_big;
    return r;
  }
  // Read at most one byte past the cap, in case the file grew since the check.
  std::string bytes;
  bytes.resize(MAX_PICTURE_BYTES + 1);
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so it repeats until end of file or a full
  // buffer. 5242880 bytes pass; a 5242881st fills the buffer and is refused as too big.
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(err);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > MAX_PICTURE_BYTES) {
    r.error = PictureImport::Error::too_big;
    return r;
  }
  bytes.resize(got);
  r.name = save_media_bytes_in(dir, bytes, ext, prefix);
  return r;
}

PictureImport import_picture(const fs::path& path, std::string_view prefix) {
  return import_picture_in(media_dir(), path, prefix);
}

}  // namespace qv
