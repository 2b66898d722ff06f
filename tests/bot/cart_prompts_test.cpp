/*
 * Checks the messages sent while a cart is being filled or trimmed: the notice after an addition,
 * the quantity question and the removal question. The fixture's store holds the cart;
 * added_actions() is handed the lines that the store returned, while the two questions work on the
 * store and leave their stage in fx.wait(). Most cases compare the button form with the poll form,
 * which differ in how many choices they hold and how long a label may be.
 */
#include "bot/cart/cart_prompts.hpp"

#include <gtest/gtest.h>

#include "cart_fixture.hpp"

namespace qv {
namespace {

using qvtest::kCustomer;

class CartPromptsTest : public ::testing::Test {
 protected:
  // n lines "Item 1".."Item n", one piece each.
  void lines(int n) {
    // Ids and names repeat from call to call, so a second call adds a piece to the lines already
    // there and opens just the missing ones.
    for (int i = 1; i <= n; ++i)
      fx.fill_cart(qvtest::rule("r" + std::to_string(i), "Item " + std::to_string(i)), 1);
  }
  Actions remove(const std::string& channel = "whatsapp") {
    return remove_question(fx.store, fx.doc(), kCustomer, 5, channel);
  }
  Actions qty(const Json& f, const std::string& channel = "whatsapp") {
    return qty_question(fx.store, fx.doc(), kCustomer, f, 5, channel);
  }

  qvtest::CartFixture fx;
};

TEST_F(CartPromptsTest, AddedCountsPiecesAndSumsCurrenciesWithoutDelivery) {
  // Neither expected text contains this charge: the sum after an addition covers the items alone.
  fx.set("delivery_charge", 250);
  struct Case {
    std::vector<std::pair<Json, int>> cart;
    std::string want;
  };
  // Pieces are counted, not lines: 2 + 3 = 5. In the second cart "usd" and "USD" are one currency,
  // so 2 x 2.5 + 1 = USD 6, with the cake's PKR beside it.
  const Case cases[] = {
      {{{qvtest::rule("a", "Tea"), 2}, {qvtest::rule("b", "Cake"), 3}}, "ADDED Tea 5 PKR 0"},
      {{{qvtest::rule("a", "Tea", 2.5, "USD"), 2},
        {qvtest::rule("b", "Cake", 1500), 1},
        {qvtest::rule("c", "Jam", 1, "usd"), 1}},
       "ADDED Tea 4 USD 6 + PKR 1,500"},
  };
  for (const Case& c : cases) {
    // The position in the table gives each case its own customer, and so an empty cart to start
    // from.
    const std::string jid = "c" + std::to_string(&c - cases) + "@s.whatsapp.net";
    std::vector<CartItem> items;
    // Each addition returns the whole cart, so the last result holds all lines.
    for (const auto& [f, n] : c.cart) items = fx.store.add(fx.doc(), jid, f, "whatsapp", n);
    Actions a = added_actions(fx.doc(), jid, c.cart[0].first, items, 5, "web");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["text"], c.want);
  }
}

TEST_F(CartPromptsTest, AddedOffersFourChoicesAsButtonsOrPoll) {
  const Json tea = qvtest::rule("a", "Tea");
  std::vector<CartItem> items = fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  Actions a = added_actions(fx.doc(), kCustomer, tea, items, 5, "whatsapp");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["typing"], 5);
  EXPECT_EQ(a[0]["buttons"], (Json{{{"label", "Confirm order"}, {"send", "#k"}},
                                   {{"label", "Add more"}, {"send", "menu"}},
                                   {{"label", "Remove an item"}, {"send", "#d"}},
                                   {{"label", "Cancel order"}, {"send", "#x"}}}));
  fx.set("menu_poll", true);
  a = added_actions(fx.doc(), kCustomer, tea, items, 5, "whatsapp");
  ASSERT_EQ(qvtest::types(a), (std::vector<std::string>{"send", "poll"}));
  EXPECT_FALSE(a[0].contains("buttons"));
  EXPECT_EQ(a[1]["name"], "What next?");
  EXPECT_EQ(a[1]["values"], (Json{"Confirm order", "Add more", "Remove an item", "Cancel order"}));
  // Here the poll carries exactly what the buttons send, including the plain word "menu" among the
  // tokens.
  EXPECT_EQ(a[1]["numbers"], (Json{"#k", "menu", "#d", "#x"}));
  EXPECT_EQ(a[1]["fallback"], "");
  EXPECT_EQ(added_actions(fx.doc(), kCustomer, tea, items, 0, "web").size(), 1u)
      << "never a poll on the website";
}

TEST_F(CartPromptsTest, QuantityQuestionLimitsAndChoices) {
  struct Case {
    Json qty_max;
    std::int64_t max;
    int choices;
  };
  // The limit is held to 1 to 99, so 0 and -5 give 1 and 150 gives 99. Null and any text, even
  // "7.9", fall back to 20, while the number 7.9 loses its fraction. At most five choices are
  // shown: 40 stays the limit in the text but offers 1 to 5.
  const Case cases[] = {{3, 3, 3},       {40, 40, 5},    {0, 1, 1},      {-5, 1, 1}, {150, 99, 5},
                        {Json(), 20, 5}, {"abc", 20, 5}, {"7.9", 20, 5}, {7.9, 7, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qty_max.dump());
    Json f = qvtest::rule("p1", "Pizza");
    f["qty_max"] = c.qty_max;
    Actions a = qty(f, "web");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["text"], "QTY *Pizza* 1-" + std::to_string(c.max));
    Json want = Json::array();
    for (int i = 1; i <= c.choices; ++i)
      want.push_back({{"label", std::to_string(i)}, {"send", std::to_string(i)}});
    EXPECT_EQ(a[0]["buttons"], want);
    std::optional<OrderWait> w = fx.wait();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->stage, "qty");
    EXPECT_EQ(w->channel, "web");
    // The whole rule is stored with the question, not just its id.
    EXPECT_EQ(w->faq, f);
  }
}

