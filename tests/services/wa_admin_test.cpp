// Contacts typed by staff and the WhatsApp admins saved on top of them.
#include <gtest/gtest.h>

#include <thread>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/digest.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/admin/wa_pin.hpp"
#include "bot/chain/brain.hpp"
#include "services/campaign_runner.hpp"
#include "services/contacts.hpp"
#include "services/wa_admin_service.hpp"
#include "support/bot_account_test.hpp"
#include "support/runtime_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;
const std::string CUST = "923001112222@s.whatsapp.net";

// A real account with its real bot and one member, Ali.
class Contacts : public qvtest::BotAccountTest {
 protected:
  void SetUp() override {
    BotAccountTest::SetUp();
    qv::PasswordVault::set_iter(1000);
    edit([](Json& d) {
      d["settings"]["otp_enabled"] = false;
      d["settings"]["default_country_code"] = "92";
      d["registered_users"] = Json::array(
          {{{"jid", CUST}, {"mobile_number", "+923001112222"}, {"name", "Ali"}, {"credits", 0}}});
    });
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
    BotAccountTest::TearDown();
  }
  int activity(const std::string& line) {
    int n = 0;
    for (auto& e : qv::log_book().entries_after("activity", mark)) n += e.message == line;
    return n;
  }
  Json members() { return doc()["registered_users"]; }
  Json queue() { return doc()["pending_contact_saves"]; }
  Json admins() { return doc().value("wa_admins", Json::array()); }

  std::int64_t mark = 0;
};

TEST_F(Contacts, TypedNumbersBecomeOrNameMembers) {
  for (const char* typed : {"0300 1234567", "+92 300 1234567", "0092 300 1234567"}) {
    auto r = qv::svc_add_contact("", typed);
    EXPECT_TRUE(r.ok) << typed;
  }
  Json m = members();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1]["jid"], "923001234567@s.whatsapp.net");
  EXPECT_EQ(m[1]["pn_jid"], m[1]["jid"]);
  EXPECT_EQ(m[1]["mobile_number"], "+923001234567");
  EXPECT_EQ(m[1]["name"], "Customer 1");
  EXPECT_EQ(m[1]["source"], "manual");
  EXPECT_EQ(activity("Contact saved: 923001234567 (+923001234567)"), 3);
  EXPECT_EQ(queue(), Json::array({{{"phone", "923001234567"},
                                   {"jid", "923001234567@s.whatsapp.net"},
                                   {"name", "Customer 1"}}}));

  // an empty name keeps the member's own; a long one is cut to 60 characters
  auto kept = qv::svc_add_contact("", "923001112222");
  EXPECT_EQ(kept.message, "This number already existed; its name was updated.");
  EXPECT_EQ(members()[0]["name"], "Ali");
  (void)qv::svc_add_contact("  " + std::string(70, 'n') + " ", "+923001234567");
  EXPECT_EQ(members()[1]["name"], std::string(60, 'n'));
  for (const Json& q : queue())
    if (q["phone"] == "923001234567") {
      EXPECT_EQ(q["name"], std::string(60, 'n'));
    }
  EXPECT_EQ(queue().size(), 2u);

  Json before = doc();
  for (const char* bad : {"0300 12a4567", "123456789", "1234567890123456"}) {
    EXPECT_EQ(qv::svc_add_contact("x", bad).message,
              "Wrong number. Write it with the country code, e.g. +923001234567.");
  }
  EXPECT_EQ(doc()["registered_users"], before["registered_users"]);
}

// A Pakistani mobile written without its 0 is saved in Pakistan, not in Greece.
TEST_F(Contacts, ANationalNumberWithoutItsZeroIsSavedUnderTheDefaultCountry) {
  ASSERT_TRUE(qv::svc_add_contact("Bilal", "300 7654321").ok);
  ASSERT_TRUE(qv::svc_add_contact("", "۰۳۰۰۷۶۵۴۳۲۱").ok);
  Json m = members();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1]["jid"], "923007654321@s.whatsapp.net");
  EXPECT_EQ(m[1]["mobile_number"], "+923007654321");
  EXPECT_EQ(m[1]["name"], "Bilal");
}

