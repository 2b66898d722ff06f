/*
 * Drives the component manager through its public calls: a test registers an installer and a
 * presence check for a key, starts a job with install(), waits until that job is no longer busy,
 * and compares its record and the captured log lines with what it expects. Installers run beside
 * the test thread, so a mutex and a condition variable in the fixture let a test hold one open
 * while it looks at the busy state. Later tests run the start-up walk on the global manager, with
 * small shell scripts in place of node and npm.
 */
#include "components/components.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "base/paths.hpp"
#include "components/log_capture.hpp"
#include "engine/engine_manager.hpp"
#include "support/test_support.hpp"
#include "text/strings.hpp"

namespace {

// PATH pointed at an empty folder: no Node.js, npm or tunnel client to find.
class Components : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    const char* p = std::getenv("PATH");
    old_path = p ? p : "";
    std::filesystem::create_directories(tmp / "empty");
    setenv("PATH", (tmp / "empty").c_str(), 1);
  }
  void TearDown() override {
    // release() comes first because a test that stopped at a failed assertion may have left an
    // installer waiting. The job must then end before the fixture goes: mu and cv are declared
    // after c, so they are destroyed before it, and a running installer still uses them.
    release();
    qvtest::wait_for([&] { return !c.any_busy(); }, std::chrono::seconds(10));
    setenv("PATH", old_path.c_str(), 1);
  }

  // An installer that waits until release() and then runs `then`.
  qv::ComponentInstaller blocking(std::function<void(qv::ComponentManager&)> then = {}) {
    return [this, then](qv::ComponentManager& m) {
      std::unique_lock lock(mu);
      // Set under the lock that wait_started() takes, so the test either sees the flag or gets the
      // wake-up. The wait below gives the mutex back while it sleeps, which lets release() take
      // it.
      started = true;
      cv.notify_all();
      cv.wait(lock, [&] { return released; });
      lock.unlock();
      if (then) then(m);
    };
  }
  void wait_started() {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return started; }));
  }
  void release() {
    std::lock_guard lock(mu);
    released = true;
    cv.notify_all();
  }
  void finish(const std::string& key) {
    ASSERT_TRUE(qvtest::wait_for([&] { return !c.job(key).busy; }, std::chrono::seconds(10)));
  }

  qvtest::TempDir tmp;
  std::string old_path;
  qv::ComponentManager c;
  std::mutex mu;
  std::condition_variable cv;
  // Neither flag is set back, so within one test a second blocking() installer started after
  // release() would run straight through.
  bool started = false, released = false;
};

}  // namespace

// The checks come in the order unknown key, busy, npm missing. With no job busy, engine gets the
// npm message; with one busy it gets the busy message although npm is still absent, and the
// unknown key still gets "?".
TEST_F(Components, RefusalsComeInOrderAndChangeNothing) {
  // No job busy.
  EXPECT_EQ(c.install("foo").message, "?");
  auto r = c.install("engine");
  EXPECT_EQ(r.status, "error");
  EXPECT_EQ(r.message, qv::tr("m_npm_missing"));
  EXPECT_EQ(c.job("engine"), qv::ComponentJob{});

  // With the node job busy, every other request is "busy", itself and engine included.
  c.set_installer("node", blocking());
  ASSERT_TRUE(c.install("node").ok());
  wait_started();
  for (const char* key : {"node", "qrcode", "engine"}) {
    SCOPED_TRACE(key);
    r = c.install(key);
    EXPECT_EQ(r.status, "error");
    EXPECT_EQ(r.message, qv::tr("m_install_busy"));
  }
  EXPECT_EQ(c.install("foo").message, "?");
  EXPECT_EQ(c.job("qrcode"), qv::ComponentJob{});
  auto busy = c.busy_job();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->first, "node");
  EXPECT_EQ(busy->second, (qv::ComponentJob{true, 0, qv::tr("prog_starting"), std::nullopt}));
  release();
  finish("node");
  EXPECT_FALSE(c.busy_job());
}

TEST_F(Components, TwoInstallsAtOnceStartExactlyOneJob) {
  for (int round = 0; round < 20; ++round) {
    qv::ComponentManager m;
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    std::promise<void> hold;
    std::shared_future<void> held = hold.get_future().share();
    for (const char* key : {"node", "qrcode"})
      m.set_installer(key, [held](qv::ComponentManager&) { held.wait(); });
    auto a = std::async(std::launch::async, [&] {
      gate.wait();
      return m.install("node");
    });
    auto b = std::async(std::launch::async, [&] {
      gate.wait();
      return m.install("qrcode");
    });
    go.set_value();
    // Both answers are collected before hold is released. Were the first job allowed to end
    // sooner, the second install() could rightly start as well and the sum would be 2 instead of
    // 1.
    int ok = a.get().ok() + b.get().ok();
    EXPECT_EQ(ok, 1);
    hold.set_value();
    ASSERT_TRUE(qvtest::wait_for([&] { return !m.any_busy(); }, std::chrono::seconds(10)));
  }
}

