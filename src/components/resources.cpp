#include "components/resources.hpp"

#ifdef _WIN32
#include <psapi.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "engine/engine_manager.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr double MB = 1048576.0;
constexpr double GB = 1073741824.0;

std::mutex& hook_mu() {
  static std::mutex m;
  return m;
}
std::function<bool(Json&)>& purge_hook() {
  static std::function<bool(Json&)> f;
  return f;
}
std::function<std::optional<pid_t>(Account&)>& tunnel_reader() {
  static std::function<std::optional<pid_t>(Account&)> f;
  return f;
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Pieces of a text split on runs of blanks.
std::vector<std::string_view> split_blanks(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !blank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::optional<std::string> read_small_file(const std::string& path) {
#ifdef _WIN32
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
#else
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
#endif
}

double mono_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double wall_now() { return static_cast<double>(clock_now().time_since_epoch().count()) / 1000.0; }

}  // namespace

double round1(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
  if (r.ec != std::errc()) return v;
  double out = 0.0;
  std::from_chars(buf, r.ptr, out);
  return out;
}

// ---- measurements -------------------------------------------------------------

std::uint64_t meminfo_total_bytes(std::string_view text) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.starts_with("MemTotal:")) {
      auto parts = split_blanks(line);
      if (parts.size() < 2) return 0;
      auto kb = parse_u64(parts[1]);
      return kb ? *kb * 1024 : 0;
    }
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return 0;
}

std::uint64_t total_ram_bytes() {
#ifdef _WIN32
  MEMORYSTATUSEX ms{};
  ms.dwLength = sizeof ms;
  GlobalMemoryStatusEx(&ms);
  return ms.ullTotalPhys;
#else
  auto text = read_small_file("/proc/meminfo");
  return text ? meminfo_total_bytes(*text) : 0;
#endif
}

std::optional<ProcUsage> parse_proc_stat(std::string_view stat, long ticks, long page_size) {
  if (ticks <= 0 || page_size <= 0) return std::nullopt;
  std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  auto f = split_blanks(stat.substr(close + 1));
  if (f.size() < 22) return std::nullopt;
  auto ut = parse_u64(f[11]), st = parse_u64(f[12]), rss = parse_u64(f[21]);
  if (!ut || !st || !rss) return std::nullopt;
  ProcUsage u;
  u.cpu_seconds = static_cast<double>(*ut + *st) / static_cast<double>(ticks);
  u.mem_bytes = *rss * static_cast<std::uint64_t>(page_size);
  return u;
}

std::optional<ProcUsage> proc_usage(pid_t pid) {
#ifdef _WIN32
  // Not built here: kept thin, as the platform calls define it.
  HANDLE h = OpenProcess(0x1010, FALSE, static_cast<DWORD>(pid));
  if (!h) return std::nullopt;
  ProcUsage u;
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(h, &pmc, pmc.cb)) u.mem_bytes = pmc.WorkingSetSize;
  FILETIME c{}, e{}, k{}, us{};
  if (GetProcessTimes(h, &c, &e, &k, &us)) {
    auto v = [](const FILETIME& t) {
      return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    u.cpu_seconds = static_cast<double>(v(k) + v(us)) / 10000000.0;
  }
  CloseHandle(h);
  return u;
#else
  auto text = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  return parse_proc_stat(*text, sysconf(_SC_CLK_TCK), sysconf(_SC_PAGESIZE));
#endif
}