// Each of these was once answered "Contact saved." with a number of another
// country, or kept a member twice.
TEST_F(Contacts, TypedNumbersAreSavedUnderTheShopsCountryFirst) {
  struct Case {
    const char* cc;
    const char* typed;
    const char* jid;
  } cases[] = {
      {"92", "321 1234567", "923211234567@s.whatsapp.net"},   // also a Belgian number
      {"91", "96131 23456", "919613123456@s.whatsapp.net"},   // also a Lebanese one
      {"1", "(201) 555-0123", "12015550123@s.whatsapp.net"},  // also an Egyptian one
      {"92", "+92 0300 7654321", "923007654321@s.whatsapp.net"},
      {"92", "+44 (0)20 7946 0958", "442079460958@s.whatsapp.net"},
      {"92", "+971 (0) 50 123 4567", "971501234567@s.whatsapp.net"},
      {"0092", "3001234567", "923001234567@s.whatsapp.net"},  // a code stored before the fix
      {"\u06f9\u06f2", "03001234568", "923001234568@s.whatsapp.net"},
  };
  for (const auto& c : cases) {
    edit([&](Json& d) { d["settings"]["default_country_code"] = c.cc; });
    EXPECT_TRUE(qv::svc_add_contact("", c.typed).ok) << c.typed;
    bool saved = false;
    for (const Json& m : members()) saved = saved || m["jid"] == c.jid;
    EXPECT_TRUE(saved) << c.typed << " with " << c.cc << ": " << members().dump();
  }
  // An admin saved by number is the same member.
  edit([&](Json& d) { d["settings"]["default_country_code"] = "92"; });
  const std::size_t before = members().size();
  EXPECT_TRUE(qv::svc_wa_admin_save("", "employee", Json(), nullptr, "0321-1234567").ok);
  EXPECT_EQ(members().size(), before);
  EXPECT_EQ(admins().at(0)["jid"], "923211234567@s.whatsapp.net");

  // A number once stored in Urdu digits names the member it belongs to.
  edit([](Json& d) {
    d["registered_users"].push_back(
        {{"jid", "lid-1@lid"},
         {"mobile_number",
          "+\u06f9\u06f2\u06f3\u06f3\u06f3\u06f1\u06f1\u06f1\u06f1\u06f1\u06f1\u06f1"},
         {"name", "Zara"}});
  });
  auto again = qv::svc_add_contact("Zara B", "0333 1111111");
  EXPECT_EQ(again.message, "This number already existed; its name was updated.");
  EXPECT_EQ(members().size(), before + 1);
}

TEST_F(Contacts, WhatsAppAdminSaveAndRemove) {
  const std::string pick = "Choose a member or write a new number.";
  EXPECT_EQ(qv::svc_wa_admin_save("", "employee", Json()).message, pick);
  EXPECT_EQ(qv::svc_wa_admin_save("", "employee", Json(), nullptr, "12ab").message,
            "Wrong number. Write it with the country code, e.g. +923001234567.");
  EXPECT_EQ(qv::svc_wa_admin_save("nobody@s.whatsapp.net", "employee", Json()).message,
            "Member not found.");
  EXPECT_THROW((void)qv::svc_wa_admin_save(CUST, "employee", Json::array({1})),
               std::invalid_argument);
  EXPECT_TRUE(admins().empty());

  // a jid with a number: the number is ignored
  auto r =
      qv::svc_wa_admin_save(CUST, "employee", Json{{"members", 2}}, "12 345-678 9", "03009998888");
  EXPECT_EQ(r.message, "WhatsApp admin saved.");
  EXPECT_EQ(members().size(), 1u);
  EXPECT_EQ(activity("WhatsApp admin saved: " + CUST + " (employee)"), 1);
  Json a = admins()[0];
  std::vector<std::string> keys;
  for (auto it = a.begin(); it != a.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"jid", "role", "perms", "name", "number", "pin"}));
  EXPECT_EQ(a["name"], "Ali");
  EXPECT_EQ(a["number"], "+923001112222");
  EXPECT_EQ(a["pin"]["iter"], 1000);
  EXPECT_EQ(a["pin"]["salt"].get<std::string>().size(), 32u);
  EXPECT_TRUE(qv::pin_matches(a["pin"], "1234 5678"));
  EXPECT_FALSE(qv::pin_matches(a["pin"], "123456789"));

  // saved again without a PIN: the PIN and its wrong-try count stay
  edit([](Json& d) {
    d["wa_admins"][0]["pin"]["fails"] = 2;
    d["wa_admins"][0]["role"] = "master";
    d["registered_users"][0]["name"] = "Ali Raza";
  });
  ASSERT_TRUE(qv::svc_wa_admin_save(CUST, "employee", Json{{"rules", 1}}).ok);
  a = admins()[0];
  EXPECT_EQ(admins().size(), 1u);
  EXPECT_EQ(a["pin"]["fails"], 2);
  EXPECT_EQ(a["role"], "employee");
  EXPECT_EQ(a["name"], "Ali Raza");
  EXPECT_EQ(a["perms"]["members"], 0);
  EXPECT_EQ(a["perms"]["rules"], 1);

  struct {
    Json pin;
    std::string right, wrong;
  } pins[] = {
      {4321, "4321", "1234"},
      {"\xd9\xa1\xd9\xa2\xd9\xa3", "\xd9\xa1\xd9\xa2\xd9\xa3", "123"},  // Arabic-Indic 123
  };
  for (auto& p : pins) {
    ASSERT_TRUE(qv::svc_wa_admin_save(CUST, "employee", Json(), p.pin).ok);
    a = admins()[0];
    EXPECT_FALSE(a["pin"].contains("fails"));  // a new PIN starts afresh
    EXPECT_TRUE(qv::pin_matches(a["pin"], p.right)) << p.pin;
    EXPECT_FALSE(qv::pin_matches(a["pin"], p.wrong)) << p.pin;
  }
  for (Json none : {Json(""), Json("no digits")}) {
    ASSERT_TRUE(qv::svc_wa_admin_save(CUST, "employee", Json(), none).ok);
    EXPECT_FALSE(admins()[0].contains("pin"));
  }

  EXPECT_EQ(qv::svc_wa_admin_remove("unknown@lid").message, "WhatsApp admin removed.");
  EXPECT_EQ(admins().size(), 1u);
  EXPECT_EQ(activity("WhatsApp admin removed: unknown@lid"), 1);
  ASSERT_TRUE(qv::svc_wa_admin_remove(CUST).ok);
  EXPECT_TRUE(admins().empty());
}

