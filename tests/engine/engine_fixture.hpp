#pragma once
// A data folder with one account and a fake Node.js in the program's own runtime
// folder. The fake is a shell script: "-v" prints the text of its "version" file;
// otherwise it records its pid, environment, arguments and working folder, then
// behaves as its "mode" file says: "crash" (exit 1 at once), "clean" (exit 0),
// "garbage" (odd output, then wait), "stubborn" (ignores SIGTERM), anything else
// waits for an "exit_now" file and exits with the code written in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/account.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "engine/engine_manager.hpp"
#include "support/test_support.hpp"

namespace qvtest {

inline const char* kFakeNode = R"(#!/bin/sh
d=$(dirname "$0")
if [ "$1" = "-v" ]; then
  echo run >> "$d/version_runs"
  if [ -f "$d/version_hang" ]; then exec sleep 30; fi
  if [ -f "$d/version" ]; then cat "$d/version"; fi
  echo "noise on stderr" >&2
  exit 0
fi
mode=$(cat "$d/mode" 2>/dev/null)
# A stubborn engine ignores SIGTERM from before its pid is known to the test.
if [ "$mode" = stubborn ]; then trap '' TERM; fi
echo $$ >> "$d/pids"
env > "$d/env.$$"
echo "$@" > "$d/args.$$"
pwd > "$d/cwd.$$"
case "$mode" in
  crash) echo "[ENGINE] boom failed"; exit 1 ;;
  clean) exit 0 ;;
  garbage)
    printf '\377\376 bad\r\nsecond\rthird\n[ENGINE] Connection failed here\nno errors\n   \n'
    trap 'exit 0' TERM
    while :; do sleep 0.02; done ;;
  stubborn) trap '' TERM; while :; do sleep 0.02; done ;;
esac
trap 'exit 0' TERM
while [ ! -f "$d/exit_now" ]; do sleep 0.02; done
code=$(cat "$d/exit_now"); rm -f "$d/exit_now"; exit "$code"
)";

// Puts the fake Node.js into the program's runtime folder and marks the engine
// packages installed, so that an engine start runs the fake: its folder.
inline fs::path install_fake_engine() {
  const fs::path bin = qv::paths().RUNTIME_NODE_DIR / "bin";
  write_file(bin / "node", kFakeNode);
  fs::permissions(bin / "node", fs::perms::owner_all);
  write_file(qv::paths().NODE_MODULES / "@whiskeysockets/baileys/package.json", "{}");
  write_file(qv::paths().NODE_MODULES / "axios/package.json", "{}");
  return bin;
}

// The pid the first fake engine wrote: the shell creates the file before it
// writes the line, so the file alone is not yet the pid.
inline pid_t first_fake_engine_pid(const fs::path& bin) {
  std::string text;
  if (!wait_for([&] {
        text = fs::exists(bin / "pids") ? read_file(bin / "pids") : "";
        return text.find('\n') != std::string::npos;
      }))
    return 0;
  return static_cast<pid_t>(std::stol(text));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline bool pid_gone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    qv::register_engine_part();
    acc = std::make_shared<qv::Account>(qv::Json{{"id", "a1"}, {"name", "Shop"}});
    // Detached engine threads may outlive a test by a moment: keep accounts alive.
    keep_alive().push_back(acc);
    eng = std::static_pointer_cast<qv::EngineManager>(acc->part(qv::AccountPart::engine));
    qv::EngineTimings t;
    t.restart_delay = std::chrono::milliseconds(20);
    t.logout_grace = std::chrono::milliseconds(3000);
    t.logout_step = std::chrono::milliseconds(20);
    t.kill.term_wait = std::chrono::milliseconds(3000);
    t.kill.kill_wait = std::chrono::milliseconds(3000);
    t.version_timeout = std::chrono::milliseconds(3000);
    eng->set_timings(t);
    install_fake_engine();
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    if (eng) (void)eng->stop_engine();
  }

  static std::vector<std::shared_ptr<qv::Account>>& keep_alive() {
    static auto* v = new std::vector<std::shared_ptr<qv::Account>>;
    return *v;
  }

  fs::path bin() const { return qv::paths().RUNTIME_NODE_DIR / "bin"; }
  void set_mode(const std::string& m) { write_file(bin() / "mode", m); }
  void set_version(const std::string& v) { write_file(bin() / "version", v); }
  void exit_engine(int code) { write_file(bin() / "exit_now", std::to_string(code)); }
  std::vector<pid_t> pids() const {
    std::vector<pid_t> out;
    std::istringstream in(read_file(bin() / "pids"));
    for (pid_t p; in >> p;) out.push_back(p);
    return out;
  }
  bool wait_pids(size_t n) {
    return wait_for([&] { return pids().size() >= n; });
  }
  std::string qr_file() const { return read_file(acc->qr_file); }

  // Log lines written since the test began, of one kind.
  std::vector<qv::LiveLogEntry> logs(std::string_view kind) const {
    return qv::log_book().entries_after(kind, mark);
  }
  bool logged(std::string_view kind, const std::string& text) const {
    for (const auto& e : logs(kind))
      if (e.message == text) return true;
    return false;
  }

  TempDir tmp;
  std::shared_ptr<qv::Account> acc;
  std::shared_ptr<qv::EngineManager> eng;
  std::int64_t mark = 0;
};

}  // namespace qvtest
