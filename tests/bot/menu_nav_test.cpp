// Menu context, menu levels and option lists.
#include "bot/menu/menu_nav.hpp"

#include <chrono>

#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/polls.hpp"
#include "menu_fixture.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"

namespace {

using namespace menutest;
using namespace std::chrono_literals;
using qv::Json;

// Fixture that calls the menu functions directly with d as the document, so a change to d counts
// from the next call. The level they set is kept in the brain's trackers, which stored() reads
// back.
class MenuNavTest : public BotWorld {
 protected:
  MenuNavTest() {
    // Tests reach these rules by index as well: 0 is Food, 1 Tea, 2 Cake and 3 Hours.
    d["faqs"] = Json::array({rule("food0001", "", "Food", {{"emoji", "🍔"}}),
                             rule("tea00001", "food0001", "Tea", {{"emoji", "☕"}}),
                             rule("cake0001", "food0001", "Cake"), rule("hours001", "", "Hours")});
  }
  // The raw record, with no check of its age or its rule, where menu_ctx_level() tells which level
  // counts now. Comparing the two shows whether a record is gone or just no longer valid. It is
  // copied out because the tracker is only at hand inside the callback.
  std::optional<qv::MenuContext> stored(const std::string& jid = kJid) {
    return brain.trackers([&](qv::Trackers& t) -> std::optional<qv::MenuContext> {
      auto it = t.menu_ctx.find(jid);
      if (it == t.menu_ctx.end()) return std::nullopt;
      return it->second;
    });
  }
  // The id must be in d, as the result is dereferenced unchecked. Ask again after adding or
  // erasing rules, since that can move the records a reference points to.
  const Json& faq(const std::string& id) { return *qv::faq_by_id(d, id); }
};

TEST_F(MenuNavTest, ContextLapsesAtExactlyThirtyMinutes) {
  qv::set_menu_ctx(brain, kJid, "food0001");
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->shown, "menu") << "shown defaults to menu";
  // The steps add up to 1799 s, 1799.999 s and 1800 s since the level was set, which puts the
  // limit between the last two.
  clock.advance(1799s);
  EXPECT_EQ(qv::menu_ctx_level(brain, d, kJid), "food0001");
  clock.advance(999ms);
  EXPECT_EQ(qv::menu_ctx_level(brain, d, kJid), "food0001") << "1799.999 s is still inside";
  clock.advance(1ms);
  EXPECT_EQ(qv::menu_ctx_level(brain, d, kJid), "") << "a record 1800 s old has lapsed";
  EXPECT_TRUE(stored()) << "a lapsed record stays until the next write";

  // Showing the level again renews the time.
  qv::set_menu_ctx(brain, kJid, "food0001", "answer");
  // 2800 seconds after the first write but 1000 after the second, so the level can only be valid
  // by the renewed time.
  clock.advance(1000s);
  EXPECT_EQ(qv::menu_ctx_level(brain, d, kJid), "food0001");
  EXPECT_EQ(stored()->shown, "answer");
}

TEST_F(MenuNavTest, ContextOfAGoneRuleOrLevelReadsAsMainMenu) {
  qv::set_menu_ctx(brain, kJid, "food0001");
  Json no_rule = d;
  // Tea and Cake still name Food as their parent, but without the rule itself there is no level to
  // stand on.
  no_rule["faqs"].erase(0);
  EXPECT_EQ(qv::menu_ctx_level(brain, no_rule, kJid), "");
  Json no_children = d;
  // The other way round: the rule is there but has no children, so it has no menu to show.
  no_children["faqs"] = Json::array({rule("food0001", "", "Food")});
  EXPECT_EQ(qv::menu_ctx_level(brain, no_children, kJid), "");
  EXPECT_TRUE(stored()) << "reading never removes the record";
  EXPECT_EQ(qv::menu_ctx_level(brain, d, kJid), "food0001");

  qv::set_menu_ctx(brain, "other@s.whatsapp.net", "");  // no record: nothing happens
  // An empty level means the main menu, which is kept as no record at all.
  qv::set_menu_ctx(brain, kJid, "");
  EXPECT_FALSE(stored());
}

