// A business topic chosen through the services reaches the customer: the bridge
// on a loopback port with the account's own bot, messages posted as the engine
// posts them.
#include "bridge_fixture.hpp"
#include "rules/rule_services.hpp"
#include "rules/topics.hpp"
#include "text/languages.hpp"

namespace {

using qv::Json;

const std::string kChat = "923001234567@s.whatsapp.net";

class TopicMenuTest : public qvtest::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    qv::set_current_lang("en");
    change(*a1, [](Json& d) {
      d["delay_seconds"] = 0;
      d["settings"]["seen_delay_mode"] = "off";
      d["settings"]["order_currency"] = "USD";
      d["registered_users"].push_back(
          {{"jid", kChat}, {"name", "Ali"}, {"mobile_number", "923001234567"}});
    });
  }
  // Everything the bot sends back for one message, joined.
  std::string say(const std::string& text) {
    Json r = post_ok("/internal/incoming", {{"jid", kChat}, {"text", text}, {"push_name", "Ali"}});
    return r.dump();
  }
};

TEST_F(TopicMenuTest, ChosenTopicAnswersCustomers) {
  {
    qv::using_account bound(a1.get());
    ASSERT_TRUE(qv::svc_set_topic("fast_food").ok);
  }
  std::string menu = say("menu");
  const std::vector<std::string> main{
      "🍔 Burgers",        "🌯 Shawarma & Rolls", "🍗 Fried Chicken", "🍟 Fries & Sides",
      "🍱 Deals",          "🌭 Snacks",           "🥤 Drinks",     "ℹ️ Shop info",
      "🚚 Buying from us", "💳 Ways to pay"};
  for (std::size_t i = 0; i < main.size(); ++i)
    EXPECT_NE(menu.find("*" + std::to_string(i + 1) + ".* " + main[i]), std::string::npos)
        << main[i];
  EXPECT_EQ(menu.find("*11.*"), std::string::npos);

  std::string burgers = say("1");
  EXPECT_NE(burgers.find("*1.* 🍔 Zinger Burger"), std::string::npos) << burgers;
  EXPECT_NE(burgers.find("*6.* 🍔 Grilled Burger"), std::string::npos) << burgers;
  std::string zinger = say("1");
  EXPECT_NE(zinger.find("*Zinger Burger*"), std::string::npos) << zinger;
  EXPECT_NE(zinger.find("USD 2"), std::string::npos) << zinger;

  // Staff change the answer; the customer gets the new one.
  {
    qv::using_account bound(a1.get());
    Json rule = doc()["faqs"][1];
    ASSERT_EQ(rule["question"], "Zinger Burger");
    rule["answer"] = "*Zinger Burger*\nNow with extra cheese!";
    ASSERT_EQ(qv::svc_save_faq(rule, 1).message, "Rule updated.");
  }
  say("menu");
  say("1");
  EXPECT_NE(say("1").find("Now with extra cheese!"), std::string::npos);
}

// The ready rules answer the commonest words at once; a reply that offers
// several rules asks for a menu number only when it shows one.
TEST_F(TopicMenuTest, InformationWordsOpenAndSuggestionsShowTheirNumbers) {
  {
    qv::using_account bound(a1.get());
    ASSERT_TRUE(qv::svc_set_topic("fast_food").ok);
  }
  say("menu");
  const std::string timing = say("timing");
  EXPECT_NE(timing.find("We are open every day"), std::string::npos) << timing;
  EXPECT_EQ(timing.find("🤔"), std::string::npos) << timing;

  say("main menu");  // a repeated message would be let go unanswered
  // Both rules are inside the Burgers menu: the ask numbers its own lines, and
  // the next digit answers it.
  const std::string top = say("grilled zinger");
  EXPECT_NE(top.find("🤔"), std::string::npos) << top;
  EXPECT_NE(top.find("*1.* 🍔 Burgers › Zinger Burger"), std::string::npos) << top;
  EXPECT_EQ(top.find("• "), std::string::npos) << top;
  EXPECT_NE(top.find("menu number"), std::string::npos) << top;
  const std::string grilled_at = "*3.* 🍔 Burgers › Grilled Burger";
  ASSERT_NE(top.find(grilled_at), std::string::npos) << top;
  EXPECT_EQ(say("3").find("🤔"), std::string::npos);

  say("home");
  const std::string burgers = say("1");
  ASSERT_NE(burgers.find("*6.* 🍔 Grilled Burger"), std::string::npos) << burgers;
  const std::string inside = say("zinger grilled");
  EXPECT_NE(inside.find("*1.* 🍔 Zinger Burger"), std::string::npos) << inside;
  EXPECT_NE(inside.find("*3.* 🍔 Grilled Burger"), std::string::npos) << inside;
  EXPECT_NE(inside.find("menu number"), std::string::npos) << inside;
}

}  // namespace
