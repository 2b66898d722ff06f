// The WhatsApp admin panel through the brain: the door, the PIN with its
// lock-out, the home menu by permission level and the overview screen.
#include "bot/admin/wa_admin_chat.hpp"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_set>
#include <utility>

#include "accounts/password_vault.hpp"
#include "base/digest.hpp"
#include "base/unicode.hpp"
#include "bot/admin/wa_pin.hpp"
#include "bot_fixture.hpp"
#include "rules/credits.hpp"
#include "text/strings.hpp"

namespace {

using namespace qvtest;

// Most replies below are compared as whole strings, so a change of wording in the panel has to be
// made here too.
const std::string HOME_FOOT = "\n\n_Number bhejein. 0 = yahan wapas, *menu* = admin se bahar._";
const std::string HOME_HEAD = "⚙️ *Admin panel* (Employee)\n\n";
const std::string ASK = "🔒 Admin panel ka PIN bhejein:";
const std::string WRONG = "❌ PIN ghalat. Dobara bhejein:";
const std::string CLOSED = "❌ PIN 3 dafa ghalat. Admin panel band.";
// The closing text of a saved lock-out names the minutes left.
std::string locked(int minutes) {
  return CLOSED + " " + std::to_string(minutes) + " minute baad dobara koshish karein.";
}
// The home menu of an admin whose record has no permissions: the overview is the one section open
// by default.
const std::string HOME1 = HOME_HEAD + "*1.* 📊 Aaj ka hisaab" + HOME_FOOT;

// Puts a panel of its own into the brain and keeps a pointer to it. Messages travel the normal
// way, while the test can look at a session or end it directly.
class WaAdmin : public BotFixture {
 protected:
  void SetUp() override {
    BotFixture::SetUp();
    qv::PasswordVault::set_iter(1000);  // PINs derive quickly here
    chat = std::make_shared<qv::WaAdminChat>();
    // The parts are taken, changed and set back as a whole, so the others keep working as the base
    // fixture built them.
    qv::BotParts p = brain->parts();
    p.admin = chat;
    brain->set_parts(p);
  }
  // Replaces the whole list of admins with this one record, including any failed tries and
  // lock-out saved in the old one. An open session is not touched; tests that need a new one call
  // leave() as well.
  void make_admin(Json record = Json::object(), const std::string& jid = CUST) {
    record["jid"] = jid;
    edit([&](Json& d) { d["wa_admins"] = Json::array({record}); });
  }
  void TearDown() override {
    // The count is shared by the whole program, so it is put back for the tests that follow.
    qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
    BotFixture::TearDown();
  }
  Json admin_record() { return doc()["wa_admins"][0]; }
  // One message, the clock first stepped past the repeat window.
  std::string say(const std::string& text, const std::string& jid = CUST) {
    // These 20 s add up: checks of lock-outs and end dates have to count them with each message
    // sent this way.
    step(20);
    return texts(msg(text, jid));
  }
  void step(double secs) {
    t += secs;
    at(t);
  }
  double t = 0;
  std::shared_ptr<qv::WaAdminChat> chat;
};

TEST_F(WaAdmin, SessionLastsStrictlyUnderHalfAnHour) {
  make_admin();
  EXPECT_EQ(say("admin"), HOME1);
  ASSERT_TRUE(chat->active(CUST));
  // Half a second short of 30 minutes the session is still open.
  step(1799.5);
  EXPECT_TRUE(chat->active(CUST));
  EXPECT_EQ(texts(msg("wapis")), HOME1);  // no back word of the panel: the menu again
  // Exactly 1800 s after the last message is already too late, so the limit itself does not belong
  // to the session.
  step(1800);
  EXPECT_FALSE(chat->active(CUST));
  EXPECT_EQ(texts(msg("Prices")), "A: Prices");  // a customer's message again
  // the website chat never reaches the panel, not even from an admin's own id
  step(20);
  EXPECT_EQ(texts(msg("admin", CUST, "web")).find("Admin panel"), std::string::npos);
}

TEST_F(WaAdmin, HomeMenuFollowsThePermissionLevels) {
  // The numbers count only the sections shown: with the overview hidden, orders become 1 and rules
  // 2. If all are hidden, the head and the foot remain with nothing between them.
  struct Case {
    const char* name;
    Json record;
    std::string lines;
  } cases[] = {
      {"no perms", Json::object(), "*1.* 📊 Aaj ka hisaab"},
      {"every level 0", {{"perms", {{"overview", 0}, {"orders", 0}}}}, ""},
      {"hidden sections close the gaps",
       {{"perms", {{"overview", 0}, {"orders", 1}, {"rules", 2}}}},
       "*1.* 🧾 Orders\n*2.* 📋 Rules"},
      {"master",
       {{"role", "master"}},
       "*1.* 📊 Aaj ka hisaab\n*2.* 🧾 Orders\n*3.* 📝 Shikayatein\n*4.* 👥 Members\n"
       "*5.* 📋 Rules\n*6.* ⚙️ Settings\n*7.* 📣 Sab ko message"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::WaAdminChat::home(Json::object(), c.record), HOME_HEAD + c.lines + HOME_FOOT)
        << c.name;
  }
  const Json level1 = {{"perms", {{"orders", 1}, {"rules", 2}}}};
  // need() asks for level 2, the right to change things. Level 1 may only look, so it is refused,
  // while a permitted section gives no text at all.
  EXPECT_EQ(qv::WaAdminChat::need(level1, "orders"), "⛔ " + qv::tr("m_no_permission"));
  EXPECT_EQ(qv::WaAdminChat::need(level1, "rules"), std::nullopt);
  // The overview is open by default, but at level 1 only.
  EXPECT_EQ(qv::WaAdminChat::need(Json::object(), "overview"), "⛔ " + qv::tr("m_no_permission"));
  // A master has level 2 even for a name that his menu does not show.
  EXPECT_EQ(qv::WaAdminChat::level(Json{{"role", "master"}}, "backup"), 2);
  // Permissions that are not a map are treated like missing ones, so the overview keeps its
  // default.
  EXPECT_EQ(qv::WaAdminChat::level(Json{{"perms", "junk"}}, "overview"), 1);
}

TEST_F(WaAdmin, HomeNumbersBackWordsAndTheOverview) {
  make_admin();
  edit([](Json& d) {
    // One order of two is pending and the one complaint is new, which gives the two ones in the
    // expected ending.
    d["orders"] = Json::array(
        {{{"id", "O-0002"}, {"status", "pending"}}, {{"id", "O-0001"}, {"status", "done"}}});
    d["complaints"] = Json::array({{{"id", "C-0001"}, {"status", "new"}}});
  });
  say("admin");
  const std::string overview_tail = "Pending orders: 1\nNayi shikayatein: 1\n\n_0 = wapas_";
  // The rows build on each other, as each starts on the screen the one before has left. After "1"
  // the panel is on the overview, so "anything" only shows it again, and "#B" leads home. Leading
  // zeros do not change a number, an Arabic-Indic 1 counts as 1, and "2" does not exist in a menu
  // of one line.
  struct Case {
    std::string text;
    bool overview;
  } cases[] = {
      {"00", false},
      {"2", false},
      {"000000000000000000000000000001", true},
      {"back", false},
      {"١", true},
      {"wapas", false},
      {"1", true},
      {"anything", true},
      {"#B", false},
      {"🎤", false},
      {std::string(10000, 'x'), false},
  };
  for (const auto& c : cases) {
    const std::string r = say(c.text);
    // Only the beginning and the end are compared, because the lines between them hold the day's
    // counters. The size is checked before the subtraction, which would wrap around on a shorter
    // reply.
    const bool shows =
        r.rfind("📊 *Aaj ka hisaab*\n\nMembers: 1\n", 0) == 0 && r.size() > overview_tail.size() &&
        r.compare(r.size() - overview_tail.size(), std::string::npos, overview_tail) == 0;
    // Shortened for the failure message, as one row is 10000 characters long.
    EXPECT_EQ(shows, c.overview) << c.text.substr(0, 40) << " -> " << r;
    if (!c.overview) {
      EXPECT_EQ(r, HOME1) << c.text.substr(0, 40);
    }
  }
  // a menu word leaves the panel
  say("menu");
  EXPECT_FALSE(chat->active(CUST));
}

TEST_F(WaAdmin, AdminRemovedMidSessionBecomesACustomer) {
  make_admin();
  say("admin");
  // The session is still open at this point. The next message has to look at the list again, be
  // answered as a customer's, and remove the session.
  edit([](Json& d) { d["wa_admins"] = Json::array(); });
  EXPECT_EQ(say("Prices"), "A: Prices");
  EXPECT_FALSE(chat->get(CUST).has_value());
}

TEST_F(WaAdmin, PinWithWordsAndDashesAndOnlyItsOwnDigits) {
  make_admin({{"pin", qv::make_pin_record("1234")}});
  // Digits are picked out of the words around them and joined, so "12-34" is 1234. The result must
  // match as a whole: 12345 is wrong although it begins with the PIN, and so are the same digits
  // in another script. "back" is no way out here but a wrong try.
  struct Case {
    std::string typed;
    bool right;
  } cases[] = {
      {"my pin is 12-34 ok", true}, {"12345", false}, {"١٢٣٤", false}, {"", false}, {"back", false},
      {" 1 2 3 4 ", true},
  };
  for (const auto& c : cases) {
    // leave() forgets a right PIN as well, which is why the next "admin" asks again after a row
    // that succeeded.
    chat->leave(CUST);
    // Each wrong row would otherwise add to the saved count, and the third one would lock the
    // panel.
    edit([](Json& d) { d["wa_admins"][0]["pin"].erase("fails"); });
    ASSERT_EQ(say("admin"), ASK);
    std::string r;
    if (c.typed.empty()) {
      Json d = doc();  // the chain drops an empty message first: ask the chat itself
      r = chat->handle(d, CUST, "").value_or("");
    } else {
      r = say(c.typed);
    }
    EXPECT_EQ(r, c.right ? HOME1 : WRONG) << c.typed;
  }
  // Arabic-Indic digits match a PIN stored from them
  make_admin({{"pin", qv::make_pin_record("١٢٣٤")}});
  chat->leave(CUST);
  say("admin");
  // It works the other way round too: plain digits do not open a PIN that was stored in
  // Arabic-Indic ones.
  EXPECT_EQ(say("1234"), WRONG);
  EXPECT_EQ(say("١٢٣٤"), HOME1);
  // a right PIN counts for half an hour: a new session asks none
  step(60);
  EXPECT_EQ(say("admin"), HOME1);
}

TEST_F(WaAdmin, OlderPinFormIsAcceptedAndReplaced) {
  const std::string salt = "abcdef0123456789";
  // The older form is one SHA-256 over the salt and the PIN, without an iteration count.
  make_admin({{"pin", {{"salt", salt}, {"hash", qv::sha256_hex(salt + "2468")}}}});
  EXPECT_EQ(say("admin"), ASK);
  EXPECT_EQ(say("2468"), HOME1);
  // The first right PIN is the moment the panel knows the digits, so the record can be rewritten
  // then. A different salt shows that it was derived anew and not just relabelled.
  const Json pin = file()["wa_admins"][0]["pin"];
  EXPECT_FALSE(qv::pin_is_old_form(pin)) << pin.dump();
  EXPECT_NE(pin["salt"], salt);
  EXPECT_TRUE(qv::pin_matches(pin, "2468"));
}

TEST_F(WaAdmin, ThreeWrongPinsLockThePanelAcrossSessions) {
  make_admin({{"pin", qv::make_pin_record("1234")}});
  // Taken before the tries, so that only the entry of this lock-out is counted below.
  std::int64_t log_id = qv::log_book().last_id();
  say("admin");
  EXPECT_EQ(say("1111"), WRONG);
  EXPECT_EQ(say("2222"), WRONG);
  EXPECT_EQ(say("3333"), locked(15));
  // The lock-out ends the session; nothing is left waiting for a fourth PIN.
  EXPECT_FALSE(chat->get(CUST).has_value());
  int security = 0;
  for (const auto& e : qv::log_book().entries_after("error", log_id))
    if (e.message.find("WhatsApp admin " + CUST + ": 3 wrong PINs") != std::string::npos)
      ++security;
  EXPECT_EQ(security, 1);

  // the count and the lock are saved with the record: a new session (or a new
  // program over the same folder) opens nothing for 15 minutes
  Json pin = file()["wa_admins"][0]["pin"];
  EXPECT_EQ(pin["fails"], 3);
  // 20 s of the lock-out have passed and 14 min 40 s are left, shown as 15: the minutes are
  // rounded up.
  EXPECT_EQ(say("admin"), locked(15));
  EXPECT_EQ(say("#a"), locked(15));
  EXPECT_FALSE(chat->get(CUST).has_value());
  EXPECT_EQ(file()["wa_admins"][0]["pin"]["fails"], 3);  // nothing counted
  // With the two messages since, 940 s have passed, more than the 900 s of the first lock-out.
  step(15 * 60);
  EXPECT_EQ(say("admin"), ASK);
  // A lock-out that has run out gives three new tries, although the earlier failures are still in
  // the record.
  say("1");
  say("2");
  EXPECT_EQ(say("3"), locked(30));
  // 29 minutes and the 20 s of the next message leave 40 s of the 30 minutes, which rounds up to
  // 1.
  step(29 * 60);
  EXPECT_EQ(say("admin"), locked(1));  // the second lock-out lasts 30 minutes
  step(60);
  EXPECT_EQ(say("admin"), ASK);
  EXPECT_EQ(say("4"), WRONG);
  // A right PIN clears both the count and the lock time, so later mistakes start from zero again.
  EXPECT_EQ(say("1234"), HOME1);
  pin = file()["wa_admins"][0]["pin"];
  EXPECT_FALSE(pin.contains("fails")) << pin.dump();
  EXPECT_FALSE(pin.contains("locked_until")) << pin.dump();
}

TEST_F(WaAdmin, DoorWordRightAfterALockOutGetsTheLockOutText) {
  make_admin({{"pin", qv::make_pin_record("1234")}});
  EXPECT_EQ(say("admin"), ASK);
  // Sent with msg() and steps of one second, because say() would move the clock past the repeat
  // window and the case would not arise.
  for (const char* wrong : {"1111", "2222"}) {
    step(1);
    EXPECT_EQ(texts(msg(wrong)), WRONG);
  }
  step(1);
  EXPECT_EQ(texts(msg("3333")), locked(15));
  // still inside the repeat window of the first "admin"
  for (const char* door : {"admin", "Admin", "admin panel"}) {
    // The brain must not drop these as repeats of the first "admin": an admin who is locked out
    // has to learn for how long.
    step(1);
    EXPECT_EQ(texts(msg(door)), locked(15)) << door;
  }
  // a customer's repeated text is still dropped inside its window
  step(20);
  // This sender is no admin, so the same word is an ordinary message to him: answered once, then
  // dropped when it comes again a second later.
  const std::string first = texts(msg("admin", OTHER));
  EXPECT_FALSE(first.empty());
  step(1);
  EXPECT_EQ(texts(msg("admin", OTHER)), "");
}

TEST_F(WaAdmin, NoLogHoldsThePin) {
  make_admin({{"pin", qv::make_pin_record("97531")}});
  std::int64_t log_id = qv::log_book().last_id();
  say("admin");
  say("pin 97531");
  say("admin");  // still inside the session: goes to the home menu
  // With the session gone and a different PIN set, the same digits now count as wrong tries. The
  // third of them causes the lock-out entry, and that may not quote what was typed either.
  chat->leave(CUST);
  edit([](Json& d) { d["wa_admins"][0]["pin"] = qv::make_pin_record("1"); });
  say("admin");
  say("97531");
  say("97531x");
  say("x97531");
  // Looks at the entries in memory and at the log file of each kind, since text could be left in
  // either.
  for (const char* kind : {"activity", "error", "system"}) {
    for (const auto& e : qv::log_book().entries_after(kind, log_id))
      EXPECT_EQ(e.message.find("97531"), std::string::npos) << e.message;
    const auto path = qv::log_book().file_path(kind);
    if (path.empty()) continue;
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str().find("97531"), std::string::npos) << kind;
  }
}

