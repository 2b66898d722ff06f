// Menus, polls, answers, lookups and verification through the brain's door:
// what a customer sees message by message.
#include "base/values.hpp"
#include "bot/chain/polls.hpp"
#include "bot/chain/verification.hpp"
#include "menu_fixture.hpp"
#include "records/settings_lookup.hpp"
#include "rules/support/test_http_server.hpp"

namespace {

using namespace menutest;
using qv::Json;

// Fixture with one customer, kJid, who talks to the brain through say() and vote(). The brain
// reads the account's stored document, so the constructor copies the settings prepared in
// BotWorld's d into the store. After that d plays no part, and later changes go through doc().
class MenuChainTest : public BotWorld {
 protected:
  MenuChainTest() {
    account.db().tx([&](Json& doc) {
      // Copied key by key, so a setting the store already has and d does not name stays in place.
      for (auto it = d["settings"].begin(); it != d["settings"].end(); ++it)
        doc["settings"][it.key()] = it.value();
      doc["settings"]["menu_poll"] = true;
      // Food has two children and Hours has none, so one is a sub-menu and the other a plain
      // answer. The order counts: tests erase by index and expect poll choices in this order.
      doc["faqs"] = Json::array(
          {rule("food0001", "", "Food", {{"emoji", "🍔"}}), rule("tea00001", "food0001", "Tea"),
           rule("cake0001", "food0001", "Cake"), rule("hours001", "", "Hours")});
      // A delay of 2 is what the tests find again as "typing" on WhatsApp. The clock is pinned, so
      // messages follow each other with no time between them, and a spam delay of 0 keeps that
      // from mattering.
      doc["delay_seconds"] = 2;
      doc["spam_delay"] = 0;
    });
  }
  qv::ReplyResult vote(const Json& answer) { return qv::poll_choice(brain, kJid, answer, "Ali"); }
  qv::ReplyResult say(const std::string& text, const std::string& channel = "whatsapp") {
    return brain.handle_incoming(kJid, text, "Ali", channel);
  }
  std::vector<std::string> types(const qv::ReplyResult& r) {
    std::vector<std::string> out;
    for (const Json& a : r.actions) out.push_back(a["type"]);
    return out;
  }
  // Changes the stored document in a transaction, so the next message is answered from the changed
  // rules and settings.
  void doc(const std::function<void(Json&)>& fn) { account.db().tx(fn); }
};

TEST_F(MenuChainTest, TapThroughTheMenus) {
  qv::ReplyResult r = say("menu");
  ASSERT_EQ(types(r), (std::vector<std::string>{"send", "poll"}));
  EXPECT_EQ(r.actions[0]["typing"], 2);
  // A choice is sent back as "r:" and the rule's id, not as its place in the menu, so it still
  // names the same rule after the list changes.
  EXPECT_EQ(r.actions[1]["numbers"], Json::array({"r:food0001", "r:hours001"}));

  r = vote("r:food0001");
  ASSERT_EQ(types(r), (std::vector<std::string>{"send", "poll"}));
  EXPECT_EQ(r.actions[0]["menu_level"], "food0001");
  // Inside a level the children come first, in rule order, then back and the main menu.
  EXPECT_EQ(r.actions[1]["numbers"], Json::array({"r:tea00001", "r:cake0001", "b", "menu"}));

  // A leaf's answer inside the sub-menu: the navigation text and the navigation poll.
  r = vote("#r:tea00001");
  ASSERT_EQ(types(r), (std::vector<std::string>{"send", "poll"}));
  // Three parts: the answer that rule() builds from the question, a blank line, and
  // submenu_nav_msg.
  EXPECT_EQ(r.actions[0]["text"], "Tea answer\n\n_0 = back_");
  EXPECT_EQ(r.actions[1]["numbers"], Json::array({"b", "menu"}));

  // Back after an answer shows the same level again; "menu" the main menu.
  r = vote("b");
  EXPECT_EQ(r.actions[0]["menu_level"], "food0001");
  r = vote("MENU");
  // Read with a default because a main menu may carry no "menu_level" key.
  EXPECT_EQ(r.actions[0].value("menu_level", ""), "");
}

TEST_F(MenuChainTest, VotesForOptionsThatNoLongerExist) {
  say("menu");
  doc([](Json& d) { d["faqs"].erase(1); });  // Tea is gone
  // Taken after Tea is erased, so a difference found below could only come from the vote.
  const Json before = account.db().snapshot();
  qv::ReplyResult r = vote("r:tea00001");
  ASSERT_FALSE(r.actions.empty());
  EXPECT_EQ(r.actions[0]["menu"], true) << "the main menu instead";
  EXPECT_EQ(r.actions[0].value("menu_level", ""), "");
  Json after = account.db().snapshot();
  EXPECT_EQ(after["faqs"], before["faqs"]);
  EXPECT_EQ(after["registered_users"], before["registered_users"]);
  // An answer that is no option at all is not even read.
  r = vote("Z");
  EXPECT_TRUE(r.actions.empty());
  // Without a reply the message also stays unread, so a person can still notice it in the chat.
  EXPECT_FALSE(r.mark_read);
}

TEST_F(MenuChainTest, WebsiteMenusCarryButtonsInsteadOfPolls) {
  qv::ReplyResult r = say("menu", "web");
  // The website keeps the menu message (its buttons come from the level) and
  // passes over the polls.
  ASSERT_FALSE(r.actions.empty());
  EXPECT_EQ(r.actions[0]["type"], "send");
  EXPECT_EQ(r.actions[0]["menu"], true);
  // The delay of 2 seconds in the document does not apply on the website.
  EXPECT_EQ(r.actions[0]["typing"], 0);
  r = say("#r:hours001", "web");
  ASSERT_EQ(r.actions.size(), 1u);
  EXPECT_EQ(r.actions[0]["text"], "Hours answer");
  // Hours is a top-level rule, so its answer has no navigation text and no back button, just the
  // one for the main menu.
  EXPECT_EQ(r.actions[0]["buttons"],
            Json::array({Json{{"label", qv::nav_values()[1]}, {"send", "menu"}}}));
}

TEST_F(MenuChainTest, VerificationOfANewSender) {
  doc([](Json& d) {
    d["settings"]["otp_enabled"] = true;
    d["settings"]["default_country_code"] = "92";
  });
  qv::ReplyResult r = say("hello");
  ASSERT_EQ(r.actions.size(), 1u);
  EXPECT_EQ(r.actions[0]["text"],
            qv::text_of(qv::setting(account.db().snapshot(), "otp_request_msg")));
  // A local number is accepted: with country code 92 the leading 0 is replaced, and 03001234567 is
  // saved as +923001234567, the number in kJid.
  r = say("03001234567");
  ASSERT_EQ(types(r), (std::vector<std::string>{"otp"}));
  EXPECT_EQ(r.actions[0]["typing"], 2);
  // The code is made while handling the message, so the test takes it from the sender's pending
  // record.
  const std::string code =
      account.db().snapshot()["pending_verifications"][kJid]["otp"].get<std::string>();
  r = say(code);
  EXPECT_EQ(types(r), (std::vector<std::string>{"send", "poll"})) << "a member gets navigation";
  // Read from the file by its path, not from the open database, to prove that the new member was
  // written out.
  Json saved = *qv::Database::saved_state(account.db().path());
  ASSERT_EQ(saved["registered_users"].size(), 1u) << "the member reached the file";
  EXPECT_EQ(saved["registered_users"][0]["mobile_number"], "+923001234567");
  EXPECT_FALSE(saved["pending_verifications"].contains(kJid));
  // A member gets the menu.
  EXPECT_EQ(say("menu").actions[0]["menu"], true);
}

// The server sends back the request target it saw, so the test can check how a customer's words
// were put into the URL.
TEST_F(MenuChainTest, LiveApiLookupThroughTheChain) {
  qvtest::TestHttpServer server([](const qvtest::SeenRequest& r) {
    return qvtest::CannedReply{200,
                               {{"Content-Type", "application/json"}},
                               R"({"rate": 278.5, "asked": ")" + r.target + "\"}"};
  });
  doc([&](Json& d) {
    // The answer has a {result} place, which takes the value found under json_key: 278.5 gives
    // "Dollar: 278.5".
    d["faqs"].push_back(rule("rate0001", "", "Rate",
                             {{"source", "api"},
                              {"target_url", server.url("/rate")},
                              {"json_key", "rate"},
                              {"answer", "Dollar: {result}"}}));
    // The URL has a {query} place, so choosing this rule first asks the customer for the words to
    // look up.
    d["faqs"].push_back(rule("find0001", "", "Find",
                             {{"source", "api"},
                              {"target_url", server.url("/find?q={query}")},
                              {"json_key", "asked"},
                              {"answer", "Asked"}}));
  });
  qv::ReplyResult r = vote("r:rate0001");
  ASSERT_FALSE(r.actions.empty());
  EXPECT_EQ(r.actions[0]["text"], "Dollar: 278.5");
  r = vote("r:find0001");
  EXPECT_EQ(r.actions[0]["text"], "Send Find");
  r = say("a b");
  // The space in "a b" arrives as %20. This answer has no {result} place, so the value is added
  // under it as a live result line.
  EXPECT_EQ(r.actions[0]["text"], "Asked\n\n*Live Result:* /find?q=a%20b");
}

}  // namespace
