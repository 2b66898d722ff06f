#include "components/plugin_pack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>

#include "base/base64.hpp"
#include "base/digest.hpp"
#include "base/embedded.hpp"
#include "base/fileio.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "components/installers.hpp"
#include "components/pylib_installer.hpp"
#include "components/pylib_parse.hpp"

namespace qv {

std::span<const EmbeddedFile> embedded_plugin_sources();

namespace fs = std::filesystem;

namespace {

// 1980-01-02, the first time every zip reader can hold.
constexpr time_t FIXED_TIME = 315619200;

// RECORD's digest form: URL-safe Base64 without padding.
std::string record_digest(const std::string& body) {
  std::string b = encode_base64(hex_decode(sha256_hex(body)));
  for (char& c : b) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b.empty() && b.back() == '=') b.pop_back();
  return "sha256=" + b;
}

std::string escaped_project(const std::string& project) {
  std::string out;
  bool run = false;
  for (char c : project) {
    if (c == '-' || c == '_' || c == '.') {
      if (!run) out += '_';
      run = true;
    } else {
      out += c;
      run = false;
    }
  }
  return out;
}

std::string zip_of(const std::vector<PackMember>& members) {
  using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;
  Writer a(archive_write_new(), &archive_write_free);
  archive_write_set_format_zip(a.get());
  archive_write_set_bytes_in_last_block(a.get(), 1);  // no padding after the zip's end
  std::string out;
  auto append = [](archive*, void* user, const void* buf, size_t n) -> la_ssize_t {
    static_cast<std::string*>(user)->append(static_cast<const char*>(buf), n);
    return static_cast<la_ssize_t>(n);
  };
  if (archive_write_open(a.get(), &out, nullptr, append, nullptr) != ARCHIVE_OK)
    throw std::runtime_error(std::string("cannot write a package: ") +
                             archive_error_string(a.get()));
  for (const auto& m : members) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                    &archive_entry_free);
    archive_entry_set_pathname_utf8(e.get(), m.name.c_str());
    archive_entry_set_mtime(e.get(), FIXED_TIME, 0);
    if (!m.name.empty() && m.name.back() == '/') {
      archive_entry_set_filetype(e.get(), AE_IFDIR);
      archive_entry_set_perm(e.get(), 0755);
    } else {
      archive_entry_set_filetype(e.get(), AE_IFREG);
      archive_entry_set_perm(e.get(), 0644);
      archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.body.size()));
    }
    if (archive_write_header(a.get(), e.get()) < ARCHIVE_WARN ||
        (!m.body.empty() && archive_write_data(a.get(), m.body.data(), m.body.size()) !=
                                static_cast<la_ssize_t>(m.body.size())))
      throw std::runtime_error(std::string("cannot write a package: ") +
                               archive_error_string(a.get()));
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK)
    throw std::runtime_error(std::string("cannot write a package: ") +
                             archive_error_string(a.get()));
  return out;
}

}  // namespace

std::string plugin_wheel_name(const std::string& project, const std::string& version) {
  return escaped_project(project) + "-" + version + "-py3-none-any.whl";
}

std::string plugin_metadata(const std::string& project, const std::string& version,
                            const std::string& summary) {
  return "Metadata-Version: 2.1\nName: " + project + "\nVersion: " + version +
         "\nSummary: " + summary + "\n";
}

std::string make_plugin_wheel(const std::string& project, const std::string& version,
                              const std::string& metadata, const std::vector<PackMember>& members) {
  const std::string info = escaped_project(project) + "-" + version + ".dist-info/";
  std::vector<PackMember> all = members;
  all.push_back({info + "METADATA", metadata});
  all.push_back(
      {info + "WHEEL",
       "Wheel-Version: 1.0\nGenerator: quelvane\nRoot-Is-Purelib: true\nTag: py3-none-any\n"});
  std::string record;
  for (const auto& m : all)
    if (!m.name.empty() && m.name.back() != '/')
      record += m.name + "," + record_digest(m.body) + "," + std::to_string(m.body.size()) + "\n";
  record += info + "RECORD,,\n";
  all.push_back({info + "RECORD", record});
  return zip_of(all);
}

