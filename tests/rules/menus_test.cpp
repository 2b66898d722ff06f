/*
 * Checks how the chat menus are built from settings and rules: first the list of entries, then the
 * texts made from it. The fixture installs four services that answer from a plain struct, so a
 * test sets the switches and the cart there and then asks for a menu. Rules come first, followed
 * by the complaint, orders, cart and admin entries that apply, all numbered in one run. The
 * installed services are shared by the whole program and refer to the fixture, so TearDown removes
 * them.
 */
#include "rules/menus.hpp"

#include <gtest/gtest.h>

#include "base/context.hpp"
#include "base/values.hpp"

namespace {

using qv::Json;
using qv::MenuItem;

// The one chat id the admin service accepts; the member in the balance test carries it too.
constexpr const char* kJid = "923001234567@s.whatsapp.net";

// English bot texts pinned so the menus do not depend on the interface language.
Json english_settings() {
  return {{"welcome_msg",
           "\U0001F44B *Welcome! Please select an option number or type your "
           "question:*\n\n"},
          {"menu_footer_msg", "\n_(Type *menu* anytime to view options)_"},
          {"submenu_nav_msg", "_0 or *back* = previous menu \u00b7 *menu* = main menu_"},
          {"bot_name_style", "\u2728 *{bot_name}* \u2728"},
          {"complaint_menu_label", "Make a complaint"},
          {"my_orders_label", "\U0001F9FE My orders"},
          {"cart_menu_label", "\U0001F6D2 Confirm order"}};
}

// The switches and the cart as the layers above would report them.
struct World {
  // Tests assign this as a braced list, so the order of the fields matters: complaints, orders,
  // admin, cart.
  bool complaints = false, orders = false, admin = false;
  std::int64_t cart = 0;
};

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override { install(); }
  void TearDown() override { qv::set_menu_services({}); }

  // The callbacks capture the fixture and read world when called, so a test can change it at any
  // time without installing again. They must not outlive the fixture.
  void install() {
    qv::set_menu_services({
        [this](const Json&) { return world.complaints; },
        [this](const Json&) { return world.orders; },
        [this](const std::string& jid) {
          // Records who was asked for; the field stays empty as long as the cart service is not
          // called.
          asked_cart_for = jid;
          return world.cart;
        },
        [this](const Json&, const std::string& jid) { return world.admin && jid == kJid; },
    });
  }

  // Shortens each entry to number and kind, such as "3:complaint", so one comparison covers both
  // the order and the numbering.
  std::vector<std::string> kinds(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(std::to_string(i.n) + ":" + i.kind);
    return out;
  }

  World world;
  std::string asked_cart_for;
  // Two top-level rules, the first with two children. Parent "" means the main menu. Hours has an
  // empty emoji and Cake has no emoji key at all; both must fall back to the same pin.
  Json d{{"settings", english_settings()},
         {"faqs",
          {{{"id", "aaaaaaaa"},
            {"parent", ""},
            {"question", "Prices"},
            {"emoji", "\U0001F4B0"},
            {"image", "p.jpg"}},
           {{"id", "bbbbbbbb"}, {"parent", ""}, {"question", "Hours"}, {"emoji", ""}},
           {{"id", "cccccccc"}, {"parent", "aaaaaaaa"}, {"question", "Tea"}, {"emoji", "\u2615"}},
           {{"id", "dddddddd"}, {"parent", "aaaaaaaa"}, {"question", "Cake"}}}}};
};

