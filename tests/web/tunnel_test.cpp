// The public link: the tunnel client's launch, readiness, loss, restart and stop,
// against the stand-in client.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "accounts/account_manager.hpp"
#include "web/tunnel_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using qv::Json;
using Tunnel = qvtest::TunnelFixture;

// Covers one whole launch: the arguments, environment, working directory and descriptors the
// client recorded, then the reported status, and last a search for the plain token in the places
// it must not reach.
TEST_F(Tunnel, LaunchesWithTheExactCommandLineAndTheTokenOnlyInItsEnvironment) {
  creds("ready_after=100;print_ready");
  ::setenv("TUNNEL_TOKEN", "inherited-value", 1);
  // The client goes online: it gets the proxy, and nothing unrelated of ours.
  ::setenv("QV_UNRELATED_SECRET", "s3cret", 1);
  ::setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
  // The variables are set only around the launch and removed before the first assertion, so a
  // failed ASSERT cannot leave them behind for later tests.
  auto r = tunnel().start(site().port());
  ::unsetenv("TUNNEL_TOKEN");
  ::unsetenv("QV_UNRELATED_SECRET");
  ::unsetenv("HTTPS_PROXY");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, qv::tr("m_tunnel_starting"));
  ASSERT_TRUE(state_is("running"));
  auto rec = record();
  std::vector<std::string> args;
  // A multimap keeps equal keys in insertion order, so this comparison also checks the order of
  // the arguments.
  for (auto [it, end] = rec.equal_range("arg"); it != end; ++it) args.push_back(it->second);
  EXPECT_EQ(args, (std::vector<std::string>{
                      (bin() / "cloudflared").string(), "tunnel", "--no-autoupdate", "--metrics",
                      "127.0.0.1:" + std::to_string(tunnel().metrics_port()), "run"}));
  // Only entries holding the marker are gathered, so the check fails if the token shows up in a
  // second variable as well.
  std::vector<std::string> tokens;
  for (auto [it, end] = rec.equal_range("env"); it != end; ++it)
    if (it->second.find(MARKER) != std::string::npos) tokens.push_back(it->second);
  EXPECT_EQ(tokens, std::vector<std::string>{"TUNNEL_TOKEN=" + std::string(MARKER) +
                                             "|ready_after=100;print_ready"});
  std::set<std::string> env_names;
  for (auto [it, end] = rec.equal_range("env"); it != end; ++it)
    env_names.insert(it->second.substr(0, it->second.find('=')));
  EXPECT_TRUE(env_names.count("HTTPS_PROXY"));
  EXPECT_TRUE(env_names.count("PATH"));
  EXPECT_FALSE(env_names.count("QV_UNRELATED_SECRET"));
  EXPECT_FALSE(env_names.count("QEL_KEY_DIR"));
  EXPECT_EQ(rec.find("cwd")->second, qv::paths().BASE_DIR.string());
  EXPECT_EQ(rec.find("stdin_null")->second, "1");
  // No descriptor of ours reaches the client: not the website's listening socket.
  for (auto [it, end] = rec.equal_range("fd"); it != end; ++it) ADD_FAILURE() << it->second;

  Json st = tunnel().status();
  // The keys are gathered in iteration order and compared as a list, so their order counts as well
  // as their names.
  std::vector<std::string> keys;
  for (const auto& [k, v] : st.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"state", "url", "message", "host", "installed",
                                            "started_at"}));
  EXPECT_EQ(st["url"], "https://shop.names.test");
  EXPECT_EQ(st["installed"], true);
  EXPECT_TRUE(st["started_at"].is_string());
  // The ready line and the watch both see it: online once.
  std::this_thread::sleep_for(200ms);
  // The 200 ms pause spans about five polls of 40 ms, time enough for a second announcement to
  // show.
  EXPECT_EQ(count("tunnel", "info", "Public website address: https://shop.names.test"), 1u);
  EXPECT_EQ(activity("Website is online at https://shop.names.test"), 1u);

  // With the client running, the website gets its configured port back.
  int configured = site().port();
  set({{"web_port", configured}});
  // A client that had inherited the listening socket would keep the port busy, and the website
  // could not return to it while the client runs.
  site().stop();
  site().start();
  EXPECT_EQ(site().port(), configured);
  EXPECT_TRUE(lines("web", "warn").empty());

  // The plain token is nowhere but the client's environment.
  EXPECT_EQ(st.dump().find(MARKER), std::string::npos);
  EXPECT_EQ(acc->db().snapshot().dump().find(MARKER), std::string::npos);
  for (auto kind : qv::LOG_KINDS)
    for (const auto& e : qv::log_book().entries_after(kind, 0))
      EXPECT_EQ(e.message.find(MARKER), std::string::npos) << e.message;
  for (const auto& f : fs::recursive_directory_iterator(qv::paths().BASE_DIR)) {
    if (!f.is_regular_file() || f.path().parent_path() == bin()) continue;
    EXPECT_EQ(qvtest::read_file(f.path()).find(MARKER), std::string::npos) << f.path();
  }
}

