/*
 * Runs checkout() and the delivery and note questions on a real account document and cart store,
 * and compares the actions they return with the exact texts, buttons and polls expected. Tests
 * change a setting or the cart through the fixture, ask again, then read fx.wait() to see which
 * order question was stored. The document is read afresh for every call, so a changed setting
 * takes effect at the next one. The channel and the menu_poll setting together decide whether
 * choices come as buttons or as a poll.
 */
#include "bot/cart/cart_checkout.hpp"

#include <gtest/gtest.h>

#include "bot/cart/cart_questions.hpp"
#include "cart_fixture.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::kCustomer;

class CartCheckoutTest : public ::testing::Test {
 protected:
  Actions check(const std::string& channel = "whatsapp") {
    return checkout(fx.store, fx.doc(), kCustomer, 5, channel);
  }
  // The summary's parts: items | subtotal | delivery | total | count.
  std::string summary() {
    // The web channel keeps the choices on the text action itself, so a summary is one action
    // whatever menu_poll says.
    Actions a = check("web");
    EXPECT_EQ(a.size(), 1u);
    // EXPECT_EQ does not stop the test, so the empty case is caught here before a[0] is read.
    return a.empty() ? "" : a[0]["text"].get<std::string>();
  }

  qvtest::CartFixture fx;
};

TEST_F(CartCheckoutTest, EmptyCartAnswersAloneAndWritesNoQuestion) {
  Actions a = check();
  EXPECT_EQ(a, Actions{send_action(kCustomer, "EMPTY", 5)});
  EXPECT_FALSE(fx.wait());
  fx.fill_cart(qvtest::rule("a", "Tea"), 1);
  // One second past the 10800 s a cart lives, so the line just added no longer counts.
  fx.later(10801s);
  EXPECT_EQ(qvtest::texts(check()), std::vector<std::string>{"EMPTY"}) << "an expired cart";
}

TEST_F(CartCheckoutTest, LineOutsideItsOrderHoursBlocksTheSummary) {
  Json late = qvtest::rule("b", "Cake");
  late["order_hours_on"] = true;
  late["order_hours_from"] = "18:00";
  late["order_hours_to"] = "23:00";
  // Day 0 is Monday, as "01234" reads back as Mon - Fri. The pinned clock stands on a Monday at
  // 15:00, so the day fits and the hour alone closes the item.
  late["order_hours_days"] = "01234";
  // Both rules must be in the document: a line whose rule is missing there is judged by the shop's
  // hours, and the cake would not block.
  fx.add_rule(qvtest::rule("a", "Tea"));
  fx.add_rule(late);
  fx.fill_cart(qvtest::rule("a", "Tea"), 1);
  fx.fill_cart(late, 1);
  EXPECT_EQ(qvtest::texts(check()),
            std::vector<std::string>{"CLOSED 6:00 PM - 11:00 PM (Mon - Fri)"});
  EXPECT_FALSE(fx.wait());
  EXPECT_EQ(fx.store.items(kCustomer).size(), 2u);
}

TEST_F(CartCheckoutTest, AsksDeliveryFirstThenSumsUpWithTheChoice) {
  fx.fill_cart(qvtest::rule("a", "Tea", 100), 2);
  Actions a = check("web");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["text"], "HOW?\n*Rider* or _pickup_");
  EXPECT_EQ(fx.wait()->stage, "delivery");

  // Pickup leaves the charge out: 2 x 100 = 200 is both subtotal and total, although delivery
  // costs 150.
  fx.set("delivery_charge", 150);
  fx.store.set_mode(kCustomer, "pickup");
  EXPECT_EQ(summary(), "SUMMARY 1. Tea x2 = PKR 200 | PKR 200 | 🏪 Self service | PKR 200 | 2");
  std::optional<OrderWait> w = fx.wait();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->stage, "summary");
  EXPECT_EQ(w->channel, "web");
  // The summary is about the whole cart, so its stored question carries no rule.
  EXPECT_TRUE(w->faq.empty());

  // With the question off and no choice made, the charge applies: 200 + 150 = 350.
  fx.set("order_ask_delivery", false);
  fx.store.set_mode(kCustomer, "");
  EXPECT_EQ(summary(), "SUMMARY 1. Tea x2 = PKR 200 | PKR 200 | PKR 150 | PKR 350 | 2");
}

