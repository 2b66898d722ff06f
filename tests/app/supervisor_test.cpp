#include "app/supervisor.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {

struct Scripted {
  std::deque<int> codes;             // exit code of each run, in order
  std::deque<double> run_lengths{};  // seconds each run takes (default 1)
  double clock = 1000.0;
  int starts = 0;
  std::vector<std::vector<std::string>> cmds{};

  qv::SupervisorHooks hooks() {
    qv::SupervisorHooks h;
    h.run_child = [this](const std::vector<std::string>& cmd) {
      ++starts;
      cmds.push_back(cmd);
      double len = run_lengths.empty() ? 1.0 : run_lengths.front();
      if (!run_lengths.empty()) run_lengths.pop_front();
      clock += len;
      int c = codes.front();
      codes.pop_front();
      return c;
    };
    h.now = [this] { return clock; };
    h.pause = [this](double s) {
      clock += s;
      return true;
    };
    return h;
  }
};

TEST(Supervisor, ChildArgumentsDropEverySuperviseSwitch) {
  EXPECT_EQ(qv::supervised_args({"--tray", "--supervise", "--server", "--supervise"}),
            (std::vector<std::string>{"--tray", "--server"}));
}

TEST(Supervisor, CleanFirstExitEndsAtOnce) {
  Scripted s{{0}};
  EXPECT_EQ(qv::supervise("/x/quelvane", {"--supervise", "--server"}, s.hooks()), 0);
  EXPECT_EQ(s.starts, 1);
  EXPECT_EQ(s.cmds[0], (std::vector<std::string>{"/x/quelvane", "--server"}));
}

TEST(Supervisor, FourFailuresThenCleanExit) {
  Scripted s{{3, 3, 3, 3, 0}};
  EXPECT_EQ(qv::supervise("/x/q", {}, s.hooks()), 0);
  EXPECT_EQ(s.starts, 5);
}

TEST(Supervisor, FiveQuickFailuresGiveUpWithLastCode) {
  Scripted s{{1, 1, 1, 1, 7, 0}};
  EXPECT_EQ(qv::supervise("/x/q", {}, s.hooks()), 7);
  EXPECT_EQ(s.starts, 5);
}

TEST(Supervisor, FailuresSpreadOverTheWindowKeepRestarting) {
  // First and fifth failure end exactly 600 s apart: not a crash loop.
  // Failures end at 1001, 1150, 1299, 1448 and 1601 (5 s pauses between runs).
  Scripted s{{1, 1, 1, 1, 1, 0}, {1, 144, 144, 144, 148}};
  EXPECT_EQ(qv::supervise("/x/q", {}, s.hooks()), 0);
  EXPECT_EQ(s.starts, 6);
}

TEST(Supervisor, FiveFailuresJustInsideTheWindowGiveUp) {
  Scripted s{{1, 1, 1, 1, 2, 0}, {1, 144, 144, 144, 147}};
  EXPECT_EQ(qv::supervise("/x/q", {}, s.hooks()), 2);
  EXPECT_EQ(s.starts, 5);
}

TEST(Supervisor, SignalDeathGivesUpWithSignalNumberModulo256) {
  Scripted s{{-9, -9, -9, -9, -9}};
  EXPECT_EQ(qv::supervise("/x/q", {}, s.hooks()), 247);
}

TEST(Supervisor, RealChildrenAreStartedAndTheirCodesRead) {
  auto h = qv::real_supervisor_hooks("/");
  h.pause = [](double) { return true; };
  EXPECT_EQ(h.run_child({"/bin/sh", "-c", "exit 0"}), 0);
  EXPECT_EQ(h.run_child({"/bin/sh", "-c", "exit 4"}), 4);
  EXPECT_EQ(h.run_child({"/bin/sh", "-c", "kill -9 $$"}), -9);
  EXPECT_EQ(h.run_child({"/nonexistent/program"}), 1);
  EXPECT_EQ(qv::supervise("/nonexistent/program", {}, h), 1);
}

}  // namespace