// Each case breaks one condition of a start and expects its message, with the state still
// "stopped" and no process. A missing name and a missing token give the same message.
TEST_F(Tunnel, RefusalsChangeNothing) {
  struct Case {
    std::string host, script, entry_status, want;
    bool client = true;
  };
  std::vector<Case> cases = {
      {"", "x", "", "m_sub_need_name"},
      {"shop.names.test", "", "", "m_sub_need_name"},
      {"shop.names.test", "x", "disabled", "m_sub_disabled"},
      {"shop.names.test", "x", "", "m_tunnel_missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    if (c.client)
      install_fake();
    else
      fs::remove(bin() / "cloudflared");
    set({{"web_sub_host", c.host},
         {"web_sub_token", c.script.empty() ? "" : qv::hide_secret(Json(c.script))}});
    // The names service is replaced by a function that reports the case's status, and the sub_get
    // call below is what brings that status in.
    qv::SITE_NAMES().set_transport([&](const Json&) -> std::optional<Json> {
      return Json{{"subdomains", {{{"acc_id", "a1"}, {"status", c.entry_status}}}}};
    });
    qv::SITE_NAMES().sub_call("sub_get", *acc);
    // sub_get cleared the name when the entry had no host: put it back.
    set({{"web_sub_host", c.host},
         {"web_sub_token", c.script.empty() ? "" : qv::hide_secret(Json(c.script))}});
    auto r = tunnel().start(site().port());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, qv::tr(c.want));
    EXPECT_EQ(tunnel().state(), "stopped");
    EXPECT_EQ(tunnel().pid(), -1);
  }
  // A stored token that cannot be opened reads as none.
  install_fake();
  set({{"web_sub_host", "shop.names.test"}, {"web_sub_token", "enc:AAAAbroken"}});
  // The port is arbitrary, since the start is refused over the credentials.
  EXPECT_EQ(tunnel().start(1).message, qv::tr("m_sub_need_name"));
}

TEST_F(Tunnel, TwoStartsAtOnceLaunchOneClient) {
  creds("");
  // The vector has its full size before the threads start, so each writes its own slot and nothing
  // is reallocated under them.
  std::vector<qv::SvcResult> results(2);
  std::thread a([&] { results[0] = tunnel().start(site().port()); });
  std::thread b([&] { results[1] = tunnel().start(site().port()); });
  a.join();
  b.join();
  // The client writes its record after it has been launched, so the file can appear later than
  // start() returns.
  ASSERT_TRUE(qvtest::wait_for([&] { return fs::exists(bin() / "last-record.txt"); }));
  // Either thread may win, so both lists are sorted before they are compared.
  std::vector<std::string> msgs{results[0].message, results[1].message};
  std::sort(msgs.begin(), msgs.end());
  std::vector<std::string> want{qv::tr("m_tunnel_already"), qv::tr("m_tunnel_starting")};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(msgs, want);
  int records = 0;
  for (const auto& f : fs::directory_iterator(bin()))
    if (f.path().filename().string().starts_with("record-")) ++records;
  EXPECT_EQ(records, 1);
}