TEST_F(WaAdmin, BadPinRecordsAnswerWrong) {
  // A damaged record must neither open the panel nor switch the question off: a plain string, a
  // salt without a hash, a hash without a salt, and a salt and hash that fit no PIN. Each row
  // replaces the record, so the wrong tries do not add up.
  for (const Json& pin : {Json("1234"), Json{{"salt", "abcdef0123456789"}}, Json{{"hash", "x"}},
                          Json{{"salt", "zz"}, {"iter", 10}, {"hash", "00"}}}) {
    chat->leave(CUST);
    make_admin({{"pin", pin}});
    ASSERT_EQ(say("admin"), ASK) << pin.dump();
    EXPECT_EQ(say("1234"), WRONG) << pin.dump();
  }
}

}  // namespace

namespace {

using namespace qvtest;

// The number is filled up to four digits, so 7 becomes O-0007. The buffer is large enough for any
// int: "O-", at most 11 characters and the closing zero.
Json order(int i, const std::string& status, const std::string& name, const std::string& note) {
  char id[16];
  std::snprintf(id, sizeof id, "O-%04d", i);
  return {{"id", id},
          {"status", status},
          {"name", name},
          {"phone", "0300"},
          {"item", "Tea x" + std::to_string(i)},
          {"note", note}};
}

// Calls the panel's static screens on documents built by hand, without a brain, a store or an open
// session.
class WaAdminScreens : public ::testing::Test {
 protected:
  // The admin's record gives a level for this one section only.
  static std::string screen(const Json& d, const std::string& key, int lvl) {
    qv::WaAdminSession s;
    s.screen = key;
    return qv::WaAdminChat::show(d, Json{{"perms", {{key, lvl}}}}, s);
  }
  // Empty lines are kept, so the positions checked below are those of the message: "a\n\nb" gives
  // three.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
      std::size_t nl = text.find('\n', at);
      // On the last line `nl` is npos and the length comes out huge; substr stops at the end of
      // the text.
      out.push_back(text.substr(at, nl - at));
      if (nl == std::string::npos) return out;
      at = nl + 1;
    }
  }
};