TEST_F(Components, OutcomeIsJudgedByThePresenceCheck) {
  struct Case {
    const char* key;
    std::function<void(qv::ComponentManager&)> installer;
    bool present;
    qv::ComponentJob want;
    std::vector<std::string> lines;
  };
  // Each expected record reads busy, progress, text, ok. mysql is present yet fails because its
  // installer throws, and it keeps its 40. voice returns normally but is not found, so it fails at
  // 7 with the other message. node is found, so its 50 becomes 100 and ok is true. Failures are
  // logged under plugins, the success under activity.
  std::vector<Case> cases = {
      {"mysql",
       [](qv::ComponentManager& m) {
         m.update_job("mysql", {.progress = 40});
         throw std::runtime_error("boom");
       },
       true,
       {false, 40, qv::tr("prog_failed"), false},
       {"error plugins: Install of mysql failed: boom"}},
      {"voice",
       [](qv::ComponentManager& m) { m.update_job("voice", {.progress = 7, .text = "half"}); },
       false,
       {false, 7, qv::tr("prog_failed"), false},
       {"error plugins: Plugin install failed: voice"}},
      {"node",
       [](qv::ComponentManager& m) { m.update_job("node", {.progress = 50}); },
       true,
       {false, 100, qv::tr("prog_done"), true},
       {"info activity: Plugin installed: node"}},
  };
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.key);
    qvtest::LogCapture log;
    c.set_installer(cs.key, cs.installer);
    c.set_presence_check(cs.key, [p = cs.present] { return p; });
    ASSERT_TRUE(c.install(cs.key).ok());
    finish(cs.key);
    EXPECT_EQ(c.job(cs.key), cs.want);
    // Keeps just the outcome lines. They are read right after finish(), so the test relies on the
    // line being written before busy is cleared.
    std::vector<std::string> got;
    for (auto& l : log.lines())
      if (l.find(": Plugin ") != std::string::npos || l.find(": Install of") != std::string::npos)
        got.push_back(l);
    EXPECT_EQ(got, cs.lines);
  }
  // A presence check that throws ends the job as failed, never busy.
  qvtest::LogCapture log;
  c.set_installer("voice", [](qv::ComponentManager&) {});
  c.set_presence_check("voice", []() -> bool { throw std::runtime_error("cannot look"); });
  ASSERT_TRUE(c.install("voice").ok());
  finish("voice");
  EXPECT_EQ(c.job("voice").ok, std::optional<bool>(false));
  EXPECT_EQ(log.lines("plugins"),
            (std::vector<std::string>{"error plugins: Install of voice failed: cannot look"}));
}

TEST_F(Components, InstallBodyReportsIntoTheJob) {
  qvtest::LogCapture log;
  std::vector<qv::ComponentJob> seen;
  c.set_listener([&](std::string_view, const qv::ComponentJob& j) { seen.push_back(j); });
  c.set_presence_check("voice", [] { return false; });
  // The body passes a percentage and a text to report() and ends with an outcome; a text in that
  // outcome makes the job fail and becomes the reason in the log line.
  c.set_installer("voice", qv::install_body_job("voice", [](const qv::InstallProgress& report,
                                                            const qv::InstallCancelled&) {
                    report(25, "Downloading 25%");
                    report(-1, "Checking");  // no percentage: the last one stays
                    return qv::InstallOutcome("digest mismatch");
                  }));
  ASSERT_TRUE(c.install("voice").ok());
  finish("voice");
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 3].text, "Downloading 25%");
  EXPECT_EQ(seen[seen.size() - 2].progress, 25);
  EXPECT_EQ(seen[seen.size() - 2].text, "Checking");
  EXPECT_EQ(c.job("voice"), (qv::ComponentJob{false, 25, qv::tr("prog_failed"), false}));
  EXPECT_EQ(log.lines("plugins").front(),
            "error plugins: Install of voice failed: digest mismatch");
}

TEST_F(Components, ReinstallOfAPresentComponentStartsAfresh) {
  c.set_presence_check("qrcode", [] { return true; });
  c.set_installer("qrcode", [](qv::ComponentManager&) {});
  ASSERT_TRUE(c.install("qrcode").ok());
  finish("qrcode");
  EXPECT_EQ(c.job("qrcode").ok, std::optional<bool>(true));
  // The finished job left ok set to true. The held second run shows that install() wipes this at
  // the start, with progress back at 0 and ok empty, and does not wait for the new job to end.
  c.set_installer("qrcode", blocking());
  ASSERT_TRUE(c.install("qrcode").ok());
  wait_started();
  EXPECT_EQ(c.job("qrcode"), (qv::ComponentJob{true, 0, qv::tr("prog_starting"), std::nullopt}));
  // A copy is a copy.
  auto copy = c.job("qrcode");
  copy.text = "changed";
  copy.busy = false;
  EXPECT_EQ(c.job("qrcode").text, qv::tr("prog_starting"));
  EXPECT_TRUE(c.job("qrcode").busy);
  release();
  finish("qrcode");
}

