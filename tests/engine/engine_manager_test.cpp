// The engine manager with a fake Node.js: start and its refusals, the process,
// its output, automatic restarts, stop, logout, status reports and requests.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "base/clock.hpp"
#include "engine_fixture.hpp"
#include "text/strings.hpp"

namespace fs = std::filesystem;
using qv::Json;
using qvtest::read_file;
using qvtest::wait_for;
using qvtest::write_file;

namespace {

// Adds helpers to the shared fixture. Both start helpers build a fresh EngineTimings and pass it
// whole to set_timings, so the fixture's short waits (20 ms restart delay, 3 s before a kill) no
// longer hold in a test that uses them.
class EngineTest : public qvtest::EngineFixture {
 protected:
  // The fake writes this file after its line in "pids", so a known pid does not yet mean a
  // complete environment file. Wait for a file it writes later, such as "cwd.<pid>", before
  // reading.
  std::string env_of(pid_t pid) const { return read_file(bin() / ("env." + std::to_string(pid))); }
  bool state_is(const std::string& s) const { return eng->state() == s; }
  // An engine that crashed, with its restart due in five minutes (a start or
  // stop wakes the wait).
  void crash_into_pending_restart() {
    auto t = qv::EngineTimings{};
    t.restart_delay = std::chrono::minutes(5);
    eng->set_timings(t);
    set_mode("crash");
    // A failing ASSERT here leaves just this helper and not the test, which is why callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(eng->start_engine().ok());
    ASSERT_TRUE(wait_for([&] { return eng->state() == "reconnecting"; }));
  }
  // An engine that ignores the request to stop, given `term_wait` before it is
  // killed; `pid` is its process.
  void start_stubborn(std::chrono::milliseconds term_wait, pid_t& pid) {
    // The pid comes back through a reference because gtest's ASSERT macros need a function that
    // returns void.
    auto t = qv::EngineTimings{};
    t.kill.term_wait = term_wait;
    eng->set_timings(t);
    set_mode("stubborn");
    ASSERT_TRUE(eng->start_engine().ok());
    // The fake sets its SIGTERM trap before it writes its pid, so once the pid can be read a stop
    // request is already ignored.
    ASSERT_TRUE(wait_pids(1));
    pid = pids()[0];
  }
};

}  // namespace

// ---- start ------------------------------------------------------------------

TEST_F(EngineTest, StartRefusesWhatItCannotRun) {
  // Each case breaks one thing in a setup that otherwise starts; `arrange` does the breaking right
  // before the start.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string message;
    bool need_install;
  };
  std::vector<Case> cases = {
      {"no Node.js",
       [&] {
         fs::remove(bin() / "node");
         // Removing the fake is not enough, since a Node.js installed on the machine could be
         // found through PATH. The loop puts the old value back right after the start.
         setenv("PATH", (tmp / "empty").c_str(), 1);
       },
       "Node.js was not found. Node.js 20.19 or later is needed: press Install in the Node.js row "
       "on the Connection page.",
       false},
      {"Node.js 18", [&] { set_version("v18.19.0\n"); },
       "Node.js v18.19.0 is too old: 20.19, 22.12 or later is needed. Press Install in the "
       "Node.js row on the Connection page.",
       false},
      {"install running", [&] { eng->set_installing(true); },
       "The engine is still installing. Please wait.", false},
      {"install job busy", [&] { qv::set_engine_install_hooks(nullptr, [] { return true; }); },
       "The engine is still installing. Please wait.", false},
      {"packages missing", [&] { fs::remove_all(qv::paths().NODE_MODULES / "axios"); },
       "The WhatsApp engine is not installed. Install it on the Connection page under Components "
       "(plugins): press Show (admin password), then Install.",
       true},
  };
  // Copied into a string before any setenv, because the pointer from getenv may not survive a
  // change of the variable.
  std::string path = std::getenv("PATH");
  for (auto& c : cases) {
    // Undoes what the case before broke: this writes the fake and both package files again, and
    // the next lines reset the version, the installing flag and the hooks. Without it the removed
    // node file of the first case would also decide the second.
    qvtest::install_fake_engine();
    set_version("v20.19.0\n");
    eng->reset_node_version();
    eng->set_installing(false);
    qv::set_engine_install_hooks(nullptr, nullptr);
    c.arrange();
    auto r = eng->start_engine();
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.status, "error") << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    // The key's presence is compared, not its value: a refusal about Node.js or a running install
    // must not carry it at all.
    EXPECT_EQ(r.to_json().contains("need_install"), c.need_install) << c.what;
    EXPECT_FALSE(eng->is_running()) << c.what;
    EXPECT_FALSE(eng->desired()) << c.what;
    EXPECT_EQ(eng->state(), "stopped") << c.what;
  }
  // The hooks are set through a free function and not on `eng`, so they would outlast this test's
  // account.
  qv::set_engine_install_hooks(nullptr, nullptr);
  eng->set_installing(false);
  // The fake answers "-v" and exits before it records a pid. A version check therefore leaves no
  // "pids" file, and its absence shows that none of the refused starts launched an engine.
  EXPECT_FALSE(fs::exists(bin() / "pids"));
}