TEST_F(WaAdminScreens, OrdersAndComplaintsListTheOpenOnesWithTheirCuts) {
  Json d = Json::object();
  d["orders"] = Json::array();
  // Newest first: order 20 has no name and order 19 has a note that is too long, so the first two
  // rows show both special cases.
  for (int i = 20; i >= 1; --i)
    d["orders"].push_back(
        order(i, "pending", i == 20 ? "" : "Sara", i == 19 ? std::string(50, 'n') : std::string()));
  d["orders"].push_back(order(99, "done", "X", ""));
  auto o = lines(screen(d, "orders", 2));
  ASSERT_EQ(o.size(), 2u + 15u + 3u);
  EXPECT_EQ(o[0], "🧾 *Pending orders*");
  // Without a name the phone number takes its place.
  EXPECT_EQ(o[2], "*O-0020* · 0300 · Tea x20");
  EXPECT_EQ(o[3], "*O-0019* · Sara · Tea x19 · _" + std::string(40, 'n') + "_");
  EXPECT_EQ(o[16], "*O-0006* · Sara · Tea x6");
  EXPECT_EQ(o[18], "*done O-0001* = complete · *pending O-0001* · *all* = sab orders");
  EXPECT_EQ(o.back(), "_0 = wapas_");
  // An admin who may only look gets a remark where the commands would stand.
  EXPECT_EQ(lines(screen(d, "orders", 1))[18], "_(sirf dekh sakte hain)_");
  EXPECT_EQ(
      screen(Json::object(), "orders", 1),
      "🧾 *Pending orders*\n\nKoi pending order nahi.\n\n_(sirf dekh sakte hain)_\n_0 = wapas_");

  // Most of the letters in the first word take two bytes, so a cut that counted bytes would end
  // earlier than one that counts 60 characters.
  const std::string urdu = "شکایت " + std::string(100, 'z');
  d["complaints"] = Json::array(
      {{{"id", "C-0003"}, {"status", "new"}, {"name", "Ali"}, {"text", ""}},
       {{"id", "C-0002"}, {"status", "resolved"}, {"text", "old"}},
       {{"id", "C-0001"}, {"status", "in_progress"}, {"phone", "0311"}, {"text", urdu}}});
  // The resolved complaint is left out. One without text is shown as a voice message, and one
  // without a name by its phone number.
  EXPECT_EQ(screen(d, "complaints", 2),
            "📝 *Khuli shikayatein*\n\n*C-0003* · Ali · 🎤 voice\n*C-0001* · 0311 · " +
                qv::cut_chars(urdu, 60) + "\n\n*resolve C-0001* · *progress C-0001*\n_0 = wapas_");
  qv::WaAdminSession s;
  s.screen = "overview";
  // The counts cover the whole document: all 20 pending orders, not only the 15 a screen lists,
  // and only the complaint still marked new, not the one in progress.
  EXPECT_EQ(qv::WaAdminChat::show(d, Json::object(), s),
            "📊 *Aaj ka hisaab*\n\nMembers: 0\nAaj ke messages: 0\nJawab: 0\nNaye orders: 0\n"
            "Pending orders: 20\nNayi shikayatein: 1\n\n_0 = wapas_");
}

