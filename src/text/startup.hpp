#pragma once
// The start-up's choice between the window and the headless server.
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// The window module that is loaded only for the desktop mode.
inline constexpr const char* GUI_MODULE_NAME = "libquelvane_gui.so";
// Its entry point: int quelvane_gui_entry(int argc, char** argv).
inline constexpr const char* GUI_ENTRY_SYMBOL = "quelvane_gui_entry";

// The window can be shown: the module file exists beside the executable and a
// display is set. Only looks; nothing is loaded.
bool gui_available(const std::filesystem::path& base_dir);

// What the user is told when the window module would not load: what failed, read
// from the loader's own error (`dl_error`, empty when the module loaded but has
// no entry point), and the advice that fits it.
std::string gui_load_failure_text(const std::string& module_path, const std::string& dl_error);

// `args` are the arguments after the program's name. True for "--server"
// anywhere, a command word (setup, status, online, stop) first, or no GUI.
bool want_server(const std::vector<std::string>& args, bool gui_is_available);

// Where server mode's command word stands in `args`: the first argument that does
// not begin with "-"; args.size() when there is none.
std::size_t command_word_at(const std::vector<std::string>& args);

// "-h" or "--help" anywhere among the arguments.
bool asks_help(const std::vector<std::string>& args);

}  // namespace qv
