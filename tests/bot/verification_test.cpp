// Verification of new members by a one-time code.
#include "bot/chain/verification.hpp"

#include <chrono>

#include "menu_fixture.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "text/strings.hpp"

namespace {

using namespace menutest;
using namespace std::chrono_literals;
using qv::Json;

class VerificationTest : public BotWorld {
 protected:
  VerificationTest() {
    for (auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"otp_request_msg", "REQ"},
             {"invalid_phone_msg", "BAD"},
             {"otp_sent_msg", "Code {otp} for {phone}"},
             {"otp_notice_msg", "Sent to {phone}"},
             {"otp_not_on_whatsapp_msg", "No WhatsApp on {phone}"},
             {"otp_success_msg", "OK"},
             {"otp_wrong_msg", "Wrong, {attempts_left} left"},
             {"otp_reset_msg", "RESET"},
             {"default_country_code", "92"},
             {"customer_prefix", "Client"}})
      set(k, v);
    set("otp_enabled", true);
    set("sync_contacts", false);
  }
  qv::ReplyResult say(const std::string& text, const std::string& name = "Ali",
                      std::int64_t delay = 5, const std::string& jid = kJid) {
    return verifier.otp_flow(d, jid, text, name, delay);
  }
  // The text of a reply's one action.
  std::string said(const std::string& text, const std::string& name = "Ali") {
    qv::ReplyResult r = say(text, name);
    EXPECT_EQ(r.actions.size(), 1u);
    return r.actions.empty() ? "" : r.actions[0].value("text", "");
  }
  Json entry(const std::string& jid = kJid) {
    return d["pending_verifications"].value(jid, Json());
  }
  std::string code(const std::string& jid = kJid) { return entry(jid).value("otp", ""); }
  // Asks for a code for the number (from any step).
  void to_code(const std::string& number = "03001234567", const std::string& jid = kJid) {
    if (entry(jid).is_null()) say("hi", "Ali", 5, jid);
    say(number, "Ali", 5, jid);
    ASSERT_EQ(entry(jid)["step"], "awaiting_otp");
  }
  std::string wrong_for(const std::string& right) { return right == "1000" ? "1001" : "1000"; }

  qv::OtpVerifier verifier;
};

TEST_F(VerificationTest, FirstMessageOnlyAsksForTheNumber) {
  EXPECT_EQ(said("+923001234567"), "REQ") << "even a valid number is not looked at";
  Json e = entry();
  EXPECT_EQ(e.dump(),
            Json({{"step", "awaiting_phone"}, {"created", qv::now_ms()}, {"name", "Ali"}}).dump());

  clock.advance(5s);
  EXPECT_EQ(said("my number is 123"), "BAD");
  EXPECT_EQ(said("12345"), "BAD");
  EXPECT_EQ(entry(), e) << "a refused number leaves the entry as it was";
}

TEST_F(VerificationTest, CodeActionAndEntry) {
  say("hi");
  qv::ReplyResult r = say("0300-123 4567");
  ASSERT_EQ(r.actions.size(), 1u);
  const Json& a = r.actions[0];
  const std::string otp = code();
  ASSERT_EQ(otp.size(), 4u);
  EXPECT_GE(std::stoi(otp), 1000);
  EXPECT_LE(std::stoi(otp), 9999);
  Json expected = Json::object();
  expected["type"] = "otp";
  expected["jid"] = kJid;
  expected["phone"] = "923001234567";
  expected["text"] = "Code " + otp + " for +923001234567";
  expected["notice_text"] = "Sent to +923001234567";
  expected["fail_text"] = "No WhatsApp on +923001234567";
  expected["typing"] = 3;
  EXPECT_EQ(a.dump(), expected.dump()) << "keys in order";
  const std::int64_t now = qv::now_ms();
  EXPECT_EQ(entry().dump(), Json({{"step", "awaiting_otp"},
                                  {"phone", "+923001234567"},
                                  {"otp", otp},
                                  {"attempts", 0},
                                  {"created", now},
                                  {"expires", now + 600000},
                                  {"name", "Ali"}})
                                .dump());
  // Typing is the smaller of the delay and 3 seconds.
  for (std::int64_t delay : {0, 2, 5}) {
    Json typed = say("+923001234567", "Ali", delay).actions[0];
    EXPECT_EQ(typed["typing"], std::min<std::int64_t>(delay, 3));
  }
}

