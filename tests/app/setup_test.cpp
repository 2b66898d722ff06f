// First setup of the real program in server mode: the setup API over HTTP and the
// command line (setup, status, stop, online) beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "accounts/password_vault.hpp"
#include "app/app_support.hpp"
#include "app/running_site.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/seal.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"
#include "text/strings.hpp"
#include "web/stand_in_http.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::RunningSite;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string code_of(const RunningSite& site) {
  return trimmed(qvtest::read_file(site.dir() / ".sys" / "setup-code.txt"));
}

Json api(RunningSite& site, const std::string& body, const std::string& headers = {}) {
  auto r = site.post("/setup/api", body, headers);
  EXPECT_TRUE(r && r->status == 200) << (r ? r->status : 0) << " " << body;
  return r ? r->json() : Json();
}

std::string logs(const RunningSite& site) {
  std::string all;
  for (const char* f : {"activity.log", "errors.log", "system.log"})
    all += qvtest::read_file(site.dir() / "logs" / f);
  return all;
}

struct Cmd {
  int code = -1;
  std::string out, err;
};

// The program run with a command word; `input` is its standard input (a pipe's).
Cmd run_cmd(const RunningSite& site, const std::vector<std::string>& args,
            const std::string& input = "") {
  qvtest::TempDir io;
  qvtest::write_file(io / "in", input);
  std::vector<std::string> argv = {"/bin/sh", "-c", R"(exec "$0" "$@" <"$QV_IN" 2>"$QV_ERR")",
                                   site.exe().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = qvtest::run_to_end(argv,
                              {{"QV_IN", (io / "in").string()}, {"QV_ERR", (io / "err").string()}});
  return {r.code, r.out, qvtest::read_file(io / "err")};
}

TEST(Setup, CodeTriesAreCountedAndTheMasterAdminFinishesTheSetup) {
  qvtest::VaultEnv env;
  RunningSite site(env.tmp / "app");
  site.start();
  const std::string code = code_of(site);
  ASSERT_EQ(code.size(), 6u);
  const Json wrong{{"ok", false}, {"bad_code", true}, {"message", qv::tr("setup_wrong")}};
  const Json status{{"ok", true}, {"setup_needed", true}, {"legacy", false}};

  // Seven wrong tries, of every shape, then the right code typed in two groups.
  const std::vector<std::string> bad = {
      R"({"code": "000000"})",        R"({"code": 12})", R"({"code": null, "action": "master"})",
      R"({"code": false})",           "[" + code + "]",  R"({"code": {"c": ")" + code + "\"}}",
      R"({"code": ")" + code + "7\"}"};
  for (const auto& b : bad) EXPECT_EQ(api(site, b), wrong) << b;
  auto spaced = code.substr(0, 3) + " " + code.substr(3);
  EXPECT_EQ(api(site, R"({"action": "status", "code": ")" + spaced + "\"}"), status);
  // The count is back to 0: seven more wrong tries still leave the code in force.
  EXPECT_EQ(api(site, "not json"), wrong);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(api(site, R"({"code": "1"})"), wrong);
  // A dashed code, an action of another type, and the code in Arabic-Indic digits.
  EXPECT_EQ(
      api(site, R"({"action": 5, "code": ")" + code.substr(0, 3) + "-" + code.substr(3) + "\"}"),
      status);
  std::string arabic;
  for (char c : code) arabic += std::string("\xd9") + static_cast<char>('\xa0' + (c - '0'));
  EXPECT_EQ(api(site, R"({"code": ")" + arabic + "\"}"), status);

  // The eighth wrong code in a row makes a new one; the old one is refused.
  Json last;
  for (int i = 0; i < 8; ++i) last = api(site, "{}");
  EXPECT_EQ(last["message"], qv::tr("setup_new_code"));
  const std::string renewed = code_of(site);
  EXPECT_NE(renewed, code);
  struct stat st {};
  ASSERT_EQ(::stat((site.dir() / ".sys" / "setup-code.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(api(site, R"({"code": ")" + code + "\"}"), wrong);

  // A short password is refused with the state, and the code still works.
  Json refused = api(site, R"({"action": "master", "code": ")" + renewed +
                               R"(", "username": "boss", "password": "12345", "repeat": "12345"})");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["setup_needed"], true);
  EXPECT_FALSE(refused["message"].get<std::string>().empty());
  Json made =
      api(site, R"({"action": "master", "code": ")" + renewed +
                    R"(", "username": "boss", "password": "secret1", "repeat": "secret1"})");
  EXPECT_EQ(made, (Json{{"ok", true}, {"done", true}, {"message", qv::tr("setup_done")}}));
  EXPECT_FALSE(fs::exists(site.dir() / ".sys" / "setup-code.txt"));
  // Finished: every request gets the same answer, and the page leads to the panel.
  EXPECT_EQ(api(site, R"({"code": ")" + renewed + "\"}"),
            (Json{{"ok", false}, {"done", true}, {"message", qv::tr("setup_done")}}));
  auto page = site.send(site.get_raw("GET", "/setup"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 302);
  EXPECT_EQ(page->header("Location").value_or(""), "/admin");
  EXPECT_EQ(site.stop(), 0);
  Json d = Json::parse(qvtest::read_file(site.doc()));
  EXPECT_EQ(d["settings"]["web_enabled"], true);
  EXPECT_EQ(d["settings"]["web_admin_enabled"], true);

  EXPECT_NE(site.output().find("  Setup code: " + renewed + "\n"), std::string::npos);
  // No admin existed at the start: the line for another computer led to the
  // setup page.
  const std::string remote = qv::tr("srv_remote_hint_setup", {{"p", std::to_string(site.port())}});
  EXPECT_NE(site.output().find(remote), std::string::npos) << site.output();
  EXPECT_EQ(site.output().find("/admin there"), std::string::npos) << site.output();
  std::string log = logs(site);
  EXPECT_NE(log.find("First setup finished (server mode)"), std::string::npos);
  EXPECT_NE(log.find("Wrong setup code (7)"), std::string::npos);
  EXPECT_NE(log.find("Wrong setup code (8)"), std::string::npos);
  EXPECT_EQ(log.find("Wrong setup code (9)"), std::string::npos);
  EXPECT_EQ(log.find(renewed), std::string::npos);  // no code in any log
  EXPECT_EQ(log.find("secret1"), std::string::npos);
}

