// Website customer login by a WhatsApp code, and the customer sessions behind it,
// through the account's website server with a raw HTTP client.
#include <atomic>
#include <chrono>
#include <thread>

#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/chat_fixture.hpp"

namespace {

using qv::Json;
using qvtest::RawReply;

class WebLogin : public qvtest::ChatFixture {};

TEST_F(WebLogin, ACodeRequestQueuesTheCodeAndShowsOnlyTheMaskedNumber) {
  auto r = ask("+923001234567");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json(), (Json{{"ok", true}, {"masked", "+9230\u2022\u2022\u202267"}}));
  auto q = acc->db().read([](const Json& d) { return d["pending_outgoing_messages"]; });
  ASSERT_EQ(q.size(), 1u);
  const auto& m = q[0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : m.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "jid", "message", "created"}));
  EXPECT_EQ(m["jid"], "923001234567@s.whatsapp.net");
  std::string id = m["id"];
  EXPECT_EQ(id.size(), 14u);
  EXPECT_TRUE(id.starts_with("web-"));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 4), std::string::npos);
  std::string code = m["message"];
  EXPECT_EQ(code.size(), 6u);
  EXPECT_EQ(lines("web", "info"),
            (std::vector<std::string>{"Website login code sent to +9230***67"}));
  for (const auto& l : lines("web", "info")) EXPECT_EQ(l.find(code), std::string::npos);
}

TEST_F(WebLogin, BadNumbersAreRefusedWithoutUsingTheLimits) {
  for (const Json& phone : {Json(""), Json("92300abc4567"), Json("123456789"),
                            Json("1234567890123456"), Json("+"), Json::array({"923001234567"})})
    EXPECT_EQ(message_of(ask(phone)), qv::tr("m_bad_number")) << phone.dump();
  // Nothing was counted: six good requests from this address still pass.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(ask(num(10 + i)).json()["ok"]);
  EXPECT_EQ(message_of(ask(num(20))), qv::tr("m_web_otp_wait"));
}

TEST_F(WebLogin, TheAddressIsLimitedFirstAndTheNumberAcrossAddresses) {
  // The number: three requests from three addresses, the fourth refused anywhere.
  const std::string one = num(1);
  const std::string tag = ip().substr(ip().rfind('.') + 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ask(one, "203.0." + tag + "." + std::to_string(i)).json()["ok"]);
  EXPECT_EQ(message_of(ask(one, "203.0." + tag + ".9")), qv::tr("m_web_otp_wait"));

  // The address: refusals for being offline still count; its seventh request is
  // refused before the number is looked at, so the number keeps its three.
  engine().update_status(Json{{"state", "reconnecting"}});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(message_of(ask(num(30 + i))), qv::tr("m_web_offline"));
  engine().update_status(Json{{"state", "connected"}});
  const std::string fresh = num(40);
  EXPECT_EQ(message_of(ask(fresh)), qv::tr("m_web_otp_wait"));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ask(fresh, "203.1." + tag + "." + std::to_string(i)).json()["ok"]);
}