TEST_F(VerificationTest, RightCodeMakesAMember) {
  to_code();
  const std::string otp = code();
  clock.advance(30s);
  EXPECT_EQ(said(otp.substr(0, 2) + " " + otp.substr(2), ""), "OK") << "blanks inside count";
  EXPECT_TRUE(entry().is_null());
  ASSERT_EQ(d["registered_users"].size(), 1u);
  const Json& m = d["registered_users"][0];
  EXPECT_EQ(m["jid"], kJid);
  EXPECT_EQ(m["lid"], "");
  EXPECT_EQ(m["pn_jid"], "923001234567@s.whatsapp.net");
  EXPECT_EQ(m["mobile_number"], "+923001234567");
  EXPECT_EQ(m["registered_at"], qv::fmt_datetime());
  EXPECT_EQ(m["name"], "Client 1");
  EXPECT_EQ(m["wa_name"], "Ali") << "an empty push name takes the stored name";
  EXPECT_EQ(m["source"], "otp");
  EXPECT_EQ(m["credits"], qv::new_member_credits(d));
  EXPECT_EQ(m["sub_until"], 0);
  std::vector<std::string> keys;
  for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"jid", "lid", "pn_jid", "mobile_number", "registered_at",
                                      "name", "wa_name", "source", "credits", "sub_until"}));
  EXPECT_EQ(qv::day_stat(d, qv::stats_day(), "registrations"), 1);
  EXPECT_FALSE(d.contains("pending_contact_saves")) << "sync_contacts off";
}

TEST_F(VerificationTest, LinkedIdMembersAndContactSaves) {
  const std::string lid = "12345678901234:5@lid";
  set("sync_contacts", true);
  to_code("+44 7700 900123", lid);
  LogWatch log;
  say(code(lid), "Sara", 5, lid);
  ASSERT_EQ(d["registered_users"].size(), 1u);
  const Json& m = d["registered_users"][0];
  EXPECT_EQ(m["jid"], lid);
  EXPECT_EQ(m["lid"], "12345678901234@lid") << "the bare form";
  EXPECT_EQ(m["pn_jid"], "447700900123@s.whatsapp.net");
  EXPECT_EQ(m["wa_name"], "Sara");
  EXPECT_EQ(d["pending_contact_saves"], Json::array({Json{{"phone", "447700900123"},
                                                          {"jid", "447700900123@s.whatsapp.net"},
                                                          {"name", "Client 1"}}}));
  EXPECT_EQ(log.messages("activity", "activity"),
            (std::vector<std::string>{"New member registered: +447700900123 (" + lid + ")"}));
}

TEST_F(VerificationTest, WrongTriesCountDownThenReset) {
  to_code();
  const std::string wrong = wrong_for(code());
  EXPECT_EQ(said("hello"), "Wrong, 4 left") << "a greeting is a wrong try";
  EXPECT_EQ(said(wrong), "Wrong, 3 left");
  EXPECT_EQ(entry()["attempts"], 2);
  EXPECT_EQ(said(wrong), "Wrong, 2 left");
  EXPECT_EQ(said(wrong), "Wrong, 1 left");
  EXPECT_EQ(said(wrong, "New"), "RESET");
  EXPECT_EQ(entry().dump(),
            Json({{"step", "awaiting_phone"}, {"created", qv::now_ms()}, {"name", "New"}}).dump());

  set("otp_max_attempts", 1);
  to_code();
  EXPECT_EQ(said(wrong_for(code())), "RESET");
  set("otp_max_attempts", 0);  // a false value counts as 5
  to_code();
  EXPECT_EQ(said(wrong_for(code())), "Wrong, 4 left");
}

TEST_F(VerificationTest, ExpiryToTheMillisecond) {
  to_code();
  const std::string otp = code();
  clock.advance(600000ms);
  EXPECT_EQ(said(otp), "OK") << "valid at the very millisecond of expires";

  d["registered_users"] = Json::array();
  to_code();
  clock.advance(600001ms);
  EXPECT_EQ(said(code()), "RESET") << "a right code after expires makes no member";
  EXPECT_TRUE(d["registered_users"].empty());
  EXPECT_EQ(entry()["step"], "awaiting_phone");

  // After expiry a number starts a new code instead of the reset answer.
  to_code();
  clock.advance(20min);
  qv::ReplyResult r = say("+923001112233");
  EXPECT_EQ(r.actions[0]["type"], "otp");
}

TEST_F(VerificationTest, LifetimeSetting) {
  for (auto [minutes, ms] : std::vector<std::pair<Json, std::int64_t>>{
           {0, 600000}, {"", 600000}, {-5, 60000}, {3, 180000}, {"2", 120000}}) {
    set("otp_expiry_minutes", minutes);
    to_code();
    EXPECT_EQ(entry()["expires"].get<std::int64_t>() - qv::now_ms(), ms) << minutes.dump();
  }
}

