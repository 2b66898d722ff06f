#include "server/server_main.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "core/crash.hpp"
#include "core/paths.hpp"
#include "services/single_instance.hpp"

namespace qv {

namespace {
int g_stop_pipe[2] = {-1, -1};

// Async-signal-safe: only a write to the pipe.
void on_stop_signal(int) {
  int saved = errno;
  char c = 1;
  [[maybe_unused]] auto n = write(g_stop_pipe[1], &c, 1);
  errno = saved;
}

void install_stop_handlers() {
  if (g_stop_pipe[0] < 0 && pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa{};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool wait_for_stop(int timeout_ms) {
  pollfd p{g_stop_pipe[0], POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}
}  // namespace

int server_main(const std::vector<std::string>& args) {
  if (!args.empty()) {
    const std::string& w = args.front();
    if (w == "setup" || w == "status" || w == "online" || w == "stop") {
      std::fprintf(stderr, "%s: the command '%s' is not available in this build yet\n", APP_NAME,
                   w.c_str());
      return 2;
    }
  }
  install_exception_hooks();
  install_stop_handlers();
  if (!acquire_single_instance()) {
    std::printf("%s is already running.\n", APP_NAME);
    std::fflush(stdout);
    return 0;
  }
  std::printf("%s %s\n", APP_NAME, APP_VERSION);
  std::fflush(stdout);
  while (!wait_for_stop(1000)) {
  }
  return 0;
}

}  // namespace qv