// The start applies the rule of the engine's own library, and sends a refusal to the
// Node.js Install, never to the engine packages.
TEST_F(EngineTest, StartTakesOnlyANodeThatLoadsTheLibrary) {
  // The rule is not one minimum. v20.19.0 fits, yet the higher v21.7.3 does not; v22.11.0 is still
  // too low, while v22.12.0 and the majors 23 and 24 fit. Text without a readable version is let
  // through.
  struct Case {
    const char* version;
    bool starts;
  } cases[] = {{"v18.20.0", false}, {"v20.11.1", false}, {"v20.19.0", true},
               {"v21.7.3", false},  {"v22.11.0", false}, {"v22.12.0", true},
               {"v23.0.0", true},   {"v24.1.0", true},   {"garbage", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    set_version(std::string(c.version) + "\n");
    // The version found earlier is remembered, so a new "version" file counts after a reset.
    eng->reset_node_version();
    const qv::NodeCheck node = eng->node_check();
    // The manager's check, the free function and the start itself must agree on every version; a
    // change to one of them alone fails here.
    EXPECT_EQ(node.fits(), c.starts);
    EXPECT_EQ(qv::node_version_fits(c.version), c.starts);
    const Json r = eng->start_engine().to_json();
    if (c.starts) {
      EXPECT_EQ(r["status"], "success") << r.dump();
      (void)eng->stop_engine();
      // The next round needs a stopped engine. A start that finds one running answers with
      // success, so v21.7.3 after v20.19.0 would seem to be accepted.
      ASSERT_TRUE(wait_for([&] { return !eng->is_running(); }));
    } else {
      // The whole reply is compared, so a refusal for the version that also carried "need_install"
      // would fail.
      EXPECT_EQ(r, (Json{{"status", "error"},
                         {"message", qv::tr("m_node_old", {{"v", c.version}})},
                         {"install", "node"}}));
    }
  }
}

// One look at Node.js for the whole program: an install's reset (made on the tool
// manager) is seen by every account's manager.
TEST_F(EngineTest, EveryManagerSeesTheNodeAnInstallPutIn) {
  set_version("v20.11.1\n");
  eng->reset_node_version();
  // This look also makes the manager remember v20.11.1. Without it there would be no old value for
  // the reset below to clear.
  ASSERT_EQ(eng->node_version(), "v20.11.1");
  set_version("v22.12.0\n");
  qv::tool_engine().reset_node_version();
  EXPECT_EQ(eng->node_version(), "v22.12.0");
  EXPECT_EQ(qv::tool_engine().node_version(), "v22.12.0");
}

// The fake records its environment, arguments and working folder in files named after its pid, and
// the test compares those with what the manager should have passed.
TEST_F(EngineTest, StartRunsTheScriptWithTheEngineEnvironment) {
  // The engine gets what it needs and nothing else of the program's environment.
  qvtest::ScopedEnv secret("QV_UNRELATED_SECRET", "s3cret"),
      proxy("HTTPS_PROXY", "http://127.0.0.1:9"), lc("LC_ALL", "C.UTF-8");
  // Set before the start, because the port reaches the engine as APP_PORT in the environment it is
  // started with.
  qv::set_internal_port(43210);
  set_version("v22.12.0\n");
  auto r = eng->start_engine();
  EXPECT_EQ(r.to_json(),
            (Json{{"status", "success"}, {"message", "Starting the WhatsApp engine..."}}));
  ASSERT_TRUE(wait_pids(1));
  pid_t pid = pids()[0];
  EXPECT_EQ(eng->current_pid(), pid);
  EXPECT_TRUE(eng->is_running());
  EXPECT_TRUE(eng->desired());
  // The fake never reports a status, so the state stays where the start put it.
  EXPECT_EQ(eng->state(), "starting");
  EXPECT_EQ(qr_file(), "");
  EXPECT_TRUE(fs::exists(qv::paths().NODE_SCRIPT));
  EXPECT_TRUE(fs::exists(qv::paths().PACKAGE_JSON));

  // The fake writes env, args and cwd in that order. Once the cwd file exists, the other two are
  // complete.
  ASSERT_TRUE(wait_for([&] { return fs::exists(bin() / ("cwd." + std::to_string(pid))); }));
  EXPECT_EQ(read_file(bin() / ("cwd." + std::to_string(pid))),
            qv::paths().BASE_DIR.string() + "\n");
  // The script path is the sole argument; anything added after it would show on the same line.
  EXPECT_EQ(read_file(bin() / ("args." + std::to_string(pid))),
            qv::paths().NODE_SCRIPT.string() + "\n");
  std::string env = "\n" + env_of(pid);  // every line after a line break
  // With a line break on both sides a pair must fill its line: APP_PORT=432101 or X_APP_PORT=43210
  // would not pass for APP_PORT=43210.
  for (const std::string& kv : std::vector<std::string>{
           "APP_PORT=43210", "ENGINE_TOKEN=" + acc->token(),
           "PARENT_PID=" + std::to_string(getpid()), "AUTH_DIR=" + acc->auth_dir.string(),
           "MEDIA_DIR=" + acc->media_dir.string(), "ACCOUNT_ID=a1", "FORCE_COLOR=0",
           "NODE_NO_WARNINGS=1"})
    EXPECT_NE(env.find("\n" + kv + "\n"), std::string::npos) << kv;
  // PATH and HOME differ between machines, so just their names are looked for. The other two were
  // set above and must arrive with their values.
  for (const char* kept :
       {"\nPATH=", "\nHOME=", "\nLC_ALL=C.UTF-8\n", "\nHTTPS_PROXY=http://127.0.0.1:9\n"})
    EXPECT_NE(env.find(kept), std::string::npos) << kept;
  // An upper limit, not a list of what must be there: a proxy or certificate variable may be
  // missing, but a name outside the set fails. A variable newly passed to the engine has to be
  // added here.
  const std::set<std::string> allowed = {"APP_PORT",     "ENGINE_TOKEN",
                                         "PARENT_PID",   "AUTH_DIR",
                                         "MEDIA_DIR",    "ACCOUNT_ID",
                                         "FORCE_COLOR",  "NODE_NO_WARNINGS",
                                         "PATH",         "HOME",
                                         "LANG",         "LANGUAGE",
                                         "TZ",           "HTTP_PROXY",
                                         "HTTPS_PROXY",  "NO_PROXY",
                                         "http_proxy",   "https_proxy",
                                         "no_proxy",     "SSL_CERT_FILE",
                                         "SSL_CERT_DIR", "NODE_EXTRA_CA_CERTS",
                                         "PWD",          "OLDPWD",
                                         "SHLVL",        "_"};  // the last four: the shell's own
  std::istringstream lines(env);
  for (std::string line; std::getline(lines, line);) {
    // The line break put in front of the text makes the first line empty.
    if (line.empty()) continue;
    const std::string name = line.substr(0, line.find('='));
    if (name.starts_with("LC_") || name.starts_with("npm_config_")) continue;
    // QV_UNRELATED_SECRET, set at the top, would be caught here if the manager handed on its whole
    // environment.
    EXPECT_TRUE(allowed.count(name)) << line;
  }
  EXPECT_TRUE(logged("system", "Engine process started (PID " + std::to_string(pid) + ")"));

  // A second start finds it running and changes nothing.
  auto again = eng->start_engine();
  EXPECT_EQ(again.status, "success");
  EXPECT_EQ(again.message, "The WhatsApp engine is already running.");
  EXPECT_EQ(pids().size(), 1u);
}

TEST_F(EngineTest, TwoStartsAtOnceSpawnOneEngine) {
  // Sized before the threads start, and each thread writes its own element, so the vector needs no
  // lock. The joins come before the replies are read.
  std::vector<qv::StatusReply> replies(2);
  std::thread a([&] { replies[0] = eng->start_engine(); });
  std::thread b([&] { replies[1] = eng->start_engine(); });
  a.join();
  b.join();
  // Either thread may win, so the two messages are compared without regard to order.
  std::multiset<std::string> msgs{replies[0].message, replies[1].message};
  EXPECT_EQ(msgs, (std::multiset<std::string>{"Starting the WhatsApp engine...",
                                              "The WhatsApp engine is already running."}));
  ASSERT_TRUE(wait_pids(1));
  EXPECT_EQ(pids().size(), 1u);
}

TEST_F(EngineTest, NodeWithoutAReadableVersionIsAccepted) {
  set_version("node version unknown");
  EXPECT_EQ(eng->start_engine().message, "Starting the WhatsApp engine...");
  EXPECT_TRUE(wait_pids(1));
}

TEST_F(EngineTest, ProcessThatCannotBeCreatedShowsAsError) {
  // The file is still there but can no longer be executed, so the start passes its own checks and
  // fails when the process is created.
  fs::permissions(bin() / "node", fs::perms::owner_read | fs::perms::owner_write);
  auto r = eng->start_engine();
  // The failure does not show in the reply; it shows in the state, the status message and the
  // error log. A caller that looks at the reply alone takes this for a start.
  EXPECT_EQ(r.status, "success");
  EXPECT_EQ(r.message, "Starting the WhatsApp engine...");
  EXPECT_EQ(eng->state(), "error");
  EXPECT_FALSE(eng->is_running());
  // Unlike a refused start, which leaves the engine unwanted, this one was accepted and stays
  // wanted.
  EXPECT_TRUE(eng->desired());
  std::string m = eng->status().message;
  EXPECT_EQ(m.rfind("Could not start the engine: ", 0), 0u) << m;
  EXPECT_NE(m.find("Permission denied"), std::string::npos) << m;
  EXPECT_TRUE(logged("error", m));
}

// ---- the process: output, end, restart -----------------------------------------

TEST_F(EngineTest, OutputLinesReachTheLog) {
  set_mode("garbage");
  ASSERT_TRUE(eng->start_engine().ok());
  // This is the last line with text that the fake prints, so when it is in the log the lines
  // before it are too. It also shows that the word "errors" does not make a line an error.
  ASSERT_TRUE(wait_for([&] { return logged("system", "no errors"); }));
  // The fake prints the bytes 377 and 376 (octal), which are not valid UTF-8; each becomes one
  // U+FFFD, written here as EF BF BD.
  EXPECT_TRUE(logged("system", "\xEF\xBF\xBD\xEF\xBF\xBD bad"));  // bytes replaced, CR LF ends it
  EXPECT_TRUE(logged("system", "second"));                        // a lone CR ends a line
  EXPECT_TRUE(logged("system", "third"));
  EXPECT_TRUE(logged("error", "Connection failed here"));  // marker removed, error word
  // The fake also prints a line of three spaces, which must not become an empty log entry.
  for (const auto& e : logs("system")) EXPECT_FALSE(qv::trim(e.message).empty());
}

TEST_F(EngineTest, OutputFilterSummarisesDecryptNoise) {
  // The filter spaces its summaries by the program clock, so the test moves that clock by hand and
  // feeds the filter directly, without a process.
  qv::PinnedClock clock(qv::make_utc(2024, 5, 1, 10));
  qv::EngineOutputFilter f;
  f.feed("Bad MAC error in session");  // noise wins over the error word
  f.feed("[ENGINE] Failed to decrypt message with prekey");
  f.feed("Closing open session in favor of incoming prekey bundle");
  // The first line gave a summary at once, with a count of 1; the next two were only counted. At
  // exactly 600 seconds there is still no summary, and one second later there is. That one covers
  // the two lines before the wait and the two after it, hence 4.
  clock.advance(std::chrono::seconds(600));
  f.feed("No session found to decrypt message");
  clock.advance(std::chrono::seconds(1));
  f.feed("No matching sessions found for message");
  f.feed("   ");
  // Comes out without its marker and trailing spaces, and as a system line: "errors" is not taken
  // as an error word.
  f.feed("[ENGINE] plain line with errors   ");
  f.feed("unhandled rejection");
  auto sys = logs("system");
  auto errs = logs("error");
  std::vector<std::string> summaries;
  for (const auto& e : sys)
    if (e.message.rfind("WhatsApp could not decrypt ", 0) == 0) summaries.push_back(e.message);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].rfind("WhatsApp could not decrypt 1 message(s)", 0), 0u);
  EXPECT_EQ(summaries[1].rfind("WhatsApp could not decrypt 4 message(s)", 0), 0u);
  EXPECT_TRUE(logged("system", "plain line with errors"));
  // One entry, because "Bad MAC error" was counted as decrypt noise and did not reach the error
  // log.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].message, "unhandled rejection");
  // Two summaries and the plain line; the blank line left nothing.
  EXPECT_EQ(sys.size(), 3u);
}