TEST_F(Components, UnregisteredInstallerFailsClearly) {
  qvtest::LogCapture log;
  // No installer is set for this key, yet install() accepts it: the refusal comes from inside the
  // job, as a logged failure.
  ASSERT_TRUE(c.install("cloudflared").ok());
  finish("cloudflared");
  EXPECT_EQ(log.lines("plugins"),
            (std::vector<std::string>{"error plugins: Install of cloudflared failed: cloudflared: "
                                      "not available in this build"}));
}

TEST_F(Components, MissingReportFollowsTheSettingsInUse) {
  // node is left to its real check, which finds none on the emptied PATH. The second call for
  // qrcode replaces the first, so qrcode counts as present and is not reported.
  for (const char* k : {"engine", "qrcode", "cloudflared", "voice", "mysql"})
    c.set_presence_check(k, [] { return false; });
  c.set_presence_check("qrcode", [] { return true; });
  struct Case {
    qv::Json settings;
    std::vector<std::string> want;
  };
  const std::string node = "error plugins: Plugin missing: Node.js 20+";
  const std::string engine = "error plugins: Plugin missing: WhatsApp engine (node_modules)";
  // node and engine are reported as errors in all three cases, the optional parts as info and only
  // when switched on. voice needs both its switch and the offline engine: the second case enables
  // it with the online engine and expects no line for it.
  std::vector<Case> cases = {
      {qv::Json::object(), {node, engine}},
      {{{"web_enabled", true}, {"voice_enabled", true}, {"voice_engine", "online"}},
       {node, engine, "info plugins: Plugin missing: Cloudflare tunnel (cloudflared)"}},
      {{{"voice_enabled", true}, {"voice_engine", "offline"}, {"mysql_enabled", true}},
       {node, engine, "info plugins: Plugin missing: Voice recognition (offline)",
        "info plugins: Plugin missing: MySQL connector"}},
  };
  for (auto& cs : cases) {
    qvtest::LogCapture log;
    c.report_missing(qv::Json{{"settings", cs.settings}});
    EXPECT_EQ(log.lines("plugins"), cs.want) << cs.settings.dump();
  }
  EXPECT_EQ(c.job("node"), qv::ComponentJob{});
}

// The start-up walk runs on the global manager, as server mode does; each test
// runs in a process of its own, so the hooks set here do not leak.
class StartWalk : public Components {
 protected:
  void SetUp() override {
    Components::SetUp();
    std::filesystem::create_directories(qv::paths().BASE_DIR);
    // The engine remembers the node version it found, so it is made to forget it here; otherwise a
    // version found under another PATH could answer for this test.
    qv::tool_engine().reset_node_version();
  }
  void TearDown() override {
    Components::TearDown();
    // The base waits for c alone, while these tests start their jobs on the global manager.
    qvtest::wait_for([&] { return !qv::COMPONENTS().any_busy(); }, std::chrono::seconds(10));
    unsetenv("QV_NODE_DIST_URL");
    qv::tool_engine().reset_node_version();
  }
  void put_exec(const std::string& name, const std::string& text) {
    qvtest::write_file(tmp / "empty" / name, text);
    std::filesystem::permissions(tmp / "empty" / name, std::filesystem::perms::owner_all);
  }
  static std::vector<std::string> errors_of(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind("error installer: WhatsApp", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(StartWalk, NodeThatCannotBeInstalledSaysWhyOnceOnTheConsoleAndOnceInTheErrors) {
  // The text after the last colon comes from the failed connection and may vary, so strings
  // holding it are compared by their beginning: rfind(x, 0) gives 0 when the string starts with x.
  const std::string failed = " Its install failed: Could not reach http://127.0.0.1:9/index.json: ";
  struct Case {
    const char* what;
    const char* path_node;  // a node on PATH printing this version, or none
    std::string why;
  } cases[] = {
      {"missing", nullptr, "WhatsApp cannot start: Node.js 20.19 or later is not installed."},
      {"too old", "v18.19.0",
       "WhatsApp cannot start: Node.js v18.19.0 is too old, 20.19, 22.12 or later is needed."},
      // A 20 that cannot load the library (an ES module) is too old as well.
      {"20 before 20.19", "v20.11.1",
       "WhatsApp cannot start: Node.js v20.11.1 is too old, 20.19, 22.12 or later is needed."},
  };
  auto& g = qv::COMPONENTS();
  g.set_presence_check("qrcode", [] { return true; });
  setenv("QV_NODE_DIST_URL", "http://127.0.0.1:9/", 1);  // nothing listens there
  qvtest::LogCapture all;
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    std::filesystem::remove(tmp / "empty" / "node");
    if (cs.path_node) put_exec("node", std::string("#!/bin/sh\necho ") + cs.path_node + "\n");
    // Each round changes the node on PATH, so the version remembered from the round before must
    // go.
    qv::tool_engine().reset_node_version();
    qvtest::LogCapture log;
    ::testing::internal::CaptureStdout();
    qv::server_auto_install();
    const std::string console = ::testing::internal::GetCapturedStdout();
    auto lines = log.lines("installer");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "info installer: Server mode: installing node...");
    // The reason, with the address that could not be reached, is one console line.
    EXPECT_EQ(console.rfind("  " + cs.why + failed, 0), 0u) << console;
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    EXPECT_EQ(qv::whatsapp_blocker(g).rfind(cs.why + failed, 0), 0u) << qv::whatsapp_blocker(g);
    // Without Node.js the engine packages are not tried; the tunnel client is never fetched here.
    for (const auto& l : lines) {
      EXPECT_EQ(l.find("installing engine"), std::string::npos) << l;
      EXPECT_EQ(l.find("installing cloudflared"), std::string::npos) << l;
    }
    EXPECT_FALSE(g.any_busy());
  }
  // Pressing Install again with the same cause adds no error line: one cause, one line.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(g.install("node").ok());
    ASSERT_TRUE(g.wait_done("node", std::chrono::seconds(20)));
  }
  std::vector<std::string> errors;
  for (const auto& l : all.lines())
    if (l.rfind("error ", 0) == 0) errors.push_back(l);
  // Three walks and two presses make five failed installs with one cause, and one error line
  // between them.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(all.lines());
  EXPECT_EQ(errors[0].rfind("error plugins: Install of node failed: Could not reach "
                            "http://127.0.0.1:9/index.json: ",
                            0),
            0u)
      << errors[0];
}

