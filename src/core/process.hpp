#pragma once
// Child processes: posix_spawn with a new process group, descriptors above 2
// closed, stdin from /dev/null and either the parent's output or one pipe.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct SpawnOptions {
  std::filesystem::path cwd;                  // empty: the parent's working folder
  std::map<std::string, std::string> env_add;  // set on top of the parent's environment
  bool capture_output = false;                // stdout+stderr into one pipe (Child::out_fd)
  bool new_group = true;                      // so the whole tree can be killed at once
  bool inherit_stdin = false;                 // else /dev/null
  bool discard_stderr = false;                // with capture_output: only stdout is captured
};

struct Child {
  pid_t pid = -1;
  int out_fd = -1;  // read end of the output pipe, close-on-exec, or -1
};

// Starts argv[0] (looked up in PATH when it has no '/'). On failure returns
// nothing and puts the reason in *error.
std::optional<Child> spawn_process(const std::vector<std::string>& argv, const SpawnOptions& opt,
                                   std::string* error = nullptr);

// Waits for the child; its exit code, or minus the signal that ended it.
// EINTR is retried unless `interrupted` is set and returns true.
int wait_child(pid_t pid, bool (*interrupted)() = nullptr);

// Non-blocking check: the exit code when it has ended, else nothing.
std::optional<int> poll_child(pid_t pid);

// Sends `sig` to the child's whole process group (falls back to the pid).
void kill_tree(pid_t pid, int sig);

// How many threads this process has now.
int process_thread_count();

}  // namespace qv
