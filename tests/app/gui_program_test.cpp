// The real program with its window module on a private X server (Xvfb): the
// window shows, a second start says so and exits 0, and without a system tray
// --tray leaves the window visible.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/app_support.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "support/test_support.hpp"
#include "text/startup.hpp"

#ifdef QV_GUI_MODULE

namespace {

using namespace std::chrono_literals;

class GuiProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    qv::SpawnOptions opt;
    opt.capture_output = true;
    opt.discard_stderr = true;
    // Its display number, on its first line; a loaded machine may take a while.
    // Two servers started side by side may reach for one display, and the one
    // that loses exits at once: it is started again.
    std::string line;
    for (int attempt = 0; attempt < 5 && line.empty(); ++attempt) {
      auto x = qv::spawn_process(
          {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"}, opt);
      ASSERT_TRUE(x.has_value());
      qvtest::drain_until(
          x->out_fd, line, std::chrono::steady_clock::now() + 60s,
          [](const std::string& got) { return got.find('\n') != std::string::npos; });
      close(x->out_fd);
      line = line.substr(0, line.find('\n'));
      if (line.empty()) {
        kill(x->pid, SIGKILL);
        qv::wait_child(x->pid);
      } else {
        xvfb = x->pid;
      }
    }
    ASSERT_FALSE(line.empty()) << "Xvfb gave no display";
    display = ":" + line;
    exe = qvtest::install_copy(tmp.path() / "app");
    std::filesystem::copy_file(QV_GUI_MODULE, tmp.path() / "app" / qv::GUI_MODULE_NAME);
  }
  void TearDown() override {
    for (pid_t p : {second, first})
      if (p > 0 && !qv::poll_child(p)) {
        qv::kill_tree(p, SIGKILL);
        qv::wait_child(p);
      }
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      if (!wait_for([&] { return qv::poll_child(xvfb).has_value(); }, 10s)) {
        kill(xvfb, SIGKILL);
        qv::wait_child(xvfb);
      }
    }
  }

  pid_t start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), exe.string());
    auto opt = qvtest::app_options({{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}});
    opt.capture_output = false;
    auto c = qv::spawn_process(args, opt);
    EXPECT_TRUE(c.has_value());
    return c ? c->pid : -1;
  }
  // Top-level windows of the display whose name holds `part`, as xdotool ids.
  std::vector<std::string> windows(const std::string& part, bool only_visible = true) {
    std::vector<std::string> args{"xdotool", "search"};
    if (only_visible) args.push_back("--onlyvisible");
    args.insert(args.end(), {"--name", part});
    // A search that hangs (the server busy) counts as none found: the caller polls again.
    auto r = qvtest::run_to_end(args, {{"DISPLAY", display}, {"PATH", "/usr/bin:/bin"}}, 20s);
    if (r.code != 0) return {};
    std::vector<std::string> ids;
    size_t pos = 0;
    while (pos < r.out.size()) {
      size_t end = r.out.find('\n', pos);
      if (end == std::string::npos) end = r.out.size();
      if (end > pos) ids.push_back(r.out.substr(pos, end - pos));
      pos = end + 1;
    }
    return ids;
  }
  template <class F>
  static bool wait_for(F pred, std::chrono::milliseconds limit = 30s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  qvtest::TempDir tmp;
  std::filesystem::path exe;
  std::string display;
  pid_t xvfb = -1, first = -1, second = -1;
};

TEST_F(GuiProgram, ShowsItsWindowAndASecondStartSaysSoAndExitsZero) {
  first = start();
  ASSERT_TRUE(wait_for([&] { return !windows("Quelvane 2.0.0  -  ").empty(); }))
      << "the window never showed";
  EXPECT_FALSE(qv::poll_child(first).has_value());

  const size_t boxes_before = windows("^Quelvane$").size();
  second = start();
  ASSERT_TRUE(wait_for([&] { return windows("^Quelvane$").size() > boxes_before; }))
      << "no message box from the second copy";
  EXPECT_FALSE(qv::poll_child(second).has_value());  // waits for the box to be closed
  for (const auto& id : windows("^Quelvane$"))
    qvtest::run_to_end({"xdotool", "key", "--window", id, "Return"},
                       {{"DISPLAY", display}, {"PATH", "/usr/bin:/bin"}}, 20s);
  std::optional<int> rc;
  ASSERT_TRUE(wait_for([&] { return (rc = qv::poll_child(second)).has_value(); }, 15s));
  EXPECT_EQ(*rc, 0);
  second = -1;
  EXPECT_FALSE(qv::poll_child(first).has_value());
}

TEST_F(GuiProgram, TrayOptionWithoutATrayKeepsTheWindow) {
  first = start({"--tray"});
  ASSERT_TRUE(wait_for([&] { return !windows("Quelvane 2.0.0  -  ").empty(); }));
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(windows("Quelvane 2.0.0  -  ").empty());
}

}  // namespace

#endif