TEST_F(EngineTest, CleanExitIsNotRestarted) {
  set_mode("clean");
  ASSERT_TRUE(eng->start_engine().ok());
  // The end of the process is noticed in the background, so the test polls. An engine no longer
  // wanted is the sign that its end was handled as final.
  ASSERT_TRUE(wait_for([&] { return !eng->desired(); }));
  EXPECT_EQ(eng->state(), "stopped");
  EXPECT_EQ(qr_file(), "DISCONNECTED");
  EXPECT_TRUE(logged("system", "Engine process exited (code 0)"));
  EXPECT_EQ(eng->restarts_scheduled(), 0u);
}

TEST_F(EngineTest, CrashLoopStopsAfterFiveRestarts) {
  // Ends that are not right after the start (none counts as quick here).
  auto t = qv::EngineTimings{};
  t.restart_delay = std::chrono::milliseconds(20);
  t.quick_exit = std::chrono::milliseconds(0);
  eng->set_timings(t);
  set_mode("crash");
  ASSERT_TRUE(eng->start_engine().ok());
  // With no end counted as quick, "error" here means that the manager gave up. After quick ends it
  // shows the same state but goes on trying.
  ASSERT_TRUE(wait_for([&] { return eng->state() == "error"; }));
  EXPECT_EQ(eng->status().message, "The engine keeps stopping. Check the Logs tab.");
  EXPECT_FALSE(eng->desired());
  // The first start and five restarts make six processes.
  EXPECT_EQ(pids().size(), 6u);
  EXPECT_EQ(eng->restarts_scheduled(), 5u);
  EXPECT_TRUE(logged("error", "Engine process exited (code 1)"));
  EXPECT_TRUE(logged("error", "boom failed"));
  for (pid_t p : pids()) EXPECT_TRUE(wait_for([&] { return qvtest::pid_gone(p); })) << p;

  // The restart times are kept: a user start that crashes again stops at once.
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(wait_pids(7));
  ASSERT_TRUE(wait_for([&] { return !eng->desired(); }));
  EXPECT_EQ(eng->state(), "error");
  // One process more than the six before: the new start got no restart of its own.
  EXPECT_EQ(pids().size(), 7u);
}