// A visitor rotating addresses must not make the business's number message
// strangers in bulk: the account sends at most WEB_NEW_NUMBER_CODES_PER_HOUR codes
// an hour to numbers that are not members, however the requests arrive.
TEST_F(WebLogin, CodesToNewNumbersStopAtTheAccountsHourlyCapFromAnyAddress) {
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 9));
  const std::string tag = ip().substr(ip().rfind('.') + 1);
  constexpr int kThreads = 4, kEach = 12;
  std::atomic<int> sent{0}, capped{0}, other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int k = 100 + t * kEach + i;
        auto r = ask(num(k), "198.18." + tag + "." + std::to_string(k));
        if (r.json().value("ok", false))
          ++sent;
        else if (message_of(r) == qv::tr("m_web_new_limit"))
          ++capped;
        else
          ++other;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(sent.load(), qv::WEB_NEW_NUMBER_CODES_PER_HOUR);
  EXPECT_EQ(capped.load(), kThreads * kEach - qv::WEB_NEW_NUMBER_CODES_PER_HOUR);
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(acc->db().read([](const Json& d) { return d["pending_outgoing_messages"].size(); }),
            static_cast<std::size_t>(qv::WEB_NEW_NUMBER_CODES_PER_HOUR));
  // One warning for the whole hour, however many refusals.
  const auto warned = lines("web", "warn");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_TRUE(warned[0].starts_with("Website login codes to new numbers reached 30 this hour"))
      << warned[0];

  // Members are not strangers: their codes still go.
  acc->db().tx([&](Json& d) {
    d["registered_users"].push_back(Json{{"jid", "555@s.whatsapp.net"}, {"mobile_number", num(7)}});
  });
  EXPECT_TRUE(ask(num(7), "198.19." + tag + ".1").json()["ok"]);

  // The refusal is in the interface language.
  const std::string english = qv::tr("m_web_new_limit");
  qv::set_current_lang("ur");
  const std::string urdu = message_of(ask(num(300), "198.19." + tag + ".2"));
  qv::set_current_lang("en");
  EXPECT_EQ(urdu, qv::tr_in(qv::STRINGS(), "ur", "m_web_new_limit", nullptr, 0));
  EXPECT_NE(urdu, english);

  // An hour after the first codes, new numbers may get codes again; a new hour of
  // refusals gets its one warning.
  clock.advance(std::chrono::minutes(61));
  EXPECT_TRUE(ask(num(301), "198.19." + tag + ".3").json()["ok"]);
  for (int i = 0; i < 30; ++i) ask(num(400 + i), "198.20." + tag + "." + std::to_string(i));
  EXPECT_EQ(lines("web", "warn").size(), 2u);
}

TEST_F(WebLogin, RefusalsOfBlockedAndUnknownNumbers) {
  acc->db().tx([&](Json& d) {
    d["registered_users"].push_back(Json{{"jid", "111@lid"}, {"mobile_number", num(6)}});
    d["web_blocked"] = Json::array({"111@lid"});
  });
  EXPECT_EQ(message_of(ask(num(6))), qv::tr("m_web_denied"));
  set({{"web_allow_new", false}});
  EXPECT_EQ(message_of(ask(num(7))), qv::tr("m_web_members_only"));
  EXPECT_TRUE(acc->db().read([](const Json& d) { return d["pending_outgoing_messages"].empty(); }));
}

