// Staff sign-in to the admin panel, the session gate and the account a request
// addresses, through the account's real website.
#include <atomic>
#include <thread>

#include "base/clock.hpp"
#include "services/settings_save.hpp"
#include "web/admin_fixture.hpp"

namespace {

using qv::Json;
using qvtest::AdminFixture;
using qvtest::RawReply;

class AdminSessions : public AdminFixture {};

// A typed user name is outside text: a line break in it must not start a forged
// entry of its own in the logs.
TEST_F(AdminSessions, AUserNameWithALineBreakCannotForgeALogEntry) {
  const std::string forged = "x\n1999-01-01 00:00:00 [INFO] [activity] Admin panel login: boss";
  auto r = login_reply(forged, "nope");
  EXPECT_FALSE(r.json().value("ok", true));
  bool seen = false;
  for (auto kind : qv::LOG_KINDS)
    for (const auto& e : qv::log_book().entries_after(kind, mark)) {
      EXPECT_EQ(e.message.find_first_of("\r\n"), std::string::npos) << e.message;
      seen = seen || e.message.find("'x\\n1999-01-01 00:00:00 [INFO]") != std::string::npos;
    }
  EXPECT_TRUE(seen);
}

TEST_F(AdminSessions, SignInSetsTheCookieAndTokensAndLogsTheLogin) {
  auto r = login_reply("BOSS", qvtest::MASTER_PW);  // another letter case signs in
  ASSERT_EQ(r.status, 200);
  auto j = r.json();
  EXPECT_TRUE(j["ok"].get<bool>());
  EXPECT_EQ(j["csrf"].get<std::string>().size(), 32u);
  std::string cookie = r.header("Set-Cookie").value_or("");
  EXPECT_EQ(token_of(r).size(), 43u);
  // The cookie lives as long as the session can: the server's slide and cap decide.
  EXPECT_TRUE(cookie.ends_with("; Path=/admin; HttpOnly; SameSite=Strict; Max-Age=43200"))
      << cookie;
  EXPECT_TRUE(activity_has("Admin panel login: boss from " + ip())) << activity().size();
}

TEST_F(AdminSessions, RefusedSignInsAnswerWithTheVaultsMessage) {
  // The warning says what follows the last try, and for how long.
  EXPECT_EQ(msg(login_reply("boss", "wrong")),
            "Wrong password. 2 more wrong tries and sign-ins to this account from outside this "
            "computer are refused for 60 minutes.");
  for (std::string body : {"", "not json", "[1,2]", "{\"username\": [1]}"}) {
    auto r = post("/admin/api/login", body, from());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(msg(*r), qv::tr("m_login_wrong")) << body;
    EXPECT_FALSE(r->header("Set-Cookie"));
  }
}

TEST_F(AdminSessions, APanelThatIsOffAnswers404AndCountsNothing) {
  set({{"web_admin_enabled", false}});
  auto r = login_reply(qvtest::MASTER, qvtest::MASTER_PW);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.json(), (Json{{"ok", false}, {"message", "Admin panel is off"}}));
  EXPECT_TRUE(activity().empty());
  // Sign-out still answers and clears the cookie.
  auto out = post("/admin/api/logout", "{}", from());
  ASSERT_TRUE(out);
  EXPECT_EQ(out->json(), (Json{{"ok", true}}));
  EXPECT_NE(out->header("Set-Cookie").value_or("").find("qel_admin=; Path=/admin"),
            std::string::npos);
}

TEST_F(AdminSessions, TheEleventhSignInFromOneAddressIsRefusedEvenWithTheRightPassword) {
  employee("clerk", Json::object());
  const std::string addr = "203.0.113.77";
  for (int i = 0; i < 10; ++i) login_reply("nobody", "x", addr);
  auto before = vault->get("clerk").value();
  auto r = login_reply("clerk", qvtest::STAFF_PW, addr);
  EXPECT_EQ(msg(r), qv::tr("m_pw_wait", {{"s", 600}}));
  EXPECT_EQ(vault->get("clerk").value(), before);
  EXPECT_TRUE(login_reply("clerk", qvtest::STAFF_PW, "203.0.113.78").json()["ok"].get<bool>());
}

