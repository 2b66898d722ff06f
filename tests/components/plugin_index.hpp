#pragma once
// A stand-in package index on 127.0.0.1: project pages in the JSON form, package
// files made by make_wheel, and the faults an index can have.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "components/plugin_pack.hpp"
#include "components/pylib_parse.hpp"
#include "core/digest.hpp"
#include "core/json.hpp"
#include "support/file_site.hpp"
#include "support/test_support.hpp"

namespace qvtest {

// A wheel-format zip: `members` (name, body) plus a dist-info folder whose
// METADATA lists `requires` as Requires-Dist lines.
inline std::string make_wheel(const std::string& name, const std::string& version,
                              const std::vector<std::string>& requires_lines,
                              std::vector<std::pair<std::string, std::string>> members = {}) {
  std::string meta = "Metadata-Version: 2.1\r\nName: " + name + "\r\nVersion: " + version + "\r\n";
  for (const auto& r : requires_lines) meta += "Requires-Dist: " + r + "\r\n";
  meta += "\r\nRequires-Dist: not-a-header\r\n";
  std::vector<qv::PackMember> list;
  for (auto& [n, body] : members) list.push_back({n, body});
  return qv::make_plugin_wheel(name, version, meta, list);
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
  // Serves the index folder the build writes: a folder's index.html at the
  // folder's address, every other file at its own.
  void add_built_index(const std::filesystem::path& root = QV_PLUGIN_INDEX_DIR) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::string rel = "/" + std::filesystem::relative(e.path(), root).generic_string();
      if (rel.ends_with("/index.html")) rel.resize(rel.size() - 10);
      site.put(rel, read_file(e.path()));
    }
  }
  std::string base() const { return site.url("/simple/"); }

  FileSite site;
  std::map<std::string, qv::Json> pages;
};

}  // namespace qvtest