TEST_F(WebLogin, LoginRegistersANewMemberAndSetsTheSessionCookie) {
  ASSERT_TRUE(ask(num(1)).json()["ok"].get<bool>());
  auto r = verify(num(1), last_code());
  EXPECT_EQ(r.json(), (Json{{"ok", true}}));
  auto cookie = r.header("Set-Cookie").value_or("");
  std::string token = token_of(r);
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(
      token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  EXPECT_EQ(cookie, "qel_web=" + token + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=34560000");

  auto member = acc->db().read([](const Json& d) { return d["registered_users"].back(); });
  std::vector<std::string> keys;
  for (const auto& [k, v] : member.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"jid", "pn_jid", "lid", "mobile_number", "name",
                                            "registered_at", "source", "wa_name", "credits",
                                            "sub_until"}));
  EXPECT_EQ(member["jid"], num(1).substr(1) + "@s.whatsapp.net");
  EXPECT_EQ(member["mobile_number"], num(1));
  EXPECT_EQ(member["source"], "web");

  // Only the hash is kept, keyed to the member.
  auto sessions = acc->db().read([](const Json& d) { return d["web_sessions"]; });
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(sessions.contains(qv::web_token_hash(token)));
  EXPECT_EQ(sessions.dump().find(token), std::string::npos);
  EXPECT_EQ(sessions[qv::web_token_hash(token)]["jid"], member["jid"]);

  // A second login for the same number is an independent session; the code is used up.
  EXPECT_EQ(message_of(verify(num(1), last_code())), qv::tr("m_web_code_expired"));
  std::string second = login(num(1));
  auto out = post("/api/auth/logout", "{}", from("Cookie: qel_web=" + token + "\r\n"));
  EXPECT_EQ(out->json(), (Json{{"ok", true}}));
  EXPECT_EQ(out->header("Set-Cookie"), "qel_web=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
  qv::using_account bind(acc.get());
  EXPECT_FALSE(qv::web_session_get(token));
  EXPECT_TRUE(qv::web_session_get(second));
  // Without a cookie logout still answers ok.
  EXPECT_EQ(post("/api/auth/logout", "{}", from())->json(), (Json{{"ok", true}}));
}

TEST_F(WebLogin, RegistrationCountsOnceAndSecureOnlyOverHttps) {
  auto regs = [&] {
    return acc->db().read(
        [](const Json& d) { return qv::day_stat(d, qv::stats_day(), "registrations"); });
  };
  const auto before = regs();
  ASSERT_TRUE(ask(num(2)).json()["ok"].get<bool>());
  auto r = post("/api/auth/verify", Json{{"phone", num(2)}, {"code", last_code()}}.dump(),
                from("X-Forwarded-Proto: https\r\nCF-Ray: abc\r\n"));
  ASSERT_TRUE(r);
  auto c = r->header("Set-Cookie").value_or("");
  EXPECT_TRUE(c.ends_with("; Max-Age=34560000; Secure")) << c;
  EXPECT_EQ(regs(), before + 1);
  // A member logging in again is not registered again.
  login(num(2));
  EXPECT_EQ(regs(), before + 1);
}

TEST_F(WebLogin, TriesAreCountedAndTheSixthAttemptFindsTheCodeExpired) {
  ASSERT_TRUE(ask(num(1)).json()["ok"].get<bool>());
  const std::string code = last_code();
  const std::string wrong = code == "123456" ? "654321" : "123456";
  // No digit: no try counted.
  for (const Json& c : {Json(""), Json("abc")})
    EXPECT_EQ(message_of(verify(num(1), c)), qv::tr("m_pw_wrong"));
  for (const Json& c : {Json(wrong), Json("12 34-5"), Json(1234567), Json(wrong + "0")})
    EXPECT_EQ(message_of(verify(num(1), c)), qv::tr("m_web_code_wrong")) << c.dump();
  EXPECT_EQ(message_of(verify(num(1), wrong)), qv::tr("m_web_code_wrong"));
  EXPECT_EQ(message_of(verify(num(1), code)), qv::tr("m_web_code_expired"));
  EXPECT_EQ(message_of(verify(num(1), code)), qv::tr("m_web_code_expired"));
}

TEST_F(WebLogin, ACodeInAnotherScriptsDigitsIsTheSameCode) {
  const char* arabic[] = {"\u0660", "\u0661", "\u0662", "\u0663", "\u0664",
                          "\u0665", "\u0666", "\u0667", "\u0668", "\u0669"};
  ASSERT_TRUE(ask(num(1)).json()["ok"].get<bool>());
  std::string typed;
  for (char c : last_code()) typed += arabic[c - '0'];
  auto r = verify(num(1), typed);
  EXPECT_EQ(r.json(), (Json{{"ok", true}}));
}

TEST_F(WebLogin, ACodeHoldsUpToItsExpiryInstant) {
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 12));
  for (auto [after, ok] : {std::pair{std::chrono::milliseconds(600000), true},
                           std::pair{std::chrono::milliseconds(600001), false}}) {
    clock.set(qv::make_utc(2026, 3, 1, 12));
    const std::string phone = num(ok ? 4 : 5);
    ASSERT_TRUE(ask(phone).json()["ok"].get<bool>());
    clock.advance(after);
    EXPECT_EQ(message_of(verify(phone, last_code())), ok ? "" : qv::tr("m_web_code_expired"));
  }
}