TEST_F(AdminSessions, SessionsSlideAndEndExactlyAfterTheirExpiry) {
  using namespace std::chrono;
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 9));
  auto s = master();
  const auto at = [&](seconds since_signin) {
    clock.set(qv::make_utc(2026, 3, 1, 9) + since_signin);
    return state(s).status;
  };
  EXPECT_EQ(at(hours(1)), 200);                // keeps 8 h
  EXPECT_EQ(at(hours(7) + minutes(45)), 200);  // now 30 min after this use
  EXPECT_EQ(at(hours(8) + minutes(15)), 200);  // exactly at expires
  EXPECT_EQ(at(hours(8) + minutes(45) + seconds(1)), 401);
  auto r = state(s);
  EXPECT_EQ(r.json(), (Json{{"ok", false}, {"login", true}}));
}

// However busy, a session ends 12 hours after its sign-in, and says so.
TEST_F(AdminSessions, ABusySessionEndsTwelveHoursAfterItsSignIn) {
  using namespace std::chrono;
  const auto t0 = qv::make_utc(2026, 3, 1, 9);
  qv::PinnedClock clock(t0);
  auto busy = master(), idle = master();
  for (auto t = minutes(20); t <= hours(12); t += minutes(20)) {
    clock.set(t0 + t);
    ASSERT_EQ(state(busy).status, 200) << duration_cast<minutes>(t).count();
  }
  clock.set(t0 + hours(12) + seconds(1));
  auto r = state(busy);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.json(),
            (Json{{"ok", false}, {"login", true}, {"message", qv::tr("m_admin_session_cap")}}));
  // An action too, and a session that only lapsed unused gets no such line.
  EXPECT_EQ(act(busy, {{"action", "hide"}}).status, 401);
  EXPECT_EQ(state(idle).json(), (Json{{"ok", false}, {"login", true}}));
  EXPECT_EQ(state(master()).status, 200);
}

TEST_F(AdminSessions, BlockedBannedOrDeletedUsersLoseThePanelUntilLifted) {
  employee("clerk", Json{{"members", 1}});
  auto s = login_as("clerk");
  ASSERT_EQ(state(s).status, 200);
  ASSERT_TRUE(vault->update_user("clerk", std::nullopt, std::nullopt, std::nullopt, true).ok);
  EXPECT_EQ(state(s).status, 401);
  ASSERT_TRUE(vault->update_user("clerk", std::nullopt, std::nullopt, std::nullopt, false).ok);
  EXPECT_EQ(state(s).status, 200);
  for (int i = 0; i < 5; ++i) (void)vault->authenticate("clerk", "wrong");
  EXPECT_EQ(state(s).status, 401);
  ASSERT_TRUE(vault->unban("clerk").ok);
  EXPECT_EQ(state(s).status, 200);
  ASSERT_TRUE(vault->delete_user("clerk").ok);
  EXPECT_EQ(state(s).status, 401);
}

TEST_F(AdminSessions, CsrfIsCheckedOnPostsOnlyAndSignOutEndsTheSession) {
  auto s = master();
  for (const std::string& bad : std::vector<std::string>{"", "x", s.csrf + "x", s.csrf.substr(1)}) {
    auto r = post("/admin/api/action", Json{{"action", "hide"}}.dump(),
                  from("Cookie: qel_admin=" + s.token + "\r\nX-CSRF-Token: " + bad + "\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(r->json(), (Json{{"ok", false}, {"message", "CSRF"}}));
  }
  auto st = state(s);
  EXPECT_EQ(st.status, 200);
  EXPECT_EQ(st.json()["csrf"], s.csrf);
  auto out = post("/admin/api/logout", "{}", session_headers(s));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->json(), (Json{{"ok", true}}));
  EXPECT_EQ(state(s).status, 401);
}

TEST_F(AdminSessions, SavingSettingsWithThePanelOffDropsThisAccountsSessions) {
  auto s = master();
  set({{"web_admin_enabled", false}});
  {
    qv::using_account bind(acc.get());
    ASSERT_TRUE(qv::svc_save_settings(nullptr, nullptr, Json{{"web_admin_enabled", false}}).ok);
  }
  set({{"web_admin_enabled", true}});
  EXPECT_EQ(state(s).status, 401);
}

TEST_F(AdminSessions, ExpiredSessionsAreDroppedAtTheNextSignIn) {
  using namespace std::chrono;
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 9));
  for (int i = 0; i < 3; ++i) master();
  const auto before = qv::admin_session_count();
  clock.advance(hours(9));
  master();
  EXPECT_LE(qv::admin_session_count(), before - 2);
}