std::uint64_t folder_size(const fs::path& path) {
#ifdef _WIN32
  std::uint64_t total = 0;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return 0;
  fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_directory(e2)) {
      if (it->is_symlink(e2)) it.disable_recursion_pending();
      continue;
    }
    auto n = fs::file_size(it->path(), e2);
    if (!e2) total += n;
  }
  return total;
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  std::uint64_t total = 0;
  std::vector<std::string> todo{path.string()};
  while (!todo.empty()) {
    std::string dir = std::move(todo.back());
    todo.pop_back();
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;  // unreadable: skipped with everything below it
    int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        if (::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      if (type == DT_DIR) {
        todo.push_back(dir + "/" + n);
        continue;
      }
      // Sizes follow links; a link to a folder is neither entered nor counted.
      if (::fstatat(dfd, n, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
      total += static_cast<std::uint64_t>(st.st_size);
    }
    ::closedir(d);
  }
  return total;
#endif
}

// ---- snapshot ------------------------------------------------------------------

Json ResourceSnapshot::to_json() const {
  Json p = Json::object();
  for (const auto& [k, v] : parts) p[k] = v;
  Json j = Json::object();
  j["ram_mb"] = ram_mb;
  j["cpu"] = cpu;
  j["engines"] = engines;
  j["disk_mb"] = disk_mb;
  j["parts"] = std::move(p);
  j["disk_free_gb"] = disk_free_gb;
  j["total_ram_gb"] = total_ram_gb;
  j["updated"] = updated;
  return j;
}

// ---- the monitor ------------------------------------------------------------------

ResourceSystem ResourceSystem::real() {
  ResourceSystem s;
  s.mono_seconds = mono_now;
  s.wall_seconds = wall_now;
  s.cpu_count = [] {
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1u;
  };
  s.free_bytes = []() -> std::optional<std::uint64_t> {
#ifdef _WIN32
    std::error_code ec;
    auto sp = fs::space(paths().BASE_DIR, ec);
    if (ec) return std::nullopt;
    return sp.available;
#else
    struct statvfs v {};
    if (::statvfs(paths().BASE_DIR.c_str(), &v) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
#endif
  };
  s.usage = proc_usage;
  s.total_ram = total_ram_bytes;
  s.cleanups = [] {
    ResourceMonitor::cleanup_web_chats();
    ResourceMonitor::cleanup_voice();
  };
  s.pause = [] { std::this_thread::sleep_for(std::chrono::seconds(5)); };
  return s;
}

ResourceMonitor::ResourceMonitor(ResourceSystem sys) : sys_(std::move(sys)) {
  data_.total_ram_gb = round1(static_cast<double>(sys_.total_ram ? sys_.total_ram() : 0) / GB);
}

std::vector<pid_t> ResourceMonitor::pids() const {
  std::vector<pid_t> out{::getpid()};
  if (!accounts_exist() || !ACCOUNTS().loaded()) return out;
  std::function<std::optional<pid_t>(Account&)> tunnel;
  {
    std::lock_guard g(hook_mu());
    tunnel = tunnel_reader();
  }
  for (const auto& acc : ACCOUNTS().all()) {
    if (auto e = acc->part(AccountPart::engine))
      if (auto pid = static_cast<EngineManager&>(*e).running_pid()) out.push_back(*pid);
    if (tunnel)
      if (auto pid = tunnel(*acc)) out.push_back(*pid);
  }
  return out;
}

void ResourceMonitor::sample() {
  const double now = sys_.mono_seconds();
  double mem = 0.0, cpu = 0.0;
  auto ids = sys_.pids ? sys_.pids() : pids();
  unsigned ncpu = sys_.cpu_count();
  if (ncpu == 0) ncpu = 1;
  std::map<pid_t, std::pair<double, double>> seen;
  for (pid_t pid : ids) {
    auto u = sys_.usage(pid);
    if (!u) continue;
    mem += static_cast<double>(u->mem_bytes);
    auto it = prev_.find(pid);
    if (it != prev_.end() && now > it->second.second)
      cpu += std::max(
          0.0, (u->cpu_seconds - it->second.first) / (now - it->second.second) / ncpu * 100.0);
    seen[pid] = {u->cpu_seconds, now};
  }
  prev_ = std::move(seen);

  ResourceSnapshot up;
  up.ram_mb = round1(mem / MB);
  up.cpu = round1(cpu);
  up.engines = std::max(0, static_cast<int>(ids.size()) - 1);
  up.updated = fmt_datetime();

  bool disk = false;
  std::optional<double> free_gb;
  const double wall = sys_.wall_seconds();
  if (wall - disk_at_ > DISK_EVERY) {
    disk = true;
    disk_at_ = wall;
    const auto& p = paths();
    const std::pair<const char*, fs::path> folders[] = {{"accounts", p.ACCOUNTS_DIR},
                                                        {"engine", p.NODE_MODULES},
                                                        {"node", p.RUNTIME_NODE_DIR.parent_path()},
                                                        {"voice_models", p.BASE_DIR / "models"},
                                                        {"logs", p.LOG_DIR},
                                                        {"backups", p.BACKUP_DIR},
                                                        {"tools", p.BASE_DIR / "bin"}};
    double sum = 0.0;
    for (const auto& [key, dir] : folders) {
      double v = round1(static_cast<double>(folder_size(dir)) / MB);
      up.parts.emplace_back(key, v);
      sum += v;
    }
    up.disk_mb = round1(sum);
    std::optional<std::uint64_t> fb;
    try {
      fb = sys_.free_bytes();
    } catch (...) {
      fb.reset();
    }
    if (fb) free_gb = round1(static_cast<double>(*fb) / GB);
  }

  std::lock_guard g(lock_);
  data_.ram_mb = up.ram_mb;
  data_.cpu = up.cpu;
  data_.engines = up.engines;
  data_.updated = std::move(up.updated);
  if (disk) {
    data_.parts = std::move(up.parts);
    data_.disk_mb = up.disk_mb;
    if (free_gb) data_.disk_free_gb = *free_gb;
  }
}

void ResourceMonitor::run_pass(long n) {
  try {
    sample();
    if (n % CLEANUP_EVERY == 0 && sys_.cleanups) sys_.cleanups();
  } catch (const std::exception& e) {
    add_log("app", std::string("Usage monitor error: ") + e.what(), "warn");
  } catch (...) {
    add_log("app", "Usage monitor error: unknown error", "warn");
  }
}

ResourceSnapshot ResourceMonitor::snapshot() const {
  std::lock_guard g(lock_);
  return data_;
}

void ResourceMonitor::start() {
  if (started_.exchange(true)) return;
  // A plain thread bound to no account; it runs for the life of the process.
  std::thread([this] {
    for (long n = 0;; ++n) {
      run_pass(n);
      try {
        sys_.pause();
      } catch (...) {
      }
    }
  }).detach();
}

// ---- clean-ups --------------------------------------------------------------------

void ResourceMonitor::cleanup_web_chats() {
  std::function<bool(Json&)> purge;
  {
    std::lock_guard g(hook_mu());
    purge = purge_hook();
  }
  if (!purge || !accounts_exist()) return;
  for (const auto& acc : ACCOUNTS().all()) {
    try {
      using_account bind(acc.get());
      // The store skips the save when the purge changed nothing.
      DB().tx([&](Json& d) { (void)purge(d); });
    } catch (const std::exception& e) {
      add_log("app", std::string("Website chat cleanup error: ") + e.what(), "warn");
    }
  }
}

namespace {

// The bare media names that complaints and website chat messages still name.
std::unordered_set<std::string> voice_references(const Json& d) {
  std::unordered_set<std::string> keep;
  auto c = d.find("complaints");
  if (c != d.end() && c->is_array())
    for (const auto& r : *c)
      if (r.is_object())
        if (auto a = r.find("audio");
            a != r.end() && a->is_string() && !a->get_ref<const std::string&>().empty())
          keep.insert(a->get<std::string>());
  auto w = d.find("web_chats");
  if (w != d.end() && w->is_object())
    for (const auto& [jid, list] : w->items()) {
      if (!list.is_array()) continue;
      for (const auto& m : list) {
        if (!m.is_object()) continue;
        auto a = m.find("audio");
        if (a == m.end() || !a->is_string()) continue;
        const auto& s = a->get_ref<const std::string&>();
        if (s.empty()) continue;
        auto slash = s.rfind('/');
        keep.insert(slash == std::string::npos ? s : s.substr(slash + 1));
      }
    }
  return keep;
}

}  // namespace

void ResourceMonitor::cleanup_voice(int days) {
  if (!accounts_exist()) return;
  const double cutoff = wall_now() - static_cast<double>(days) * 86400.0;
  for (const auto& acc : ACCOUNTS().all()) {
    try {
      auto keep = voice_references(acc->db().snapshot());
      for (const auto& entry : fs::directory_iterator(acc->media_dir)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with("voice_") || keep.contains(name)) continue;
        // Only files and links: a folder of that name is left alone.
        auto kind = entry.symlink_status().type();
        if (kind != fs::file_type::regular && kind != fs::file_type::symlink) continue;
        auto t = std::chrono::file_clock::to_sys(fs::last_write_time(entry.path()));
        double mtime = std::chrono::duration<double>(t.time_since_epoch()).count();
        if (mtime < cutoff) fs::remove(entry.path());
      }
    } catch (const std::exception& e) {
      add_log("app", std::string("Voice cleanup error: ") + e.what(), "warn");
    }
  }
}

// ---- singletons and hooks -------------------------------------------------------------

ResourceMonitor& RESOURCES() {
  static auto* r = new ResourceMonitor();  // never destroyed: its thread runs until exit
  return *r;
}

void set_web_chats_purge_hook(std::function<bool(Json&)> purge) {
  std::lock_guard g(hook_mu());
  purge_hook() = std::move(purge);
}

void set_tunnel_pid_reader(std::function<std::optional<pid_t>(Account&)> reader) {
  std::lock_guard g(hook_mu());
  tunnel_reader() = std::move(reader);
}

}  // namespace qv