TEST_F(EngineTest, AnEngineThatEndsRightAfterEveryStartShowsWhyAndWaitsLongerEachTime) {
  auto t = qv::EngineTimings{};
  // Each wait lasts long enough for the test to see it also on a slow machine.
  t.restart_delay = std::chrono::milliseconds(60);
  // Doubling 60 ms gives 120 and then 240; the next doubling, 480, is held at this ceiling.
  t.max_restart_delay = std::chrono::milliseconds(240);
  eng->set_timings(t);
  set_mode("crash");
  ASSERT_TRUE(eng->start_engine().ok());
  // Two quick ends restart as before; from the third the engine shows as an error
  // with its last output line, and the waits double up to the ceiling.
  ASSERT_TRUE(wait_for([&] { return eng->state() == "error"; }));
  // The fake prints "[ENGINE] boom failed", and the message quotes it without the marker. The wait
  // is a fraction of a second and is shown as 1, not 0.
  EXPECT_EQ(
      eng->status().message,
      "The WhatsApp engine stops right after it starts (boom failed). Trying again in 1 seconds.");
  EXPECT_TRUE(logged("error",
                     "The WhatsApp engine stops right after it starts (boom failed)."
                     " Trying again in 1 seconds."));
  // Every wait the engine sets, in order: each one is watched while it lasts, so
  // none is missed when the engine restarts twice between two looks.
  std::vector<long long> waits;
  const std::size_t seen = pids().size();
  ASSERT_TRUE(wait_for([&] {
    // The delay is read while the engine shows as an error, so the two early restarts, which do
    // not show that way, add nothing to the list.
    if (eng->restarts_scheduled() > 0 && eng->state() == "error") {
      const long long d = eng->last_restart_delay().count();
      // Repeated looks at the same wait add one entry. Several waits of 240 ms in a row also count
      // once, so the list shows the steps and not the number of restarts.
      if (waits.empty() || waits.back() != d) waits.push_back(d);
    }
    // Reaching the ceiling is not enough: five more processes must have started since `seen`,
    // which shows that the crash limit of the test above does not end this loop.
    return !waits.empty() && waits.back() == 240 && pids().size() >= seen + 5;
  }));
  // Never given up, never beyond the ceiling, never shorter than the one before.
  EXPECT_TRUE(eng->desired());
  for (std::size_t i = 1; i < waits.size(); ++i) EXPECT_GE(waits[i], waits[i - 1]);
  EXPECT_EQ(waits.back(), 240);
  // The step between must be there; a jump from 60 straight to 240 would pass the order check
  // above.
  EXPECT_TRUE(std::find(waits.begin(), waits.end(), 120) != waits.end())
      << ::testing::PrintToString(waits);
  // This loop does not end by itself, so the test has to stop it.
  ASSERT_TRUE(eng->stop_engine().ok());
}