TEST_F(AdminSessions, TheTargetIsTheBodysOrTheQuerysAccountElseTheServingOne) {
  ASSERT_TRUE(qv::ACCOUNTS().add("Two").ok);
  auto* a2 = qv::ACCOUNTS().get("a2").get();
  struct Case {
    std::string target;
    Json body;
    qv::Account* want;
  };
  const std::vector<Case> cases = {
      {"/admin/api/action", Json{{"acc", "a2"}}, a2},
      {"/admin/api/action", Json{{"acc", "zz"}}, acc.get()},
      {"/admin/api/action?acc=a2", Json::object(), a2},
      {"/admin/api/action?acc=a2&acc=a1", nullptr, a2},
      {"/admin/api/action?acc=a1&acc=a2", nullptr, acc.get()},
      {"/admin/api/action", nullptr, acc.get()},
  };
  // A session belongs to the account whose website signed it in.
  auto s = master();
  {
    qv::using_account bind(a2);
    EXPECT_FALSE(qv::admin_session_get(s.token));
  }
  {
    qv::using_account bind(acc.get());
    EXPECT_TRUE(qv::admin_session_get(s.token));
  }
  for (const auto& c : cases) {
    auto req = qv::HttpRequest::make("POST", c.target);
    qv::WebHandler h(req, acc.get());
    EXPECT_EQ(qv::admin_target(h, c.body.is_null() ? nullptr : &c.body), c.want) << c.target;
  }
}