TEST_F(WaAdminScreens, RulesSettingsAndBroadcast) {
  Json d = Json::object();
  d["faqs"] = Json::array({rule("p1", "Parent")});
  // Together with the parent these make 75 rules. The parent is number 1, so the child called Q60
  // also has the number 60, and it is the last one shown.
  for (int i = 2; i <= 75; ++i)
    d["faqs"].push_back(rule("c" + std::to_string(i), "Q" + std::to_string(i), "p1"));
  auto r = lines(screen(d, "rules", 2));
  ASSERT_EQ(r.size(), 2u + 60u + 3u);
  EXPECT_EQ(r[2], "*1.* Parent");
  EXPECT_EQ(r[61], "*60.* Parent › Q60");
  EXPECT_EQ(r[63], "*view 3* · *answer 3: naya jawab* · *new Sawal | Jawab* · *delete 3*");
  EXPECT_EQ(lines(screen(d, "rules", 1))[63], "*view 3* = jawab dekhein");
  EXPECT_EQ(lines(screen(Json::object(), "rules", 1))[2], "Koi rule nahi.");

  Json st = Json::object();
  st["settings"] = {{"bot_enabled", false}, {"voice_enabled", true}};
  auto s = lines(screen(st, "settings", 2));
  ASSERT_EQ(s.size(), 24u);
  EXPECT_EQ(s[2], "*1.* Bot: ⚪ off");
  EXPECT_EQ(s[3], "*2.* OTP verification: ✅ on");  // the default
  EXPECT_EQ(s[10], "*9.* Voice: ✅ on");
  EXPECT_EQ(s[12], "*Bot messages:*");
  EXPECT_EQ(s[13], "*m1.* " + qv::tr("dlg_welcome_msg"));
  EXPECT_EQ(s[20], "*on 3* / *off 3* = on/off");
  EXPECT_EQ(s[22], "*show m1* = message dekhein");
  auto v = lines(screen(st, "settings", 1));
  ASSERT_EQ(v.size(), 22u);
  EXPECT_EQ(v[20], "_(sirf dekh sakte hain)_");

  EXPECT_EQ(screen(d, "broadcast", 2),
            "📣 *Sab members ko message*\n\nMessage likhein: *send: aap ka message*\n"
            "Bhejne se pehle main tasdeeq poochunga.\n_0 = wapas_");
  // There is nothing to look at in this section, so level 1 gets a refusal instead of a screen
  // without commands.
  EXPECT_EQ(screen(d, "broadcast", 1), "📣 Sab ko message bhejne ki ijazat nahi.\n_0 = wapas_");
  EXPECT_EQ(screen(d, "home", 2), qv::WaAdminChat::home(d, Json{{"perms", {{"home", 2}}}}));
}

}  // namespace

