#include "engine/engine_process.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace qv {

namespace {
using Clock = std::chrono::steady_clock;
}

std::shared_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                                  const SpawnOptions& opt, std::string* error) {
  auto child = spawn_process(argv, opt, error);
  if (!child) return nullptr;
  return std::shared_ptr<ChildProcess>(new ChildProcess(child->pid, child->out_fd));
}

ChildProcess::~ChildProcess() {
  if (out_fd_ >= 0) close(out_fd_);
}

int ChildProcess::take_output_fd() {
  std::lock_guard g(mu_);
  int fd = out_fd_;
  out_fd_ = -1;
  return fd;
}

std::optional<int> ChildProcess::poll() {
  std::lock_guard g(mu_);
  if (code_) return code_;
  if (auto c = poll_child(pid_)) code_ = c;
  return code_;
}

bool ChildProcess::ended() const {
  std::lock_guard g(mu_);
  if (code_) return true;
  siginfo_t si{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOHANG | WNOWAIT) != 0)
    return true;  // already reaped elsewhere: the id may belong to someone else now
  return si.si_pid != 0;
}

int ChildProcess::wait() {
  for (;;) {
    {
      std::lock_guard g(mu_);
      if (code_) return *code_;
    }
    // Wait for the end without reaping, so the status is collected in one place.
    siginfo_t si{};
    int r = waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOWAIT);
    if (r == 0) {
      if (auto c = poll()) return *c;
      continue;
    }
    if (errno == EINTR) continue;
    // Already reaped by poll() on another thread (or not our child at all).
    if (auto c = poll()) return *c;
    std::lock_guard g(mu_);
    if (!code_) code_ = 1;
    return *code_;
  }
}

bool ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  for (;;) {
    if (poll()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ChildProcess::signal_group(int sig) {
  std::lock_guard g(mu_);
  if (code_ || pid_ <= 0) return false;
  if (kill(-pid_, sig) == 0) return true;
  return kill(pid_, sig) == 0;
}

void kill_process_tree(const std::shared_ptr<ChildProcess>& proc, const KillTimings& t) {
  if (!proc) return;
  try {
    if (proc->poll()) return;
    bool ended = proc->signal_group(SIGTERM) && proc->wait_for(t.term_wait);
    // A polite end may leave helpers of the engine in its group: sweep them too.
    // The group id stays reserved while any member lives, so this reaches only ours.
    if (::kill(-proc->pid(), SIGKILL) != 0 && !ended) proc->signal_group(SIGKILL);
    if (!ended) proc->wait_for(t.kill_wait);
  } catch (...) {
  }
}

CaptureResult run_capture(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  CaptureResult res;
  SpawnOptions opt;
  opt.capture_output = true;
  opt.discard_stderr = true;
  auto proc = ChildProcess::start(argv, opt, &res.error);
  if (!proc) return res;
  int fd = proc->take_output_fd();
  auto until = Clock::now() + timeout;
  bool timed_out = false;
  char buf[4096];
  while (fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    res.output.append(buf, static_cast<size_t>(n));
    if (res.output.size() > (1u << 20)) break;  // a version line is short; stop a flood
  }
  if (fd >= 0) close(fd);
  if (!timed_out) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    timed_out = !proc->wait_for(std::max(left, std::chrono::milliseconds(0)));
  }
  if (timed_out) {
    proc->signal_group(SIGKILL);
    proc->wait();
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.1f", static_cast<double>(timeout.count()) / 1000.0);
    res.error = std::string("no answer within ") + secs + " s";
    return res;
  }
  res.ok = true;
  return res;
}

}  // namespace qv
