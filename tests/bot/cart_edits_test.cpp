/*
 * Feeds button tokens such as "#x" or "#d:2" to extra_token() and checks the reply, the cart and
 * the stored order question afterwards; remove_item() and closed_item() are also called directly.
 * The CartNav callbacks are filled in by the test: the main menu and the admin panel answer with
 * marked texts, and to_top records who was sent back to the top level. So a test can tell from the
 * texts and from tops which way a token went.
 */
#include "bot/cart/cart_edits.hpp"

#include <gtest/gtest.h>

#include "cart_fixture.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::kCustomer;

const std::string kAdmin = "923009998877@s.whatsapp.net";

class CartEditsTest : public ::testing::Test {
 protected:
  CartEditsTest() {
    nav.to_top = [this](const std::string& jid) { tops.push_back(jid); };
    nav.main_menu = [](Json&, const std::string& jid, std::int64_t delay) {
      return Actions{send_action(jid, "MAIN MENU", delay)};
    };
    // An empty result means the sender is no admin, and extra_token() then answers with the main
    // menu.
    nav.admin_open = [](Json&, const std::string& jid) -> std::optional<std::string> {
      if (jid == kAdmin) return "PANEL";
      return std::nullopt;
    };
    // With the question off, a removal leads straight to the summary. The checkout test turns it
    // on again.
    fx.set("order_ask_delivery", false);
    fx.set("no_orders_msg", "NO ORDERS");
  }
  Actions token(const std::string& tok, const std::string& channel = "whatsapp",
                const std::string& jid = kCustomer) {
    // The callbacks take the document by non-const reference, so it needs a named copy. Changes
    // made to that copy do not reach the saved account.
    Json d = fx.doc();
    return extra_token(fx.store, nav, d, jid, tok, 5, channel);
  }
  void abc() {
    for (const char* n : {"A", "B", "C"}) fx.fill_cart(qvtest::rule(n, n), 1);
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const CartItem& it : fx.store.items(kCustomer)) out.push_back(it.name);
    return out;
  }

  qvtest::CartFixture fx;
  CartNav nav;
  std::vector<std::string> tops;
};

TEST_F(CartEditsTest, OrderTokensWhileOrderingIsOffShowTheMainMenu) {
  // The cart is filled first so that the check on names() can show that "#x" and "#d:1" changed
  // nothing.
  abc();
  fx.set("orders_enabled", false);
  for (const char* tok : {"#o", "#k", "#x", "#d", "#d:1", "#c", "#y"}) {
    SCOPED_TRACE(tok);
    EXPECT_EQ(qvtest::texts(token(tok)), std::vector<std::string>{"MAIN MENU"});
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(tops.empty());
}

TEST_F(CartEditsTest, AdminTokenOpensThePanelOnlyForAdminsOnWhatsApp) {
  EXPECT_EQ(qvtest::texts(token("#a", "whatsapp", kAdmin)), std::vector<std::string>{"PANEL"});
  // Being an admin is not enough: the same sender on the web gets the main menu.
  EXPECT_EQ(qvtest::texts(token("#a", "web", kAdmin)), std::vector<std::string>{"MAIN MENU"});
  EXPECT_EQ(qvtest::texts(token("#a")), std::vector<std::string>{"MAIN MENU"});
  // Switching orders off does not close the panel, since "#a" is looked at apart from the order
  // tokens.
  fx.set("orders_enabled", false);
  EXPECT_EQ(qvtest::texts(token("#a", "whatsapp", kAdmin)), std::vector<std::string>{"PANEL"});
  EXPECT_EQ(qvtest::texts(token("#c")), std::vector<std::string>{"MAIN MENU"});
}

TEST_F(CartEditsTest, MyOrdersAndCheckoutGoBackToTheTopLevel) {
  EXPECT_EQ(token("#o"), Actions{send_action(kCustomer, "NO ORDERS", 5)});
  EXPECT_EQ(tops, std::vector<std::string>{kCustomer});

  // Checkout forgets the delivery choice, so it is asked again.
  fx.set("order_ask_delivery", true);
  fx.fill_cart(qvtest::rule("a", "Tea"), 1);
  fx.store.set_mode(kCustomer, "pickup");
  EXPECT_EQ(qvtest::texts(token("#k")), std::vector<std::string>{"HOW?\n*Rider* or _pickup_"});
  EXPECT_EQ(fx.store.mode(kCustomer), "");
  // One entry comes from "#o" and one from "#k".
  EXPECT_EQ(tops.size(), 2u);
  EXPECT_EQ(fx.wait()->stage, "delivery");
}

TEST_F(CartEditsTest, RemovingOneLineOfThreeShowsTheSummaryAgain) {
  abc();
  // The customer is answering the removal question. Afterwards the stage must be "summary", as the
  // reply ends in a new summary.
  fx.put_wait("remove");
  Actions a = token("#d:2");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], send_action(kCustomer, "REMOVED B", 5));
  EXPECT_EQ(a[1]["text"], "SUMMARY 1. A\n2. C | PKR 0 | free | PKR 0 | 2");
  EXPECT_EQ(a[1]["typing"], 1) << "the follow-up types for one second";
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(fx.wait()->stage, "summary");
}

