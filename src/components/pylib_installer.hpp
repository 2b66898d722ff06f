#pragma once
// Installs one plug-in's packages from the project's package index (the JSON
// form of the simple repository interface): resolution, sha256-checked
// downloads, safe unpacking into a staging folder, the marker file and the swap
// into the plug-in folder. Packages carry manifests and data only; nothing
// unpacked is ever run.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "components/pylib_parse.hpp"

namespace qv {

// The index's base address (".../simple/"); empty unless QV_PLUGIN_INDEX_URL sets it.
std::string plugin_index_url();

struct IndexFile {
  std::string filename, url, version;
  VersionKey key;
  bool pre = false;
  int rank = 0;
  std::optional<std::string> sha256;
  Json meta;  // null when none
  std::uint64_t size = 0;
  std::string path;  // set once downloaded
};
using IndexFileRef = std::shared_ptr<IndexFile>;  // records are shared, never copied

struct ResolvedPackage {
  std::string name;
  IndexFileRef file;
  std::vector<std::string> extras;  // a set in first-seen order; holds ""
  std::vector<std::string> requires_lines;
};
using Resolution = std::vector<std::pair<std::string, ResolvedPackage>>;  // by normalised name

// The marker file's text for one installed plug-in.
std::string plugin_marker_text(const std::string& plugin, const std::string& python,
                               const std::string& installed,
                               const std::vector<std::pair<std::string, std::string>>& packages);

// A package file already on this computer (the build's own QR plug-in).
struct LocalPackage {
  std::string name, version;
  std::filesystem::path path;
};

// Bounds on what one package file may unpack to, so a small file cannot fill the
// disk (a zip bomb) or the folder (a file-count bomb). Each member and the whole
// package: at most PACKAGE_UNPACK_RATIO times the file's size and at most
// PACKAGE_UNPACK_MAX_BYTES; at most PACKAGE_MAX_MEMBERS entries.
inline constexpr std::uint64_t PACKAGE_UNPACK_RATIO = 20;
inline constexpr std::uint64_t PACKAGE_UNPACK_MAX_BYTES = 1ull << 30;
inline constexpr std::uint64_t PACKAGE_MAX_MEMBERS = 10'000;

struct UnpackLimits {
  std::uint64_t ratio = PACKAGE_UNPACK_RATIO;
  std::uint64_t max_bytes = PACKAGE_UNPACK_MAX_BYTES;
  std::uint64_t max_members = PACKAGE_MAX_MEMBERS;
};

class PyLibInstaller {
 public:
  using Report = std::function<void(int, const std::string&)>;
  explicit PyLibInstaller(Report report = {},
                          const PlatformFacts& facts = PlatformFacts::of_this_computer());

  Report report;
  TagTable tags;
  std::map<std::string, std::vector<IndexFileRef>> index_cache;
  std::string pyver;
  std::function<void(std::uint64_t, std::uint64_t)> on_bytes;
  PlatformFacts facts;
  std::string index_base;                    // plugin_index_url() at construction
  std::filesystem::path download_dir;        // <temp>/qel-pylib-<process id>
  std::filesystem::path pylib_dir;           // PYLIB_DIR
  std::chrono::milliseconds timeout{60000};  // connecting, and any stretch without data
  UnpackLimits unpack_limits;                // smaller in tests

  // GET through the https rule with the installer's User-Agent; the body, read
  // up to `max_body`. Throws ("refused (not https): <url>", DownloadStatusError, ...).
  std::string fetch_https(const std::string& url, const std::string& accept,
                          std::size_t max_body) const;
  const std::vector<IndexFileRef>& index_files_of(const std::string& name);
  IndexFileRef choose_wheel(const std::string& name, const std::vector<std::string>& specs);
  std::vector<std::string> wheel_requirements(const IndexFileRef& f);
  Resolution resolve(const std::vector<std::string>& roots);
  std::string download_wheel(const IndexFileRef& f);
  // Refuses a package past `limits`, from the sizes its directory declares before
  // anything is written and again from the bytes while writing.
  static void unpack_wheel(const std::filesystem::path& path, const std::filesystem::path& target,
                           const UnpackLimits& limits = {});
  std::vector<std::pair<std::string, std::string>> install(const std::string& plugin,
                                                           const std::vector<std::string>& roots);
  // Puts `plugin` in place from package files on this computer, through the same
  // unpacking, marker and swap as an install from the index.
  void install_files(const std::string& plugin, const std::vector<LocalPackage>& packages);
  std::filesystem::path make_staging_folder(const std::string& plugin);
  void commit_staging(const std::string& plugin, const std::filesystem::path& staging,
                      const std::vector<std::pair<std::string, std::string>>& versions);
  // Removes the plug-in's ".old-" copies except `keep` (the one just moved aside).
  void drop_old_plugin_copies(const std::string& plugin, const std::filesystem::path& keep) const;
};

}  // namespace qv