TEST_F(CartPromptsTest, QuantityPollNeedsTwoChoices) {
  fx.set("menu_poll", true);
  fx.set("qty_ask_msg", "🔢 How many *{item}*? Write a number (1 - {max}).");
  Actions a = qty(qvtest::rule("p1", "Pizza"));
  ASSERT_EQ(qvtest::types(a), (std::vector<std::string>{"send", "poll"}));
  EXPECT_EQ(a[0]["text"], "🔢 How many *Pizza*? Write a number (1 - 20).");
  // The text keeps the asterisks around the item, the poll name drops them.
  EXPECT_EQ(a[1]["name"], "🔢 How many Pizza? Write a number (1 - 20).");
  EXPECT_EQ(a[1]["values"], (Json{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(a[1]["numbers"], (Json{"1", "2", "3", "4", "5"}));

  Json one = qvtest::rule("p1", "Pizza");
  // One choice is too few for a poll, so a button is used although menu_poll is on.
  one["qty_max"] = 1;
  a = qty(one);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["buttons"], (Json{{{"label", "1"}, {"send", "1"}}}));
}

TEST_F(CartPromptsTest, RemovalPollUpToElevenLinesThenButtons) {
  fx.set("menu_poll", true);
  lines(11);
  fx.fill_cart(qvtest::rule("r2", "Item 2"), 3);  // line 2 now holds 4 pieces
  Actions a = remove();
  ASSERT_EQ(qvtest::types(a), (std::vector<std::string>{"send", "poll"}));
  const Json& poll = a[1];
  EXPECT_EQ(poll["name"], "Remove an item");
  // Eleven lines and the way back make twelve options. A twelfth line would need thirteen.
  ASSERT_EQ(poll["values"].size(), 12u);
  EXPECT_EQ(poll["values"][0], "🗑️ 1. Item 1");
  EXPECT_EQ(poll["values"][1], "🗑️ 2. Item 2 x4");
  EXPECT_EQ(poll["values"][11], "⬅ Back");
  EXPECT_EQ(poll["numbers"][10], "#d:11");
  EXPECT_EQ(poll["numbers"][11], "0");
  EXPECT_EQ(fx.wait()->stage, "remove");
  EXPECT_TRUE(fx.wait()->faq.empty());

  lines(12);  // lines 1-11 grow, line 12 is new
  a = remove();
  ASSERT_EQ(a.size(), 1u) << "12 lines do not fit a poll";
  EXPECT_EQ(a[0]["buttons"].size(), 12u);

  for (int i = 13; i <= 15; ++i)
    fx.fill_cart(qvtest::rule("r" + std::to_string(i), "Item " + std::to_string(i)), 1);
  a = remove("web");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["buttons"].size(), 12u);
  EXPECT_EQ(a[0]["buttons"][11], (Json{{"label", "🗑️ 12. Item 12"}, {"send", "#d:12"}}));
  const std::string text = a[0]["text"];
  EXPECT_EQ(text.substr(0, text.find('\n')), "REMOVE?");
  EXPECT_NE(text.find("\n15. Item 15"), std::string::npos) << "the text lists every line";
  // Four pieces plus the one from the second call make five. The line breaks on both sides make
  // the search match a whole line.
  EXPECT_NE(text.find("\n2. Item 2 x5\n"), std::string::npos);
}

TEST_F(CartPromptsTest, RemovalLabelsCutLongNames) {
  const std::string name40(40, 'n');
  const std::string name120(120, 'm');
  fx.fill_cart(qvtest::rule("a", name40, 100), 4);
  fx.fill_cart(qvtest::rule("b", name120), 1);
  Actions a = remove("web");
  // A button label cuts the name to 30 characters but keeps the line number and the count. The
  // text and the poll option show all 40.
  EXPECT_EQ(a[0]["buttons"][0]["label"], "🗑️ 1. " + std::string(30, 'n') + " x4");
  EXPECT_EQ(a[0]["text"], "REMOVE?\n1. " + name40 + " x4 = PKR 400\n2. " + name120);
  fx.set("menu_poll", true);
  a = remove();
  EXPECT_EQ(a[1]["values"][0], "🗑️ 1. " + name40 + " x4");
  // "🗑️ " is three characters: the option keeps its first 100.
  const std::string opt = a[1]["values"][1];
  // 3 characters for the sign and its space, 3 for "2. " and 94 of the name make 100.
  EXPECT_EQ(opt, "🗑️ 2. " + std::string(94, 'm'));
}

TEST_F(CartPromptsTest, RemovalOnAnEmptyCartKeepsTheQuestionThere) {
  // The open question must survive, as an empty cart gives the customer nothing to choose from.
  fx.put_wait("qty", qvtest::rule("a", "Tea"));
  Actions a = remove();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], send_action(kCustomer, "EMPTY", 5));
  EXPECT_EQ(fx.wait()->stage, "qty");
}

}  // namespace
}  // namespace qv