PluginPackage make_plugin_package(const Json& entry, std::vector<PackMember> files) {
  PluginPackage out;
  out.project = entry.at("project").get<std::string>();
  out.version = entry.at("version").get<std::string>();
  const std::string module = entry.at("module").get<std::string>();
  // In name order, so the package's bytes never depend on the order a folder
  // happens to be listed in.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  for (auto& f : files) f.name = (fs::path(module) / f.name).generic_string();
  out.metadata = plugin_metadata(out.project, out.version, entry.value("summary", ""));
  out.wheel = make_plugin_wheel(out.project, out.version, out.metadata, files);
  out.name = plugin_wheel_name(out.project, out.version);
  return out;
}

PluginPackage own_plugin_package(const std::string& project) {
  std::map<std::string, std::string> sources;
  for (const auto& f : embedded_plugin_sources()) sources.emplace(f.name, f.data);
  for (const Json& e : Json::parse(sources.at("packages.json"))) {
    if (pkg_norm(e.at("project").get<std::string>()) != pkg_norm(project)) continue;
    const std::string prefix = e.at("module").get<std::string>() + "/";
    std::vector<PackMember> files;
    for (const auto& [name, body] : sources)
      if (name.starts_with(prefix)) files.push_back({name.substr(prefix.size()), body});
    return make_plugin_package(e, std::move(files));
  }
  throw std::runtime_error("the program has no package of " + project);
}

bool place_own_plugin(const std::string& plugin) {
  const fs::path dir = paths().PYLIB_DIR;
  std::error_code ec;
  if (fs::exists(dir / plugin / ".qel-plugin.json", ec)) return false;
  std::string templ = (fs::temp_directory_path() / "qel-own-plugin-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("no temporary folder: " + templ);
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ignore;
      fs::remove_all(p, ignore);
    }
  } cleanup{templ};
  std::vector<LocalPackage> packages;
  for (const std::string& root : plugin_roots(plugin)) {
    const PluginPackage pkg = own_plugin_package(root);
    write_file_atomic(cleanup.p / pkg.name, pkg.wheel);
    packages.push_back({root, pkg.version, cleanup.p / pkg.name});
  }
  PyLibInstaller installer;
  installer.pylib_dir = dir;
  installer.install_files(plugin, packages);
  return true;
}

std::vector<fs::path> write_plugin_index(const fs::path& plugins_dir, const fs::path& out) {
  Json list = Json::parse(read_whole_file(plugins_dir / "packages.json"));
  if (!list.is_array()) throw std::runtime_error("packages.json is not a list");
  std::error_code ec;
  fs::remove_all(out / "files", ec);
  fs::remove_all(out / "simple", ec);
  fs::create_directories(out / "files");
  Json projects = Json::array();
  std::vector<fs::path> written;
  for (const Json& p : list) {
    const fs::path src = plugins_dir / p.at("module").get<std::string>();
    std::vector<PackMember> files;
    for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator();
         ++it)
      if (it->is_regular_file() && !it->is_symlink())
        files.push_back(
            {fs::relative(it->path(), src).generic_string(), read_whole_file(it->path())});
    const PluginPackage pkg = make_plugin_package(p, std::move(files));
    write_file_atomic(out / "files" / pkg.name, pkg.wheel);
    write_file_atomic(out / "files" / (pkg.name + ".metadata"), pkg.metadata);
    written.push_back(out / "files" / pkg.name);
    const std::string key = pkg_norm(pkg.project);
    Json file = {{"filename", pkg.name},
                 {"url", "../../files/" + pkg.name},
                 {"hashes", {{"sha256", sha256_hex(pkg.wheel)}}},
                 {"size", pkg.wheel.size()},
                 {"core-metadata", {{"sha256", sha256_hex(pkg.metadata)}}}};
    Json page = {{"meta", {{"api-version", "1.1"}}}, {"name", key}, {"files", Json::array({file})}};
    fs::create_directories(out / "simple" / key);
    write_file_atomic(out / "simple" / key / "index.html", page.dump(1) + "\n");
    projects.push_back({{"name", pkg.project}});
  }
  Json root = {{"meta", {{"api-version", "1.1"}}}, {"projects", projects}};
  write_file_atomic(out / "simple" / "index.html", root.dump(1) + "\n");
  return written;
}

}  // namespace qv
