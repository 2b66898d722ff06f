#pragma once
// Child processes: posix_spawn with a new process group, descriptors above 2
// closed, stdin from /dev/null and either the parent's output or one pipe.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// What a child gets of the program's own environment besides `env_add`.
enum class ChildEnv {
  inherit,  // all of it (the program's own restarts, system tools)
  local,    // only PATH, HOME and the locale (LANG, LANGUAGE, LC_*, TZ)
  online,   // local, plus the proxy and certificate settings (HTTP(S)_PROXY, NO_PROXY
            // in both cases, SSL_CERT_FILE/DIR, NODE_EXTRA_CA_CERTS, npm_config_*)
};

// Tests steer stand-in children through the environment: the names listed (comma
// separated) in this variable reach every child as well.
inline constexpr const char* TEST_CHILD_ENV = "QV_TEST_CHILD_ENV";

struct SpawnOptions {
  std::filesystem::path cwd;                   // empty: the parent's working folder
  std::map<std::string, std::string> env_add;  // set on top of what `env` keeps
  ChildEnv env = ChildEnv::inherit;
  bool capture_output = false;  // stdout+stderr into one pipe (Child::out_fd)
  bool new_group = true;        // so the whole tree can be killed at once
  bool inherit_stdin = false;   // else /dev/null
  bool discard_stderr = false;  // with capture_output: only stdout is captured
  bool stdin_pipe = false;      // stdin from a pipe (Child::in_fd)
};

struct Child {
  pid_t pid = -1;
  int out_fd = -1;  // read end of the output pipe, close-on-exec, or -1
  int in_fd = -1;   // write end of the stdin pipe, close-on-exec, or -1
};

// The "NAME=value" entries a child gets from `environ` and the options.
std::vector<std::string> child_environment(const SpawnOptions& opt);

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

// What run_limited saw of one finished (or stopped) child.
struct RunResult {
  bool started = false;    // false: it could not be started (see error)
  bool timed_out = false;  // it passed its limit and its whole group was killed
  int status = 0;          // exit code, or minus the signal that ended it
  std::string output;      // what it wrote to the captured stream(s), at most 64 KiB
  std::string error;       // why it could not be started
};

// Runs argv with its output captured, waiting at most `limit`; past it the
// child's whole process group is killed and reaped, so no child outlives the call.
RunResult run_limited(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                      SpawnOptions opt = {});

// How many threads this process has now.
int process_thread_count();

}  // namespace qv
