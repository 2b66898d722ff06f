// The program's own Node.js runtime: the newest LTS release (major 20 or later)
// with a build for this processor, checked against the release's SHA-256 list,
// unpacked safely and moved into place without ever leaving the system without
// a runtime.
#include <archive.h>
#include <archive_entry.h>
#include <sys/utsname.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "components/installers.hpp"
#include "engine/engine_manager.hpp"
#include "net/http_download.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

std::optional<std::string> node_arch_for(std::string_view machine) {
  std::string m = ascii_lower(machine);
  if (m == "amd64" || m == "x86_64") return "x64";
  if (m == "arm64" || m == "aarch64") return "arm64";
  if (m == "armv7l") return "armv7l";
  return std::nullopt;
}

std::string node_dist_url() {
  const char* env = std::getenv("QV_NODE_DIST_URL");
  std::string url = env && *env ? env : "https://nodejs.org/dist/";
  if (url.back() != '/') url += '/';
  return url;
}

namespace {

std::mutex g_timings_mu;
NodeInstallOptions g_timings;

NodeInstallOptions timings() {
  std::lock_guard lock(g_timings_mu);
  return g_timings;
}

int major_of(const Json& version) {
  if (!version.is_string() && !version.is_number())
    throw std::runtime_error("release record with a bad version");
  std::string v = text_of(version);
  std::size_t i = 0;
  while (i < v.size() && v[i] == 'v') ++i;
  std::string major =
      v.substr(i, v.find('.', i) == std::string::npos ? std::string::npos : v.find('.', i) - i);
  if (major.empty() || major.size() > 6 ||
      major.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error("release record with a bad version: " + v);
  return std::stoi(major);
}

// A small answer from the release site; a failure to reach it names the address,
// which is what an owner behind a firewall needs to know.
std::string fetch_from_site(const std::string& url, std::size_t cap, const DownloadOptions& opt) {
  try {
    return http_fetch(url, cap, opt);
  } catch (const DownloadStatusError&) {
    throw;
  } catch (const DownloadRefused&) {
    throw;
  } catch (const HttpFailure& e) {
    throw std::runtime_error("Could not reach " + url + ": " + e.what());
  }
}

bool lts_of(const Json& r) {
  auto it = r.find("lts");
  return it != r.end() && truthy(*it);
}

}  // namespace

void set_node_install_options(NodeInstallOptions t) {
  std::lock_guard lock(g_timings_mu);
  g_timings = t;
}

std::optional<std::string> choose_node_release(const Json& index, std::string_view arch) {
  if (!index.is_array()) throw std::runtime_error("release index is not a list");
  const std::string key = "linux-" + std::string(arch);
  for (const Json& r : index) {
    if (!r.is_object()) throw std::runtime_error("release index holds a record that is no object");
    if (!lts_of(r)) continue;
    auto v = r.find("version");
    if (v == r.end()) throw std::runtime_error("release record without a version");
    if (major_of(*v) < 20) continue;
    auto files = r.find("files");
    if (files == r.end() || !files->is_array()) continue;
    for (const Json& f : *files)
      if (f.is_string() && f.get<std::string>() == key) return text_of(*v);
  }
  return std::nullopt;
}

namespace {

using ArchiveRead = std::unique_ptr<archive, decltype(&archive_read_free)>;
using ArchiveWrite = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Whether `rel` (a relative archive path) stays inside its folder after "..".
bool stays_inside(const fs::path& rel) {
  int depth = 0;
  for (const auto& part : rel) {
    std::string p = part.string();
    if (p == "..") {
      if (--depth < 0) return false;
    } else if (!p.empty() && p != ".") {
      ++depth;
    }
  }
  return true;
}

[[noreturn]] void unsafe(const std::string& name) {
  throw std::runtime_error("unsafe member in the Node.js archive: " + name);
}

// Unpacks a tar.xz into `dest`: leading "/" stripped, nothing absolute, no "..",
// nothing through or out by a link, no devices; modes masked with 0755.
void extract_tar_xz(const fs::path& file, const fs::path& dest) {
  ArchiveRead in(archive_read_new(), &archive_read_free);
  archive_read_support_filter_xz(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_filename(in.get(), file.c_str(), 262144) != ARCHIVE_OK)
    throw std::runtime_error(std::string("archive: ") + archive_error_string(in.get()));
  ArchiveWrite out(archive_write_disk_new(), &archive_write_free);
  // Member names are checked above and then written under `dest` by absolute
  // path, so the writer's own absolute-path refusal cannot be used; it still
  // refuses ".." and anything reached through a link.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  fs::create_directories(dest);
  for (;;) {
    archive_entry* e = nullptr;
    int rc = archive_read_next_header(in.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN)
      throw std::runtime_error(std::string("archive: ") + archive_error_string(in.get()));
    const char* raw = archive_entry_pathname(e);
    std::string name = raw ? raw : "";
    std::size_t lead = name.find_first_not_of('/');
    name = lead == std::string::npos ? std::string() : name.substr(lead);
    if (name.empty()) continue;
    fs::path rel(name);
    if (rel.is_absolute() || !stays_inside(rel)) unsafe(name);
    auto type = archive_entry_filetype(e);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) unsafe(name);
    if (type == AE_IFLNK) {
      const char* t = archive_entry_symlink(e);
      fs::path target(t ? t : "");
      if (target.empty() || target.is_absolute() || !stays_inside(rel.parent_path() / target))
        unsafe(name);
    }
    if (const char* hl = archive_entry_hardlink(e)) {
      std::string h = hl;
      std::size_t hlead = h.find_first_not_of('/');
      h = hlead == std::string::npos ? std::string() : h.substr(hlead);
      if (h.empty() || !stays_inside(fs::path(h))) unsafe(name);
      archive_entry_copy_hardlink(e, (dest / h).c_str());
    }
    archive_entry_copy_pathname(e, (dest / rel).c_str());
    archive_entry_set_perm(e, archive_entry_perm(e) & 0755);
    rc = archive_write_header(out.get(), e);
    if (rc < ARCHIVE_WARN)
      throw std::runtime_error(std::string("archive: ") + archive_error_string(out.get()));
    if (type == AE_IFREG && archive_entry_size(e) > 0) {
      const void* buf;
      size_t size;
      la_int64_t off;
      while ((rc = archive_read_data_block(in.get(), &buf, &size, &off)) == ARCHIVE_OK)
        if (archive_write_data_block(out.get(), buf, size, off) < ARCHIVE_OK)
          throw std::runtime_error(std::string("archive: ") + archive_error_string(out.get()));
      if (rc != ARCHIVE_EOF)
        throw std::runtime_error(std::string("archive: ") + archive_error_string(in.get()));
    }
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
      throw std::runtime_error(std::string("archive: ") + archive_error_string(out.get()));
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    throw std::runtime_error(std::string("archive: ") + archive_error_string(out.get()));
}

// The digest of `file_name` in a SHASUMS256.txt text, or empty.
std::string sum_for(const std::string& sums, const std::string& file_name) {
  std::size_t pos = 0;
  while (pos < sums.size()) {
    std::size_t end = sums.find('\n', pos);
    std::string line = sums.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? sums.size() : end + 1;
    std::string t = trim(line);
    std::size_t sp = t.find_first_of(" \t");
    if (sp != 64) continue;
    std::string name = trim(t.substr(sp));
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    if (name == file_name) return ascii_lower(t.substr(0, 64));
  }
  return {};
}

// Puts `fresh` in place of `target`: the old folder is set aside first and only
// deleted once the new one is in; a failed move puts the old one back.
void swap_in(const fs::path& fresh, const fs::path& target) {
  std::error_code ec;
  fs::path aside = target;
  aside += ".old-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
  bool had_old = fs::exists(fs::symlink_status(target, ec));
  if (had_old) {
    fs::remove_all(aside, ec);
    fs::rename(target, aside);  // throws: nothing changed yet
  }
  try {
    fs::rename(fresh, target);
  } catch (...) {
    if (had_old) fs::rename(aside, target, ec);
    throw;
  }
  if (had_old) fs::remove_all(aside, ec);
}

}  // namespace

void install_node(ComponentManager& c) {
  struct utsname u {};
  std::string machine = timings().machine;
  if (machine.empty() && uname(&u) == 0) machine = u.machine;
  auto arch = node_arch_for(machine);
  if (!arch)
    throw std::runtime_error("No Node.js build for this processor (" + ascii_lower(machine) + ")");
  c.update_job("node", {.progress = 2, .text = tr("prog_checking")});
  const std::string dist = node_dist_url();
  DownloadOptions small;
  small.timeout = timings().index;
  Json index = Json::parse(fetch_from_site(dist + "index.json", 64 << 20, small));
  auto ver = choose_node_release(index, *arch);
  if (!ver) throw std::runtime_error("No suitable Node.js release found");
  const std::string file_name = "node-" + *ver + "-linux-" + *arch + ".tar.xz";
  const std::string url = dist + *ver + "/" + file_name;
  std::string want =
      sum_for(fetch_from_site(dist + *ver + "/SHASUMS256.txt", 1 << 20, small), file_name);
  if (want.empty()) throw std::runtime_error("no checksum listed for " + file_name);

  const fs::path node_dir = paths().RUNTIME_NODE_DIR;
  const fs::path runtime = node_dir.parent_path();
  fs::create_directories(runtime);
  const fs::path archive = runtime / "node.tar.xz";
  add_log("installer", "Downloading " + url);
  DownloadOptions opt;
  opt.timeout = timings().download;
  opt.sha256 = want;
  opt.on_piece = [&](std::uint64_t done, std::uint64_t total) {
    if (total == 0) return;
    c.update_job("node",
                 {.progress = static_cast<int>(done * 80 / total),
                  .text = tr("prog_downloading", {{"p", std::to_string(done * 100 / total)}})});
  };
  try {
    http_download(url, archive, opt);
  } catch (const DownloadChecksumMismatch&) {
    throw std::runtime_error("checksum mismatch (download damaged): " + file_name);
  } catch (const DownloadRefused& e) {
    throw std::runtime_error("refused (not https): " + e.address);
  }
  c.update_job("node", {.progress = 82, .text = tr("prog_extracting")});
  const fs::path tmp_dir = runtime / "_node_extract";
  std::error_code ec;
  fs::remove_all(tmp_dir, ec);
  extract_tar_xz(archive, tmp_dir);
  const fs::path top = tmp_dir / ("node-" + *ver + "-linux-" + *arch);
  if (fs::symlink_status(top, ec).type() != fs::file_type::directory)
    throw std::runtime_error("the archive has no folder " + top.filename().string());
  swap_in(top, node_dir);
  fs::remove_all(tmp_dir, ec);
  fs::remove(archive, ec);
  tool_engine().reset_node_version();
  add_log("installer", "Node.js " + *ver + " installed to " + node_dir.string());
}

}  // namespace qv
