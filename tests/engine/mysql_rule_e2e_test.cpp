// A customer asks a MySQL rule through the engine bridge: the account's own bot
// answers from the test program's MariaDB server and charges the rule's credits
// only for a found record.
#include "bridge_fixture.hpp"
#include "records/faq_record.hpp"
#include "rules/credits.hpp"
#include "rules/mysql_service.hpp"
#include "support/mariadb_server.hpp"

namespace {

using qv::Json;

const std::string kMember = "923001112222@s.whatsapp.net";

// The member starts with 10 credits and the rule costs 3, so one charged answer leaves 7 and any
// further charge would show as a lower balance.
class MySqlRuleEndToEnd : public qvtest::BridgeFixture {
 protected:
  void SetUp() override {
    qv::MYSQL();
    BridgeFixture::SetUp();
    // A database user of its own lets connections() count this test's connects apart from those of
    // other users in the server's log.
    user = qvtest::new_mariadb_user();
    Json rule = qv::clean_faq_input({{"question", "Track order"},
                                     {"answer", "Your order:"},
                                     {"source", "mysql"},
                                     {"mysql_db", "shop"},
                                     {"mysql_table", "customers"},
                                     {"mysql_column", "phone"},
                                     {"mysql_show", "name, status, total"},
                                     {"credit_on", true},
                                     {"credit_cost", 3}});
    // The id is set after the input is cleaned, and must match the "#r:m0000001" message that
    // ask() sends.
    rule["id"] = "m0000001";
    change(*a1, [&](Json& d) {
      d["delay_seconds"] = 0;
      d["faqs"] = Json::array({rule});
      Json& s = d["settings"];
      s["seen_delay_mode"] = "off";
      s["mysql_enabled"] = true;
      s["mysql_host"] = "127.0.0.1";
      s["mysql_port"] = qvtest::test_mariadb().port;
      s["mysql_user"] = user;
      s["mysql_password"] = qvtest::kShopPassword;
      s["mysql_error_msg"] = "Records are offline.";
      s["mysql_not_found_msg"] = "No record for {value}.";
      s["credits_enabled"] = true;
      s["credit_used_msg"] = "Used {cost}, {credits} left.";
      d["registered_users"].push_back(
          {{"jid", kMember}, {"name", "Ali"}, {"mobile_number", "923001112222"}, {"credits", 10}});
    });
  }

  // The texts the bot sends back for one customer message, joined.
  std::string say(const std::string& text) {
    Json r = post_ok("/internal/incoming", {{"jid", kMember}, {"text", text}});
    std::string out;
    // Actions without a text are skipped, so the result is empty when the bot sends no text at
    // all.
    for (const Json& a : r["actions"])
      if (a.contains("text")) out += (out.empty() ? "" : "\n---\n") + a["text"].get<std::string>();
    return out;
  }
  // Opens the rule, then sends the value; the answer to the value.
  std::string ask(const std::string& value) {
    // The reply to opening the rule is dropped. Opening it again for each value keeps one lookup
    // from depending on the state the last one left.
    say("#r:m0000001");
    return say(value);
  }
  std::int64_t credits() { return qv::member_credits(doc(), kMember); }
  int connections() {
    int n = 0;
    // The comparison adds 1 for a Connect entry and 0 for other commands, such as queries.
    for (const auto& e : qvtest::general_log_of(user)) n += e.command == "Connect";
    return n;
  }

  std::string user;
};

TEST_F(MySqlRuleEndToEnd, FoundRecordsAreChargedAndEveryOtherOutcomeIsFree) {
  std::string found = ask("03001234567");
  // The columns follow the order of mysql_show, one per line, below the rule's own answer text.
  EXPECT_NE(found.find("Your order:\n\n*name:* Ali Khan\n*status:* shipped\n*total:* 1250.50"),
            std::string::npos)
      << found;
  EXPECT_NE(found.find("Used 3, 7 left."), std::string::npos) << found;
  EXPECT_EQ(credits(), 7);

  std::string missing = ask("0399-000");
  // {value} is filled with the text as the customer typed it, dash included.
  EXPECT_NE(missing.find("No record for 0399-000."), std::string::npos) << missing;
  EXPECT_EQ(credits(), 7);
  // A missing record is a normal outcome and leaves no error line, unlike the two failures below.
  EXPECT_TRUE(lines("mysql", "error").empty());

  // The server stopped: a port where nothing listens.
  change(*a1, [&](Json& d) { d["settings"]["mysql_port"] = qvtest::free_loopback_port(); });
  std::string down = ask("03001234567");
  EXPECT_NE(down.find("Records are offline."), std::string::npos) << down;
  EXPECT_EQ(credits(), 7);
  auto errs = lines("mysql", "error");
  // The error lines add up over the test: none so far, one here, two after the switched-off case.
  // The assert also guards the index that follows.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_TRUE(errs[0].starts_with("MySQL lookup failed for rule 'Track order': ")) << errs[0];

  // Switched off: no connection reaches the server.
  change(*a1, [&](Json& d) {
    // The working port is put back so that the switch alone can stop the lookup.
    d["settings"]["mysql_port"] = qvtest::test_mariadb().port;
    d["settings"]["mysql_enabled"] = false;
  });
  // Earlier lookups have already connected, so the check compares with this count and not with
  // zero.
  const int before = connections();
  std::string off = ask("03001234567");
  // The customer sees the same text as for a stopped server; the log line is what tells the two
  // cases apart.
  EXPECT_NE(off.find("Records are offline."), std::string::npos) << off;
  EXPECT_EQ(credits(), 7);
  errs = lines("mysql", "error");
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(errs[1],
            "Database rule 'Track order' used, but 'Use MySQL in rules' is off (Settings > "
            "Database (MySQL): tick it and press Save settings)");
  EXPECT_EQ(connections(), before);
}

}  // namespace
