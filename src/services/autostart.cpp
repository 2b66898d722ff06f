#include "services/autostart.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "base/values.hpp"
#include "services/server_mode.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

fs::path unit_folder() {
  const AutostartEnv& env = autostart_env();
  if (runs_as_root()) return env.system_unit_dir;
  fs::path home = env.home;
  if (home.empty()) {
    const char* h = std::getenv("HOME");
    if (!h || !*h) return {};
    home = h;
  }
  return home / ".config" / "systemd" / "user";
}

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  size_t at = 0;
  while (at <= all.size()) {
    size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    fs::path dir = all.substr(at, end - at);
    if (dir.empty()) dir = ".";
    struct stat st {};
    fs::path cand = dir / name;
    if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0)
      return true;
    at = end + 1;
  }
  return false;
}

std::string first_line(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (!line.empty()) return line;
    at = end + 1;
  }
  return {};
}

}  // namespace

AutostartEnv& autostart_env() {
  static AutostartEnv env;
  return env;
}

bool runs_as_root() {
  const AutostartEnv& env = autostart_env();
  if (env.is_root) return env.is_root();
  return ::geteuid() == 0;
}

std::vector<std::string> systemctl_command() {
  if (runs_as_root()) return {"systemctl"};
  return {"systemctl", "--user"};
}

std::vector<std::string> os_autostart_command() {
  std::vector<std::string> cmd{paths().APP_EXE.string(), "--supervise", "--tray"};
  if (SERVER().on) cmd.emplace_back("--server");
  return cmd;
}

bool os_autostart_unit_present() {
  fs::path folder = unit_folder();
  if (folder.empty()) return false;
  std::error_code ec;
  return fs::exists(folder / LINUX_UNIT, ec) && on_path("systemctl");
}

bool os_autostart_apply(bool on) {
  try {
    if (!os_autostart_unit_present()) return false;
    std::vector<std::string> argv = systemctl_command();
    argv.emplace_back(on ? "enable" : "disable");
    argv.emplace_back(LINUX_UNIT);
    RunResult r = run_limited(argv, autostart_env().switch_limit);
    std::string why;
    if (!r.started) {
      why = "systemctl could not be started: " + r.error;
    } else if (r.timed_out) {
      auto ms = autostart_env().switch_limit.count();
      why = "systemctl did not finish within " +
            (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
    } else if (r.status != 0) {
      why = first_line(r.output);
      if (why.empty())
        why = r.status < 0 ? "systemctl was ended by signal " + std::to_string(-r.status)
                           : "systemctl exited with status " + std::to_string(r.status);
    }
    if (!why.empty()) {
      add_log("app", "Start with the computer could not be set: " + why, "error");
      return false;
    }
    add_log("app", std::string("Start with the computer: ") + (on ? "on" : "off"));
    return true;
  } catch (const std::exception& e) {
    add_log("app", std::string("Start with the computer could not be set: ") + e.what(), "error");
    return false;
  }
}

void os_autostart_apply_async(bool on) {
  spawn([on] { os_autostart_apply(on); }, "start with the computer");
}

bool os_autostart_state() {
  try {
    std::vector<std::string> argv = systemctl_command();
    argv.emplace_back("is-enabled");
    argv.emplace_back(LINUX_UNIT);
    SpawnOptions opt;
    opt.discard_stderr = true;
    RunResult r = run_limited(argv, autostart_env().state_limit, opt);
    if (!r.started || r.timed_out || r.status != 0) return false;
    return trim(r.output) == "enabled";
  } catch (...) {
    return false;
  }
}

}  // namespace qv