TEST_F(EngineTest, RestartFollowsACrashWhileWanted) {
  // The fake has no branch for "hold", so it falls through to waiting for "exit_now" and ends with
  // the code written there.
  set_mode("hold");
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(wait_pids(1));
  eng->update_status(Json{{"state", "connected"}});
  exit_engine(3);  // code 3 in state "connected" is a crash like any other
  // The fake deletes "exit_now" before it exits, so the second process does not read the old code
  // and stays up.
  ASSERT_TRUE(wait_pids(2));
  EXPECT_EQ(eng->restarts_scheduled(), 1u);
  EXPECT_TRUE(wait_for([&] { return eng->is_running(); }));
  EXPECT_EQ(qr_file(), "");  // the new process cleared it
}

TEST_F(EngineTest, FinalEndsAreNotRestarted) {
  struct Case {
    // The report has to arrive before the process ends, because it makes the end final. Code 3
    // alone does not: after "connected" the same code leads to a restart.
    Json report;
    int code;
    const char* state;
  } cases[] = {
      {{{"state", "error"}, {"code", "forbidden"}}, 3, "error"},
      {{{"state", "logged_out"}}, 1, "logged_out"},
      {{{"state", "conflict"}}, 2, "conflict"},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    set_mode("hold");
    ASSERT_TRUE(eng->start_engine().ok());
    // Each round adds exactly one process, so the count to wait for is the round's number; an
    // unwanted restart would show in the total after the loop.
    ASSERT_TRUE(wait_pids(++n));
    eng->update_status(c.report);
    exit_engine(c.code);
    ASSERT_TRUE(wait_for([&] { return !eng->desired(); })) << c.state;
    EXPECT_EQ(eng->state(), c.state);
    EXPECT_EQ(qr_file(), "DISCONNECTED");  // from the report; the end leaves it
    EXPECT_EQ(eng->restarts_scheduled(), 0u);
  }
  EXPECT_EQ(pids().size(), n);
}

TEST_F(EngineTest, CrashWithAutomaticRestartOffStops) {
  acc->db().tx([](Json& d) { d["settings"]["auto_restart_engine"] = false; });
  set_mode("crash");
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(wait_for([&] { return !eng->desired(); }));
  // With restarts switched off a crash ends as "stopped", not as "error", although the exit code
  // was 1.
  EXPECT_EQ(eng->state(), "stopped");
  EXPECT_EQ(qr_file(), "DISCONNECTED");
  EXPECT_EQ(pids().size(), 1u);
}

