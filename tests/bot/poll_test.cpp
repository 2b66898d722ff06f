// Tap polls for menus and poll votes.
#include <stdexcept>

#include "base/context.hpp"
#include "base/unicode.hpp"
#include "bot/chain/polls.hpp"
#include "menu_fixture.hpp"

namespace {

using namespace menutest;
using qv::Json;

// What one poll holds: its option count, its name, and whether it ends with the
// two navigation options.
struct Shape {
  // Includes the navigation options: ten children plus back and menu count as 12.
  std::size_t options;
  std::string name;
  bool nav_inside;
  bool operator==(const Shape&) const = default;
};
// Lets GoogleTest print a readable shape when two layouts differ; without it a failure would show
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Shape& s) {
  return os << "{" << s.options << ", \"" << s.name << "\", " << s.nav_inside << "}";
}

std::vector<Shape> shapes(const qv::Actions& a) {
  std::vector<Shape> out;
  // Starts at 1 because the first action is the menu header, not a poll.
  for (std::size_t i = 1; i < a.size(); ++i) {
    const Json& numbers = a[i]["numbers"];
    const std::size_t n = numbers.size();
    // The size check comes first because n is unsigned: with fewer than two options, n - 2 would
    // wrap round to a huge index.
    const bool nav = n >= 2 && numbers[n - 2] == "b" && numbers[n - 1] == "menu";
    out.push_back({n, a[i]["name"].get<std::string>(), nav});
  }
  return out;
}

// The document starts with one parent rule, and children and top_rules only append to it. A test
// that needs an exact number of entries must reset d["faqs"] first.
class PollTest : public BotWorld {
 protected:
  PollTest() { d["faqs"] = Json::array({rule("parent01", "", "Parent", {{"emoji", "🍔"}})}); }
  void children(int n) {
    for (int i = 1; i <= n; ++i)
      d["faqs"].push_back(rule("c" + std::to_string(i), "parent01", "Child " + std::to_string(i)));
  }
  void top_rules(int n) {
    for (int i = 1; i <= n; ++i)
      d["faqs"].push_back(rule("t" + std::to_string(i), "", "Top " + std::to_string(i)));
  }
  // Ordering on, with `pieces` in the cart.
  void shop(std::int64_t pieces) {
    // The count is captured by value because the callback runs later, after shop has returned.
    // Calling shop again installs a new count.
    qv::set_menu_services({{},
                           [](const Json&) { return true; },
                           [pieces](const std::string&) { return pieces; },
                           {}});
  }
};

// A poll holds at most 12 options, and back and menu stay together. Ten children plus two fill one
// poll; eleven would make 13, so navigation gets its own poll. With 22 children the split is 12
// and 10, and the second half has just enough room for navigation. The "(1/2)" numbering counts
// only polls with entries, so the separate navigation poll is left out of it.
TEST_F(PollTest, SubMenuLayoutsAtTheSplitPoints) {
  struct Case {
    int items;
    std::vector<Shape> polls;
  };
  const Shape nav_poll{2, "Choose", true};
  const std::vector<Case> cases{
      {10, {{12, "Choose", true}}},
      {11, {{11, "Choose", false}, nav_poll}},
      {12, {{12, "Choose", false}, nav_poll}},
      {22, {{12, "Choose (1/2)", false}, {12, "Choose (2/2)", true}}},
      {24, {{12, "Choose (1/2)", false}, {12, "Choose (2/2)", false}, nav_poll}},
      {0, {nav_poll}},
  };
  for (const Case& c : cases) {
    // Starts again from the parent alone; otherwise the children of the previous case would add
    // up.
    d["faqs"] = Json::array({rule("parent01", "", "Parent")});
    children(c.items);
    qv::Actions a = qv::poll_menu_actions(d, kJid, 5, "FULL", "", "parent01");
    EXPECT_EQ(shapes(a), c.polls) << c.items << " items";
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[0]["menu_level"], "parent01");
    for (std::size_t i = 1; i < a.size(); ++i) {
      // The full menu text goes on the first poll with entries and nowhere else, so it cannot be
      // repeated. A menu without children has only the navigation poll, whose fallback stays
      // empty.
      EXPECT_EQ(a[i]["fallback"], i == 1 && c.items > 0 ? "FULL" : "") << c.items << " poll " << i;
      EXPECT_EQ(a[i]["typing"], 0);
      EXPECT_LE(a[i]["values"].size(), 12u);
    }
  }
  // The options answer with the entries' tokens; the navigation with b and menu.
  d["faqs"] = Json::array({rule("parent01", "", "Parent")});
  children(1);
  qv::Actions a = qv::poll_menu_actions(d, kJid, 5, "FULL", "", "parent01");
  EXPECT_EQ(a[1]["numbers"], Json::array({"r:c1", "b", "menu"}));
  EXPECT_EQ(a[1]["values"][0], "1. 📌 Child 1");
  // Values and numbers run in parallel: index 2 is "menu" among the numbers, so the label there
  // must be the second navigation label.
  EXPECT_EQ(a[1]["values"][2], qv::nav_values()[1]);
}