TEST_F(Contacts, TypedNumberPathAndPrivacyIds) {
  auto r = qv::svc_wa_admin_save("", "employee", Json(), nullptr, "0300 5556666");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(admins()[0]["jid"], "923005556666@s.whatsapp.net");
  EXPECT_EQ(admins()[0]["name"], "Customer 1");
  EXPECT_FALSE(admins()[0].contains("pin"));

  // a member stored under its privacy id must be picked from the list
  edit([](Json& d) {
    d["registered_users"].push_back(
        {{"jid", "5551@lid"}, {"mobile_number", "+923007770000"}, {"name", "Lid"}});
  });
  EXPECT_EQ(qv::svc_wa_admin_save("", "employee", Json(), nullptr, "03007770000").message,
            "Choose a member or write a new number.");
  EXPECT_EQ(admins().size(), 1u);
}

TEST_F(Contacts, TwoSavesOfOneJidLeaveOneRecord) {
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([this, i] {
      qv::using_account bound(acc);
      (void)qv::svc_wa_admin_save(CUST, "employee", Json{{"members", i % 3}}, "1234");
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(admins().size(), 1u);
}

TEST_F(Contacts, OlderPinFormAndTheAdminDoor) {
  std::string salt = "abcdef0123456789";
  Json pin = {{"salt", salt}, {"hash", qv::sha256_hex(salt + "2468")}};
  EXPECT_TRUE(qv::pin_matches(pin, "2 4 6 8"));
  EXPECT_FALSE(qv::pin_matches(pin, "246"));
  EXPECT_TRUE(qv::pin_is_old_form(pin));
  EXPECT_FALSE(qv::pin_matches(Json{{"salt", salt}}, "2468"));
  EXPECT_FALSE(qv::pin_matches(pin, "none"));

  // a saved admin's main menu offers the admin panel, which opens on WhatsApp
  auto before = brain->run_decision_chain(CUST, "menu", "Ali", "whatsapp", "", 0.0);
  EXPECT_EQ(texts(before).find("Admin panel"), std::string::npos) << texts(before);
  ASSERT_TRUE(qv::svc_wa_admin_save(CUST, "employee", Json()).ok);
  clock.advance(std::chrono::minutes(5));
  auto menu = brain->run_decision_chain(CUST, "menu", "Ali", "whatsapp", "", 0.0);
  EXPECT_NE(texts(menu).find("Admin panel"), std::string::npos) << texts(menu);
  clock.advance(std::chrono::minutes(5));
  auto r = brain->run_decision_chain(CUST, "admin", "Ali", "whatsapp", "", 0.0);
  EXPECT_EQ(r.note, std::optional<std::string>("WhatsApp admin"));
}

TEST_F(Contacts, SendToAllFromTheAdminChatStartsACampaign) {
  qv::register_campaigns_part();
  ASSERT_TRUE(qv::svc_wa_admin_save(CUST, "employee", Json{{"broadcast", 2}}).ok);
  edit([](Json& d) {
    d["registered_users"].push_back({{"jid", "923005550001@s.whatsapp.net"}, {"name", "B"}});
    d["registered_users"].push_back({{"jid", "923005550002@s.whatsapp.net"}, {"name", "C"}});
    d["blocked_users"] = Json::array({"923005550001@s.whatsapp.net"});
  });
  auto say = [&](const std::string& text) {
    clock.advance(std::chrono::seconds(20));
    return texts(brain->handle_incoming(CUST, text, "Ali", "whatsapp"));
  };
  say("admin");
  say("2");
  EXPECT_EQ(say("send: hello"),
            "Ye message *2* members ko jayega:\n\nhello\n\nBhejna hai? *yes* / *no*");
  EXPECT_EQ(say("yes"), "✅ Bhejna shuru ho raha hai (Send to all, safety delays ke sath).");
  Json camps = doc()["campaigns"];
  ASSERT_EQ(camps.size(), 1u);
  EXPECT_EQ(camps[0]["message"], "hello");
  EXPECT_EQ(camps[0]["recipients"].size(), 2u);  // the blocked member left out
  for (const Json& r : camps[0]["recipients"]) EXPECT_NE(r["jid"], "923005550001@s.whatsapp.net");

  edit([](Json& d) { d["registered_users"] = Json::array(); });
  EXPECT_EQ(say("send: again").rfind("Ye message *0* members", 0), 0u);
  const std::string r = say("yes");
  EXPECT_EQ(r.rfind("✅ Bhejna shuru ho raha hai", 0), 0u) << r;
  EXPECT_NE(r.find(" | ❌ "), std::string::npos) << r;
  EXPECT_EQ(doc()["campaigns"].size(), 1u);
}

}  // namespace
