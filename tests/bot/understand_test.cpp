// Acting on the menu matcher's understanding, and the AI fallback.
#include "bot/bot_fixture.hpp"
#include "bot/chain/chain.hpp"
#include "rules/menus.hpp"
#include "rules/rule_tree.hpp"

using namespace qvtest;
using qv::Json;

namespace {

class Understand : public BotFixture {
 protected:
  void SetUp() override {
    BotFixture::SetUp();
    set("no_option_msg", "N:{options}");
    set("pick_option_msg", "P:{options}");
  }
  static std::size_t lines(const std::string& s) {
    return s.empty() ? 0 : static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
  }
  ReplyResult handle(const std::string& text) {
    at(clock_s += 100);
    return brain->run_decision_chain(CUST, text, "Ali", "whatsapp", "", 0.0);
  }
  void decide(const std::string& action, int index = -1, std::vector<int> indexes = {},
              bool details = false) {
    ai->on = true;
    ai->decision = qv::AiDecision{action, index, std::move(indexes), details};
  }
  double clock_s = 0;
};

}  // namespace

TEST_F(Understand, NoOptionListsTheLevel) {
  const std::int64_t r0 = stat("replies");
  std::string t = texts(handle("zzqq xxvv"));
  EXPECT_EQ(lines(t), 4u) << t;  // the four top-level rules
  EXPECT_TRUE(t.starts_with("N:*1.* ")) << t;
  EXPECT_EQ(stat("replies"), r0 + 1);

  set("complaints_enabled", true);
  t = texts(handle("qqzz vvxx"));
  ASSERT_EQ(lines(t), 5u) << t;
  std::vector<qv::MenuItem> items = qv::menu_items(doc(), "", CUST);
  EXPECT_TRUE(t.ends_with("*5.* " + items[4].emoji + " " + items[4].question)) << t;

  msg("#r:s0000001");
  t = texts(handle("zqzq xvxv"));
  EXPECT_EQ(lines(t), 2u) << t;  // a sub-level lists its rules alone

  edit([](Json& d) { d["faqs"] = Json::array(); });
  set("complaints_enabled", false);
  EXPECT_EQ(texts(handle("qzqz vxvx")), "N:");
}

TEST_F(Understand, ComplaintWithAndWithoutDetails) {
  set("complaints_enabled", true);
  msg("#r:s0000001");
  ReplyResult r = handle("I want to complain that the shower in my room is broken");
  EXPECT_EQ(r.note, "Complaint C-0001 saved");
  EXPECT_TRUE(r.mark_read);
  EXPECT_EQ(brain->sizes().menu, 0u);

  msg("#r:s0000001");
  const std::int64_t r0 = stat("replies");
  r = handle("complaint");
  EXPECT_EQ(texts(r), setting_text("complaint_prompt_msg"));
  auto s = brain->sizes();
  EXPECT_EQ(s.complaint, 1u);
  EXPECT_EQ(s.menu, 0u);
  EXPECT_EQ(stat("replies"), r0 + 1);
  EXPECT_EQ(handle("The fan is loud").note, "Complaint C-0002 saved");
}

TEST_F(Understand, TokenAndOpenedRules) {
  set("orders_enabled", true);
  EXPECT_EQ(texts(handle("my orders")), setting_text("no_orders_msg"));
  EXPECT_EQ(texts(handle("Prices")), "A: Prices");
  const std::int64_t r0 = stat("replies");
  EXPECT_EQ(texts(handle("Weather")), "answer Weather -");  // a live rule: phase 3
  EXPECT_EQ(stat("replies"), r0 + 1);                       // counted by the lookup alone
}

TEST_F(Understand, AmbiguousWordsAskWhichOption) {
  edit([](Json& d) {
    d["faqs"] = Json::array({rule("h0000001", "Hair colour prices"),
                             rule("h0000002", "Hair cutting prices"), rule("o0000001", "Other"),
                             rule("h0000003", "Hair wash prices", "o0000001")});
  });
  ReplyResult r = handle("hair prices");
  ASSERT_EQ(r.note, "Asked which option (request matched several)") << texts(r);
  const std::string t = texts(r);
  EXPECT_NE(t.find("*1.* "), std::string::npos) << t;
  // A rule of another level is numbered too, and its number answers the question.
  EXPECT_NE(t.find("*3.* 📌 Other › Hair wash prices"), std::string::npos) << t;
  EXPECT_EQ(texts(handle("3")), "A: Hair wash prices");
}