// The main menu has no back option, so no layout here ends with navigation. Twelve rules plus cart
// and orders make 14 entries, and the two extras move to a poll of their own. When all entries fit
// into 12, the extras stay behind the rules, and there orders come before the cart, the reverse of
// their order in the extras poll.
TEST_F(PollTest, MainMenuLayouts) {
  d["faqs"] = Json::array();
  qv::Actions a = qv::poll_menu_actions(d, kJid, 5, "FULL", "");
  ASSERT_EQ(a.size(), 1u) << "an empty main menu is the header alone";
  EXPECT_EQ(a[0]["menu_level"], "");
  EXPECT_EQ(a[0]["text"], "Welcome\n\nType menu");

  // 12 rules, my orders and the cart: the last two move to the extras poll.
  top_rules(12);
  shop(2);
  a = qv::poll_menu_actions(d, kJid, 5, "FULL", "");
  EXPECT_EQ(shapes(a), (std::vector<Shape>{{12, "Choose", false}, {2, "🛒 More", false}}));
  EXPECT_EQ(a[2]["numbers"], Json::array({"k", "o"})) << "cart before orders";
  EXPECT_EQ(a[2]["fallback"], "");
  EXPECT_EQ(a[1]["numbers"][11], "r:t12");

  // 14 rules and my orders alone: nothing moves.
  d["faqs"] = Json::array();
  top_rules(14);
  // An empty cart gives no cart entry, so there are 14 + 1 = 15 entries, split 12 and 3 with
  // orders last.
  shop(0);
  a = qv::poll_menu_actions(d, kJid, 5, "FULL", "");
  EXPECT_EQ(shapes(a),
            (std::vector<Shape>{{12, "Choose (1/2)", false}, {3, "Choose (2/2)", false}}));
  EXPECT_EQ(a[2]["numbers"][2], "o");

  // Exactly 12 entries stay together, cart and orders included.
  d["faqs"] = Json::array();
  top_rules(10);
  shop(1);
  a = qv::poll_menu_actions(d, kJid, 5, "FULL", "");
  EXPECT_EQ(shapes(a), (std::vector<Shape>{{12, "Choose", false}}));
  EXPECT_EQ(a[1]["numbers"][10], "o");
  EXPECT_EQ(a[1]["numbers"][11], "k");
}

TEST_F(PollTest, HeadersTitlesAndLabels) {
  const std::string logo = picture("logo.png");
  children(1);
  // A sub-menu without answer text is headed by its emoji and bold question; its
  // picture is used whenever there is one.
  d["faqs"][0]["answer"] = "{result}";
  qv::Actions a = qv::poll_menu_actions(d, kJid, 5, "", logo, "parent01");
  EXPECT_EQ(a[0]["type"], "image");
  EXPECT_EQ(a[0]["caption"], "🍔 *Parent*\n\n_0 = back_");
  EXPECT_EQ(a[0]["menu"], true);
  EXPECT_EQ(a[0]["typing"], 5);
  // The main menu uses the logo only with menu_with_logo on.
  set("menu_with_logo", false);
  EXPECT_EQ(qv::poll_menu_actions(d, kJid, 5, "", logo)[0]["type"], "send");

  set("poll_title_msg", std::string(300, 't'));
  // Long enough to go past the label limit. Together with the 12 top rules this parent makes 13
  // entries, which forces a second poll and so the numbered titles.
  d["faqs"][0]["question"] = std::string(150, 'q');
  top_rules(12);
  a = qv::poll_menu_actions(d, kJid, 5, "", "");
  // The title is cut to 250 characters before the suffix is added, so the finished name has 256.
  EXPECT_EQ(a[1]["name"], std::string(250, 't') + " (1/2)") << "the suffix follows the cut";
  // Counted in characters, not bytes: the label contains an emoji, so its byte length is above
  // 100.
  EXPECT_EQ(qv::char_count(a[1]["values"][0].get<std::string>()), 100u);
  EXPECT_EQ(qv::nav_poll(d, kJid)["name"], std::string(250, 't'));
}