TEST_F(Tunnel, OutputLinesAreLoggedByWeightAndBadOutputIsHarmless) {
  // The script covers both weights: ERR as a word of its own and "Error" become warnings, while
  // ERR inside "xERRx" stays info. The client then exits after 300 ms, which brings the "error"
  // state awaited below.
  creds(
      "print=2026 ERR failed to dial;print=Some Error here;print=xERRx plain;print=   ;garbage;"
      "exit_after=300");
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  ASSERT_TRUE(state_is("error"));
  EXPECT_EQ(count("tunnel", "warn", "2026 ERR failed to dial"), 1u);
  EXPECT_EQ(count("tunnel", "warn", "Some Error here"), 1u);
  EXPECT_EQ(count("tunnel", "info", "xERRx plain"), 1u);
  // The three bytes are the UTF-8 form of U+FFFD, the replacement character, so invalid output is
  // logged as valid text.
  EXPECT_EQ(count("tunnel", "info", "bad bytes \xEF\xBF\xBD"), 1u);
  // The endless line arrives cut into capped pieces, the last without a newline.
  std::size_t pieces = 0;
  // An empty message would pass this test too, so a blank output line logged as empty would upset
  // the count.
  for (const auto& m : lines("tunnel", "info"))
    if (m.find_first_not_of('x') == std::string::npos) ++pieces;
  // Division rounded up: a cap of 3000 would give 42999 / 3000 = 14, thirteen full pieces and one
  // of 1000.
  EXPECT_EQ(pieces, (40000 + qv::TUNNEL_LINE_CAP - 1) / qv::TUNNEL_LINE_CAP);
}

