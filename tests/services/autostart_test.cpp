// Start with the computer, against a stand-in systemctl on PATH.
#include "services/autostart.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "services/server_mode.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

// A systemctl that records its arguments and does what the test asks: print a
// state, fail with a message, exit with a status, or hang with a child of its own.
class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(bin());
    fs::create_directories(home());
    fs::create_directories(sys_units());
    // The script looks at its control files on each run, so a test changes its behaviour between
    // calls with put(). Arguments are appended, one line per run. With a hang file the sleep runs
    // in the background, so that its process id can be written to sleeper before the shell waits
    // for it.
    qvtest::write_file(
        bin() / "systemctl",
        "#!/bin/sh\n"
        "D='" +
            tmp.path().string() +
            "'\n"
            "echo \"$@\" >> \"$D/args\"\n"
            "if [ -f \"$D/hang\" ]; then sleep 100 & echo $! > \"$D/sleeper\"; wait; fi\n"
            "[ -f \"$D/state\" ] && cat \"$D/state\"\n"
            "[ -f \"$D/err\" ] && cat \"$D/err\" >&2\n"
            "exit $(cat \"$D/status\" 2>/dev/null || echo 0)\n");
    // Without the execute permission the script could not be started from PATH.
    fs::permissions(bin() / "systemctl", fs::perms::owner_all);
    ::setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
    auto& env = qv::autostart_env();
    // Reads the field at the time of the call, so a test can change root after SetUp.
    env.is_root = [this] { return root; };
    env.home = home();
    env.system_unit_dir = sys_units();
    env.switch_limit = std::chrono::milliseconds(600);
    env.state_limit = std::chrono::milliseconds(600);
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    // The settings hold a lambda that captures this fixture, so they must be reset before it is
    // destroyed.
    qv::autostart_env() = qv::AutostartEnv{};
  }
  fs::path bin() const { return tmp / "bin"; }
  fs::path home() const { return tmp / "home"; }
  fs::path sys_units() const { return tmp / "etc-units"; }
  fs::path user_units() const { return home() / ".config" / "systemd" / "user"; }
  void put(const std::string& name, const std::string& text) {
    qvtest::write_file(tmp / name, text);
  }
  // An empty result means that systemctl was never run, as the script creates the file on its
  // first run.
  std::string args() { return fs::exists(tmp / "args") ? qvtest::read_file(tmp / "args") : ""; }
  // Returns the lines logged by the app since mark as level and message. System lines come before
  // error lines, whatever their order in time.
  std::vector<std::string> app_lines() {
    std::vector<std::string> out;
    for (const char* kind : {"system", "error"})
      for (auto& e : qv::log_book().entries_after(kind, mark))
        if (e.source == "app") out.push_back(e.level + " " + e.message);
    return out;
  }

  qvtest::TempDir tmp;
  bool root = false;
  // Id of the last log line before the step under test. Tests move it forward to leave out earlier
  // lines.
  std::int64_t mark = 0;
  std::string old_path_;
};

TEST_F(Autostart, EnablesOrDisablesTheUnitInTheFolderOfThisUser) {
  struct Case {
    bool root;
    bool unit_in_user, unit_in_system;
    bool on;
    bool want;
    std::string want_args;
    std::vector<std::string> want_logs;
  };
  const std::vector<Case> cases = {
      {false,
       true,
       false,
       true,
       true,
       "--user enable quelvane.service\n",
       {"info Start with the computer: on"}},
      {false,
       true,
       false,
       false,
       true,
       "--user disable quelvane.service\n",
       {"info Start with the computer: off"}},
      {true,
       false,
       true,
       true,
       true,
       "enable quelvane.service\n",
       {"info Start with the computer: on"}},
      // Only the user's own folder counts when not root.
      {false, false, true, true, false, "", {}},
      {true, true, false, true, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_args + (c.root ? " root" : " user"));
    // The cases share one folder, so units and recorded arguments of the case before must go
    // first. A leftover args file would be appended to and a leftover unit would be found.
    fs::remove_all(user_units());
    fs::remove(sys_units() / "quelvane.service");
    fs::remove(tmp / "args");
    if (c.unit_in_user) qvtest::write_file(user_units() / "quelvane.service", "[Unit]\n");
    if (c.unit_in_system) qvtest::write_file(sys_units() / "quelvane.service", "[Unit]\n");
    root = c.root;
    mark = qv::log_book().last_id();
    EXPECT_EQ(qv::os_autostart_apply(c.on), c.want);
    EXPECT_EQ(args(), c.want_args);
    EXPECT_EQ(app_lines(), c.want_logs);
  }
}

TEST_F(Autostart, NoSystemctlOnPathRunsNothingAndLogsNothing) {
  qvtest::write_file(user_units() / "quelvane.service", "[Unit]\n");
  // PATH is this empty folder alone, without /usr/bin, so a systemctl installed on the machine is
  // not found either.
  fs::create_directories(tmp / "empty");
  ::setenv("PATH", (tmp / "empty").c_str(), 1);
  EXPECT_FALSE(qv::os_autostart_apply(true));
  EXPECT_TRUE(app_lines().empty());
}

