#pragma once
// The website of one account with the admin panel's routes, a vault in the test's
// folder with a Master Admin and employees, and helpers that sign in through the
// real routes and post actions with the session's cookie and CSRF token.
#include <filesystem>
#include <fstream>
#include <map>

#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "support/vault_env.hpp"
#include "web/admin/admin_api.hpp"
#include "web/chat_fixture.hpp"
#include "web/front/tunnel.hpp"

namespace qvtest {

inline constexpr const char* MASTER = "boss";
inline constexpr const char* MASTER_PW = "Master-pw1";
inline constexpr const char* STAFF_PW = "Staff-pw1";

struct AdminLogin {
  std::string token;
  std::string csrf;
};

class AdminFixture : public ChatFixture {
 protected:
  void SetUp() override {
    qv::register_tunnel_part();  // a restarted website asks its public link first
    ChatFixture::SetUp();
    qv::PasswordVault::set_iter(1000);
    vault = std::make_unique<qv::PasswordVault>();
    qv::set_vault(vault.get());
    ASSERT_TRUE(vault->setup_master(MASTER, MASTER_PW, MASTER_PW).ok);
    mode.users = true;
    set({{"web_admin_enabled", true}});
    qv::admin_register();
    qv::AdminTimings t;
    t.restart_delay = std::chrono::milliseconds(20);
    qv::set_admin_timings(t);
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    ChatFixture::TearDown();
    qv::set_vault(nullptr);
    qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
    qv::set_admin_timings({});
  }

  // An employee with the given levels (every other area 0).
  void employee(const std::string& name, const Json& levels) {
    Json perms = Json::object();
    for (auto a : qv::PERM_AREAS) perms[std::string(a)] = 0;
    for (const auto& [k, v] : levels.items()) perms[k] = v;
    ASSERT_TRUE(vault->create_user(name, STAFF_PW, "employee", perms).ok);
  }

  RawReply login_reply(const std::string& user, const std::string& pw, std::string_view ipv = {}) {
    std::string h = ipv.empty() ? from()
                                : "CF-Connecting-IP: " + std::string(ipv) +
                                      "\r\nContent-Type: application/json\r\n";
    auto r = post("/admin/api/login", Json{{"username", user}, {"password", pw}}.dump(), h);
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  AdminLogin login_as(const std::string& user, const std::string& pw = STAFF_PW) {
    auto r = login_reply(user, pw);
    EXPECT_EQ(r.json().value("ok", false), true) << r.body;
    return {token_of(r), qv::text_of(r.json().value("csrf", Json()))};
  }
  AdminLogin master() { return login_as(MASTER, MASTER_PW); }

  std::string session_headers(const AdminLogin& s, bool with_csrf = true, bool json = true) {
    std::string h = json
                        ? from("Cookie: qel_admin=" + s.token + "\r\n")
                        : "CF-Connecting-IP: " + ip() + "\r\nCookie: qel_admin=" + s.token + "\r\n";
    if (with_csrf) h += "X-CSRF-Token: " + s.csrf + "\r\n";
    return h;
  }
  RawReply act(const AdminLogin& s, const Json& body, std::string_view extra = {}) {
    auto r = post("/admin/api/action", body.dump(), session_headers(s) + std::string(extra));
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  RawReply state(const AdminLogin& s, std::string_view query = {}) {
    auto r = get("/admin/api/state" + std::string(query), session_headers(s, false));
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  // A raw-body POST (upload, restore) with the session's headers.
  RawReply raw_post(const AdminLogin& s, std::string_view path, std::string_view body,
                    std::string_view extra) {
    auto r = post(path, body, session_headers(s, true, false) + std::string(extra));
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  static std::string msg(const RawReply& r) { return message_of(r); }

  // Every file under the data folder with its bytes (log files left out: they grow).
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> out;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tmp.path(), ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      const std::string p = it->path().string();
      if (p.ends_with(".log") || p.find("/logs/") != std::string::npos) continue;
      std::ifstream f(it->path(), std::ios::binary);
      out[p] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return out;
  }
  std::vector<std::string> activity() {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after("activity", mark)) out.push_back(e.message);
    return out;
  }
  bool activity_has(std::string_view start) {
    for (const auto& m : activity())
      if (m.starts_with(start)) return true;
    return false;
  }

  VaultEnv keys;  // the vault's copies and key in a private home
  std::unique_ptr<qv::PasswordVault> vault;
};

}  // namespace qvtest