TEST_F(StartWalk, EnginePackagesThatCannotBeInstalledSayHowToRetry) {
  auto& g = qv::COMPONENTS();
  // node is declared present so that the walk gets as far as the engine packages.
  g.set_presence_check("node", [] { return true; });
  g.set_presence_check("qrcode", [] { return true; });
  const std::string retry =
      "error installer: WhatsApp cannot start until its engine packages are installed: press "
      "Install engine in the admin panel or the window, or run scripts/run again";
  {
    SCOPED_TRACE("no npm");
    qvtest::LogCapture log;
    qv::server_auto_install();
    EXPECT_EQ(errors_of(log.lines("installer")),
              std::vector<std::string>{retry + " (" + qv::tr("m_npm_missing") + ")"});
  }
  {
    SCOPED_TRACE("npm fails");
    // With an npm on PATH the request is no longer refused, so the retry line loses its bracketed
    // reason. The cause now stands on a line of its own, from the job that ran.
    put_exec("npm", "#!/bin/sh\necho 'npm ERR! network unreachable'\nexit 1\n");
    qvtest::LogCapture log;
    qv::server_auto_install();
    auto lines = log.lines("installer");
    EXPECT_EQ(errors_of(lines), std::vector<std::string>{retry}) << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error installer: npm ci exited with code 1"),
              lines.end());
  }
}

TEST_F(StartWalk, EnginePackagesInstallWhileThePluginInstallRuns) {
  auto& g = qv::COMPONENTS();
  // The script only has to exist: install("engine") is refused without an npm, and the installer
  // set below does not run it.
  put_exec("npm", "#!/bin/sh\nexit 0\n");
  g.set_presence_check("node", [] { return true; });
  g.set_presence_check("qrcode", [] { return false; });
  std::atomic<bool> engine_in{false}, qrcode_in{false}, go{false};
  auto holding = [&go](std::atomic<bool>& in) {
    return [&go, &in](qv::ComponentManager&) {
      in = true;
      // Each job stays inside until go is set. Run one after the other, the first would keep the
      // second from starting, its flag would stay down and the ten-second wait below would give
      // false.
      qvtest::wait_for([&] { return go.load(); }, std::chrono::seconds(30));
    };
  };
  g.set_installer("engine", holding(engine_in));
  g.set_installer("qrcode", holding(qrcode_in));
  auto walk = std::async(std::launch::async, [] { qv::server_auto_install(); });
  bool both = qvtest::wait_for([&] { return engine_in && qrcode_in; }, std::chrono::seconds(10));
  go = true;
  // The walk must be over before the flags go out of scope, since the installers hold references
  // to them.
  walk.get();
  EXPECT_TRUE(both) << "engine job ran: " << engine_in << ", QR job ran: " << qrcode_in;
}
