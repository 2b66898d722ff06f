#pragma once
// Builds tar.xz archives in memory for installer tests.
#include <archive.h>
#include <archive_entry.h>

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

inline std::string tar_xz(const std::vector<ArchiveMember>& members) {
  archive* a = archive_write_new();
  archive_write_add_filter_xz(a);
  archive_write_set_format_pax_restricted(a);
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

}  // namespace qvtest