TEST(Setup, AnswersOnlyThisComputerAndLimitsTheTries) {
  qvtest::VaultEnv env;
  RunningSite site(env.tmp / "app");
  site.start();
  const std::string code = code_of(site);
  // A public name the website accepts, or the tunnel's headers: not this computer.
  auto publicly = site.send(
      "POST /setup/api HTTP/1.1\r\nHost: shop.trycloudflare.com\r\n"
      "Content-Length: 2\r\n\r\n{}");
  EXPECT_EQ(publicly->status, 404);
  EXPECT_EQ(publicly->json(), (Json{{"ok", false}}));
  const std::string forged = "CF-Connecting-IP: 127.0.0.1\r\n";
  EXPECT_EQ(site.post("/setup/api", R"({"code": ")" + code + "\"}", forged)->status, 404);
  auto st = site.send(site.get_raw("GET", "/setup/status"));
  EXPECT_EQ(st->json(),
            (Json{{"ok", true}, {"setup_needed", true}, {"legacy", false}, {"public_url", ""}}));
  EXPECT_EQ(site.send(site.get_raw("GET", "/setup/status", "CF-Ray: 1\r\n"))->status, 404);

  // 30 tries a minute from one address; a forged tunnel address buys no more.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(site.post("/setup/api", "{}")->status, 200);
  auto limited = site.post("/setup/api", R"({"code": ")" + code + "\"}");
  EXPECT_EQ(limited->status, 429);
  EXPECT_EQ(limited->json()["message"], qv::tr("m_web_slow_down"));
  EXPECT_EQ(site.post("/setup/api", R"({"code": ")" + code + "\"}", forged)->status, 404);
  EXPECT_EQ(site.stop(), 0);
}

