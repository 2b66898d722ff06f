#pragma once
// The project's own plug-in packages and the static index they are served from.
// A package is a wheel-format zip tagged py3-none-any holding one module folder
// of manifests and data (nothing executable) and its dist-info folder; the index
// is the JSON form of the simple repository interface as plain files, so any
// https server can serve it.
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace qv {

struct PackMember {
  std::string name;  // a trailing "/" makes a folder
  std::string body;
};

// The package file's name: "<project with runs of -_. as _>-<version>-py3-none-any.whl".
std::string plugin_wheel_name(const std::string& project, const std::string& version);

// A wheel-format zip: `members`, then `<project>-<version>.dist-info/` with
// `metadata` as METADATA, a WHEEL file and the RECORD of every file. Members are
// stored with a fixed time so the same input always gives the same bytes.
std::string make_plugin_wheel(const std::string& project, const std::string& version,
                              const std::string& metadata, const std::vector<PackMember>& members);

// The METADATA text of one of our packages.
std::string plugin_metadata(const std::string& project, const std::string& version,
                            const std::string& summary);

// One package made from its entry of packages.json ({project, version, module,
// summary}) and its module folder's files (names relative to the folder).
struct PluginPackage {
  std::string project, version, name, wheel, metadata;
};
PluginPackage make_plugin_package(const Json& entry, std::vector<PackMember> files);

// The package of `project` made from the sources compiled into the program: the
// same bytes as the build's index holds. Throws when the program has none.
PluginPackage own_plugin_package(const std::string& project);

// Puts `plugin` in place from the program's own copy of the plug-in sources when
// no copy of it is installed; true when it did. Throws when writing fails.
bool place_own_plugin(const std::string& plugin);

// Reads `<plugins_dir>/packages.json` (a list of {project, version, module,
// summary}) and the module folders beside it, and writes the index into `out`:
// `files/<wheel>` and `files/<wheel>.metadata`, the project pages
// `simple/<name>/index.html` (JSON, with hashes, size and core-metadata) and the
// project list `simple/index.html`. Returns the package files written.
std::vector<std::filesystem::path> write_plugin_index(const std::filesystem::path& plugins_dir,
                                                      const std::filesystem::path& out);

}  // namespace qv