// Menu is trimmed and matched in any case, but tokens are case-sensitive: "b" counts, "B" does
// not. Tokens work with or without "#" and come out with it, while "#menu" is no token. Numbers
// are normalised to plain digits, so "03" and "+5" become "3" and "5". The type matters for zero:
// the string "-0" reads as number 0, the JSON number 0 as no answer.
TEST(PollVoteTest, AnswersAndWhatTheyStandFor) {
  using K = qv::PollVote::Kind;
  struct Case {
    Json answer;
    K kind;
    std::string text;
  };
  const std::vector<Case> cases{
      {" MENU ", K::menu, "menu"},
      {"r:ab12CD34", K::token, "#r:ab12CD34"},
      {"#r:ab12CD34", K::token, "#r:ab12CD34"},
      {"r:" + std::string(17, 'a'), K::none, ""},
      {"b", K::token, "#b"},
      {"k", K::token, "#k"},
      {"#d:3", K::token, "#d:3"},
      {"d:12", K::token, "#d:12"},
      {"d:123", K::none, ""},
      {"B", K::none, ""},
      {"#menu", K::none, ""},
      {"3", K::number, "3"},
      {"#3", K::number, "3"},
      {"03", K::number, "3"},
      {"-1", K::number, "-1"},
      {"+5", K::number, "5"},
      {"-0", K::number, "0"},
      {"1_000", K::number, "1000"},
      {"1__0", K::none, ""},
      {"\u0663", K::number, "3"},         // Arabic-Indic three
      {"\u0967\u0968", K::number, "12"},  // Devanagari twelve
      {7, K::number, "7"},
      {0, K::none, ""},
      {"", K::none, ""},
      {nullptr, K::none, ""},
      {false, K::none, ""},
      {"3 4", K::none, ""},
  };
  for (const Case& c : cases) {
    qv::PollVote v = qv::read_poll_vote(c.answer);
    EXPECT_EQ(v.kind, c.kind) << c.answer.dump();
    EXPECT_EQ(v.text, c.text) << c.answer.dump();
  }
}

TEST(PollVoteTest, TapFlagOnlyForMenuAndRestoredOnFailure) {
  std::vector<std::string> seen;
  bool tap_inside = false;
  int cleared = 0;
  auto handle = [&](const std::string& text) {
    seen.push_back(text);
    // Read while the handler runs, because the flag is already reset once run_poll_vote returns.
    tap_inside = qv::cur_tap();
    return qv::ReplyResult{true, {}, std::nullopt, std::nullopt};
  };
  auto clear = [&] { ++cleared; };

  EXPECT_TRUE(qv::run_poll_vote("Menu", handle, clear).mark_read);
  EXPECT_TRUE(tap_inside);
  EXPECT_FALSE(qv::cur_tap());
  qv::run_poll_vote("r:abc", handle, clear);
  EXPECT_FALSE(tap_inside);
  EXPECT_EQ(cleared, 0) << "tokens clear no waits";
  // A number is the one kind here that calls clear, and the handler receives it normalised, "04"
  // as "4".
  qv::run_poll_vote("04", handle, clear);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"menu", "#r:abc", "4"}));

  qv::ReplyResult none = qv::run_poll_vote("d:123", handle, clear);
  EXPECT_FALSE(none.mark_read);
  EXPECT_TRUE(none.actions.empty());
  EXPECT_EQ(seen.size(), 3u) << "an unknown answer calls nothing";

  auto failing = [&](const std::string&) -> qv::ReplyResult {
    EXPECT_TRUE(qv::cur_tap());
    throw std::runtime_error("boom");
  };
  // The exception must reach the caller, and the flag must still be reset on the way out, or later
  // messages would be treated as taps.
  EXPECT_THROW(qv::run_poll_vote("menu", failing, clear), std::runtime_error);
  EXPECT_FALSE(qv::cur_tap()) << "the tap flag is restored when the handling fails";
}

TEST_F(PollTest, NumericVoteClearsWaitsButNotTheOrderQuestion) {
  const std::string jid = "555@s.whatsapp.net";
  // Sets every kind of wait for one customer, so that a single vote shows which of them survive.
  // The order question has to, since a number can be its answer, as at the qty stage.
  brain.trackers([&](qv::Trackers& t) {
    t.menu_ctx[jid] = {"parent01", 1.0, "menu"};
    t.waiting_input[jid] = {Json::object(), 1.0};
    t.complaint_wait[jid] = 1.0;
    t.order_wait[jid] = {Json::object(), "qty", 1.0, "whatsapp"};
  });
  qv::poll_choice(brain, jid, "2", "Ali");
  brain.trackers([&](qv::Trackers& t) {
    EXPECT_FALSE(t.menu_ctx.count(jid));
    EXPECT_FALSE(t.waiting_input.count(jid));
    EXPECT_FALSE(t.complaint_wait.count(jid));
    EXPECT_TRUE(t.order_wait.count(jid));
  });
}

}  // namespace