namespace {

using namespace qvtest;

const std::string REFUSED = "⛔ ";  // the refusal's start; its text is the UI text's

// An admin on a section screen, driven through the brain.
class WaAdminCommands : public WaAdmin {
 protected:
  // Hides the overview, so that the section under test is number 1 in the menu whatever it is. The
  // session is ended first because the new record should be met by a fresh one, and without a PIN
  // in the record no question comes between.
  void open_section(const std::string& key, int lvl) {
    chat->leave(CUST);
    make_admin({{"perms", {{"overview", 0}, {key, lvl}}}});
    say("admin");
    say("1");
  }
  // Notices to customers wait in this list, so its growth tells how many were told.
  std::size_t queued() { return doc()["pending_outgoing_messages"].size(); }
};

TEST_F(WaAdminCommands, OrdersTellTheCustomerOncePerRealChange) {
  edit([](Json& d) {
    d["orders"] =
        Json::array({{{"id", "O-12345"}, {"jid", OTHER}, {"status", "pending"}, {"item", "Cake"}},
                     {{"id", "O-0012"}, {"jid", OTHER}, {"status", "pending"}, {"item", "Tea"}}});
  });
  open_section("orders", 2);
  const std::size_t q0 = queued();
  // `told` is the running total since the section was opened, not the count per row. Saying "done"
  // again adds nothing, putting the order back to pending adds nothing, and cancelling the other
  // order brings it to 2.
  struct Case {
    std::string text, reply;
    std::size_t told;
  } cases[] = {
      {"done 12", "✅ O-0012: " + qv::tr("ost_completed"), 1},
      {"DONE 00012", "✅ O-0012: " + qv::tr("ost_completed"), 1},
      {"done o12", "❌ O-12: " + qv::tr("m_order_missing"), 1},
      {"done 000000000000000000000000000012", "✅ O-0012: " + qv::tr("ost_completed"), 1},
      {"pending ۱۲", "✅ O-0012: " + qv::tr("ost_pending"), 1},
      {"cancel 12345", "✅ O-12345: " + qv::tr("ost_cancelled"), 2},
      {"done 99999999999999999999999999999",
       "❌ O-99999999999999999999999999999: " + qv::tr("m_order_missing"), 2},
  };
  for (const auto& c : cases) {
    // Plain digits are compared as numbers, so 12, 00012 and a long row of zeros before 12 all
    // mean O-0012. "o12" is taken as a written id and not found, and a number too large for an
    // integer is reported as missing instead of turning into another order.
    EXPECT_EQ(say(c.text), c.reply) << c.text;
    EXPECT_EQ(queued() - q0, c.told) << c.text;
  }
  const std::string all = say("ALL");
  EXPECT_EQ(all, "🧾 *Orders*\n\n*O-12345* · Cake · " + qv::tr("ost_cancelled") +
                     "\n*O-0012* · Tea · " + qv::tr("ost_pending") + "\n_0 = wapas_");
  // A command without a number only shows the screen again.
  EXPECT_EQ(say("done").rfind("🧾 *Pending orders*", 0), 0u);

  open_section("orders", 1);
  EXPECT_EQ(say("cancel 12").rfind(REFUSED, 0), 0u);
  // The refusal alone is not enough; the order itself must be unchanged.
  EXPECT_EQ(doc()["orders"][1]["status"], "pending");
}

TEST_F(WaAdminCommands, ComplaintsByAnyFormOfTheirNumber) {
  edit([](Json& d) {
    d["complaints"] =
        Json::array({{{"id", "C-0012"}, {"jid", OTHER}, {"status", "new"}, {"text", "late"}},
                     {{"id", "C-0004"}, {"jid", OTHER}, {"status", "resolved"}, {"text", "x"}}});
  });
  open_section("complaints", 2);
  const std::size_t q0 = queued();
  // Here the short form with the letter is understood, unlike for orders.
  EXPECT_EQ(say("resolve c12"), "✅ C-0012: " + qv::tr("cst_resolved"));
  EXPECT_EQ(say("RESOLVE C-0012"), "✅ C-0012: " + qv::tr("cst_resolved"));
  // Two commands but one notice, as the second one changed nothing.
  EXPECT_EQ(queued() - q0, 1u);
  EXPECT_EQ(say("progress 99"), "❌ " + qv::tr("m_complaint_missing"));
  // Opening a resolved complaint again is a real change, but one that the customer is not told
  // about.
  EXPECT_EQ(say("new C-0004"), "✅ C-0004: " + qv::tr("cst_new"));
  EXPECT_EQ(queued() - q0, 1u);
}

TEST_F(WaAdminCommands, MembersFindPickAndChange) {
  edit([](Json& d) {
    d["registered_users"] = Json::array(
        {{{"jid", CUST}, {"mobile_number", "+923001112222"}, {"name", "Ali"}, {"credits", 0}},
         {{"jid", "923001234567@s.whatsapp.net"},
          {"mobile_number", "+92 300 1234567"},
          {"name", "Ali Raza"},
          {"credits", 10}},
         {{"jid", "923339998888@s.whatsapp.net"}, {"mobile_number", ""}, {"name", "Khalid"}}});
  });
  open_section("members", 2);
  EXPECT_EQ(say("credit +50"), "Pehle member chunein: *find 0300...*");
  // The digits 123 do occur in a stored number, yet so short a piece must not be taken as a number
  // search.
  EXPECT_EQ(say("find 123"), "❌ Member nahi mila. *list* = sab members.");
  EXPECT_EQ(say("find ali 2"), "❌ Member nahi mila. *list* = sab members.");
  EXPECT_EQ(say("find ali").rfind("🔎 *Talash ka nateeja* (3)", 0), 0u);  // Khalid too
  // Picks the second row of the search result, not the second member of the list.
  EXPECT_EQ(say("2").rfind("👤 *Ali Raza*\nNumber: +92 300 1234567\n", 0), 0u);
  // Urdu digits find the stored number
  EXPECT_EQ(say("find ۰۳۰۰-۱۲۳۴۵۶۷").rfind("👤 *Ali Raza*", 0), 0u);
  // All rows act on the chosen member, who starts with 10: +50 gives 60, -100 stops at 0, =25 sets
  // the balance, a bare 5 is added to make 30, and =7 sets it again. Blocking or unblocking twice
  // gives the same answer and no error.
  struct Case {
    std::string text, reply;
  } cases[] = {
      {"credit +50", "✅ Credit: 60"},
      {"credit -100", "✅ Credit: 0"},
      {"credit =25", "✅ Credit: 25"},
      {"credit 5", "✅ Credit: 30"},
      {"CREDIT=7", "✅ Credit: 7"},
      {"block", "⛔ Member block ho gaya."},
      {"block ", "⛔ Member block ho gaya."},
      {"unblock", "✅ Member unblock ho gaya."},
      {"unblock", "✅ Member unblock ho gaya."},
  };
  for (const auto& c : cases) EXPECT_EQ(say(c.text), c.reply) << c.text;
  EXPECT_EQ(qv::member_credits(doc(), "923001234567@s.whatsapp.net"), 7);
  EXPECT_TRUE(doc()["blocked_users"].empty());

  // amounts and day counts no balance or day can hold change nothing
  for (const char* big : {"credit +99999999999999999999999999", "sub +99999999999999999999",
                          "sub -3", "sub =3", "sub 99999999"}) {
    // Such a command counts as not understood and falls back to the member list. Nothing is
    // clipped to a largest value, which the unchanged balance and the absent end date prove.
    EXPECT_EQ(say(big).rfind("👥 *Members*", 0), 0u) << big;
  }
  EXPECT_EQ(qv::member_credits(doc(), "923001234567@s.whatsapp.net"), 7);
  EXPECT_FALSE(doc()["registered_users"][1].contains("sub_until"));

  const double now = static_cast<double>(qv::now_ms()) / 1000.0;
  EXPECT_EQ(say("sub +30").rfind("✅ Subscription: ", 0), 0u);
  const std::int64_t until = doc()["registered_users"][1]["sub_until"].get<std::int64_t>();
  // The 20 are the seconds say() moves the clock before the message arrives; 30 days are 30 *
  // 86400 = 2592000 s.
  EXPECT_EQ(until, static_cast<std::int64_t>(now + 20) + 30 * 86400);
  say("sub 30");
  // Days bought while a subscription runs are added to its end, not counted from today.
  EXPECT_EQ(doc()["registered_users"][1]["sub_until"].get<std::int64_t>(), until + 30 * 86400);
  EXPECT_EQ(say("sub end"), "✅ Subscription khatam kar di.");

  // the selected member deleted since
  edit([](Json& d) { d["registered_users"].erase(1); });
  // The selection is remembered by member and not by place, so the record that moved up into the
  // gap is not blocked by mistake.
  EXPECT_EQ(say("block"), "Pehle member chunein: *find 0300...*");
  EXPECT_EQ(say("2").rfind("👥 *Members* (2)", 0), 0u);  // his row's member is gone
}

TEST_F(WaAdminCommands, MemberPagesOverSearchResults) {
  edit([](Json& d) {
    d["registered_users"] = Json::array();
    // 41 members make pages of 20, 20 and 1, so the last page holds a single row.
    for (int i = 0; i < 41; ++i)
      d["registered_users"].push_back(
          {{"jid", "9230000000" + std::to_string(10 + i) + "@s.whatsapp.net"},
           {"name", "Sam " + std::to_string(i)}});
  });
  open_section("members", 1);
  say("next");
  say("next");
  std::string page = say("next");  // clamps at the last page
  EXPECT_NE(page.find("*41.* Sam 40"), std::string::npos) << page;
  EXPECT_NE(page.find("Safha 3/3 · *prev* = pichla"), std::string::npos) << page;
  // A row number holds for the whole list: 21 opens a member although the page shown has only
  // number 41.
  EXPECT_NE(say("21").find("_(sirf dekh sakte hain)_"), std::string::npos);
  EXPECT_EQ(say("block").rfind(REFUSED, 0), 0u);
  page = say("find sam");
  EXPECT_NE(page.find("Safha 1/3 · *next* = agla\n"), std::string::npos) << page;
  // Removed while the search result is open. 40 hits are left, which fill exactly two pages, so
  // "next" reaches the last one and the total is corrected.
  edit([](Json& d) { d["registered_users"].erase(0); });
  page = say("next");
  EXPECT_EQ(page.rfind("🔎 *Talash ka nateeja* (40)", 0), 0u) << page;
  EXPECT_NE(page.find("Safha 2/2 · *prev* = pichla"), std::string::npos) << page;
}

// The member screens only read: on a large account they reach no member record
// for writing (the save would write every one of them again), and the journal
// of such a message holds no member.
TEST_F(WaAdminCommands, MemberScreensReachNoMemberForWriting) {
  constexpr int kMany = 2000;
  Json users = Json::array();
  for (int i = 0; i < kMany; ++i)
    users.push_back({{"jid", "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"},
                     {"mobile_number", "+92300" + std::to_string(1000000 + i)},
                     {"name", (i % 10 ? "Customer " : "Ali ") + std::to_string(i)},
                     {"credits", i % 7}});
  edit([&](Json& d) { d["registered_users"] = users; });

  // Works on a copy of the document, read through as_const below so that gathering the addresses
  // is not itself an access for writing.
  Json d = doc();
  std::unordered_set<const void*> records;
  for (const Json& m : std::as_const(d)["registered_users"])
    records.insert(&m.get_ref<const Json::object_t&>());
  const Json master = {{"role", "master"}};
  qv::WaAdminSession s;
  s.screen = "members";
  qv::JsonChangeLog reached;
  reached.generation = ~std::uint64_t{0} - 1;  // no store uses it
  // The log is a global pointer; the one in use before is kept and put back after the look.
  qv::JsonChangeLog* const outer = qv::json_marks::log;
  qv::json_marks::log = &reached;
  // Runs one screen and counts how many of the maps it reached for writing are member records,
  // told by their address.
  auto maps_reached = [&](const std::function<std::string()>& screen) {
    reached.maps.clear();
    ++reached.generation;
    const std::string text = screen();
    EXPECT_FALSE(text.empty());
    std::size_t members = 0;  // maps the screen made for itself do not count
    for (const void* m : reached.maps) members += records.count(m);
    return members;
  };
  EXPECT_EQ(maps_reached([&] { return qv::WaAdminChat::show(d, master, s); }), 0u) << "4";
  // All commands use the same session, so "next" pages through the search or the list that came
  // before it.
  for (const char* text : {"find ali", "next", "next", "prev", "3", "list", "next",
                           "find 0300 1000123", "find customer 19"})
    EXPECT_EQ(maps_reached([&] { return qv::WaAdminChat::command(d, master, s, text); }), 0u)
        << text;
  qv::json_marks::log = outer;
  // Besides reaching no record, the commands must have left the whole document equal to the stored
  // one.
  EXPECT_EQ(d, doc());

  // The same through the brain, the admin a member himself: each message's
  // journal record stays small, and the member list is left unreached (lookups
  // later in the message then need not walk it). Each message runs inside an
  // outer transaction, whose marks the message's own one leaves for the look.
  edit([&](Json& doc) {
    doc["registered_users"].push_back(
        {{"jid", CUST}, {"mobile_number", "+923219876543"}, {"name", "Owner"}, {"credits", 0}});
  });
  open_section("members", 2);
  const auto journal = [&] {
    // A journal that does not exist yet gives an error code and counts as empty.
    std::error_code ec;
    const auto n = std::filesystem::file_size(acc->db().journal_path(), ec);
    return ec ? std::uintmax_t{0} : n;
  };
  for (const char* text : {"0", "1", "find ali", "next", "next", "list", "find customer 19"}) {
    const std::uintmax_t before = journal();
    // Starts as true, so the check fails if the transaction never gets as far as the look at the
    // marks.
    bool list_reached = true;
    acc->db().tx([&](Json& doc) {
      EXPECT_FALSE(say(text).empty());
      // May be null, which means that nothing was marked in this document.
      const qv::JsonMapTouches* marks =
          std::as_const(doc).get_ref<const Json::object_t&>().touches();
      list_reached = marks && marks->touched("registered_users");
    });
    EXPECT_FALSE(list_reached) << text;
    const std::uintmax_t after = journal();
    // The sizes are unsigned, so a journal that became shorter in the meantime is passed over
    // instead of giving a huge difference.
    if (after >= before) {
      EXPECT_LT(after - before, 4096u) << text;
    }
  }
  // The admin's own record stands behind the 2000 others and did get its time of last contact. So
  // a member was written during these messages, and still the list as a whole was not reached.
  EXPECT_EQ(doc()["registered_users"][kMany]["last_seen"], qv::fmt_datetime());
}

// A member record of the tests below: a number and chat id of its own, `i` credits.
Json member_no(int i, const std::string& name) {
  // The offset keeps the last part at seven digits: member 100 gets 2000100, which makes the chat
  // id begin with 923002000100.
  const std::string n = std::to_string(2000000 + i);
  return {{"jid", "92300" + n + "@s.whatsapp.net"},
          {"mobile_number", "+92300" + n},
          {"name", name},
          {"credits", i}};
}

// Through the brain the member screens read the members as the store saved them
// just before the message: after changes of every kind between two messages
// they answer what the same screens answer on a walk of the document as it is.
TEST_F(WaAdminCommands, MemberScreensFollowEveryChangeOfTheMembers) {
  edit([&](Json& d) {
    // The admin stays first in the list; the changes below work behind him or put a record before
    // him.
    Json users = Json::array({d["registered_users"][0]});  // the admin himself
    for (int i = 0; i < 45; ++i)
      users.push_back(member_no(i, (i % 4 ? "Sara " : "Ali ") + std::to_string(i)));
    d["registered_users"] = users;
    d["settings"]["credits_enabled"] = true;
  });
  open_section("members", 2);
  using Change = std::function<void(Json & users)>;
  // One change to the members, then the messages sent after it. The session runs on from row to
  // row, so pages, searches and picked rows from before a change meet the changed list.
  struct Case {
    const char* what;
    Change change;
    std::vector<std::string> texts;
  } cases[] = {
      {"nothing", {}, {"list", "next", "next", "prev", "3"}},
      {"added at the head",
       [](Json& u) { u.insert(u.begin(), member_no(100, "Ali Head")); },
       {"list", "find ali", "next"}},
      {"added in the middle",
       [](Json& u) { u.insert(u.begin() + 20, member_no(101, "Ali Mid")); },
       {"next", "list", "next"}},
      {"removed",
       [](Json& u) {
         u.erase(u.begin() + 3);
         u.erase(u.begin() + 30);
       },
       {"prev", "list", "find ali"}},
      {"search result's member removed", [](Json& u) { u.erase(u.begin() + 2); }, {"next", "prev"}},
      {"moved", [](Json& u) { std::swap(u[2], u[25]); }, {"list", "next", "find sara 1"}},
      {"renamed, new number, credits",
       [](Json& u) {
         u[5]["name"] = "Alina";
         u[6]["mobile_number"] = "+923219876543";
         u[7]["credits"] = 777;
       },
       {"find ali", "find 0321 9876543", "list"}},
      {"blocked", [](Json& u) { (void)u; }, {"list"}},
      {"list replaced whole",
       [](Json& u) {
         Json v = Json::array({u[0]});
         for (int i = 0; i < 25; ++i) v.push_back(member_no(200 + i, "New " + std::to_string(i)));
         u = v;
       },
       {"list", "next", "find new 2", "find 230002000210"}},
      {"records that are no maps",
       [](Json& u) {
         u.push_back("stray");
         u.push_back(Json::object());
       },
       {"list", "next", "find stray"}},
  };
  for (const auto& c : cases) {
    edit([&](Json& d) {
      // The first row has an empty function, which may not be called.
      if (c.change) c.change(d["registered_users"]);
      // Blocked members are kept in a list outside the member records, so this row's change is
      // made here and its function does nothing.
      if (std::string(c.what) == "blocked")
        d["blocked_users"] = Json::array({d["registered_users"][2]["jid"]});
    });
    for (const std::string& text : c.texts) {
      // The clock is moved before the expected text is made, so both answers are worked out at the
      // same time of day.
      step(20);
      Json d = doc();
      // A copy of the session: the command run on it moves its page and choice without disturbing
      // the real one. It has to be taken before the message, which moves the real session on.
      std::optional<qv::WaAdminSession> s = chat->get(CUST);
      ASSERT_TRUE(s) << c.what;
      const std::string walked = qv::WaAdminChat::command(d, d["wa_admins"][0], *s, text);
      EXPECT_EQ(texts(msg(text)), walked) << c.what << ": " << text;
    }
  }
}

// Two admins browse the members while other threads add, remove and rename
// members: every screen shows a count the list had, and at the end each admin's
// list is the document's.
TEST_F(WaAdminCommands, MemberScreensWhileOtherThreadsChangeTheMembers) {
  constexpr int kStart = 60, kChanges = 150;
  edit([&](Json& d) {
    Json users = Json::array({d["registered_users"][0]});
    for (int i = 0; i < kStart; ++i) users.push_back(member_no(i, "Ali " + std::to_string(i)));
    d["registered_users"] = users;
    // Both are masters without a PIN, so the same two messages lead each of them to the members.
    d["wa_admins"] =
        Json::array({{{"jid", CUST}, {"role", "master"}}, {{"jid", OTHER}, {"role", "master"}}});
    d["spam_delay"] = 0;  // the same text again is no repeat: the clock stands still here
  });
  // msg() is used instead of say(), as the clock may not be moved once several threads read it.
  // "4" is the members' place in a master's menu.
  for (const std::string& jid : {CUST, OTHER}) {
    msg("admin", jid);
    msg("4", jid);
  }
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    // The account is bound for each thread, so every new thread has to do it for itself.
    qv::using_account bound(acc);
    for (int i = 0; i < kChanges; ++i)
      edit([&](Json& d) {
        Json& u = d["registered_users"];
        // Two of three changes add a member and the third removes one: 100 come and 50 go, so the
        // list ends at 61 + 50 = 111. Places are counted from 1 up, which keeps the admin's own
        // record at the head untouched.
        if (i % 3 == 2)
          u.erase(u.begin() + 1);
        else
          u.insert(u.begin() + 1 + i % 20, member_no(1000 + i, "Ali new " + std::to_string(i)));
        u[1 + i % 7]["name"] = "Ali renamed " + std::to_string(i);
      });
    writing = false;
  });
  // The list has between kStart + 1 and kStart + 1 + kChanges records.
  std::atomic<int> bad{0}, screens{0};
  auto browse = [&](const std::string& jid) {
    qv::using_account bound(acc);
    const char* const cycle[] = {"list", "next", "find ali", "next", "prev", "3", "list"};
    // Goes on as long as the writer works, and for at least 30 messages even if the writer is done
    // first.
    for (std::size_t i = 0; writing || i < 30; ++i) {
      const std::string got = texts(msg(cycle[i % 7], jid));
      ++screens;
      const std::string head = "👥 *Members* (";
      if (got.rfind(head, 0) == 0) {
        // stoi stops at the closing bracket, so only the count is read.
        const int n = std::stoi(got.substr(head.size()));
        // Accepts any size the list may have had, because the change that was last seen is not
        // known here. A result list or a member's card is fine as well; any other text counts as
        // bad.
        if (n < kStart + 1 || n > kStart + 1 + kChanges) ++bad;
      } else if (got.rfind("🔎 *Talash ka nateeja* (", 0) != 0 && got.rfind("👤 *", 0) != 0) {
        ++bad;
      }
    }
  };
  std::thread one(browse, CUST), two(browse, OTHER);
  // All threads are finished before the last comparison, which needs a document that no longer
  // changes.
  writer.join();
  one.join();
  two.join();
  EXPECT_EQ(bad, 0) << "of " << screens << " screens";
  for (const std::string& jid : {CUST, OTHER}) {
    Json d = doc();
    std::optional<qv::WaAdminSession> s = chat->get(jid);
    ASSERT_TRUE(s);
    // Both admins have the same role, so the first record serves for either. The copies above were
    // taken before this message.
    EXPECT_EQ(texts(msg("list", jid)), qv::WaAdminChat::command(d, d["wa_admins"][0], *s, "list"))
        << jid;
  }
}

