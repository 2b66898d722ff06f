#pragma once
// The plug-in runtime. Plug-ins are packages of manifests and data only: a
// plug-in folder `<R>/<module>/plugin.json` on the search path switches on the
// program's own built-in implementation of that module. Nothing found here is
// ever executed or loaded as code.
//
// Private plug-in folder: one subfolder per installed optional component under
// BASE_DIR/pylib/<tag>. Leftovers of interrupted or replaced installs are removed
// at start; the remaining folders form the plug-in search path.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

// The plug-in format every manifest must name.
inline constexpr std::string_view PLUGIN_FORMAT = "3.10";

// "cp310-" + platform name with every run of non-alphanumerics turned into "_".
std::string pylib_tag();

// True for "x.tmp", "x.old" and names containing ".old-".
bool is_plugin_leftover(const std::string& name);

// Clears leftovers in `dir` and puts every other subfolder at the front of the
// search path, in ascending name order (so the last name is searched first),
// then drops the runtime's cached listings. A missing folder is normal; one that
// cannot be listed throws.
void pylib_activate(const std::filesystem::path& dir);

// The current search path, first folder searched first.
std::vector<std::filesystem::path> plugin_search_path();

// Adds one folder at the front (an installer calls this after a new install).
void plugin_path_prepend(const std::filesystem::path& folder);

// A module of the program switched on by a plug-in.
struct PluginModule {
  std::string name;              // "qrcode", "pymysql", "faster_whisper"
  std::filesystem::path folder;  // the plug-in folder; empty for the built-in default
  Json manifest = Json::object();
};

class PluginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The modules the program carries ("qrcode", "pymysql", "faster_whisper").
bool is_builtin_module(std::string_view module);

// The folder of `module` in the first search-path folder that holds it as
// `<module>/plugin.json` (a regular file; links are not followed). Loads
// nothing. Folder listings are cached until plugin_invalidate_caches.
std::optional<std::filesystem::path> plugin_find(std::string_view module);

// Loads `module`: reads the first found manifest, checks that it names the module
// and the plug-in format, and returns the module. A module loaded once is
// returned unchanged afterwards. Throws PluginError with a clear message.
std::shared_ptr<const PluginModule> plugin_load(std::string_view module);

// Drops the cached folder listings (new plug-ins are then found).
void plugin_invalidate_caches();

// Forgets loaded modules and the search path (tests only).
void plugin_runtime_reset_for_tests();

// The loaded QR encoder, or nothing; qr_matrix reads it at every call. The
// program sets it at start from the installed plug-in; code without that start
// (tests, tools) begins with the built-in encoder.
std::shared_ptr<const PluginModule> qrcode_handle();
void set_qrcode_handle(std::shared_ptr<const PluginModule> m);
// The built-in encoder without a plug-in (the start-up default).
std::shared_ptr<const PluginModule> builtin_qrcode();

// Whether the QR-code encoder is available.
bool qrcode_available();

}  // namespace qv
