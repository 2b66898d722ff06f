// The command line against a stand-in service: what it sends, prints and exits with.
#include "server/server_cli.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>

#include "base/paths.hpp"
#include "net/http_server.hpp"
#include "services/autostart.hpp"
#include "support/test_support.hpp"
#include "text/strings.hpp"

namespace {

using qv::HttpRequest;
using qv::HttpResponse;
using qv::Json;

// Rewinds first because the command line has just written to the file and left the position at its
// end. The rewind also makes the change from writing to reading legal on one stream. The character
// is held in an int so that EOF stays distinct from a 0xFF byte.
std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  return s;
}

struct CliRun {
  int code = -1;
  std::string out, err;
};

// Runs one command in this process, with temporary files in place of the three standard streams.
// The first argument doubles as the command word, so an empty list throws from at(0). With the
// default empty input, a prompt meets the end of input at once.
CliRun run_cli(const std::vector<std::string>& args, const std::string& input = "") {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs(input.c_str(), in);
  std::rewind(in);
  qv::set_cli_streams(in, out, err);
  CliRun r;
  r.code = qv::server_cli(args.at(0), args);
  // Detaches the streams before the files are closed below, so the command line is not left
  // holding pointers to closed files.
  qv::set_cli_streams(nullptr, nullptr, nullptr);
  r.out = slurp(out);
  r.err = slurp(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return r;
}

// The start advice when no unit is installed.
std::string plain_start() {
  return qv::tr("cli_not_running_plain", {{"c", qv::paths().APP_EXE.string() + " --server"}});
}

// The service's website as the command line sees it: admin login with a session
// cookie and a CSRF token, the tunnel action, the status and the stop route.
class Service {
 public:
  Json action_reply = Json{{"ok", true}, {"message", "Starting the tunnel..."}};
  int url_after_polls = 0;  // 0: the public address never comes
  // When set, it replaces the whole status answer, and polls are no longer counted, so
  // url_after_polls has no effect.
  std::function<HttpResponse()> status_reply;
  Json details = Json::object();

  // The order matters: the server must be running before its port can go into the info file, and
  // the program paths must be set before that file's path is asked for. The paths are global, so
  // the Service built last is the one that commands find.
  Service() {
    server_.start();
    qv::init_program_paths(tmp_ / "quelvane");
    qvtest::write_file(qv::paths().SERVER_INFO_FILE, R"({"pid": 1, "ports": {"a1": )" +
                                                         std::to_string(server_.port()) +
                                                         R"(}, "stop": "tok-1"})");
    qv::set_cli_timing({1, 3, 500, 1, 4});
  }
  // The timing is global too, so a default value is put back here and the test's values do not
  // reach later tests.
  ~Service() { qv::set_cli_timing({}); }

  // Returns a copy made under the lock, since handle() appends to the same list from the server's
  // side.
  std::vector<Json> actions() {
    std::lock_guard lock(mu_);
    return actions_;
  }
  std::vector<std::string> stop_tokens() {
    std::lock_guard lock(mu_);
    return stops_;
  }
  // Stops answering but leaves the info file on disk, which is how a test gets a file that names a
  // service no longer there.
  void close() { server_.stop(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  std::vector<Json> masters() {
    std::lock_guard lock(mu_);
    return masters_;
  }

 private:
  // Holds the lock for the whole request, so requests are answered one at a time. status_reply
  // runs under it as well and must not call actions(), stop_tokens() or masters(): the mutex is
  // not recursive.
  HttpResponse handle(HttpRequest& req) {
    std::string p(req.path());
    std::lock_guard lock(mu_);
    if (p == "/admin/api/login") {
      Json b = req.body_json();
      if (b.value("username", "") != "boss" || b.value("password", "") != "secret1")
        return HttpResponse::json(Json{{"ok", false}, {"message", "Wrong user name or password."}},
                                  401);
      auto r = HttpResponse::json(Json{{"ok", true}, {"csrf", "c-1"}});
      r.header("Set-Cookie", "qel_admin=s-1; Path=/admin; HttpOnly; SameSite=Strict");
      return r;
    }
    if (p == "/admin/api/action") {
      // Both the cookie and the CSRF token from the login are required. A request lacking either
      // is refused before it is recorded, so an entry in actions() proves that the session was
      // carried over.
      if (req.cookie("qel_admin").value_or("") != "s-1" || req.header_or("X-CSRF-Token") != "c-1")
        return HttpResponse::json(Json{{"ok", false}, {"login", true}}, 401);
      actions_.push_back(req.body_json());
      return HttpResponse::json(action_reply);
    }
    if (p == "/setup/status") {
      if (status_reply) return status_reply();
      ++polls_;
      // With url_after_polls at 3, polls 1 and 2 answer with an empty address and poll 3 is the
      // first to give the real one. At 0 the first condition keeps it empty for good.
      bool up = url_after_polls > 0 && polls_ >= url_after_polls;
      return HttpResponse::json(Json{{"ok", true},
                                     {"setup_needed", false},
                                     {"legacy", false},
                                     {"public_url", up ? "https://lucky.quelvane.site" : ""}});
    }
    if (p == "/setup/details") return HttpResponse::json(details);
    if (p == "/setup/api") {
      Json b = req.body_json();
      // Other setup actions are accepted without being recorded, so masters() counts password
      // attempts alone.
      if (b.value("action", "") != "master") return HttpResponse::json(Json{{"ok", true}});
      // Recorded before the checks, so refused attempts count as well.
      masters_.push_back(b);
      const std::string pw = b.value("password", "");
      // "short" has 5 characters and stops here; "longpass1" repeated as "other99" passes this
      // check and fails the next one.
      if (pw.size() < 6)
        return HttpResponse::json(Json{{"ok", false}, {"message", qv::tr("m_pw_short6")}});
      if (pw != b.value("repeat", ""))
        return HttpResponse::json(Json{{"ok", false}, {"message", qv::tr("m_pw_mismatch")}});
      return HttpResponse::json(Json{{"ok", true}, {"message", "Created."}});
    }
    if (p == "/setup/stop") {
      // The reply is the same 404 whatever the token, so what differs between the stop runs is the
      // answer to the status probe.
      stops_.push_back(req.body_json().value("token", ""));
      return HttpResponse::json(Json{{"ok", false}}, 404);
    }
    return HttpResponse::json(Json{{"ok", false}}, 404);
  }

  qvtest::TempDir tmp_;
  std::mutex mu_;
  std::vector<Json> actions_;
  std::vector<std::string> stops_;
  std::vector<Json> masters_;
  int polls_ = 0;
  // Declared last so that it is built after, and destroyed before, the mutex and the lists its
  // handler uses.
  qv::HttpServer server_{[this](HttpRequest& req) { return handle(req); }};
};

TEST(CommandLine, OnlineLogsInKeepsItsCookieAndWaitsForThePublicAddress) {
  Service s;
  s.url_after_polls = 3;
  auto r = run_cli({"online", "--user", "boss", "--password", "secret1", "lucky", "other"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Starting the tunnel...\nhttps://lucky.quelvane.site/admin\n");
  ASSERT_EQ(s.actions().size(), 1u);
  // The first free word becomes the name; "other" is dropped.
  EXPECT_EQ(s.actions()[0], (Json{{"action", "tunnel_start"}, {"name", "lucky"}}));

  // The tunnel stays down: it keeps trying in the service.
  Service down;
  // This run reaches the second Service, whose constructor rewrote the paths. The password comes
  // from the input, and as that is not echoed to the output file, the next message follows the
  // prompt on the same line. An address that never comes still exits with 0.
  r = run_cli({"online", "--user", "boss", "--code", "x1", "lucky"}, "secret1\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Password: Starting the tunnel...\n" + qv::tr("cli_still_connecting") + "\n");
  EXPECT_EQ(down.actions().at(0)["name"], "x1");  // only --user and --password values skip
}

TEST(CommandLine, OnlineRefusalsPrintTheServicesWordsAndExitOne) {
  struct Case {
    std::vector<std::string> args;
    Json action_reply;
    std::string out;
  } cases[] = {
      {{"online", "--user", "boss", "--password", "bad"}, Json(), "Wrong user name or password.\n"},
      {{"online", "--user", "boss", "--password", "secret1"},
       Json{{"ok", false},
            {"need_name", true},
            {"message", "No website name yet."},
            {"base", "quelvane.site"}},
       "No website name yet.\n" + qv::tr("cli_online_usage", {{"b", "quelvane.site"}}) + "\n"},
      {{"online", "--user", "boss", "--password", "secret1", "lucky"},
       Json{{"ok", false}, {"message", "Only the Master Admin can choose the website name."}},
       "Only the Master Admin can choose the website name.\n"},
  };
  for (const auto& c : cases) {
    Service s;
    // A null reply marks the case that fails at the login and never gets as far as the action.
    if (!c.action_reply.is_null()) s.action_reply = c.action_reply;
    auto r = run_cli(c.args);
    EXPECT_EQ(r.code, 1) << c.out;
    EXPECT_EQ(r.out, c.out);
  }
  // The end of input at a prompt: one line on standard error.
  Service s;
  auto r = run_cli({"online"}, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, qv::tr("ph_username") + ": ");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(CommandLine, StopSendsTheTokenAndWaitsForTheServiceToGo) {
  Service s;
  // Still answering every probe: nothing printed, 1.
  auto r = run_cli({"stop"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(s.stop_tokens(), std::vector<std::string>{"tok-1"});
  // A probe answered with an error status counts as gone.
  s.status_reply = [] { return HttpResponse::text(503, "down"); };
  r = run_cli({"stop"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, qv::tr("cli_stopped") + "\n");
}

TEST(CommandLine, StatusPrintsTheAnswerIndentedWithItsTextAsItIs) {
  Service s;
  // The keys are expected in the order given here; sorted keys would put "message" before "ok".
  // The list {1, 2} becomes an array, since its items are not key and value pairs.
  s.status_reply = [] {
    return HttpResponse::json(Json{{"ok", true}, {"message", "سلام"}, {"ports", {1, 2}}});
  };
  auto r = run_cli({"status"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(
      r.out,
      "{\n  \"ok\": true,\n  \"message\": \"سلام\",\n  \"ports\": [\n    1,\n    2\n  ]\n}\n");
}

TEST(CommandLine, UnknownWordsMissingServiceAndAGoneService) {
  {
    Service s;
    // The first word without a dash is the command word, an option's value too.
    std::FILE* out = std::tmpfile();
    qv::set_cli_streams(nullptr, out, nullptr);
    // Calls run_command_line directly because run_cli names the command word itself, and the
    // choice of that word is what is tested: "bob" is taken, not "setup".
    EXPECT_EQ(qv::run_command_line({"--server", "--user", "bob", "setup"}), 2);
    qv::set_cli_streams(nullptr, nullptr, nullptr);
    EXPECT_EQ(slurp(out), qv::tr("cli_usage") + "\n");
    std::fclose(out);
    s.close();
    // server.json left behind by a service that is gone: the same words as none.
    for (const char* word : {"status", "stop", "online"}) {
      auto r = run_cli({word, "--user", "bob", "--password", "pw"});
      EXPECT_EQ(r.code, 1) << word;
      EXPECT_EQ(r.out, plain_start() + "\n") << word;
      EXPECT_EQ(r.err, "") << word;
    }
  }
  // A fresh directory has no info file. Known and unknown words then both exit with 2, whereas a
  // file left by a gone service gives 1.
  qvtest::TempDir tmp;
  qv::init_program_paths(tmp / "quelvane");
  for (const char* word : {"status", "nonsense"}) {
    auto r = run_cli({word});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, plain_start() + "\n");
  }
}

// Started by hand (no unit installed): how to start it by hand; through systemd
// only when the unit is there.
TEST(CommandLine, TheNotRunningTextFitsHowTheServiceIsStarted) {
  qvtest::TempDir tmp;
  qv::init_program_paths(tmp / "quelvane");
  // A reference to shared state, so the changes stay in force until the last line of the test
  // assigns a default one.
  auto& env = qv::autostart_env();
  env.is_root = [] { return true; };
  env.system_unit_dir = tmp / "units";
  EXPECT_EQ(run_cli({"status"}).out, plain_start() + "\n");
  EXPECT_EQ(plain_start().find("systemctl"), std::string::npos);
  EXPECT_NE(plain_start().find(qv::paths().APP_EXE.string() + " --server"), std::string::npos);
  // The unit file's presence alone switches the text; nothing else changes between the two runs.
  qvtest::write_file(tmp / "units" / qv::LINUX_UNIT, "[Unit]\n");
  EXPECT_EQ(run_cli({"status"}).out, qv::tr("cli_not_running") + "\n");
  qv::autostart_env() = qv::AutostartEnv{};
}

TEST(CommandLine, HelpPrintsTheUsageWithOrWithoutAService) {
  qvtest::TempDir tmp;
  qv::init_program_paths(tmp / "quelvane");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--server", "-h"}, {"status", "--help"}}) {
    std::FILE* out = std::tmpfile();
    qv::set_cli_streams(nullptr, out, nullptr);
    EXPECT_EQ(qv::run_command_line(args), 0) << args[0];
    qv::set_cli_streams(nullptr, nullptr, nullptr);
    const std::string printed = slurp(out);
    std::fclose(out);
    EXPECT_EQ(printed, qv::tr("cli_help") + "\n") << args[0];
    // The comparison above uses tr() on both sides and would hold even if it returned the bare
    // key. "cli_help" does not contain "status", so this check needs the real text.
    EXPECT_NE(printed.find("status"), std::string::npos);
  }
}

TEST(CommandLine, StatusOnATerminalSpeaksToAPersonAndPipesGetTheAnswer) {
  Service s;
  s.details =
      Json{{"accounts", Json::array({Json{{"name", "Main"}, {"state", "connected"}},
                                     Json{{"name", "Shop 2"}, {"state", "stopped"}}})},
           {"node", Json{{"ok", true}, {"version", "v22.12.0"}}},
           {"engine", Json{{"ok", false}, {"why", "Could not resolve host: registry.npmjs.org"}}}};
  // Output goes to a temporary file, which is no terminal, so the terminal answer has to be
  // forced. The nullopt further down returns to detection.
  qv::set_cli_terminal(true);
  auto r = run_cli({"status"});
  const std::string want =
      qv::tr("cli_admin_at", {{"u", s.base() + "/admin"}}) + "\n" +
      qv::tr("cli_wa_line", {{"n", "Main"}, {"s", qv::tr("st_connected")}}) + "\n" +
      qv::tr("cli_wa_line", {{"n", "Shop 2"}, {"s", qv::tr("st_stopped")}}) + "\n" +
      qv::tr("cli_node_line", {{"s", qv::tr("cli_present", {{"v", "v22.12.0"}})}}) + "\n" +
      qv::tr(
          "cli_engine_line",
          {{"s", qv::tr("cli_missing", {{"w", "Could not resolve host: registry.npmjs.org"}})}}) +
      "\n";
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, want);
  // Scripts ask for the answer itself.
  r = run_cli({"status", "--json"});
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The option wins over the forced terminal.
  EXPECT_EQ(r.out.rfind("{\n  \"ok\": true", 0), 0u) << r.out;
  // Before the setup the address to open is the setup page's.
  s.status_reply = [] { return HttpResponse::json(Json{{"ok", true}, {"setup_needed", true}}); };
  r = run_cli({"status"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            qv::tr("cli_setup_pending", {{"u", s.base() + "/setup"}}));
  qv::set_cli_terminal(std::nullopt);
  r = run_cli({"status"});  // a file is no terminal
  EXPECT_EQ(r.out.rfind("{", 0), 0u) << r.out;
}

TEST(CommandLine, SetupAfterTheSetupNamesTheAddressToOpen) {
  Service s;
  auto r = run_cli({"setup"});  // no code file, and the service says it is done
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, qv::tr("setup_done") + "\n" +
                       qv::tr("cli_admin_at", {{"u", s.base() + "/admin"}}) + "\n");
}

TEST(CommandLine, SetupAsksAgainAfterARefusedPasswordUpToThreeTimes) {
  // Here tries is the number of master requests the service received, refused ones included.
  struct Case {
    std::string input;
    int code;
    std::size_t tries;
  };
  const std::vector<Case> cases = {
      {"short\nshort\nlongpass1\nother99\nlongpass1\nlongpass1\n", 0, 3},
      {"abc\nabc\nlongpass1\nother99\nxy\nxy\nlongpass1\nlongpass1\n", 1, 3},  // never a 4th
      {"longpass1\nlongpass1\n", 0, 1},
  };
  // Each attempt takes two input lines, the password and its repeat. In the second case "abc" is
  // too short, "other99" does not match and "xy" is too short, so the valid pair after them is
  // never sent and the exit code is 1.
  for (const auto& c : cases) {
    Service s;
    auto r = run_cli({"setup", "--code", "123456", "--user", "boss"}, c.input);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_EQ(s.masters().size(), c.tries) << r.out;
  }
  Service s;  // a password given on the command line is not asked again
  auto r = run_cli({"setup", "--code", "123456", "--user", "boss", "--password", "abc"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(s.masters().size(), 1u);
  EXPECT_NE(r.out.find(qv::tr("m_pw_short6")), std::string::npos) << r.out;
}

}  // namespace