TEST_F(EngineTest, StopCancelsAPendingRestart) {
  ASSERT_NO_FATAL_FAILURE(crash_into_pending_restart());
  EXPECT_EQ(eng->status().message, "The engine stopped. Restarting automatically in 5 seconds...");
  EXPECT_EQ(eng->stop_engine().message, "Bot stopped. The WhatsApp session is kept.");
  // The waiting restart has woken and made its check. Looking earlier would prove little, since
  // that restart could still have started an engine afterwards.
  ASSERT_TRUE(wait_for([&] { return eng->restart_checks() == 1; }));
  EXPECT_FALSE(eng->is_running());
  EXPECT_EQ(eng->state(), "stopped");
  EXPECT_EQ(pids().size(), 1u);
}

TEST_F(EngineTest, StartDuringAPendingRestartLeavesOneEngine) {
  ASSERT_NO_FATAL_FAILURE(crash_into_pending_restart());
  // The fake reads its mode once, at its start, so this affects the next process.
  set_mode("hold");
  EXPECT_EQ(eng->start_engine().message, "Starting the WhatsApp engine...");
  // The old restart must have had its turn before the processes are counted; otherwise a second
  // engine could still appear after the check.
  ASSERT_TRUE(wait_for([&] { return eng->restart_checks() == 1; }));
  ASSERT_TRUE(wait_pids(2));
  EXPECT_EQ(eng->current_pid(), pids()[1]);
  EXPECT_TRUE(eng->is_running());
  EXPECT_EQ(pids().size(), 2u);
}

// ---- stop and logout ------------------------------------------------------------

TEST_F(EngineTest, StopOfAnEngineThatNeverRan) {
  // A value no engine writes, so "DISCONNECTED" below must come from the stop itself.
  write_file(acc->qr_file, "x");
  auto r = eng->stop_engine();
  EXPECT_EQ(r.to_json(), (Json{{"status", "success"},
                               {"message", "Bot stopped. The WhatsApp session is kept."}}));
  EXPECT_EQ(eng->state(), "stopped");
  EXPECT_EQ(qr_file(), "DISCONNECTED");
}

TEST_F(EngineTest, StopKeepsTheSessionAndTheLinkedAccount) {
  set_mode("hold");
  fs::create_directories(acc->auth_dir);
  write_file(acc->auth_dir / "creds.json", "{}");
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(wait_pids(1));
  eng->update_status(
      Json{{"state", "connected"}, {"me", {{"id", "923001234567:5@s.whatsapp.net"}}}});
  // An error report after the connection leaves a message and a code behind. The stop must keep
  // both, along with the linked identity, and clear the connection time.
  eng->update_status(Json{{"state", "error"}, {"code", "x"}, {"message", "m"}});
  (void)eng->stop_engine();
  auto s = eng->status();
  EXPECT_EQ(s.state, "stopped");
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.me["id"], "923001234567:5@s.whatsapp.net");
  EXPECT_EQ(s.message, "m");
  EXPECT_EQ(s.err_code, "x");
  EXPECT_TRUE(s.has_session);
  EXPECT_EQ(s.connected_since, std::nullopt);
  EXPECT_TRUE(wait_for([&] { return qvtest::pid_gone(pids()[0]); }));
}

TEST_F(EngineTest, StopKillsAnEngineThatIgnoresTheRequest) {
  pid_t pid = 0;
  ASSERT_NO_FATAL_FAILURE(start_stubborn(std::chrono::milliseconds(200), pid));
  auto began = std::chrono::steady_clock::now();
  (void)eng->stop_engine();
  // A lower bound: the stop gave the engine its full 200 ms before killing it.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
  // A killed child that has not been waited for still answers kill(pid, 0). pid_gone needs ESRCH,
  // so this also shows that the manager collected it.
  EXPECT_TRUE(wait_for([&] { return qvtest::pid_gone(pid); }));  // killed and reaped
  // Nothing of its process group is left either.
  EXPECT_TRUE(wait_for([&] { return kill(-pid, 0) != 0; }));
  EXPECT_EQ(eng->state(), "stopped");
}

TEST_F(EngineTest, StartDuringAStopWaitsForIt) {
  pid_t old = 0;
  ASSERT_NO_FATAL_FAILURE(start_stubborn(std::chrono::milliseconds(400), old));
  std::thread stopper([&] { (void)eng->stop_engine(); });
  // The stop withdraws the wish for an engine before the old process is gone. With 400 ms until
  // the kill, the start below falls inside the stop.
  ASSERT_TRUE(wait_for([&] { return !eng->desired(); }));
  set_mode("hold");
  auto r = eng->start_engine();  // waits until the stop has ended the old engine
  stopper.join();
  EXPECT_EQ(r.message, "Starting the WhatsApp engine...");
  EXPECT_TRUE(qvtest::pid_gone(old) || wait_for([&] { return qvtest::pid_gone(old); }));
  ASSERT_TRUE(wait_pids(2));
  EXPECT_EQ(eng->current_pid(), pids()[1]);
  EXPECT_TRUE(eng->is_running());
  EXPECT_EQ(eng->state(), "starting");
}

