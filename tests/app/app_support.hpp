#pragma once
// Running copies of the real program in private data folders.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/process.hpp"
#include "support/engine_stand_in.hpp"

namespace qvtest {

namespace fs = std::filesystem;

// A copy of the program in its own folder; data lands beside it.
inline fs::path install_copy(const fs::path& dir) {
  fs::create_directories(dir);
  fs::copy_file(QV_EXE, dir / "quelvane", fs::copy_options::overwrite_existing);
  return dir / "quelvane";
}

// The environment for a started copy: no Node.js or npm on PATH, so server mode's
// background install never reaches the network from a test; and, unless the test
// chose one, a key folder of its own, so a staff store in the home folder of the
// user running the tests is never read.
// A folder whose only program is a stand-in systemctl that does nothing, so a
// started copy's start with the computer never reaches the real one.
inline fs::path stand_in_bin() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("qvtest-app-bin-" + std::to_string(::getpid()));
    fs::create_directories(d);
    fs::path exe = d / "systemctl";
    if (!fs::exists(exe)) {
      FILE* f = std::fopen(exe.c_str(), "w");
      if (f) {
        std::fputs("#!/bin/sh\nexit 0\n", f);
        std::fclose(f);
      }
      fs::permissions(exe, fs::perms::owner_all);
    }
    return d;
  }();
  return dir;
}

inline std::map<std::string, std::string> app_env(std::map<std::string, std::string> extra = {}) {
  extra.emplace("PATH", stand_in_bin().string() + ":/nonexistent-qv-test-path");
  // Server mode installs a missing Node.js by itself: never from the internet in a test.
  extra.emplace("QV_NODE_DIST_URL", "http://127.0.0.1:9/dist/");
  const char* keys = std::getenv("QEL_KEY_DIR");
  if (!keys || !*keys)
    extra.emplace(
        "QEL_KEY_DIR",
        (fs::temp_directory_path() / ("qvtest-app-keys-" + std::to_string(::getpid()))).string());
  return extra;
}

inline qv::SpawnOptions app_options(std::map<std::string, std::string> extra = {}) {
  qv::SpawnOptions opt;
  opt.capture_output = true;
  opt.env_add = app_env(std::move(extra));
  return opt;
}

// A copy started in server mode whose engine talks to the stand-in; `extra` adds
// to (or replaces) the test environment of app_options.
inline std::optional<qv::Child> start_server(const fs::path& exe, const StandIn& stand_in,
                                             std::map<std::string, std::string> extra = {}) {
  extra.emplace("STAND_IN_CONTROL", stand_in.dir().string());
  return qv::spawn_process({exe.string(), "--server"}, app_options(std::move(extra)));
}

// Kills a started copy's whole process group when a test ends early, so a
// failed test never leaves a server holding the instance port.
struct Reaper {
  pid_t pid;
  ~Reaper() {
    if (pid > 0 && !qv::poll_child(pid)) {
      qv::kill_tree(pid, SIGKILL);
      qv::wait_child(pid);
    }
  }
};

inline std::string drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Reads `fd` into `out` up to its end, or until `stop` says so or `until` passes
// (then false): a test waiting on a child that never finishes fails instead of
// hanging the run.
template <class Stop = bool (*)(const std::string&)>
inline bool drain_until(
    int fd, std::string& out, std::chrono::steady_clock::time_point until,
    Stop stop = [](const std::string&) { return false; }) {
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out.append(buf, static_cast<size_t>(n));
    if (stop(out)) return true;
  }
}

struct RunResult {
  int code = -1;
  std::string out;
};

// Runs to the end, for at most `limit` (then it is killed and the code is -1);
// output (stdout+stderr) captured.
inline RunResult run_to_end(const std::vector<std::string>& argv,
                            std::map<std::string, std::string> env = {},
                            std::chrono::milliseconds limit = std::chrono::minutes(5)) {
  auto child = qv::spawn_process(argv, app_options(std::move(env)));
  EXPECT_TRUE(child.has_value());
  RunResult r;
  if (!child) return r;
  const bool ended = drain_until(child->out_fd, r.out, std::chrono::steady_clock::now() + limit);
  close(child->out_fd);
  if (!ended) {
    qv::kill_tree(child->pid, SIGKILL);
    qv::wait_child(child->pid);
    r.out += "\n[killed: still running after " + std::to_string(limit.count()) + " ms]";
    return r;
  }
  r.code = qv::wait_child(child->pid);
  return r;
}

}  // namespace qvtest