// The client process lives on when its connection drops, so the start time stays while the address
// is cleared. After 60 s only the message changes; the state remains "starting".
TEST_F(Tunnel, LostConnectionGoesBackToStartingWithOneWarning) {
  creds("ready_after=50;drop_after=300");
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  ASSERT_TRUE(state_is("running"));
  std::string since = tunnel().status()["started_at"];
  ASSERT_TRUE(state_is("starting"));
  Json st = tunnel().status();
  EXPECT_EQ(st["url"], "");
  EXPECT_EQ(st["message"], qv::tr("m_tunnel_starting"));
  EXPECT_EQ(st["started_at"], since);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(count("tunnel", "warn", "Connection to Cloudflare lost"), 1u);
  // The fake clock still stands at 0, so however long the test really takes, the 60 s warning
  // cannot be due.
  EXPECT_EQ(count("tunnel", "warn", "after 60 s"), 0u);
  // Past 60 s on the watch's clock, the next failed poll warns once.
  qvtest::fake_seconds() = 61;
  ASSERT_TRUE(qvtest::wait_for([&] { return count("tunnel", "warn", "after 60 s") == 1; }));
  EXPECT_EQ(tunnel().status()["message"], qv::tr("m_tunnel_timeout"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(count("tunnel", "warn", "after 60 s"), 1u);
  EXPECT_EQ(tunnel().state(), "starting");
}

TEST_F(Tunnel, NoWarningAtExactlySixtySecondsAndOnlyOnceAfter) {
  creds("");
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  // The watch reads its start time before the clock moves.
  ASSERT_TRUE(qvtest::wait_for([] { return qvtest::clock_reads() > 0; }));
  // The limit is strict: 60.0 on the clock is not yet late and 60.5 is. The 300 ms pause gives the
  // watch several polls at the exact limit.
  qvtest::fake_seconds() = 60.0;
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(count("tunnel", "warn", "after 60 s"), 0u);
  EXPECT_EQ(tunnel().status()["message"], qv::tr("m_tunnel_starting"));
  qvtest::fake_seconds() = 60.5;
  ASSERT_TRUE(qvtest::wait_for([&] { return count("tunnel", "warn", "after 60 s") == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(count("tunnel", "warn", "after 60 s"), 1u);
  EXPECT_EQ(tunnel().state(), "starting");
}

TEST_F(Tunnel, AnUnexpectedExitRestartsOnTheSamePortUnlessStoppedOrUnnamed) {
  // The script comes with the token, so a relaunched client also exits after 150 ms. The later
  // wait for "error" relies on that.
  creds("exit_after=150");
  int port = site().port();
  ASSERT_TRUE(tunnel().start(port).ok);
  pid_t first = tunnel().pid();
  ASSERT_TRUE(state_is("error"));
  Json st = tunnel().status();
  EXPECT_EQ(st["message"], qv::tr("m_tunnel_dropped"));
  EXPECT_EQ(st["url"], "");
  EXPECT_TRUE(st["started_at"].is_null());
  // The state may turn before the watch thread writes its line.
  EXPECT_TRUE(
      qvtest::wait_for([&] { return count("tunnel", "error", "stopped unexpectedly") == 1; }));
  // 300 ms later it is launched again, for the same website port.
  ASSERT_TRUE(qvtest::wait_for([&] { return tunnel().pid() > 0 && tunnel().pid() != first; }));
  EXPECT_TRUE(qvtest::wait_for(
      [&] { return count("tunnel", "info", "Starting the Cloudflare tunnel again...") == 1; }));
  EXPECT_EQ(tunnel().port(), port);

  // A stop within the delay: no restart.
  ASSERT_TRUE(state_is("error"));
  tunnel().stop();
  // 700 ms is more than twice the 300 ms restart delay, so a restart that was still pending would
  // have shown up.
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(tunnel().state(), "stopped");
  EXPECT_EQ(tunnel().pid(), -1);

  // Credentials removed within the delay: no restart.
  ASSERT_TRUE(tunnel().start(port).ok);
  ASSERT_TRUE(state_is("error"));
  set({{"web_sub_token", ""}});
  std::this_thread::sleep_for(700ms);
  // Without credentials the restart is dropped, but the state stays "error", unlike after a stop.
  EXPECT_EQ(tunnel().state(), "error");
  EXPECT_EQ(tunnel().pid(), -1);
}

// The client ignores the polite request and has a child of its own, so stop() must go on to force
// and must reach the child too.
TEST_F(Tunnel, StopEndsAClientThatIgnoresTheRequestAndItsChild) {
  creds("ignore_term;child;ready_after=50");
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  ASSERT_TRUE(state_is("running"));
  pid_t pid = tunnel().pid();
  fs::path child_file = bin() / ("child-" + std::to_string(pid) + ".txt");
  // The child's pid is known only from this file, which has to be read before the stop.
  ASSERT_TRUE(qvtest::wait_for([&] { return fs::exists(child_file); }));
  pid_t child = std::stoi(qvtest::read_file(child_file));
  auto r = tunnel().stop();
  EXPECT_EQ(r.message, qv::tr("m_tunnel_stopped"));
  Json st = tunnel().status();
  EXPECT_EQ(st["state"], "stopped");
  EXPECT_EQ(st["url"], "");
  EXPECT_EQ(st["message"], "");
  // The child's end may come a little after stop() returns, hence the wait; alive() already counts
  // a zombie as gone.
  EXPECT_TRUE(qvtest::wait_for([&] { return !alive(child); }));
  // The pause outlasts the 300 ms restart delay, which shows that a requested stop is neither
  // reported as a loss nor followed by a relaunch.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(tunnel().state(), "stopped");
  EXPECT_EQ(count("tunnel", "error", "stopped unexpectedly"), 0u);
  // A stop with nothing running still answers and logs.
  auto before = count("tunnel", "info", "Cloudflare tunnel stopped");
  EXPECT_TRUE(tunnel().stop().ok);
  EXPECT_EQ(count("tunnel", "info", "Cloudflare tunnel stopped"), before + 1);
}

TEST_F(Tunnel, SetHostMovesTheAddressOfARunningTunnelOnly) {
  creds("ready_after=200");
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  // Before the client is ready the new host is kept but no address is shown; it appears once the
  // state is "running".
  tunnel().set_host("new.names.test");
  EXPECT_EQ(tunnel().status()["url"], "");
  ASSERT_TRUE(state_is("running"));
  EXPECT_EQ(tunnel().status()["url"], "https://new.names.test");
  // An empty host in between must not keep a later name from taking effect on the running tunnel.
  tunnel().set_host("");
  tunnel().set_host("third.names.test");
  EXPECT_EQ(tunnel().status()["url"], "https://third.names.test");
  // The status looks for the file at the time of the call, so "installed" turns false even though
  // a client was launched from it.
  fs::remove(bin() / "cloudflared");
  EXPECT_EQ(tunnel().status()["installed"], false);
}

}  // namespace