TEST_F(EngineTest, LogoutOfAConnectedEngineWaitsForItToLeave) {
  set_mode("hold");
  write_file(acc->auth_dir / "creds.json", "{}");
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(wait_pids(1));
  // Logout hands a command to a connected engine; in other states it goes straight to ending the
  // process.
  eng->update_status(Json{{"state", "connected"}, {"me", {{"id", "1@s.whatsapp.net"}}}});
  qv::StatusReply r;
  // logout() blocks until the engine has left, so it runs on its own thread while the test plays
  // the engine: it collects the command, then lets the fake exit. `r` is read after the join.
  std::thread t([&] { r = eng->logout(); });
  // The engine's poll collects the command once and leaves.
  ASSERT_TRUE(wait_for([&] {
    auto c = eng->pop_command();
    return c && *c == "logout";
  }));
  EXPECT_EQ(eng->pop_command(), std::nullopt);
  auto began = std::chrono::steady_clock::now();
  exit_engine(0);
  t.join();
  // The fixture's logout grace is 3000 ms. A return within 2500 means that the exit ended the
  // wait, not the grace running out.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2500));
  EXPECT_EQ(r.to_json(),
            (Json{{"status", "success"}, {"message", "WhatsApp logged out and session cleared."}}));
  auto s = eng->status();
  EXPECT_EQ(s.state, "logged_out");
  EXPECT_EQ(s.me, Json::object());
  EXPECT_FALSE(s.has_session);
  EXPECT_FALSE(fs::exists(acc->auth_dir));
  EXPECT_EQ(qr_file(), "DISCONNECTED");
  EXPECT_TRUE(logged("system", "WhatsApp session logged out and cleared."));
  EXPECT_TRUE(logged("activity", "WhatsApp logged out from the software"));
}

TEST_F(EngineTest, LogoutEndsAnEngineThatStays) {
  auto t = qv::EngineTimings{};
  t.logout_grace = std::chrono::milliseconds(300);
  t.logout_step = std::chrono::milliseconds(20);
  eng->set_timings(t);
  set_mode("hold");
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(wait_pids(1));
  eng->update_status(Json{{"state", "connected"}});
  auto began = std::chrono::steady_clock::now();
  (void)eng->logout();
  // The fake stays up and nobody collects the command, so the full 300 ms of grace must pass
  // before the process is ended.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(300));
  EXPECT_TRUE(wait_for([&] { return qvtest::pid_gone(pids()[0]); }));
  EXPECT_EQ(eng->pop_command(), std::nullopt);  // never collected: dropped
  EXPECT_EQ(eng->state(), "logged_out");
}

TEST_F(EngineTest, LogoutWithoutAConnectedEngineSendsNoCommand) {
  set_mode("hold");
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(wait_pids(1));
  // An engine showing a QR code is running but not connected, so there is no linked session for it
  // to log out of.
  eng->update_status(Json{{"state", "qr"}, {"qr", "code"}});
  write_file(acc->auth_dir / "creds.json", "{}");
  (void)eng->logout();
  EXPECT_TRUE(wait_for([&] { return qvtest::pid_gone(pids()[0]); }));
  EXPECT_FALSE(fs::exists(acc->auth_dir));
  EXPECT_FALSE(eng->status().has_qr);
  // No engine at all, twice, and no session folder: still success with both lines.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(eng->logout().message, "WhatsApp logged out and session cleared.");
    EXPECT_EQ(eng->state(), "logged_out");
  }
  int lines = 0;
  for (const auto& e : logs("system"))
    lines += e.message == "WhatsApp session logged out and cleared.";
  // One line from the logout with an engine and one from each of the two without.
  EXPECT_EQ(lines, 3);
}

// ---- status reports -------------------------------------------------------------

TEST_F(EngineTest, FreshStatus) {
  // The whole object is compared, so a field added to the status must be added here. An unset
  // connection time is sent as null, not left out.
  EXPECT_EQ(eng->status().to_json(), (Json{{"state", "stopped"},
                                           {"running", false},
                                           {"message", ""},
                                           {"err_code", ""},
                                           {"me", Json::object()},
                                           {"connected_since", nullptr},
                                           {"has_qr", false},
                                           {"has_session", false}}));
}

