#include "app/supervisor.hpp"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <deque>
#include <thread>

#include "base/process.hpp"

namespace qv {

namespace {
std::atomic<int> g_interrupt{0};

void on_interrupt(int sig) { g_interrupt.store(sig); }

bool interrupted() { return g_interrupt.load() != 0; }

[[noreturn]] void die_of_interrupt() {
  int sig = g_interrupt.load();
  signal(sig, SIG_DFL);
  raise(sig);
  ::_exit(128 + sig);
}
}  // namespace

std::vector<std::string> supervised_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args)
    if (a != "--supervise") out.push_back(a);
  return out;
}

SupervisorHooks real_supervisor_hooks(const std::filesystem::path& cwd) {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: waitpid must return on the signal
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  SupervisorHooks h;
  h.run_child = [cwd](const std::vector<std::string>& cmd) {
    SpawnOptions opt;
    opt.cwd = cwd;
    opt.inherit_stdin = true;
    auto child = spawn_process(cmd, opt);
    if (!child) return 1;
    int code = wait_child(child->pid, interrupted);
    if (interrupted()) {
      kill_tree(child->pid, SIGTERM);
      wait_child(child->pid);
      die_of_interrupt();
    }
    return code;
  };
  h.now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  h.pause = [](double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (interrupted()) die_of_interrupt();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  };
  return h;
}

int supervise(const std::filesystem::path& app_exe, const std::vector<std::string>& args,
              const SupervisorHooks& hooks) {
  std::vector<std::string> cmd{app_exe.string()};
  for (auto& a : supervised_args(args)) cmd.push_back(a);
  std::deque<double> failures;
  for (;;) {
    int code = hooks.run_child(cmd);
    if (code == 0) return 0;
    failures.push_back(hooks.now());
    if (static_cast<int>(failures.size()) > hooks.max_failures) failures.pop_front();
    if (static_cast<int>(failures.size()) == hooks.max_failures &&
        failures.back() - failures.front() < hooks.window)
      return ((code % 256) + 256) % 256;
    if (!hooks.pause(hooks.restart_delay)) return ((code % 256) + 256) % 256;
  }
}

}  // namespace qv