TEST_F(WaAdminCommands, RulesViewAnswerNewAndDelete) {
  open_section("rules", 2);
  // The rows change the rules as they go: "timing" is refused because "Timing" was just added,
  // whatever the case of its letters. "Haircut" is allowed at the top level, since so far it
  // exists only below Services. Only the first bar separates question and answer, so "B | C" is
  // one answer.
  struct Case {
    std::string text, reply;
  } cases[] = {
      {"VIEW 3", "*Services › Haircut*\n\nA: Haircut\n\n_Source: text_"},
      {"view 0", "❌ Rule number ghalat."},
      {"view 99999999999999999999999", "❌ Rule number ghalat."},
      {"Answer 1: Naya\nJawab", "✅ Jawab badal diya: Prices"},
      {"new Timing|9 to 5", "✅ Naya rule: Timing"},
      {"new timing | x", "❌ Ye sawal pehle se hai."},
      {"new Haircut | below a parent only", "✅ Naya rule: Haircut"},
      {"new A | B | C", "✅ Naya rule: A"},
  };
  for (const auto& c : cases) EXPECT_EQ(say(c.text), c.reply) << c.text;
  Json faqs = doc()["faqs"];
  EXPECT_EQ(faqs[0]["answer"], "Naya\nJawab");
  EXPECT_EQ(faqs.back()["answer"], "B | C");
  EXPECT_EQ(faqs.back()["parent"], "");
  // An empty answer, an empty question or letters after the number make no command; the list is
  // shown again.
  for (const char* nothing : {"answer 3:", "|", "new |", "view 3x"})
    EXPECT_EQ(say(nothing).rfind("📋 *Rules*", 0), 0u) << nothing;

  // delete 2 (Services): its children move to the top level
  EXPECT_EQ(say("Delete 2"), "Rule *Services* mitana hai? *yes* / *no*");
  // Only the plain word confirms. Anything else drops the question and leaves the rule in place.
  EXPECT_EQ(say("yes please").rfind("Theek hai, kuch nahi kiya.\n📋 *Rules*", 0), 0u);
  say("delete 2");
  // Going home drops the open question too, so the deletion has to be asked for again after coming
  // back.
  EXPECT_EQ(say("0"), qv::WaAdminChat::home(doc(), admin_record()));
  say("1");
  say("delete 2");
  EXPECT_EQ(say("yes"), "✅ Rule mita diya.");
  faqs = doc()["faqs"];
  // The child has taken the place of the deleted rule and has no parent any more, so it is not
  // lost with it.
  EXPECT_EQ(faqs[1]["id"], "c0000001");
  EXPECT_EQ(faqs[1]["parent"], "");

  open_section("rules", 1);
  EXPECT_NE(say("view 1").find("_Source: "), std::string::npos);
  // The permission is checked before the number: "delete 99" is refused like the others instead of
  // being told that the number is wrong.
  for (const char* cmd : {"answer 1: x", "new a | b", "delete 1", "delete 99"})
    EXPECT_EQ(say(cmd).rfind(REFUSED, 0), 0u) << cmd;
}

