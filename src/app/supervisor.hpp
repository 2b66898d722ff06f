#pragma once
// --supervise: run a child copy of the program and restart it after a failure,
// giving up after 5 failures within 600 s.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv {

struct SupervisorHooks {
  // Runs the child to its end: its exit code, minus the signal that ended it,
  // or 1 when it cannot be started.
  std::function<int(const std::vector<std::string>& cmd)> run_child;
  std::function<double()> now;                // wall clock, seconds
  std::function<bool(double seconds)> pause;  // false when interrupted
  double restart_delay = 5.0;
  double window = 600.0;
  int max_failures = 5;
};

// The child's arguments: ours without any "--supervise".
std::vector<std::string> supervised_args(const std::vector<std::string>& args);

// Hooks that start real processes in `cwd` and react to SIGINT/SIGTERM by
// killing the child and ending with that signal.
SupervisorHooks real_supervisor_hooks(const std::filesystem::path& cwd);

// `args` are the process's arguments after the program name. Returns the exit
// status for the process (a signal death becomes its number modulo 256).
int supervise(const std::filesystem::path& app_exe, const std::vector<std::string>& args,
              const SupervisorHooks& hooks);

}  // namespace qv