TEST_F(VerificationTest, NewNumberStartsAfresh) {
  to_code();
  said(wrong_for(code()));
  said(wrong_for(code()));
  clock.advance(1min);
  qv::ReplyResult r = say("+923331234567");
  EXPECT_EQ(r.actions[0]["phone"], "923331234567");
  EXPECT_EQ(entry()["attempts"], 0);
  EXPECT_EQ(entry()["phone"], "+923331234567");
  EXPECT_EQ(entry()["expires"], qv::now_ms() + 600000);
}

TEST_F(VerificationTest, CodeInOtherScriptDigitsIsTheSameCode) {
  to_code();
  std::string arabic;
  for (char c : code()) {  // Arabic-Indic digits U+0660..U+0669
    arabic += '\xD9';
    arabic += static_cast<char>(0xA0 + (c - '0'));
  }
  EXPECT_EQ(said(arabic), "OK") << arabic;
}

TEST_F(VerificationTest, UnknownStepStartsOver) {
  d["pending_verifications"][kJid] = Json{{"step", "weird"}};
  EXPECT_EQ(said("1234"), "REQ");
  EXPECT_EQ(entry()["step"], "awaiting_phone");
}

TEST_F(VerificationTest, DeliveryFailureGoesBackToTheNumber) {
  qv::Database& db = account.db();
  db.tx([&](Json& doc) {
    doc["pending_verifications"][kJid] = Json{
        {"step", "awaiting_otp"},  {"phone", "+92300"},           {"otp", "1234"}, {"attempts", 2},
        {"created", qv::now_ms()}, {"expires", qv::now_ms() + 1}, {"name", "Ali"}};
  });
  clock.advance(1s);
  qv::otp_delivery_failed(db, kJid);
  qv::otp_delivery_failed(db, "nobody@s.whatsapp.net");
  Json pv = db.snapshot()["pending_verifications"];
  EXPECT_EQ(pv.size(), 1u) << "a sender without entry gets none";
  EXPECT_EQ(pv[kJid].dump(),
            Json({{"step", "awaiting_phone"}, {"created", qv::now_ms()}, {"name", "Ali"}}).dump());
}

// ---- caps ---------------------------------------------------------------------

TEST_F(VerificationTest, CodesToOneNumberAreCappedPerHour) {
  LogWatch log;
  to_code("+923001234567");
  for (int i = 1; i < 5; ++i) say("+923001234567");  // five codes in all
  const Json before = entry();
  qv::ReplyResult r = say("+923001234567");
  EXPECT_EQ(r.actions, (qv::Actions{qv::send_action(kJid, qv::tr("m_web_otp_wait"), 5)}));
  EXPECT_EQ(entry(), before) << "the last code still counts";
  say("+923001234567", "Ali", 5, "other@s.whatsapp.net");
  say("+923001234567", "Ali", 5, "other@s.whatsapp.net");
  EXPECT_EQ(entry("other@s.whatsapp.net")["step"], "awaiting_phone")
      << "the cap is the number's, whoever asks";
  auto lines = log.messages("error", "security");
  ASSERT_EQ(lines.size(), 1u) << "one line per spell of refusals";
  EXPECT_NE(lines[0].find("+923001234567"), std::string::npos);

  EXPECT_EQ(say("+923009999999").actions[0]["type"], "otp") << "another number is free";
  clock.advance(1h);
  EXPECT_EQ(say("+923001234567").actions[0]["type"], "otp") << "free again after the hour";
}

TEST_F(VerificationTest, WrongCodesAreCappedPerSenderAcrossCodes) {
  set("otp_expiry_minutes", 120);
  LogWatch log;
  for (int round = 0; round < 2; ++round) {  // two codes, five wrong tries each
    to_code();
    for (int i = 0; i < 5; ++i) say(wrong_for(code()));
  }
  to_code();
  const std::string otp = code();
  const std::string wait = said(otp);
  EXPECT_EQ(wait, qv::tr("m_pw_wait", {{"s", 3600}})) << "not heard, even with the right code";
  clock.advance(10min);
  EXPECT_EQ(said(otp), qv::tr("m_pw_wait", {{"s", 3000}}));
  EXPECT_EQ(entry()["attempts"], 0) << "refused tries are not counted";
  EXPECT_EQ(log.messages("error", "security").size(), 1u);
  clock.advance(50min);
  EXPECT_EQ(said(otp), "OK");
}

}  // namespace