TEST_F(WaAdminCommands, SettingsSwitchesAndTexts) {
  open_section("settings", 2);
  // There are nine switches and six texts, so 10, 0 and m7 lie just outside. The blanks after
  // "m2:" are not stored.
  struct Case {
    std::string text, reply;
  } cases[] = {
      {"ON 3", "✅ Tap menu (poll): on"},
      {"on 10", "❌ Number ghalat."},
      {"off 0", "❌ Number ghalat."},
      {"show m7", "❌ Number ghalat."},
      {"m2:    Type menu", "✅ Message badal diya."},
      {"show m2", "Type menu"},
  };
  for (const auto& c : cases) EXPECT_EQ(say(c.text), c.reply) << c.text;
  EXPECT_EQ(setting_text("menu_poll"), "True");
  say("m3: " + std::string(5000, 'q'));
  // Longer texts are cut to 4000 characters, not refused.
  EXPECT_EQ(setting_text("not_found_msg").size(), 4000u);
  // An emptied text is shown as the default the bot would send, so the admin does not get a blank
  // message.
  edit([](Json& d) { d["settings"]["welcome_msg"] = ""; });
  EXPECT_EQ(say("show m1"), qv::text_of(qv::setting(doc(), "welcome_msg")));
  EXPECT_FALSE(say("show m1").empty());
  EXPECT_EQ(say("off 1"), "✅ Bot: off");
  // Switching the bot off works on the panel as well: not even the admin who did it gets a reply.
  EXPECT_TRUE(msg("show m2").actions.empty());  // the bot is silent now, the panel too
}

