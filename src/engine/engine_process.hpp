#pragma once
// A child process handle that several threads share: the watcher waits for the
// end, status checks poll it and a stop kills it. The exit status is collected
// exactly once and remembered, so no caller ever signals a reaped (reusable) pid.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/process.hpp"

namespace qv {

class ChildProcess {
 public:
  // Starts the program; nullptr with the reason in *error when it cannot start.
  static std::shared_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                             const SpawnOptions& opt, std::string* error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The read end of the output pipe; the caller takes it over (and closes it).
  int take_output_fd();

  // The exit code once the process has ended (minus the signal for a signal end),
  // else nothing. Never blocks.
  std::optional<int> poll();
  // Whether the process has ended, without collecting its status (the watcher does).
  bool ended() const;
  // Blocks until the process has ended; its exit code.
  int wait();
  // Waits up to `timeout` for the end; true when it has ended.
  bool wait_for(std::chrono::milliseconds timeout);

  // Sends a signal to the process's whole group while the process has not been
  // reaped; false when it could not be sent.
  bool signal_group(int sig);

 private:
  ChildProcess(pid_t pid, int out_fd) : pid_(pid), out_fd_(out_fd) {}
  pid_t pid_;
  int out_fd_;
  mutable std::mutex mu_;
  std::optional<int> code_;
};

// How long kill_process_tree waits after the polite request and after the kill.
struct KillTimings {
  std::chrono::milliseconds term_wait{6000};
  std::chrono::milliseconds kill_wait{3000};
};

// Ends the process and everything in its process group: SIGTERM, up to
// term_wait for the end, then SIGKILL to the group (also to children left
// behind by a process that ended politely) and up to kill_wait. Does nothing
// for none or an already ended process; never throws.
void kill_process_tree(const std::shared_ptr<ChildProcess>& proc, const KillTimings& t = {});

// Output of a short run of a program (stdout only; stderr discarded).
struct CaptureResult {
  bool ok = false;
  std::string output;  // as read, not decoded
  std::string error;   // why the run failed
};

// Runs argv with stdin from /dev/null and waits up to `timeout`; a program still
// running then is killed (with its group) and the run fails.
CaptureResult run_capture(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

}  // namespace qv
