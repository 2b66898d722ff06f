#include "text/startup.hpp"

#include <cstdlib>
#include <system_error>

namespace qv {

bool gui_available(const std::filesystem::path& base_dir) {
  std::error_code ec;
  if (!std::filesystem::exists(base_dir / GUI_MODULE_NAME, ec)) return false;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool want_server(const std::vector<std::string>& args, bool gui_is_available) {
  for (const auto& a : args)
    if (a == "--server") return true;
  if (!args.empty()) {
    const std::string& first = args.front();
    if (first == "setup" || first == "status" || first == "online" || first == "stop") return true;
  }
  return !gui_is_available;
}

std::size_t command_word_at(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i].empty() || args[i][0] != '-') return i;
  return args.size();
}

}  // namespace qv