TEST(CommandLine, StatusSetupAndStopAgainstTheRunningServer) {
  qvtest::VaultEnv env;
  RunningSite site(env.tmp / "app");
  site.start();
  const std::string base = "http://127.0.0.1:" + std::to_string(site.port());
  auto st = run_cmd(site, {"status"});
  EXPECT_EQ(st.code, 0) << st.err;
  EXPECT_EQ(st.out,
            "{\n  \"ok\": true,\n  \"setup_needed\": true,\n  \"legacy\": false,\n"
            "  \"public_url\": \"\"\n}\n");

  // --code as the last word sends an empty code: refused, nothing asked.
  auto r = run_cmd(site, {"setup", "--user", "boss", "--code"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, qv::tr("setup_wrong") + "\n");
  // An empty code file: the same, without asking.
  const fs::path code_file = site.dir() / ".sys" / "setup-code.txt";
  const std::string code = code_of(site);
  qvtest::write_file(code_file, "");
  r = run_cmd(site, {"setup"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, qv::tr("setup_wrong") + "\n");
  // No code file: the prompts, fed by a pipe; a short password is refused.
  fs::remove(code_file);
  r = run_cmd(site, {"setup"}, code + "\n  boss  \nshort\nshort\n");
  EXPECT_EQ(r.code, 1);
  const std::string asked = qv::tr("setup_code") + ": " + qv::tr("setup_master_hint") + "\n" +
                            qv::tr("ph_username") + ": " + qv::tr("ph_password") + ": " +
                            qv::tr("lbl_pw_repeat") + ": ";
  EXPECT_EQ(r.out.substr(0, asked.size()), asked) << r.out;
  // The code by option, the user and the password too: nothing asked.
  r = run_cmd(site, {"setup", "--code", code, "--user", "boss", "--password", "secret1", "--user",
                     "other"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            qv::tr("setup_master_hint") + "\n" + qv::tr("setup_done") + "\n" + base + "/admin\n");
  // Finished: said at once, with the address to open.
  r = run_cmd(site, {"setup"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            qv::tr("setup_done") + "\n" + qv::tr("cli_admin_at", {{"u", base + "/admin"}}) + "\n");
  // The password never reaches a log.
  EXPECT_EQ(logs(site).find("secret1"), std::string::npos);

  // online: the admin sign-in answers for itself; without it the command is refused.
  r = run_cmd(site, {"online", "--user", "boss", "--password", "secret1"});
  EXPECT_EQ(r.code, 1);

  EXPECT_EQ(run_cmd(site, {"restart"}).code, 2);
  r = run_cmd(site, {"stop"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, qv::tr("cli_stopped") + "\n");
  EXPECT_EQ(site.wait_exit(), 0);
  // server.json stays behind: the same words as without one, 1. No unit is
  // installed here, so the advice is the program itself.
  r = run_cmd(site, {"status"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.rfind(qv::tr("cli_not_running_plain", {{"c", ""}}), 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" --server\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// `online` against the real program: the name is claimed from the website-name
// service (a loopback stand-in), the tunnel client found in bin starts, and the
// command prints the public admin address once the link is up.
TEST(CommandLine, OnlineClaimsTheNameAndPrintsThePublicAddress) {
  qvtest::VaultEnv env;
  std::mutex mu;
  std::vector<Json> asked;
  qvtest::StandInHttp names([&](const qvtest::StandInRequest& req) {
    Json in = Json::parse(req.body, nullptr, false);
    Json out = {{"sub", {{"enabled", true}, {"base", "names.test"}}},
                {"subdomains", Json::array()}};
    if (in.is_object() && in.value("action", "") == "sub_claim") {
      out["sub_ok"] = true;
      out["subdomains"].push_back({{"acc_id", "a1"},
                                   {"host", in.value("name", "") + ".names.test"},
                                   {"token", "tok-1|ready_after=50"}});
    }
    {
      std::lock_guard lock(mu);
      asked.push_back(in);
    }
    std::string body = out.dump();
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  });
  RunningSite site(env.tmp / "app");
  fs::create_directories(site.dir() / "bin");
  fs::copy_file(QV_FAKE_CLOUDFLARED, site.dir() / "bin" / "cloudflared");
  site.set_env({{"QV_SITE_NAME_SERVICE", names.url("/api")}});
  site.start();
  auto r =
      run_cmd(site, {"setup", "--code", code_of(site), "--user", "boss", "--password", "secret1"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;

  // Without a name the service's base is offered; with one the link comes up.
  r = run_cmd(site, {"online", "--user", "boss", "--password", "secret1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(qv::tr("cli_online_usage", {{"b", "names.test"}})), std::string::npos)
      << r.out;
  r = run_cmd(site, {"online", "--user", "boss", "--password", "secret1", "Lucky"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(r.out.ends_with("https://lucky.names.test/admin\n")) << r.out;
  {
    std::lock_guard lock(mu);
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const Json& j) {
      return j.value("action", "") == "sub_claim" && j.value("name", "") == "lucky";
    }));
  }
  // The token is kept sealed: never in a log or the program's output.
  EXPECT_EQ(logs(site).find("tok-1"), std::string::npos);
  EXPECT_EQ(site.stop(), 0);
  EXPECT_EQ(site.output().find("tok-1"), std::string::npos);
}

TEST(CommandLine, ALegacyStoreAsksOnlyForTheOldPassword) {
  qvtest::VaultEnv env;
  std::string salt = "00112233445566778899aabbccddeeff";
  Json old = {{"hash", qv::PasswordVault::hash_password("oldpw", salt, 300000)}, {"salt", salt}};
  qvtest::write_file(qv::PasswordVault::vault_file_paths().at(0), qv::seal_secret(old.dump()));
  RunningSite site(env.tmp / "app");
  site.start();
  auto r = run_cmd(site, {"setup", "--user", "boss", "--password", "secret1"}, "oldpw\n");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find(qv::tr("ph_password")), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(qv::tr("setup_master_hint") + "\nOld password: " + qv::tr("setup_done")),
            std::string::npos)
      << r.out;
  EXPECT_EQ(site.stop(), 0);
}

// A second install into a fresh data folder takes the staff users of the key
// folder: it says so once, and where they are kept.
TEST(Setup, AFreshDataFolderSaysWhoseStaffUsersItTookOnce) {
  qvtest::VaultEnv env;
  RunningSite first(env.tmp / "first");
  first.start();
  Json made =
      api(first, R"({"action": "master", "code": ")" + code_of(first) +
                     R"(", "username": "boss", "password": "secret1", "repeat": "secret1"})");
  ASSERT_EQ(made["ok"], true) << made.dump();
  EXPECT_EQ(first.stop(), 0);
  const std::string taken = qv::tr("srv_users_taken", {{"n", "1"}, {"f", env.key_dir().string()}});
  EXPECT_EQ(first.output().find(taken), std::string::npos);

  RunningSite second(env.tmp / "second");
  second.start();
  EXPECT_EQ(second.stop(), 0);
  EXPECT_NE(second.output().find(taken), std::string::npos) << second.output();
  EXPECT_EQ(second.output().find("Setup code:"), std::string::npos) << second.output();
  EXPECT_NE(logs(second).find(taken), std::string::npos);
  second.start();
  EXPECT_EQ(second.stop(), 0);
  EXPECT_EQ(second.output().find(taken), std::string::npos) << second.output();
}

TEST(CommandLine, WithoutAServiceNothingOfItsDataIsOpenedOrMade) {
  qvtest::TempDir tmp;
  auto exe = qvtest::install_copy(tmp / "app");
  for (const char* word : {"status", "setup", "bogus"}) {
    auto r = qvtest::run_to_end({exe.string(), word});
    EXPECT_EQ(r.code, 2) << word;
    EXPECT_EQ(r.out, qv::tr("cli_not_running_plain", {{"c", exe.string() + " --server"}}) + "\n");
  }
  std::vector<fs::path> left;
  for (auto& e : fs::directory_iterator(tmp / "app")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"quelvane"});
}

TEST(CommandLine, AHiddenPromptDoesNotEcho) {
  qvtest::VaultEnv env;
  RunningSite site(env.tmp / "app");
  site.start();
  const std::string sock = (env.tmp / "tmux.sock").string();
  const std::string cmd =
      site.exe().string() + " setup --code " + code_of(site) + " --user boss; sleep 30";
  auto tmux = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-S", sock});
    return qvtest::run_to_end(args, {{"PATH", "/usr/bin:/bin"}});
  };
  ASSERT_EQ(tmux({"new-session", "-d", "-x", "200", "-y", "20", cmd}).code, 0);
  auto screen = [&] { return tmux({"capture-pane", "-p"}).out; };
  ASSERT_TRUE(qvtest::wait_for(
      [&] { return screen().find(qv::tr("ph_password") + ":") != std::string::npos; }));
  tmux({"send-keys", "hunter22", "Enter"});
  ASSERT_TRUE(qvtest::wait_for(
      [&] { return screen().find(qv::tr("lbl_pw_repeat") + ":") != std::string::npos; }));
  tmux({"send-keys", "hunter22", "Enter"});
  ASSERT_TRUE(qvtest::wait_for([&] { return screen().find("/admin") != std::string::npos; }));
  EXPECT_EQ(screen().find("hunter22"), std::string::npos) << screen();
  tmux({"kill-server"});
  EXPECT_EQ(site.stop(), 0);
}

}  // namespace