TEST_F(EngineTest, StatusReportsMoveTheState) {
  // Each step: a report, then the fields it should leave.
  struct Step {
    // The steps build on each other: the manager is not reset between them, so inserting or moving
    // one changes what later ones should expect.
    Json report;
    const char* state;
    bool has_qr;
    const char* message;
    const char* err_code;
    bool me_kept;  // me still the connected identity
    bool since;    // connected_since set
    const char* qr_file;
  };
  Json me = {{"id", "923001234567:5@s.whatsapp.net"}, {"name", "Shop"}};
  // "reconnecting" is ignored while a QR code is shown, so the code stays visible, but is taken
  // once connected. "connected" clears the message and keeps the old error code; the later
  // conflict report, which has no code, empties it. An unknown or missing state changes no field.
  Step steps[] = {
      {{{"state", "qr"}, {"qr", "Q1"}}, "qr", true, "", "", false, false, "Q1"},
      {{{"state", "reconnecting"}}, "qr", true, "", "", false, false, "Q1"},
      {{{"state", "starting"}}, "starting", true, "", "", false, false, "Q1"},
      {{{"state", "connected"}, {"me", me}}, "connected", false, "", "", true, true, "CONNECTED"},
      {{{"state", "reconnecting"}}, "reconnecting", false, "", "", true, false, "CONNECTED"},
      {{{"state", "connected"}, {"me", me}}, "connected", false, "", "", true, true, "CONNECTED"},
      {{{"state", "error"}, {"code", "forbidden"}, {"message", "restricted"}},
       "error",
       false,
       "restricted",
       "forbidden",
       true,
       true,
       "DISCONNECTED"},
      {{{"state", "connected"}, {"me", me}},
       "connected",
       false,
       "",
       "forbidden",
       true,
       true,
       "CONNECTED"},
      {{{"state", "conflict"}, {"message", "elsewhere"}},
       "conflict",
       false,
       "elsewhere",
       "",
       true,
       true,
       "DISCONNECTED"},
      {{{"state", "bogus"}, {"message", "ignored"}},
       "conflict",
       false,
       "elsewhere",
       "",
       true,
       true,
       "DISCONNECTED"},
      {{{"message", "no state"}}, "conflict", false, "elsewhere", "", true, true, "DISCONNECTED"},
      {{{"state", "logged_out"}, {"code", "401"}},
       "logged_out",
       false,
       "",
       "401",
       false,
       true,
       "DISCONNECTED"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const auto& s = steps[i];
    eng->update_status(s.report);
    auto st = eng->status();
    EXPECT_EQ(st.state, s.state) << i;
    EXPECT_EQ(st.has_qr, s.has_qr) << i;
    EXPECT_EQ(st.message, s.message) << i;
    EXPECT_EQ(st.err_code, s.err_code) << i;
    EXPECT_EQ(st.me == me, s.me_kept) << i;
    EXPECT_EQ(st.connected_since.has_value(), s.since) << i;
    EXPECT_EQ(qr_file(), s.qr_file) << i;
  }
  EXPECT_TRUE(logged("activity", "WhatsApp connected as +923001234567"));
  EXPECT_TRUE(logged("activity", "WhatsApp logged out"));
  EXPECT_TRUE(logged("error", "Status: conflict - elsewhere"));
  EXPECT_TRUE(logged("error", "Status: error - restricted"));
  // A report that changes nothing is still logged, with its state as it came; a missing state
  // leaves the place before the dash empty.
  EXPECT_TRUE(logged("system", "Status: bogus - ignored"));
  EXPECT_TRUE(logged("system", "Status:  - no state"));
  EXPECT_TRUE(logged("system", "Status: logged_out"));

  // Without "me" the identity from earlier is not reused: it becomes an empty object, and the log
  // line has no number.
  eng->update_status(Json{{"state", "connected"}});
  EXPECT_EQ(eng->status().me, Json::object());
  EXPECT_TRUE(logged("activity", "WhatsApp connected"));
  // A "qr" report without a code empties the QR file and offers no image.
  eng->update_status(Json{{"state", "qr"}});
  EXPECT_EQ(qr_file(), "");
  EXPECT_FALSE(eng->status().has_qr);
  EXPECT_FALSE(eng->qr_image());
}

// ---- requests and the command ------------------------------------------------------

TEST_F(EngineTest, RequestsWaitWithoutDuplicatesAndWithinTheCap) {
  eng->request("refresh_lists");
  eng->request("refresh_lists");
  eng->request_avatar("1@s.whatsapp.net");
  eng->request_avatar("1@s.whatsapp.net");
  eng->request_avatar("2@s.whatsapp.net");
  // The order of asking is kept, and a repeat is dropped by its whole content: two avatar requests
  // for different chats both stay.
  EXPECT_EQ(eng->pop_requests(), (Json{{{"type", "refresh_lists"}},
                                       {{"type", "avatar"}, {"jid", "1@s.whatsapp.net"}},
                                       {{"type", "avatar"}, {"jid", "2@s.whatsapp.net"}}}));
  EXPECT_EQ(eng->pop_requests(), Json::array());

  // 49 avatar requests and one refresh make 50, so the next avatar request finds the queue full.
  for (int i = 0; i < 49; ++i) eng->request_avatar(std::to_string(i) + "@s.whatsapp.net");
  eng->request("refresh_lists");
  eng->request_avatar("new@s.whatsapp.net");  // 50 waiting: dropped
  EXPECT_EQ(eng->pop_requests().size(), 50u);
  for (int i = 0; i < 50; ++i) eng->request_avatar(std::to_string(i) + "@s.whatsapp.net");
  // The cap holds back avatar requests; a list refresh gets in even when 50 are waiting.
  eng->request("refresh_lists");  // still added, 51st
  Json all = eng->pop_requests();
  // An ASSERT, because the next line reads element 50.
  ASSERT_EQ(all.size(), 51u);
  EXPECT_EQ(all[50], (Json{{"type", "refresh_lists"}}));
  // Requests and the command are kept apart: none of the requests above shows up as a command.
  EXPECT_EQ(eng->pop_command(), std::nullopt);
}
