#pragma once
// Builds tar.xz and zip archives in memory for installer tests.
#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

struct ArchiveMember {
  ArchiveMember(std::string n, std::string b = {}, unsigned m = 0644, std::string l = {})
      : name(std::move(n)), body(std::move(b)), mode(m), link(std::move(l)) {}
  std::string name;  // a trailing "/" makes a folder
  std::string body;
  unsigned mode = 0644;
  std::string link;  // a symbolic link to this target
};

enum class ArchiveKind { TarXz, Zip };

inline std::string make_archive(const std::vector<ArchiveMember>& members, ArchiveKind kind) {
  archive* a = archive_write_new();
  if (kind == ArchiveKind::Zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_add_filter_xz(a);
    archive_write_set_format_pax_restricted(a);
  }
  std::string out;
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* user, const void* buf, size_t n) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(buf), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    if (!m.link.empty()) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, m.link.c_str());
      archive_entry_set_perm(e, 0777);
    } else if (m.name.back() == '/') {
      archive_entry_set_filetype(e, AE_IFDIR);
      archive_entry_set_perm(e, 0755);
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, m.mode);
      archive_entry_set_size(e, static_cast<la_int64_t>(m.body.size()));
    }
    archive_write_header(a, e);
    if (!m.body.empty()) archive_write_data(a, m.body.data(), m.body.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A zip written byte by byte, for what a zip writer will not make: names stored
// as raw bytes under a chosen UTF-8 flag, and any Unix mode (a link's body is
// its target). Members are stored uncompressed.
struct RawZipMember {
  std::string name;  // the stored bytes, as they stand
  std::string body;
  bool utf8 = false;        // general-purpose flag bit 11
  unsigned mode = 0100644;  // file type and permissions
};

inline std::uint32_t zip_crc32(const std::string& s) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline std::string raw_zip(const std::vector<RawZipMember>& members) {
  auto le = [](std::string& o, std::size_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) o += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  std::string out, dir;
  for (const auto& m : members) {
    const std::size_t at = out.size(), crc = zip_crc32(m.body), n = m.body.size();
    const unsigned flags = m.utf8 ? 0x0800 : 0;
    // Local header: version 2.0, flags, stored, no time, crc, sizes, name length, no extra.
    le(out, 0x04034b50, 4), le(out, 20, 2), le(out, flags, 2), le(out, 0, 2), le(out, 0, 4);
    le(out, crc, 4), le(out, n, 4), le(out, n, 4), le(out, m.name.size(), 2), le(out, 0, 2);
    out += m.name + m.body;
    // Central entry: made on Unix, the same fields, the mode in the external attributes.
    le(dir, 0x02014b50, 4), le(dir, 0x0314, 2), le(dir, 20, 2), le(dir, flags, 2), le(dir, 0, 2);
    le(dir, 0, 4), le(dir, crc, 4), le(dir, n, 4), le(dir, n, 4), le(dir, m.name.size(), 2);
    le(dir, 0, 8), le(dir, std::size_t{m.mode} << 16, 4), le(dir, at, 4);
    dir += m.name;
  }
  const std::size_t dir_at = out.size();
  out += dir;
  le(out, 0x06054b50, 4), le(out, 0, 4), le(out, members.size(), 2), le(out, members.size(), 2);
  le(out, dir.size(), 4), le(out, dir_at, 4), le(out, 0, 2);
  return out;
}

inline std::string tar_xz(const std::vector<ArchiveMember>& members) {
  return make_archive(members, ArchiveKind::TarXz);
}

}  // namespace qvtest
