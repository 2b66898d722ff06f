// The engine's npm packages: npm ci in the program folder (exactly the locked
// tree, every package checked against its integrity hash), its output copied
// line by line into the installer log, and the job's progress moved by counting
// the package folders that have appeared so far.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "components/installers.hpp"
#include "engine/engine_manager.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

int engine_progress_for(std::int64_t n) {
  constexpr std::int64_t expected = 110, start = 3, span = 92, cap = 95;
  return static_cast<int>(std::min<std::int64_t>(cap, start + n * span / expected));
}

bool npm_line_is_error(std::string_view line) {
  static const Regex& re = Regex::cached(R"(\b(ERR|error)\b)");
  return re.found_in(line);
}

namespace {

std::atomic<std::int64_t> g_npm_limit_ms{std::chrono::milliseconds(ENGINE_NPM_LIMIT).count()};

std::int64_t count_package_folders() {
  std::int64_t n = 0;
  std::error_code ec;
  for (fs::directory_iterator d(paths().NODE_MODULES, ec), end; !ec && d != end; d.increment(ec)) {
    std::string name = d->path().filename().string();
    if (!name.empty() && name[0] != '.') ++n;
  }
  return ec ? 0 : n;
}

void log_npm_line(const std::string& raw) {
  std::string line = sanitize_utf8(raw);
  add_log("installer", line, npm_line_is_error(line) ? "error" : "info");
}

// Reads `fd` to its end, handing over each line (LF, CR or CR LF ends one).
void read_lines(int fd) {
  std::string line;
  bool after_cr = false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char ch = buf[i];
      if (after_cr && ch == '\n') {
        after_cr = false;
        continue;
      }
      after_cr = false;
      if (ch == '\n' || ch == '\r') {
        log_npm_line(line);
        line.clear();
        after_cr = ch == '\r';
      } else {
        line += ch;
      }
    }
  }
  if (!line.empty()) log_npm_line(line);
}

}  // namespace

void set_engine_npm_limit(std::chrono::milliseconds limit) { g_npm_limit_ms = limit.count(); }

void install_engine(ComponentManager& c) {
  EngineManager& eng = tool_engine();
  auto npm = eng.npm_command();
  if (!npm) throw std::runtime_error(tr("m_npm_missing"));
  eng.write_engine_files();
  SpawnOptions opt;
  opt.cwd = paths().BASE_DIR;
  opt.capture_output = true;
  opt.env = ChildEnv::online;
  if (auto node = eng.node_path()) {
    const char* old = std::getenv("PATH");
    opt.env_add["PATH"] = node->parent_path().string() + ":" + (old ? old : "");
  }
  add_log("installer", "npm ci started...");
  std::vector<std::string> cmd = *npm;
  // No package of the locked tree needs a lifecycle script: the two that have
  // one only check the Node.js version or print a warning.
  // npm's own version check is not the engine's business.
  for (const char* a : {"ci", "--ignore-scripts", "--no-audit", "--no-fund", "--no-update-notifier",
                        "--loglevel=error"})
    cmd.push_back(a);
  std::string error;
  auto child = spawn_process(cmd, opt, &error);
  if (!child) throw std::runtime_error("npm could not be started: " + error);

  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  bool timed_out = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(g_npm_limit_ms.load());
  std::thread watch([&] {
    std::unique_lock lock(mu);
    while (!stop) {
      if (std::chrono::steady_clock::now() >= deadline) {
        // An npm that hangs (a registry that never answers) must not hold the
        // engine's packages back for good: the owner can start it again.
        timed_out = true;
        kill_tree(child->pid, SIGKILL);
        break;
      }
      lock.unlock();
      std::int64_t n = count_package_folders();
      JobUpdate u;
      u.progress = engine_progress_for(n);
      u.text = tr("prog_packages", {{"n", std::to_string(n)}});
      lock.lock();
      if (stop) break;  // the job's final record must not be overwritten
      c.update_job("engine", u);
      cv.wait_until(
          lock,
          std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(600)),
          [&] { return stop; });
    }
  });
  auto stop_watch = [&] {
    {
      std::lock_guard lock(mu);
      stop = true;
    }
    cv.notify_all();
    if (watch.joinable()) watch.join();
  };
  int code = -1;
  try {
    read_lines(child->out_fd);
    ::close(child->out_fd);
    code = wait_child(child->pid);
  } catch (...) {
    stop_watch();
    throw;
  }
  stop_watch();
  if (timed_out) {
    // A tree cut off half-way may still look complete to the presence check.
    std::error_code ec;
    fs::remove_all(paths().NODE_MODULES, ec);
    const std::int64_t ms = g_npm_limit_ms.load();
    throw std::runtime_error("npm ci stopped: still running after " +
                             (ms >= 60000 ? std::to_string(ms / 60000) + " min"
                                          : std::to_string((ms + 999) / 1000) + " s"));
  }
  std::string msg = code == 0 && eng.deps_ok() ? "Engine installed ✔"
                                               : "npm ci exited with code " + std::to_string(code);
  add_log("installer", msg, code == 0 ? "info" : "error");
}

}  // namespace qv
