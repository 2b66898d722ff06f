#include "components/plugin_pack.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "components/pylib_parse.hpp"
#include "core/base64.hpp"
#include "core/digest.hpp"
#include "core/fileio.hpp"
#include "core/json.hpp"

namespace qv {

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
    throw std::runtime_error(std::string("cannot write a package: ") + archive_error_string(a.get()));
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
        (!m.body.empty() &&
         archive_write_data(a.get(), m.body.data(), m.body.size()) != static_cast<la_ssize_t>(m.body.size())))
      throw std::runtime_error(std::string("cannot write a package: ") + archive_error_string(a.get()));
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK)
    throw std::runtime_error(std::string("cannot write a package: ") + archive_error_string(a.get()));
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
  all.push_back({info + "WHEEL",
                 "Wheel-Version: 1.0\nGenerator: quelvane\nRoot-Is-Purelib: true\nTag: py3-none-any\n"});
  std::string record;
  for (const auto& m : all)
    if (!m.name.empty() && m.name.back() != '/')
      record += m.name + "," + record_digest(m.body) + "," + std::to_string(m.body.size()) + "\n";
  record += info + "RECORD,,\n";
  all.push_back({info + "RECORD", record});
  return zip_of(all);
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
    const std::string project = p.at("project").get<std::string>();
    const std::string version = p.at("version").get<std::string>();
    const std::string module = p.at("module").get<std::string>();
    const fs::path src = plugins_dir / module;
    // Folders and files in name order, so the package's bytes never depend on
    // the order a folder happens to be listed in.
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && !it->is_symlink()) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    std::vector<PackMember> members;
    for (const auto& f : found)
      members.push_back({(fs::path(module) / fs::relative(f, src)).generic_string(), read_whole_file(f)});
    const std::string metadata = plugin_metadata(project, version, p.value("summary", ""));
    const std::string wheel = make_plugin_wheel(project, version, metadata, members);
    const std::string name = plugin_wheel_name(project, version);
    write_file_atomic(out / "files" / name, wheel);
    write_file_atomic(out / "files" / (name + ".metadata"), metadata);
    written.push_back(out / "files" / name);
    const std::string key = pkg_norm(project);
    Json file = {{"filename", name},
                 {"url", "../../files/" + name},
                 {"hashes", {{"sha256", sha256_hex(wheel)}}},
                 {"size", wheel.size()},
                 {"core-metadata", {{"sha256", sha256_hex(metadata)}}}};
    Json page = {{"meta", {{"api-version", "1.1"}}}, {"name", key}, {"files", Json::array({file})}};
    fs::create_directories(out / "simple" / key);
    write_file_atomic(out / "simple" / key / "index.html", page.dump(1) + "\n");
    projects.push_back({{"name", project}});
  }
  Json root = {{"meta", {{"api-version", "1.1"}}}, {"projects", projects}};
  write_file_atomic(out / "simple" / "index.html", root.dump(1) + "\n");
  return written;
}

}  // namespace qv
