#pragma once
// A stand-in package index on 127.0.0.1: project pages in the JSON form, package
// files made by make_wheel, and the faults an index can have.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/digest.hpp"
#include "base/json.hpp"
#include "components/plugin_pack.hpp"
#include "components/pylib_parse.hpp"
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
    publish(key);
  }
  // Returns the package file's name.
  std::string add_wheel(const std::string& project, const std::string& version,
                        const std::vector<std::string>& requires_lines = {},
                        std::vector<std::pair<std::string, std::string>> members = {},
                        qv::Json entry = qv::Json::object(),
                        const std::string& tag = "py3-none-any") {
    std::string stem = project;
    std::replace(stem.begin(), stem.end(), '-', '_');
    std::string filename = stem + "-" + version + "-" + tag + ".whl";
    add(project, filename, make_wheel(project, version, requires_lines, std::move(members)),
        std::move(entry));
    return filename;
  }
  // How a package file's separate metadata file is offered: announced as true,
  // with its digest, with a digest of other bytes, or announced and then
  // answering 404.
  enum class Meta { Unchecked, Digest, WrongDigest, Missing };
  // Announces `text` as the metadata file of `filename`, already on `project`'s page.
  void add_metadata(const std::string& project, const std::string& filename,
                    const std::string& text, Meta how) {
    std::string key = qv::pkg_norm(project);
    qv::Json announce = true;
    if (how == Meta::Digest) announce = {{"sha256", qv::sha256_hex(text)}};
    if (how == Meta::WrongDigest) announce = {{"sha256", qv::sha256_hex(text + "\n")}};
    for (auto& e : pages[key])
      if (e["filename"] == filename) e["core-metadata"] = announce;
    if (how != Meta::Missing) site.put("/files/" + filename + ".metadata", text);
    publish(key);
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

 private:
  void publish(const std::string& key) {
    site.put("/simple/" + key + "/", qv::Json{{"files", pages[key]}}.dump());
  }
};

}  // namespace qvtest
