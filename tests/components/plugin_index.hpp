#pragma once
// A stand-in package index on 127.0.0.1: project pages in the JSON form, package
// files made by make_wheel, and the faults an index can have.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "components/pylib_parse.hpp"
#include "core/digest.hpp"
#include "core/json.hpp"
#include "support/file_site.hpp"

namespace qvtest {

// A wheel-format zip: `members` (name, body) plus a dist-info folder whose
// METADATA lists `requires` as Requires-Dist lines.
inline std::string make_wheel(const std::string& name, const std::string& version,
                              const std::vector<std::string>& requires_lines,
                              std::vector<std::pair<std::string, std::string>> members = {}) {
  std::string meta = "Metadata-Version: 2.1\r\nName: " + name + "\r\nVersion: " + version + "\r\n";
  for (const auto& r : requires_lines) meta += "Requires-Dist: " + r + "\r\n";
  meta += "\r\nRequires-Dist: not-a-header\r\n";
  members.emplace_back(name + "-" + version + ".dist-info/METADATA", meta);
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  std::string out;
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* user, const void* buf, size_t n) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(buf), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& [n, body] : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, n.c_str());
    bool dir = !n.empty() && n.back() == '/';
    archive_entry_set_filetype(e, dir ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, dir ? 0755 : 0644);
    archive_entry_set_size(e, dir ? 0 : static_cast<la_int64_t>(body.size()));
    archive_write_header(a, e);
    if (!dir && !body.empty()) archive_write_data(a, body.data(), body.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

inline std::string module_manifest(const std::string& module) {
  return qv::Json{{"module", module}, {"format", "3.10"}}.dump();
}

class PluginIndex {
 public:
  // Publishes a package file under /files/ and lists it on its project page.
  // `entry` may override or add members of the page's file entry.
  void add(const std::string& project, const std::string& filename, const std::string& body,
           qv::Json entry = qv::Json::object()) {
    site.put("/files/" + filename, body);
    qv::Json e = {{"filename", filename},
                  {"url", "../../files/" + filename},
                  {"hashes", {{"sha256", qv::sha256_hex(body)}}},
                  {"size", body.size()}};
    for (auto& [k, v] : entry.items()) e[k] = v;
    std::string key = qv::pkg_norm(project);
    pages[key].push_back(e);
    site.put("/simple/" + key + "/", qv::Json{{"files", pages[key]}}.dump());
  }
  void add_wheel(const std::string& project, const std::string& version,
                 const std::vector<std::string>& requires_lines = {},
                 std::vector<std::pair<std::string, std::string>> members = {},
                 qv::Json entry = qv::Json::object(), const std::string& tag = "py3-none-any") {
    std::string stem = project;
    std::replace(stem.begin(), stem.end(), '-', '_');
    add(project, stem + "-" + version + "-" + tag + ".whl",
        make_wheel(project, version, requires_lines, std::move(members)), std::move(entry));
  }
  std::string base() const { return site.url("/simple/"); }

  FileSite site;
  std::map<std::string, qv::Json> pages;
};

}  // namespace qvtest