TEST_F(WebLogin, ABlockedNewNumberIsRegisteredThenDenied) {
  const std::string jid = num(3).substr(1) + "@s.whatsapp.net";
  acc->db().tx([&](Json& d) { d["web_blocked"] = Json::array({jid}); });
  ASSERT_TRUE(ask(num(3)).json()["ok"].get<bool>());
  EXPECT_EQ(message_of(verify(num(3), last_code())), qv::tr("m_web_denied"));
  EXPECT_EQ(acc->db().read([](const Json& d) { return d["registered_users"].back()["jid"]; }), jid);
  EXPECT_TRUE(acc->db().read([](const Json& d) { return d["web_sessions"].empty(); }));
}

// ---- sessions, on the account's document with a pinned clock

class WebSessions : public qvtest::WebFixture {
 protected:
  Json sessions() {
    return acc->db().read([](const Json& d) { return d["web_sessions"]; });
  }
};

TEST_F(WebSessions, ValidUpToTheExpiryInstantAndExtendedAtMostOnceADay) {
  qv::using_account bind(acc.get());
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 12));
  auto token = qv::web_session_create("1@s.whatsapp.net", "+1", "10.0.0.1");
  const auto h = qv::web_token_hash(token);
  EXPECT_EQ(qv::web_session_get(token).value()["hash"], h);
  EXPECT_FALSE(qv::web_session_get(""));

  clock.advance(std::chrono::hours(23));
  qv::web_session_touch(h);
  EXPECT_FALSE(sessions()[h].contains("last_seen"));
  clock.advance(std::chrono::hours(1));
  qv::web_session_touch(h);
  EXPECT_TRUE(sessions()[h].contains("last_seen"));
  const double expires = sessions()[h]["expires"];

  clock.set(qv::make_utc(2026, 3, 2, 12) + std::chrono::seconds(qv::WEB_SESSION_SECONDS));
  EXPECT_DOUBLE_EQ(expires, std::chrono::duration<double>(clock.now().time_since_epoch()).count());
  EXPECT_TRUE(qv::web_session_get(token));
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(qv::web_session_get(token));
  EXPECT_TRUE(sessions().contains(h));  // a lookup never removes

  // A record without expires counts as expired.
  acc->db().tx([&](Json& d) { d["web_sessions"][h].erase("expires"); });
  clock.set(qv::make_utc(2026, 3, 1, 12));
  EXPECT_FALSE(qv::web_session_get(token));
}

TEST_F(WebSessions, CreatePurgesOnlyExpiredSessionsAndKeepsTwentyPerCustomer) {
  qv::using_account bind(acc.get());
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 12));
  auto old = qv::web_session_create("2@s.whatsapp.net", "+2", "ip");
  clock.advance(std::chrono::hours(24 * 200));
  std::vector<std::string> mine;
  for (int i = 0; i < 20; ++i) mine.push_back(qv::web_session_create("1@x", "+1", "ip"));
  clock.advance(std::chrono::hours(24 * 201));  // the first session has run out
  EXPECT_EQ(sessions().size(), 21u);
  mine.push_back(qv::web_session_create("1@x", "+1", "ip"));
  EXPECT_EQ(sessions().size(), 20u);
  EXPECT_FALSE(sessions().contains(qv::web_token_hash(old)));
  EXPECT_FALSE(qv::web_session_get(mine[0]));
  for (std::size_t i = 1; i < mine.size(); ++i) EXPECT_TRUE(qv::web_session_get(mine[i])) << i;

  // Dropping: one session goes, an unknown or empty token changes nothing.
  qv::web_session_drop(mine[1]);
  qv::web_session_drop("unknown");
  qv::web_session_drop("");
  EXPECT_EQ(sessions().size(), 19u);
  EXPECT_TRUE(qv::web_session_get(mine[2]));
}

}  // namespace