TEST_F(MenuNavTest, MainMenuAsTextOrLogo) {
  // A level is set first, so that its absence below shows the main menu removed it.
  qv::set_menu_ctx(brain, kJid, "food0001");
  qv::Actions a = qv::menu_actions(brain, d, kJid, 5);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["type"], "send");
  EXPECT_EQ(a[0]["menu"], true);
  EXPECT_FALSE(a[0].contains("menu_level"));
  EXPECT_EQ(a[0]["typing"], 5);
  EXPECT_EQ(a[0]["text"], qv::menu_text(d, std::string(kJid)));
  EXPECT_FALSE(stored()) << "the main menu resets the level";

  // A logo carries the whole text as its caption, however long.
  const std::string logo = picture("logo.png");
  set("bot_logo", "logo.png");
  set("welcome_msg", std::string(3000, 'w'));
  // The text is now well past the 1000 characters at which a sub-menu gives up its picture, yet
  // the logo stays.
  a = qv::menu_actions(brain, d, kJid, 5);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["type"], "image");
  EXPECT_EQ(a[0]["file"], logo);
  EXPECT_EQ(a[0]["caption"], qv::menu_text(d, std::string(kJid)));
  EXPECT_EQ(a[0]["menu"], true);

  set("menu_with_logo", false);
  EXPECT_EQ(qv::menu_actions(brain, d, kJid, 5)[0]["type"], "send");
  set("menu_with_logo", true);
  // The logo is switched on again, so the file name alone decides: a path out of the media folder,
  // a file that is not there, a hidden name and an empty one all give the plain text menu.
  for (const char* bad : {"../logo.png", "missing.png", ".hidden.png", ""}) {
    set("bot_logo", bad);
    EXPECT_EQ(qv::menu_actions(brain, d, kJid, 5)[0]["type"], "send") << bad;
  }
}

TEST_F(MenuNavTest, SubMenuCaptionUpToOneThousandCharacters) {
  const std::string pic = picture("food.jpg");
  d["faqs"][0]["image"] = "food.jpg";
  // Fill the heading so the whole sub-menu text is exactly 1000, then 1001 characters.
  const std::string base = qv::submenu_text(d, faq("food0001"));
  // Counted in characters, not bytes, because the menu text holds emoji. A base of 60 characters,
  // say, would leave room for 940 more. The base must be below 1000, or the unsigned subtraction
  // would wrap round.
  const std::size_t room = 1000 - qv::char_count(base);
  d["faqs"][0]["answer"] = "Food answer" + std::string(room, 'x');
  ASSERT_EQ(qv::char_count(qv::submenu_text(d, faq("food0001"))), 1000u);
  qv::Actions a = qv::submenu_actions(brain, d, kJid, faq("food0001"), 5);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["type"], "image");
  EXPECT_EQ(a[0]["file"], pic);
  EXPECT_EQ(a[0]["menu"], true);
  EXPECT_EQ(a[0]["menu_level"], "food0001");
  EXPECT_EQ(stored()->pid, "food0001");
  EXPECT_EQ(stored()->shown, "menu");

  // The é takes two bytes but counts as one character, so the text is now 1001 long.
  d["faqs"][0]["answer"] = "Food answer" + std::string(room, 'x') + "é";  // one more character
  a = qv::submenu_actions(brain, d, kJid, faq("food0001"), 5);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["type"], "send") << "a longer text goes without the picture";
  EXPECT_EQ(a[0]["menu_level"], "food0001");
}

TEST_F(MenuNavTest, LevelMenuFallsBackToTheMainMenu) {
  qv::Actions a = qv::level_menu_actions(brain, d, kJid, "food0001", 0);
  EXPECT_EQ(a[0]["menu_level"], "food0001");
  // No level, an unknown rule, and a rule without children: none of them has a sub-menu to show.
  // The call above left a level behind, and the fall back to the main menu clears it.
  for (const char* pid : {"", "nosuch01", "hours001"}) {
    a = qv::level_menu_actions(brain, d, kJid, pid, 0);
    EXPECT_FALSE(a[0].contains("menu_level")) << pid;
    EXPECT_FALSE(stored()) << pid;
  }
}

TEST_F(MenuNavTest, OpeningRulesMovesTheLevel) {
  // A rule with children opens its sub-menu.
  qv::OpenResult r = qv::open_rule(brain, d, kJid, faq("food0001"), 5);
  EXPECT_EQ(r.kind, "done");
  EXPECT_EQ(r.actions[0]["menu_level"], "food0001");

  // A child of a parent that keeps the customer (submenu_stay absent or true).
  r = qv::open_rule(brain, d, kJid, faq("tea00001"), 5);
  ASSERT_EQ(r.actions.size(), 1u);
  // The bare answer: open_rule() adds no navigation text, which with_nav() puts on finished
  // replies.
  EXPECT_EQ(r.actions[0]["text"], "Tea answer");
  EXPECT_EQ(stored()->pid, "food0001");
  // The level stays Food while "answer" records that an answer, not the menu, was shown last. Back
  // can then show this same level again.
  EXPECT_EQ(stored()->shown, "answer");
  d["faqs"][0]["submenu_stay"] = true;
  qv::open_rule(brain, d, kJid, faq("cake0001"), 5);
  EXPECT_EQ(stored()->shown, "answer");

  d["faqs"][0]["submenu_stay"] = false;
  qv::open_rule(brain, d, kJid, faq("tea00001"), 5);
  EXPECT_FALSE(stored()) << "submenu_stay false: back at the main level";

  // A top-level rule removes the level.
  qv::set_menu_ctx(brain, kJid, "food0001");
  // The level set just before belongs to Food. Opening a rule outside it must not leave the
  // customer's next number to be read against Food's options.
  qv::open_rule(brain, d, kJid, faq("hours001"), 5);
  EXPECT_FALSE(stored());
}