// Requests as the tunnel delivers them, and as the panel on this computer sends them.
class AdminGuard : public AdminFixture {
 protected:
  static constexpr const char* PUBLIC_HOST = "shop-test.trycloudflare.com";
  RawReply remote_login(const std::string& user, const std::string& pw, const std::string& addr) {
    auto r = post(
        "/admin/api/login", Json{{"username", user}, {"password", pw}}.dump(),
        "CF-Connecting-IP: " + addr + "\r\nCF-Ray: 8f0-LHR\r\nContent-Type: application/json\r\n",
        PUBLIC_HOST);
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  RawReply local_login(const std::string& user, const std::string& pw) {
    auto r = post("/admin/api/login", Json{{"username", user}, {"password", pw}}.dump(),
                  "Content-Type: application/json\r\n");
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
};

TEST_F(AdminGuard, GuessesFromOutsideNeverLockTheOwnerOutOfThisComputer) {
  auto earlier = master();
  for (int i = 0; i < 20; ++i)
    EXPECT_FALSE(remote_login(qvtest::MASTER, "guess" + std::to_string(i),
                              "203.0.113." + std::to_string(i + 1))
                     .json()["ok"]
                     .get<bool>());
  auto here = local_login(qvtest::MASTER, qvtest::MASTER_PW);
  EXPECT_TRUE(here.json()["ok"].get<bool>()) << here.body;
  EXPECT_EQ(state(earlier).status, 200);  // his open session goes on
  auto outside = remote_login(qvtest::MASTER, qvtest::MASTER_PW, "203.0.113.99");
  EXPECT_EQ(msg(outside), qv::tr("m_user_banned_remote", {{"m", 60}}));
  EXPECT_EQ(vault->get(qvtest::MASTER)->at("banned_until"), 0);
}

TEST_F(AdminGuard, WrongRevealGuessesCountAgainstTheEmployee) {
  employee("clerk", Json{{"members", 1}});
  auto clerk = login_as("clerk");
  for (int i = 0; i < 5; ++i)
    (void)post(
        "/admin/api/action",
        Json{{"action", "reveal"}, {"username", qvtest::MASTER}, {"password", "guess"}}.dump(),
        session_headers(clerk));
  EXPECT_TRUE(
      remote_login(qvtest::MASTER, qvtest::MASTER_PW, "203.0.113.7").json()["ok"].get<bool>());
  EXPECT_TRUE(local_login(qvtest::MASTER, qvtest::MASTER_PW).json()["ok"].get<bool>());
  EXPECT_EQ(state(clerk).status, 200);  // a count in memory never ends a session
  EXPECT_EQ(msg(login_reply("clerk", qvtest::STAFF_PW)),
            qv::tr("m_user_banned_remote", {{"m", 60}}));
}

TEST_F(AdminGuard, ANewPasswordEndsTheUsersOtherSessions) {
  employee("clerk", Json{{"members", 1}});
  auto first = login_as("clerk"), second = login_as("clerk"), boss = master();
  auto r = act(first, {{"action", "password_change"},
                       {"password", qvtest::STAFF_PW},
                       {"new", "Fresh-pw2"},
                       {"repeat", "Fresh-pw2"}});
  ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  EXPECT_EQ(state(first).status, 200);  // the one that changed it
  EXPECT_EQ(state(second).status, 401);
  EXPECT_EQ(state(boss).status, 200);
  auto third = login_as("clerk", "Fresh-pw2");
  r = act(boss, {{"action", "user_save"},
                 {"username", "clerk"},
                 {"role", "employee"},
                 {"perms", {{"members", 1}}},
                 {"password", "Reset-pw3"}});
  ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  EXPECT_EQ(state(first).status, 401);
  EXPECT_EQ(state(third).status, 401);
  EXPECT_EQ(state(boss).status, 200);
  EXPECT_EQ(state(login_as("clerk", "Reset-pw3")).status, 200);
}

// Outside visitors through a reverse proxy on this computer: the peer is loopback
// and Host may be 127.0.0.1, but the proxy names the visitor in X-Forwarded-For.
class AdminProxy : public AdminGuard {
 protected:
  RawReply proxied_login(const std::string& user, const std::string& pw, const std::string& addr,
                         std::string_view header = "X-Forwarded-For") {
    auto r = post("/admin/api/login", Json{{"username", user}, {"password", pw}}.dump(),
                  std::string(header) + ": " + addr + "\r\nContent-Type: application/json\r\n");
    EXPECT_TRUE(r);
    return r ? *r : RawReply{};
  }
  static bool ok(const RawReply& r) { return r.json().value("ok", false); }
  qvtest::AdminLogin session_of(const RawReply& r) {
    EXPECT_TRUE(ok(r)) << r.body;
    return {token_of(r), qv::text_of(r.json().value("csrf", Json()))};
  }
  std::size_t warnings(std::string_view start) {
    std::size_t n = 0;
    for (const auto& l : lines("security", "warn")) n += l.starts_with(start);
    return n;
  }
};

TEST_F(AdminProxy, ForwardedGuessesNeverLockTheOwnerOut) {
  auto earlier = session_of(local_login(qvtest::MASTER, qvtest::MASTER_PW));
  for (const char* header : {"X-Forwarded-For", "Forwarded", "X-Real-IP"})
    for (int i = 0; i < 4; ++i) {
      const std::string addr = "203.0.113." + std::to_string(i + 1);
      auto r = proxied_login(qvtest::MASTER, "guess",
                             std::string(header) == "Forwarded" ? "for=" + addr : addr, header);
      EXPECT_FALSE(ok(r)) << header;
    }
  EXPECT_EQ(state(earlier).status, 200);  // his open session goes on
  auto rec = vault->get(qvtest::MASTER).value();
  EXPECT_EQ(rec["banned_until"], 0);
  EXPECT_EQ(rec["fails"], 0);
  EXPECT_TRUE(ok(local_login(qvtest::MASTER, qvtest::MASTER_PW)));
  EXPECT_TRUE(vault->authenticate(qvtest::MASTER, qvtest::MASTER_PW, "software").ok);
  // The outside door is shut for him, from any forwarded address.
  EXPECT_EQ(msg(proxied_login(qvtest::MASTER, qvtest::MASTER_PW, "198.51.100.200")),
            qv::tr("m_user_banned_remote", {{"m", 60}}));
}

TEST_F(AdminProxy, TheLimitKeysOnTheForwardedAddressAndCountsOnlyFailures) {
  employee("clerk", Json::object());
  // Right sign-ins never fill the limit: the owner and nine staff, then one more.
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(ok(proxied_login("clerk", qvtest::STAFF_PW, "203.0.113.50"))) << i;
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(msg(proxied_login("nobody", "x", "203.0.113.51")), qv::tr("m_login_wrong"));
  const std::string wait = qv::tr("m_pw_wait", {{"s", 600}});
  EXPECT_EQ(msg(proxied_login("clerk", qvtest::STAFF_PW, "203.0.113.51")), wait);
  // Another visitor behind the same proxy, and the owner on this computer, go on.
  EXPECT_TRUE(ok(proxied_login("clerk", qvtest::STAFF_PW, "203.0.113.52")));
  EXPECT_TRUE(ok(proxied_login("clerk", qvtest::STAFF_PW, "6.6.6.6, 203.0.113.53")));
  EXPECT_TRUE(ok(local_login(qvtest::MASTER, qvtest::MASTER_PW)));
  // The address a visitor puts in front of the proxy's own is not the key.
  EXPECT_EQ(msg(proxied_login("clerk", qvtest::STAFF_PW, "203.0.113.9, 203.0.113.51")), wait);
}

// Many visitors at once: each address gets exactly its ten failures, the owner's
// outside door shuts at exactly the guard's count, and nothing reaches his record.
TEST_F(AdminProxy, ConcurrentForwardedFailuresCountExactlyPerAddressAndDoor) {
  ASSERT_TRUE(vault->set_cfg(20, 60).ok);
  auto earlier = session_of(local_login(qvtest::MASTER, qvtest::MASTER_PW));
  constexpr int kAddrs = 8, kEach = 12;
  std::atomic<int> left{0}, shut{0}, wait{0}, other{0};
  const std::string wait_msg = qv::tr("m_pw_wait", {{"s", 600}});
  const std::string shut_msg = qv::tr("m_user_banned_remote", {{"m", 60}});
  std::atomic<int> ready{0};
  std::vector<std::thread> ts;
  for (int a = 0; a < kAddrs; ++a)
    ts.emplace_back([&, a] {
      ++ready;
      while (ready < kAddrs) std::this_thread::yield();
      const std::string addr = "192.0.2." + std::to_string(100 + a);
      for (int i = 0; i < kEach; ++i) {
        const std::string m = msg(proxied_login(qvtest::MASTER, "guess", addr));
        if (m == wait_msg)
          ++wait;
        else if (m == shut_msg)
          ++shut;
        else if (m.starts_with("Wrong password."))
          ++left;
        else
          ++other;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(wait.load(), kAddrs * (kEach - 10));
  EXPECT_EQ(left.load(), 19);  // the twentieth shuts the door
  EXPECT_EQ(shut.load(), kAddrs * 10 - 19);
  EXPECT_EQ(vault->get(qvtest::MASTER)->at("banned_until"), 0);
  EXPECT_EQ(state(earlier).status, 200);
  EXPECT_TRUE(ok(local_login(qvtest::MASTER, qvtest::MASTER_PW)));
}

// A proxy that rewrites Host and names nobody makes outside visitors look like
// this computer: they shut only the website's door here, never the record, never
// a session, and the Logs page hears once that the pace is no person's.
TEST_F(AdminProxy, AProxyThatHidesTheVisitorShutsOnlyTheWebsitesDoorHere) {
  qv::admin_reset_failure_burst();
  auto earlier = session_of(local_login(qvtest::MASTER, qvtest::MASTER_PW));
  EXPECT_EQ(msg(local_login(qvtest::MASTER, "guess")),
            qv::tr("m_login_wrong_left_panel", {{"n", 2}, {"m", 60}}));
  (void)local_login(qvtest::MASTER, "guess");
  EXPECT_EQ(msg(local_login(qvtest::MASTER, "guess")), qv::tr("m_user_banned_panel", {{"m", 60}}));
  EXPECT_EQ(msg(local_login(qvtest::MASTER, qvtest::MASTER_PW)),
            qv::tr("m_user_banned_panel", {{"m", 60}}));
  EXPECT_EQ(vault->get(qvtest::MASTER)->at("banned_until"), 0);
  EXPECT_EQ(state(earlier).status, 200);
  EXPECT_TRUE(vault->authenticate(qvtest::MASTER, qvtest::MASTER_PW, "software").ok);
  // The door outside is another door.
  EXPECT_TRUE(ok(proxied_login(qvtest::MASTER, qvtest::MASTER_PW, "203.0.113.60")));
  EXPECT_EQ(warnings("Admin panel: 5 wrong sign-ins from this computer"), 0u);
  for (int i = 0; i < 8; ++i) (void)local_login("nobody", "guess");
  EXPECT_EQ(warnings("Admin panel: 5 wrong sign-ins from this computer"), 1u);
}

}  // namespace