TEST_F(MenusTest, EntriesOfTheMainMenu) {
  // An orders switch with an empty cart: the orders entry appears, the cart entry does not.
  world = {true, true, false, 0};
  auto items = qv::menu_items(d, "", std::string(kJid));
  EXPECT_EQ(kinds(items), (std::vector<std::string>{"1:rule", "2:rule", "3:complaint", "4:orders"}))
      << "an empty cart adds no entry";
  // The last field is true because two rules name this one as their parent. The token is "#r:"
  // followed by the rule's id.
  EXPECT_EQ(items[0], (MenuItem{1, "\U0001F4B0", "Prices", "p.jpg", "rule", "#r:aaaaaaaa", true}));
  EXPECT_EQ(items[1], (MenuItem{2, "\U0001F4CC", "Hours", "", "rule", "#r:bbbbbbbb", false}));
  EXPECT_EQ(items[2],
            (MenuItem{3, "\U0001F4DD", "Make a complaint", "", "complaint", "#c", false}));
  EXPECT_EQ(items[3], (MenuItem{4, "\U0001F9FE", "My orders", "", "orders", "#o", false}));
  // Compares the text, so the order of the keys counts as well as their values.
  EXPECT_EQ(items[0].to_json().dump(),
            R"({"n":1,"emoji":"💰","question":"Prices","image":"p.jpg","kind":"rule",)"
            R"("token":"#r:aaaaaaaa","sub":true})");

  world = {true, true, true, 3};
  items = qv::menu_items(d, "", std::string(kJid));
  EXPECT_EQ(kinds(items), (std::vector<std::string>{"1:rule", "2:rule", "3:complaint", "4:orders",
                                                    "5:cart", "6:admin"}));
  // The chat id reaches the cart service unchanged.
  EXPECT_EQ(asked_cart_for, kJid);
  // The count of 3 is appended to the label, whose leading emoji has moved into its own field.
  EXPECT_EQ(items[4], (MenuItem{5, "\U0001F6D2", "Confirm order (3)", "", "cart", "#k", false}));
  EXPECT_EQ(items[5], (MenuItem{6, "\u2699\ufe0f", "Admin panel", "", "admin", "#a", false}));
}

TEST_F(MenusTest, SwitchesChatIdsAndChannels) {
  // The cart holds 5, so only the orders switch can be what keeps its entry out.
  world = {true, false, true, 5};
  // Ordering off: neither my orders nor the cart, and the cart is not even asked.
  EXPECT_EQ(kinds(qv::menu_items(d, "", std::string(kJid))),
            (std::vector<std::string>{"1:rule", "2:rule", "3:complaint", "4:admin"}));
  EXPECT_EQ(asked_cart_for, "");
  world.orders = true;
  // Without a chat id: no cart and no admin entry.
  for (const auto& jid : {std::optional<std::string>(), std::optional<std::string>("")})
    EXPECT_EQ(kinds(qv::menu_items(d, "", jid)),
              (std::vector<std::string>{"1:rule", "2:rule", "3:complaint", "4:orders"}));
  // The website never shows the admin entry.
  {
    // The channel applies until the end of this block; the checks after it run on the former one.
    qv::scoped_channel web("web");
    auto items = qv::menu_items(d, "", std::string(kJid));
    // The admin service would still say yes, yet the cart is the last entry.
    EXPECT_EQ(items.back().kind, "cart");
  }
  // A sub-level holds only its rules, whatever is switched on.
  auto sub = qv::menu_items(d, "aaaaaaaa", std::string(kJid));
  // Numbering starts again at 1 on each level.
  EXPECT_EQ(kinds(sub), (std::vector<std::string>{"1:rule", "2:rule"}));
  EXPECT_EQ(sub[1].emoji, "\U0001F4CC");
  // Nothing installed: the layers above are not there yet.
  qv::set_menu_services({});
  // Without services only the rules are left, even though world still has its switches on.
  EXPECT_EQ(kinds(qv::menu_items(d, "", std::string(kJid))),
            (std::vector<std::string>{"1:rule", "2:rule"}));
}

// The label is trimmed and split at its first blank. The first part becomes the emoji only if it
// is a sign and not a word or number; otherwise the whole label stays as text and the default
// emoji is used. So "  🚚  Checkout " gives the truck and " Checkout", while "2nd cart" stays
// whole. A keycap counts as an emoji although it begins with a digit.
TEST_F(MenusTest, LabelRule) {
  // With the admin entry off, the cart is the last entry, which the loop relies on.
  world = {false, true, false, 2};
  struct Case {
    const char* label;
    const char* emoji;
    const char* text;
  };
  const Case cases[] = {
      {"\U0001F6D2 Confirm order", "\U0001F6D2", "Confirm order"},
      {"  \U0001F69A  Checkout ", "\U0001F69A", " Checkout"},  // second blank kept
      {"Checkout", "\U0001F6D2", "Checkout"},
      {"My cart now", "\U0001F6D2", "My cart now"},
      {"2nd cart", "\U0001F6D2", "2nd cart"},
      {"\u00bd price", "\U0001F6D2", "\u00bd price"},  // a numeric character is no emoji
      {"\u092e\u0947\u0930\u0947 \u0911\u0930\u094d\u0921\u0930", "\U0001F6D2",
       "\u092e\u0947\u0930\u0947 \u0911\u0930\u094d\u0921\u0930"},  // a Hindi word
      {"1\ufe0f\u20e3 Cart", "1\ufe0f\u20e3", "Cart"},              // keycap emoji
      {"-> Cart", "->", "Cart"},
  };
  for (const Case& c : cases) {
    d["settings"]["cart_menu_label"] = c.label;
    auto items = qv::menu_items(d, "", std::string(kJid));
    ASSERT_EQ(items.back().kind, "cart") << c.label;
    EXPECT_EQ(items.back().emoji, c.emoji) << c.label;
    EXPECT_EQ(items.back().question, std::string(c.text) + " (2)") << c.label;
  }
  // Complaints are off, so index 2, after the two rules, is the orders entry. It follows the same
  // rule with its own default emoji.
  d["settings"]["my_orders_label"] = "Orders";
  EXPECT_EQ(qv::menu_items(d, "", std::string(kJid))[2].emoji, "\U0001F9FE");
}

// The text is the header, an empty line, the welcome, one line for each entry and the footer. The
// name is trimmed before it goes into the style, and the small arrow marks an entry with a level
// below it.
TEST_F(MenusTest, MainMenuText) {
  world = {true, false, false, 0};
  d["settings"]["bot_name"] = "  Chai Corner ";
  std::string text = qv::menu_text(d, std::string(kJid));
  EXPECT_EQ(text,
            "\u2728 *Chai Corner* \u2728\n\n"
            "\U0001F44B *Welcome! Please select an option number or type your question:*\n\n"
            "*1.* \U0001F4B0 Prices \u25b8\n"
            "*2.* \U0001F4CC Hours\n"
            "*3.* \U0001F4DD Make a complaint\n"
            "\n_(Type *menu* anytime to view options)_");

  // No name (or only blanks): no header; the text is never trimmed.
  d["settings"]["bot_name"] = "   ";
  d["settings"]["welcome_msg"] = "  Hi\n";
  d["settings"]["menu_footer_msg"] = "bye  ";
  // With neither rules nor switches, the welcome and the footer follow each other directly, their
  // outer blanks kept.
  d["faqs"] = Json::array();
  world.complaints = false;
  EXPECT_EQ(qv::bot_header(d), "");
  EXPECT_EQ(qv::menu_text(d, std::nullopt), "  Hi\nbye  ");
}

// The balance line is found through the chat id, so it is missing when there is none. It stands
// above the welcome with an empty line between them.
TEST_F(MenusTest, MainMenuCarriesTheBalanceLine) {
  d["settings"]["credits_enabled"] = true;
  d["settings"]["credit_word"] = "Credit";
  d["settings"]["credit_menu_style"] = "\U0001F4B3 *{label}: {credits}*";
  d["registered_users"] = {{{"jid", kJid}, {"name", "Customer 1"}, {"credits", 12}}};
  std::string text = qv::menu_text(d, std::string(kJid));
  EXPECT_TRUE(text.starts_with("\U0001F4B3 *Credit: 12*\n\n\U0001F44B *Welcome!")) << text;
  EXPECT_TRUE(qv::menu_text(d, std::nullopt).starts_with("\U0001F44B *Welcome!"));
}

// A submenu is a head, an empty line, its rules and the navigation text. Rules are matched by
// parent, and an empty id equals the parent "" of the top-level rules, so a rule without an id
// needs a case of its own.
TEST_F(MenusTest, SubmenuText) {
  // Everything is switched on, and still none of these entries may show up in a submenu.
  world = {true, true, true, 4};
  // Refers into the fixture's document, so that must not change while prices is in use.
  const Json& prices = d["faqs"][0];
  EXPECT_EQ(qv::submenu_text(d, prices),
            "\U0001F4B0 *Prices*\n\n"
            "*1.* \u2615 Tea\n"
            "*2.* \U0001F4CC Cake\n"
            "\n_0 or *back* = previous menu \u00b7 *menu* = main menu_");
  // The answer is the head, without its {result}; an answer of only {result}
  // leaves the bold question (no emoji: just the question).
  Json rule = {{"id", "dddddddd"}, {"question", "Cake"}, {"answer", " Our cakes: {result} "}};
  EXPECT_EQ(qv::submenu_text(d, rule),
            "Our cakes:\n\n\n_0 or *back* = previous menu \u00b7 "
            "*menu* = main menu_");
  rule["answer"] = "{result}";
  EXPECT_EQ(qv::submenu_text(d, rule),
            "*Cake*\n\n\n_0 or *back* = previous menu \u00b7 *menu* = main menu_");
  // A rule without an id has no level of its own: the main menu is not shown.
  EXPECT_EQ(qv::submenu_text(d, Json{{"question", "Odd"}}),
            "*Odd*\n\n\n_0 or *back* = previous menu \u00b7 *menu* = main menu_");
}

TEST_F(MenusTest, RuleWithoutAnIdStillHasItsToken) {
  // Its missing id would match its own empty parent, yet the entry must not be marked as having a
  // level below.
  d["faqs"].push_back({{"parent", ""}, {"question", "Loose"}});
  auto items = qv::menu_items(d, "", std::string(kJid));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2], (MenuItem{3, "\U0001F4CC", "Loose", "", "rule", "#r:", false}));
}

}  // namespace
