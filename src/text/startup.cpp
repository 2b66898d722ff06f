/*
 * Decides, from the file system, the environment and the argument list, whether the process runs
 * with a window or headless, and words the message for a window module that would not load. The
 * functions share no state. want_server takes the availability of the window as a plain flag, so
 * it touches neither disk nor display itself.
 */
#include "text/startup.hpp"

#include <cstdlib>
#include <system_error>

namespace qv {

bool gui_available(const std::filesystem::path& base_dir) {
  std::error_code ec;
  // With the error_code form a folder that cannot be examined reads as "no module" instead of
  // throwing.
  if (!std::filesystem::exists(base_dir / GUI_MODULE_NAME, ec)) return false;
  // A variable set to an empty string counts as unset.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

namespace {
constexpr const char* QT_ADVICE =
    "The window needs a 64-bit system with Qt 6.4 or newer (or start with --server to run "
    "without a window), then run:\n\n"
    "sudo apt-get install libqt6widgets6 libqt6multimedia6 libqt6svg6 libqrencode4";
constexpr const char* COPY_ADVICE =
    "Copy the module from the same build as the program into that folder, or start with "
    "--server to run without a window.";
}  // namespace

std::string gui_load_failure_text(const std::string& module_path, const std::string& dl_error) {
  const std::string folder = std::filesystem::path(module_path).parent_path().string();
  if (dl_error.empty())
    return std::string("The window module ") + module_path +
           " is not this program's: it has no entry point.\n\n" + COPY_ADVICE;
  // The loader names the file it could not open first: the module itself, or a
  // library the module needs.
  const bool not_opened = dl_error.find("cannot open shared object file") != std::string::npos;
  // All text before the first colon, or the whole text when there is none: "libQt6Svg.so.6: cannot
  // open shared object file: ..." gives "libQt6Svg.so.6".
  const std::string first = dl_error.substr(0, dl_error.find(':'));
  // This must come before the library cases, which would call the module itself a missing library.
  // The comparison is exact, so `module_path` has to be spelled as the loader was given it.
  if (not_opened && first == module_path)
    return std::string("The window module ") + GUI_MODULE_NAME +
           " was not found beside the program in " + folder + ".\n\n" + COPY_ADVICE;
  if (not_opened) {
    if (first.rfind("libQt", 0) == 0)
      return "Qt 6 is not installed (" + first + " is missing).\n\n" + QT_ADVICE;
    return "A library the window needs is not installed (" + first + " is missing).\n\n" +
           QT_ADVICE;
  }
  // A Qt older than the one the module was built against names a missing version.
  if (dl_error.find("Qt_6") != std::string::npos)
    return "The installed Qt is older than the window needs (" + dl_error + ").\n\n" + QT_ADVICE;
  return "The window module could not be loaded (" + dl_error +
         ").\n\nIt may be damaged or built for another system. " + COPY_ADVICE;
}

bool want_server(const std::vector<std::string>& args, bool gui_is_available) {
  for (const auto& a : args)
    if (a == "--server") return true;
  if (!args.empty()) {
    const std::string& first = args.front();
    // Only the very first argument is compared; with an option ahead of the command word the flag
    // decides.
    if (first == "setup" || first == "status" || first == "online" || first == "stop") return true;
  }
  return !gui_is_available;
}

std::size_t command_word_at(const std::vector<std::string>& args) {
  // An empty argument counts as the command word too. {"--server", "status"} gives 1.
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i].empty() || args[i][0] != '-') return i;
  return args.size();
}

bool asks_help(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "-h" || a == "--help") return true;
  return false;
}

}  // namespace qv
