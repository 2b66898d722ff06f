#pragma once
// Private plug-in folder: one subfolder per installed optional component under
// BASE_DIR/pylib/<tag>. Leftovers of interrupted or replaced installs are removed
// at start; the remaining folders form the plug-in search path.
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// "cp310-" + platform name with every run of non-alphanumerics turned into "_".
std::string pylib_tag();

// True for "x.tmp", "x.old" and names containing ".old-".
bool is_plugin_leftover(const std::string& name);

// Clears leftovers in `dir` and puts every other subfolder at the front of the
// search path, in ascending name order (so the last name is searched first).
// A missing folder is normal; one that cannot be listed throws.
void pylib_activate(const std::filesystem::path& dir);

// The current search path, first folder searched first.
std::vector<std::filesystem::path> plugin_search_path();

// Adds one folder at the front (an installer calls this after a new install).
void plugin_path_prepend(const std::filesystem::path& folder);

// Looks up a plug-in library by its exact known name ("qrcode", "mysql", "voice")
// as lib<name>.so in the search path folders; returns the first file found.
std::filesystem::path find_plugin(const std::string& known_name);

// Whether the QR-code encoder is available (it is built into the program).
bool qrcode_available();

}  // namespace qv