TEST_F(CartCheckoutTest, DeliveryLines) {
  struct Case {
    std::string mode;
    double charge;
    std::string rider;
    std::string want;
  };
  // Pickup hides the charge, no choice shows the amount alone, and delivery adds the rider label
  // in brackets. Symbols and spaces before the first letter of the label are dropped: "  -- 🛵
  // Bike" gives "Bike", and a label of symbols alone leaves the brackets empty.
  const Case cases[] = {
      {"pickup", 200, "🚚 Delivery (rider)", "🏪 Self service"},
      {"", 150, "🚚 Delivery (rider)", "PKR 150"},
      {"", 0, "🚚 Delivery (rider)", "free"},
      {"delivery", 200, "🚚 Delivery (rider)", "PKR 200 (Delivery (rider))"},
      {"delivery", 0, "🚚 Delivery (rider)", "free (Delivery (rider))"},
      {"delivery", 1250.5, "Rider bhai", "PKR 1,250.5 (Rider bhai)"},
      {"delivery", 0, "  -- 🛵 Bike", "free (Bike)"},
      {"delivery", 0, "🚚🛵", "free ()"},
      {"delivery", 0, "ڈیلیوری", "free (ڈیلیوری)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.rider);
    fx.set("delivery_rider_label", c.rider);
    EXPECT_EQ(delivery_line(fx.doc(), c.mode, c.charge), c.want);
  }
}

TEST_F(CartCheckoutTest, TotalsInMixedCurrencies) {
  fx.set("order_ask_delivery", false);
  fx.set("delivery_charge", 100);
  // Currencies are listed side by side, not converted. The delivery charge is in PKR, so it joins
  // the PKR part: 3 x 300 + 100 = 1,000, while USD stays at 2 x 2.5 = 5.
  fx.fill_cart(qvtest::rule("a", "Tea", 2.5, "USD"), 2);
  EXPECT_EQ(summary(), "SUMMARY 1. Tea x2 = USD 5 | USD 5 | PKR 100 | USD 5 + PKR 100 | 2");
  fx.fill_cart(qvtest::rule("b", "Cake", 300), 3);
  EXPECT_EQ(summary(),
            "SUMMARY 1. Tea x2 = USD 5\n2. Cake x3 = PKR 900 | USD 5 + PKR 900 | PKR 100 | "
            "USD 5 + PKR 1,000 | 5");

  // Cancelling clears both priced lines, so the next summary shows an unpriced item alone: no
  // amount on its line, and a total that is just the charge.
  fx.store.cancel(kCustomer);
  fx.set("delivery_charge", 150);
  fx.fill_cart(qvtest::rule("c", "Water"), 1);
  EXPECT_EQ(summary(), "SUMMARY 1. Water | PKR 0 | PKR 150 | PKR 150 | 1");
}

TEST_F(CartCheckoutTest, ChoicesAsPollOnWhatsAppAndButtonsOnTheWeb) {
  fx.set("order_ask_delivery", false);
  fx.set("menu_poll", true);
  fx.fill_cart(qvtest::rule("a", "Tea"), 1);
  Actions a = check();
  ASSERT_EQ(qvtest::types(a), (std::vector<std::string>{"send", "poll"}));
  EXPECT_FALSE(a[0].contains("buttons"));
  EXPECT_EQ(a[0]["typing"], 5);
  EXPECT_EQ(a[1]["name"], "Confirm the order?");
  EXPECT_EQ(a[1]["values"], (Json{"✅ Yes", "❌ No", "Remove an item"}));
  // The poll carries yes and no as bare "y" and "n", the buttons as "#y" and "#n". Removal is "#d"
  // in both.
  EXPECT_EQ(a[1]["numbers"], (Json{"y", "n", "#d"}));
  a = check("web");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["buttons"], (Json{{{"label", "✅ Yes"}, {"send", "#y"}},
                                   {{"label", "❌ No"}, {"send", "#n"}},
                                   {{"label", "Remove an item"}, {"send", "#d"}}}));
}

TEST_F(CartCheckoutTest, DeliveryQuestionForms) {
  // Longer than a poll option may be: the button below keeps all 120 characters, the poll option
  // its first 100.
  fx.set("delivery_rider_label", std::string(120, 'r'));
  Actions a = delivery_question(fx.store, fx.doc(), kCustomer, 5, "whatsapp");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["buttons"], (Json{{{"label", std::string(120, 'r')}, {"send", "#v"}},
                                   {{"label", "🏪 Self service"}, {"send", "#p"}},
                                   {{"label", "Cancel order"}, {"send", "#x"}}}));
  const double first = fx.wait()->since;

  fx.set("menu_poll", true);
  // The clock moves so that the second question gets a different start time from the first.
  fx.later(2s);
  a = delivery_question(fx.store, fx.doc(), kCustomer, 5, "whatsapp");
  ASSERT_EQ(qvtest::types(a), (std::vector<std::string>{"send", "poll"}));
  EXPECT_EQ(a[0]["text"], "HOW?\n*Rider* or _pickup_");
  EXPECT_EQ(a[1]["name"], "HOW?");
  EXPECT_EQ(a[1]["values"], (Json{std::string(100, 'r'), "🏪 Self service", "❌ Cancel order"}));
  EXPECT_EQ(a[1]["numbers"], (Json{"v", "p", "#x"}));
  EXPECT_EQ(a[1]["typing"], 0);
  // Asking again overwrites the customer's entry instead of adding one, and its age starts anew.
  EXPECT_EQ(fx.peek([](Trackers& t) { return t.order_wait.size(); }), 1u);
  EXPECT_EQ(fx.wait()->since, first + 2);
  EXPECT_EQ(delivery_question(fx.store, fx.doc(), kCustomer, 0, "web").size(), 1u);
}

TEST_F(CartCheckoutTest, NoteQuestionForms) {
  fx.set("order_note_msg", "📝 *Any* note?\n_Type_ " + std::string(300, 'x'));
  fx.set("menu_poll", true);
  Actions a = note_question(fx.doc(), kCustomer, 5, "whatsapp");
  ASSERT_EQ(qvtest::types(a), (std::vector<std::string>{"send", "poll"}));
  // Markup signs go first, then the name is cut to 250 characters: 17 up to and including "Type ",
  // plus 233.
  EXPECT_EQ(a[1]["name"], "📝 Any note?\nType " + std::string(233, 'x'));
  EXPECT_EQ(a[1]["values"], (Json{"⏭️ Skip", "❌ Cancel order"}));
  EXPECT_EQ(a[1]["numbers"], (Json{"s", "#x"}));
  a = note_question(fx.doc(), kCustomer, 0, "web");
  ASSERT_EQ(a.size(), 1u);
  // On the web the note offers no cancel button, unlike the poll.
  EXPECT_EQ(a[0]["buttons"], (Json{{{"label", "Skip"}, {"send", "#s"}}}));
  EXPECT_FALSE(fx.wait()) << "the note question leaves the order question to its caller";
}

}  // namespace
}  // namespace qv