TEST_F(CartEditsTest, RemovingTheLastLineEmptiesTheCart) {
  // Removal takes the whole line with its three pieces, not one piece.
  fx.fill_cart(qvtest::rule("a", "Tea"), 3);
  fx.put_wait("remove");
  Actions a = remove_item(fx.store, fx.doc(), kCustomer, 1, 5, "whatsapp");
  EXPECT_EQ(
      a, (Actions{send_action(kCustomer, "REMOVED Tea", 5), send_action(kCustomer, "EMPTY", 1)}));
  // The two sizes are added, so zero shows that both the cart and the question are gone.
  EXPECT_EQ(fx.peek([](Trackers& t) { return t.cart.size() + t.order_wait.size(); }), 0u);
}

TEST_F(CartEditsTest, LineNumbersTheCartDoesNotHaveAskAgain) {
  abc();
  for (const char* tok :
       {"#d:0", "#d:4", "#d:99", "#d:-1", "#d:x", "#d:", "#d:99999999999999999999"}) {
    SCOPED_TRACE(tok);
    Actions a = token(tok, "web");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["text"], "REMOVE?\n1. A\n2. B\n3. C");
    EXPECT_EQ(fx.wait()->stage, "remove");
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(qvtest::texts(token("#d", "web")), qvtest::texts(token("#d:7", "web")));
}

TEST_F(CartEditsTest, ExpiredCartStillLosesTheNamedLine) {
  abc();
  // Removal does not look at the age, so A is still found and named. The follow-up does look, and
  // answers as for an empty cart although B and C had been left.
  fx.later(10801s);
  Actions a = token("#d:1");
  EXPECT_EQ(qvtest::texts(a), (std::vector<std::string>{"REMOVED A", "EMPTY"}));
}

TEST_F(CartEditsTest, CancelDropsTheCartAndTheQuestion) {
  EXPECT_EQ(qvtest::texts(token("#x")), std::vector<std::string>{"EMPTY"});
  fx.fill_cart(qvtest::rule("a", "Tea"), 1);
  fx.put_wait("summary");
  EXPECT_EQ(token("#x"), Actions{send_action(kCustomer, "CANCELLED", 5)});
  EXPECT_TRUE(fx.store.items(kCustomer).empty());
  EXPECT_FALSE(fx.wait());
  // A cart past its life still counts as there for the cancel notice.
  fx.fill_cart(qvtest::rule("a", "Tea"), 1);
  // 20000 s is well past the 10800 s life. Nothing reads the lines before the cancel, because
  // reading them would drop the old cart.
  fx.later(20000s);
  EXPECT_EQ(qvtest::texts(token("#x")), std::vector<std::string>{"CANCELLED"});
  EXPECT_EQ(qvtest::texts(token("#d")), std::vector<std::string>{"EMPTY"});
}

TEST_F(CartEditsTest, ClosedItemFindsTheFirstLineOutsideItsHours) {
  Json open = qvtest::rule("a", "Tea");
  Json evening = qvtest::rule("b", "Dinner");
  evening["order_hours_on"] = true;
  evening["order_hours_from"] = "18:00";
  evening["order_hours_to"] = "23:00";
  // Night starts as a copy of evening, with its own id and hours. Both are closed at 15:00, so the
  // order of the lines decides which hours are returned.
  Json night = evening;
  night["id"] = "c";
  night["order_hours_from"] = "01:00";
  night["order_hours_to"] = "05:00";
  fx.add_rule(open);
  fx.add_rule(evening);
  fx.add_rule(night);
  std::vector<CartItem> items = fx.store.add(fx.doc(), kCustomer, open, "whatsapp", 1);
  EXPECT_FALSE(closed_item(fx.doc(), items));
  // An empty cart has nothing closed.
  EXPECT_FALSE(closed_item(fx.doc(), {}));
  fx.store.add(fx.doc(), kCustomer, evening, "whatsapp", 1);
  items = fx.store.add(fx.doc(), kCustomer, night, "whatsapp", 1);
  std::optional<HoursGroup> h = closed_item(fx.doc(), items);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->from, "18:00");

  // A deleted rule is judged by the shop's order hours.
  std::vector<CartItem> gone{CartItem{"zz", "Deleted", 0, "", 1}};
  // The shop's own hours are not switched on yet, so the deleted rule counts as open.
  EXPECT_FALSE(closed_item(fx.doc(), gone));
  fx.set("order_hours_on", true);
  fx.set("order_hours_from", "20:00");
  fx.set("order_hours_to", "21:00");
  h = closed_item(fx.doc(), gone);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->from, "20:00");
}

}  // namespace
}  // namespace qv