TEST_F(Autostart, AFailingSystemctlIsAFailureWithItsMessage) {
  qvtest::write_file(user_units() / "quelvane.service", "[Unit]\n");
  put("status", "1");
  // The error text opens with an empty line and ends with a second message. Only the first line
  // that has text is expected in the log.
  put("err", "\nFailed to enable unit: Unit file quelvane.service is masked.\nmore\n");
  EXPECT_FALSE(qv::os_autostart_apply(true));
  EXPECT_EQ(app_lines(), (std::vector<std::string>{
                             "error Start with the computer could not be set: Failed to enable "
                             "unit: Unit file quelvane.service is masked."}));

  // With nothing on the error output, the log line gives the exit status instead.
  fs::remove(tmp / "err");
  put("status", "4");
  mark = qv::log_book().last_id();
  EXPECT_FALSE(qv::os_autostart_apply(false));
  EXPECT_EQ(app_lines(), (std::vector<std::string>{
                             "error Start with the computer could not be set: systemctl exited "
                             "with status 4"}));
}

TEST_F(Autostart, AHangingSystemctlIsStoppedWithItsWholeGroup) {
  qvtest::write_file(user_units() / "quelvane.service", "[Unit]\n");
  put("hang", "");
  EXPECT_FALSE(qv::os_autostart_apply(true));
  EXPECT_EQ(app_lines(), (std::vector<std::string>{
                             "error Start with the computer could not be set: systemctl did not "
                             "finish within 600 ms"}));
  ASSERT_TRUE(fs::exists(tmp / "sleeper"));
  // This is the script's child and not the script itself. It would live on if only the shell were
  // killed.
  pid_t sleeper = std::stoi(qvtest::read_file(tmp / "sleeper"));
  // Gone, or at most a zombie waiting for its new parent to reap it.
  EXPECT_TRUE(qvtest::wait_for([&] {
    // Signal 0 is not delivered. It only tells whether the process still exists.
    if (::kill(sleeper, 0) != 0) return true;
    std::string stat = qvtest::read_file("/proc/" + std::to_string(sleeper) + "/stat");
    // The state letter follows the command name, which stands in parentheses and may hold a
    // parenthesis itself, so the search runs from the end. In "123 (sleep) Z 1" close is 10 and
    // the letter is at 12.
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  }));
}

TEST_F(Autostart, StateIsOnlyEnabled) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"enabled\n", true},     {"  enabled \n", true}, {"enabled-runtime\n", false},
      {"static\n", false},     {"linked\n", false},    {"disabled\n", false},
      {"\x01junk\xff", false},
  };
  for (const auto& [out, want] : cases) {
    SCOPED_TRACE(out);
    put("state", out);
    EXPECT_EQ(qv::os_autostart_state(), want);
  }
  // root is false here, so the question goes to the user's own systemd with --user.
  EXPECT_NE(args().find("--user is-enabled quelvane.service"), std::string::npos);
  put("state", "enabled\n");
  put("status", "1");
  EXPECT_FALSE(qv::os_autostart_state());  // prints enabled, then fails: still a failure
  fs::remove(tmp / "status");
  put("hang", "");
  EXPECT_FALSE(qv::os_autostart_state());
  // Asking for the state logs nothing, not even after the failing and the hanging run above.
  EXPECT_TRUE(app_lines().empty());
}

TEST_F(Autostart, TheAsyncFormNeverBlocksItsCaller) {
  qvtest::write_file(user_units() / "quelvane.service", "[Unit]\n");
  put("hang", "");
  // A limit of 3 seconds leaves time to see that the call has returned while nothing is logged
  // yet.
  qv::autostart_env().switch_limit = std::chrono::milliseconds(3000);
  qv::os_autostart_apply_async(true);
  EXPECT_TRUE(app_lines().empty());  // back while systemctl still hangs
  // Shows that the work was really started in the background and not just skipped.
  EXPECT_TRUE(qvtest::wait_for([&] { return args() == "--user enable quelvane.service\n"; }));
  // Let it end (stopped at its limit) before the stand-in's folder goes away.
  EXPECT_TRUE(qvtest::wait_for([&] { return !app_lines().empty(); }));
}

TEST(AutostartCommand, NamesTheProgramAndServerMode) {
  qvtest::TempDir tmp;
  qv::init_program_paths(tmp.path() / "quelvane");
  const std::string exe = (tmp.path() / "quelvane").string();
  // This flag is shared by the whole process. It is set for both cases and put back to false at
  // the end, so other tests do not see server mode.
  qv::SERVER().on = false;
  EXPECT_EQ(qv::os_autostart_command(), (std::vector<std::string>{exe, "--supervise", "--tray"}));
  qv::SERVER().on = true;
  EXPECT_EQ(qv::os_autostart_command(),
            (std::vector<std::string>{exe, "--supervise", "--tray", "--server"}));
  qv::SERVER().on = false;
}

}  // namespace