TEST_F(MenuNavTest, SubscriptionBlockLeavesTheLevelAlone) {
  set("subs_enabled", true);
  set("subs_expired_msg", "ended {date}");
  // Only Tea needs a subscription here, and the customer has no member record.
  d["faqs"][1]["credit_on"] = true;
  qv::set_menu_ctx(brain, kJid, "food0001", "menu");
  qv::OpenResult r = qv::open_rule(brain, d, kJid, faq("tea00001"), 5);
  ASSERT_EQ(r.actions.size(), 1u);
  // There is no end date to show, so {date} becomes a dash.
  EXPECT_EQ(r.actions[0]["text"], "ended -");
  EXPECT_EQ(stored()->shown, "menu") << "the context stays as it was";
  // The sub-menu opens even when its rule would be blocked.
  d["faqs"][0]["credit_on"] = true;
  // The block applies to a rule's answer, and a rule with children shows its menu instead.
  r = qv::open_rule(brain, d, kJid, faq("food0001"), 5);
  EXPECT_EQ(r.actions[0]["menu_level"], "food0001");
}

TEST_F(MenuNavTest, OptionLines) {
  // These services are set outside the brain and would outlast the test, so ~BotWorld puts empty
  // ones back.
  qv::set_menu_services({[](const Json&) { return true; }, {}, {}, {}});
  const Json& cake = faq("cake0001");
  const Json& hours = faq("hours001");
  // The numbers are the places in the full menu, not in the list given: Hours is second after
  // Food, and the complaint line follows the two rules. A rule without an emoji gets the pin.
  EXPECT_EQ(qv::options_list(d, {hours, Json("complaint")}, "", kJid),
            "*2.* 📌 Hours\n*3.* 📝 " + qv::text_of(qv::setting(d, "complaint_menu_label")));
  // A rule of another level gets its path; "complaint" has no line on a sub-level.
  EXPECT_EQ(qv::options_list(d, {cake, hours, Json("complaint")}, "food0001", kJid),
            "*2.* 📌 Cake\n• 📌 Hours");
  // Cake cannot be chosen by number from the main level, so it gets a bullet and the path that
  // leads to it.
  EXPECT_EQ(qv::options_list(d, {cake}, "", kJid), "• 📌 Food › Cake");
  EXPECT_EQ(qv::options_list(d, {faq("tea00001")}, "", kJid), "• ☕ Food › Tea");
  EXPECT_EQ(qv::options_list(d, {}, "", kJid), "");
}

// With tap menus on, a menu that cannot be built as polls goes out as text, with
// one warning in the log.
TEST_F(MenuNavTest, TapMenuFailureFallsBackToTextWithOneWarning) {
  set("menu_poll", true);
  d["faqs"].push_back(rule("bad-id!", "", "Broken"));  // its vote could never come back
  // Made just before the call, so entries of earlier tests are not counted.
  LogWatch log;
  qv::Actions a = qv::menu_actions(brain, d, kJid, 5);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["type"], "send");
  EXPECT_EQ(a[0]["menu"], true);
  auto warnings = log.messages("error", "bot");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Tap menu could not be prepared, text menu sent: "))
      << warnings[0];

  // The same for a sub-menu, which keeps its level.
  d["faqs"].push_back(rule("bad2", "hours001", "Child"));
  // The child still belongs to Hours by its parent field, but with an empty id a vote would have
  // nothing to name it by.
  d["faqs"].back()["id"] = "";
  LogWatch log2;
  a = qv::submenu_actions(brain, d, kJid, faq("hours001"), 5);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["menu_level"], "hours001");
  EXPECT_EQ(log2.messages("error", "bot").size(), 1u);

  // A menu that can be built goes as polls.
  d["faqs"].erase(d["faqs"].size() - 1);
  // Both broken rules were added last, so erasing the end twice leaves the four good ones.
  d["faqs"].erase(d["faqs"].size() - 1);
  a = qv::menu_actions(brain, d, kJid, 5);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1]["type"], "poll");
}

TEST_F(MenuNavTest, AskingRuleGetsNoOrderOffer) {
  set("orders_enabled", true);
  d["registered_users"].push_back(Json{{"jid", kJid}});
  d["faqs"][3]["orderable"] = true;
  // A lookup rule that must first ask for input. Ordering is on, the customer is a member and the
  // rule can be ordered, so the question is the one thing left to hold back the offer.
  d["faqs"][3]["source"] = "mysql";
  qv::OpenResult asks = qv::open_rule(brain, d, kJid, faq("hours001"), 5);
  ASSERT_EQ(asks.actions.size(), 1u);
  // The prompt comes from input_prompt_msg. An offer here would leave two questions open, with no
  // telling which one the next message answers.
  EXPECT_EQ(asks.actions[0]["text"], "Send Hours");
}

}  // namespace
