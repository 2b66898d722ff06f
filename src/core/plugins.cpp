#include "core/plugins.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <system_error>

#include "core/unicode.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {
std::mutex g_mu;
std::vector<fs::path> g_search_path;
constexpr std::array<const char*, 3> KNOWN_PLUGINS = {"qrcode", "mysql", "voice"};
}  // namespace

std::string pylib_tag() {
  struct utsname u{};
  std::string platform = "unknown";
  if (uname(&u) == 0) {
    platform = ascii_lower(u.sysname) + "-" + u.machine;
  }
  std::string out = "cp310-";
  bool in_run = false;
  for (unsigned char c : platform) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
      in_run = false;
    } else if (!in_run) {
      out += '_';
      in_run = true;
    }
  }
  return out;
}

bool is_plugin_leftover(const std::string& name) {
  auto ends = [&](std::string_view suf) {
    return name.size() >= suf.size() && name.compare(name.size() - suf.size(), suf.size(), suf) == 0;
  };
  return ends(".tmp") || ends(".old") || name.find(".old-") != std::string::npos;
}

void pylib_activate(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))  // throws when unreadable
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::lock_guard lock(g_mu);
  for (const auto& name : names) {
    fs::path p = dir / name;
    if (fs::is_symlink(p, ec) || !fs::is_directory(p, ec)) continue;
    if (is_plugin_leftover(name)) {
      fs::remove_all(p, ec);  // whatever stays is retried at the next start
      continue;
    }
    if (std::find(g_search_path.begin(), g_search_path.end(), p) == g_search_path.end())
      g_search_path.insert(g_search_path.begin(), p);
  }
}

std::vector<fs::path> plugin_search_path() {
  std::lock_guard lock(g_mu);
  return g_search_path;
}

void plugin_path_prepend(const fs::path& folder) {
  std::lock_guard lock(g_mu);
  if (std::find(g_search_path.begin(), g_search_path.end(), folder) == g_search_path.end())
    g_search_path.insert(g_search_path.begin(), folder);
}

fs::path find_plugin(const std::string& known_name) {
  if (std::find(KNOWN_PLUGINS.begin(), KNOWN_PLUGINS.end(), known_name) == KNOWN_PLUGINS.end())
    return {};
  std::error_code ec;
  for (const auto& folder : plugin_search_path()) {
    fs::path f = folder / ("lib" + known_name + ".so");
    if (fs::is_regular_file(f, ec)) return f;
  }
  return {};
}

bool qrcode_available() { return true; }

}  // namespace qv
