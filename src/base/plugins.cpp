#include "base/plugins.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "base/unicode.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> BUILTIN_MODULES = {"qrcode", "pymysql", "faster_whisper"};
constexpr std::uintmax_t MAX_MANIFEST_BYTES = 1 << 20;

struct Runtime {
  std::mutex mu;
  std::vector<fs::path> search_path;
  // Names of the entries of each search-path folder, read once until invalidated.
  std::map<fs::path, std::set<std::string>> listings;
  std::map<std::string, std::shared_ptr<const PluginModule>, std::less<>> loaded;
};

Runtime& rt() {
  static Runtime* r = new Runtime();  // used by detached threads until exit
  return *r;
}

std::atomic<std::shared_ptr<const PluginModule>>& qr_slot() {
  // The built-in encoder until start-up or an install says otherwise.
  static auto* s = new std::atomic<std::shared_ptr<const PluginModule>>(builtin_qrcode());
  return *s;
}

const std::set<std::string>& listing(Runtime& r, const fs::path& folder) {
  auto it = r.listings.find(folder);
  if (it != r.listings.end()) return it->second;
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec))
    names.insert(d->path().filename().string());
  return r.listings.emplace(folder, std::move(names)).first->second;
}

// Under r.mu.
std::optional<fs::path> find_locked(Runtime& r, std::string_view module) {
  if (!is_builtin_module(module)) return std::nullopt;
  std::string m(module);
  for (const auto& folder : r.search_path) {
    if (!listing(r, folder).count(m)) continue;
    std::error_code ec;
    fs::path dir = folder / m;
    if (fs::symlink_status(dir, ec).type() != fs::file_type::directory) continue;
    if (fs::symlink_status(dir / "plugin.json", ec).type() != fs::file_type::regular) continue;
    return dir;
  }
  return std::nullopt;
}

}  // namespace

std::string pylib_tag() {
  struct utsname u {};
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
    return name.size() >= suf.size() &&
           name.compare(name.size() - suf.size(), suf.size(), suf) == 0;
  };
  return ends(".tmp") || ends(".old") || name.find(".old-") != std::string::npos;
}

void pylib_activate(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))  // throws when unreadable
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      fs::path p = dir / name;
      if (fs::is_symlink(p, ec) || !fs::is_directory(p, ec)) continue;
      if (is_plugin_leftover(name)) {
        fs::remove_all(p, ec);  // whatever stays is retried at the next start
        continue;
      }
      plugin_path_prepend(p);
    }
  }
  plugin_invalidate_caches();
}

std::vector<fs::path> plugin_search_path() {
  std::lock_guard lock(rt().mu);
  return rt().search_path;
}

void plugin_path_prepend(const fs::path& folder) {
  Runtime& r = rt();
  std::lock_guard lock(r.mu);
  if (std::find(r.search_path.begin(), r.search_path.end(), folder) == r.search_path.end())
    r.search_path.insert(r.search_path.begin(), folder);
}

bool is_builtin_module(std::string_view module) {
  return std::find(BUILTIN_MODULES.begin(), BUILTIN_MODULES.end(), module) != BUILTIN_MODULES.end();
}

std::optional<fs::path> plugin_find(std::string_view module) {
  Runtime& r = rt();
  std::lock_guard lock(r.mu);
  return find_locked(r, module);
}

std::shared_ptr<const PluginModule> plugin_load(std::string_view module) {
  Runtime& r = rt();
  std::lock_guard lock(r.mu);
  if (auto it = r.loaded.find(module); it != r.loaded.end()) return it->second;
  std::string m(module);
  if (!is_builtin_module(module)) throw PluginError("No module named '" + m + "'");
  auto dir = find_locked(r, module);
  if (!dir) throw PluginError("No module named '" + m + "'");
  fs::path file = *dir / "plugin.json";
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec || size > MAX_MANIFEST_BYTES) throw PluginError("bad plug-in manifest of '" + m + "'");
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  Json manifest = Json::parse(ss.str(), nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object())
    throw PluginError("bad plug-in manifest of '" + m + "': not a JSON object");
  auto name = manifest.find("module");
  if (name == manifest.end() || !name->is_string() || name->get<std::string>() != m)
    throw PluginError("bad plug-in manifest of '" + m + "': it names another module");
  auto format = manifest.find("format");
  if (format == manifest.end() || !format->is_string() ||
      format->get<std::string>() != PLUGIN_FORMAT)
    throw PluginError("bad plug-in manifest of '" + m + "': not plug-in format " +
                      std::string(PLUGIN_FORMAT));
  auto mod = std::make_shared<const PluginModule>(PluginModule{m, *dir, std::move(manifest)});
  r.loaded.emplace(m, mod);
  return mod;
}

void plugin_invalidate_caches() {
  std::lock_guard lock(rt().mu);
  rt().listings.clear();
}

void plugin_runtime_reset_for_tests() {
  std::lock_guard lock(rt().mu);
  rt().listings.clear();
  rt().loaded.clear();
  rt().search_path.clear();
}

std::shared_ptr<const PluginModule> qrcode_handle() { return qr_slot().load(); }

void set_qrcode_handle(std::shared_ptr<const PluginModule> m) { qr_slot().store(std::move(m)); }

std::shared_ptr<const PluginModule> builtin_qrcode() {
  static const auto m =
      std::make_shared<const PluginModule>(PluginModule{"qrcode", {}, Json::object()});
  return m;
}

bool qrcode_available() { return qrcode_handle() != nullptr; }

}  // namespace qv