TEST_F(WaAdminCommands, BroadcastAsksThenHandsOverOnce) {
  std::vector<std::string> sent;
  qv::BotParts p = brain->parts();
  // Replaces the sending with a recorder that reports a failure, so the test sees both how often
  // it is called and what becomes of its answer.
  p.send_all = [&](const std::string& text) {
    sent.push_back(text);
    return qv::SvcResult{false, "Nobody to send to"};
  };
  brain->set_parts(p);
  open_section("broadcast", 2);
  // The text keeps its line break, and the question names the number of members before anything is
  // sent.
  EXPECT_EQ(say("send: hello\nall"),
            "Ye message *1* members ko jayega:\n\nhello\nall\n\nBhejna hai? *yes* / *no*");
  // A command of another section is no "yes" either; it cancels the sending.
  EXPECT_EQ(say("delete 1").rfind("Theek hai, kuch nahi kiya.\n📣", 0), 0u);
  EXPECT_TRUE(sent.empty());
  say("SEND:hi");
  // Moved by hand, because the whole reply is needed here and say() returns only its text.
  step(20);
  ReplyResult r = msg("yes");
  // Two messages: the announcement, then the result of the hand-over, which comes as a message of
  // its own when it fails.
  EXPECT_EQ(
      texts(r),
      "✅ Bhejna shuru ho raha hai (Send to all, safety delays ke sath). | ❌ Nobody to send to");
  EXPECT_EQ(sent, std::vector<std::string>{"hi"});
  // The step waiting for an answer is gone, so another "yes" has nothing left to confirm.
  EXPECT_FALSE(chat->get(CUST)->after.has_value());

  open_section("broadcast", 1);
  EXPECT_EQ(say("send: x").rfind(REFUSED, 0), 0u);
}

}  // namespace