TEST_F(Understand, AiDecisions) {
  set("complaints_enabled", true);
  struct Case {
    const char* name;
    std::string action;
    int index;
    std::vector<int> indexes;
    bool details;
    std::string text;  // "" = check below
    std::optional<std::string> note;
  } cases[] = {
      {"rule past the end", "rule", 6, {}, false, "N:", std::nullopt},
      {"rule -1", "rule", -1, {}, false, "N:", std::nullopt},
      {"text rule", "rule", 0, {}, false, "A: Prices", "Smart assistant opened a rule"},
      {"suggest", "suggest", -1, {0, 99, 0}, false, "P:", std::nullopt},
      {"menu", "menu", -1, {}, false, "", std::nullopt},
      {"thanks", "thanks", -1, {}, false, "", std::nullopt},
      {"none", "none", -1, {}, false, "N:", std::nullopt},
      {"odd action", "dance", -1, {}, false, "N:", std::nullopt},
  };
  for (const auto& c : cases) {
    decide(c.action, c.index, c.indexes, c.details);
    const std::int64_t r0 = stat("replies"), a0 = stat("ai_answers");
    ReplyResult r = handle("zzqq xxvv");
    EXPECT_TRUE(texts(r).starts_with(c.text)) << c.name << ": " << texts(r);
    EXPECT_EQ(r.note, c.note) << c.name;
    EXPECT_EQ(stat("replies"), r0 + 1) << c.name;
    EXPECT_EQ(stat("ai_answers"), a0 + 1) << c.name;
  }
  decide("suggest", -1, {0, 99, 0});
  EXPECT_EQ(lines(texts(handle("zzqq xxvv"))), 2u);  // repeats kept, strays skipped
  decide("thanks");
  EXPECT_EQ(texts(handle("zzqq xxvv")), setting_text("thanks_msg"));
  decide("menu");
  EXPECT_TRUE(is_menu(handle("zzqq xxvv")));
  decide("rule", 1);
  ReplyResult sub = handle("zzqq xxvv");
  EXPECT_TRUE(is_menu(sub));
  EXPECT_EQ(sub.note, "Smart assistant opened a rule");
}

TEST_F(Understand, AiComplaintAndLiveRule) {
  decide("complaint", -1, {}, true);
  set("complaints_enabled", false);
  EXPECT_TRUE(texts(handle("zzqq xxvv")).starts_with("N:"));  // complaints off
  set("complaints_enabled", true);
  ReplyResult r = handle("zzqq xxvv");
  EXPECT_EQ(r.note, "Complaint C-0001 saved");
  EXPECT_EQ(doc()["complaints"][0]["text"], "zzqq xxvv");
  decide("complaint", -1, {}, false);
  EXPECT_EQ(texts(handle("zzqq xxvv")), setting_text("complaint_prompt_msg"));
  EXPECT_EQ(brain->sizes().complaint, 1u);

  brain->forget_user(CUST);
  decide("rule", 5);  // Weather, answered live
  const std::int64_t r0 = stat("replies"), a0 = stat("ai_answers");
  EXPECT_EQ(texts(handle("zzqq xxvv")), "answer Weather -");
  EXPECT_EQ(stat("replies"), r0 + 2);
  EXPECT_EQ(stat("ai_answers"), a0 + 1);
  EXPECT_EQ(lookups->values.back(), std::nullopt);
}

TEST_F(Understand, AiIsNotAskedWhenSomethingMatched) {
  decide("thanks");
  EXPECT_EQ(texts(handle("Prices")), "A: Prices");
  EXPECT_EQ(ai->calls, 0);
  handle("zzqq xxvv");
  EXPECT_EQ(ai->calls, 1);
}

TEST_F(Understand, MatcherSeesTheMenuAsMenuItemsNumbersIt) {
  edit([](Json& d) { d["wa_admins"] = Json::array({{{"jid", CUST}}}); });
  Json faqs = doc()["faqs"];
  Json d0 = doc();
  brain->parts().cart->cart_add(d0, CUST, faqs[0], "whatsapp", 2);
  for (bool complaints : {false, true})
    for (bool orders : {false, true})
      for (std::string channel : {"whatsapp", "web"})
        for (std::string ctx : {"", "s0000001"}) {
          set("complaints_enabled", complaints);
          set("orders_enabled", orders);
          qv::scoped_channel ch(channel);
          const Json d = doc();
          std::vector<std::string> want;
          for (const qv::MenuItem& it : qv::menu_items(d, ctx, CUST)) want.push_back(it.token);
          qv::MenuView v =
              qv::menu_view(d, ctx, qv::level_faqs(d, ctx), CUST, brain->cart_count(CUST));
          EXPECT_EQ(v.tokens, want) << complaints << orders << channel << ctx;
        }
}
