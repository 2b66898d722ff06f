// Whole conversations through the handling chain with the real menus and the
// real cart and order steps.
#include <gtest/gtest.h>

#include "bot/cart/order_steps.hpp"
#include "bot/menu/menu_steps.hpp"
#include "bot_fixture.hpp"
#include "cart_texts.hpp"
#include "shop/shop_fixture.hpp"

namespace qv {
namespace {

using qvtest::CUST;

// Fixture for whole conversations: each message goes through the brain to the real menu and cart
// steps, and the tests check the reply, the cart, the open question and the saved orders. The shop
// sells Burger, which asks for a quantity, and Fries, which does not.
class OrderConversation : public qvtest::BotFixture {
 protected:
  void SetUp() override {
    BotFixture::SetUp();
    // A copy of the parts with two replaced, so the others stay as the base fixture made them. It
    // has to follow the base SetUp, which provides the brain.
    BotParts p = brain->parts();
    p.menus = std::make_shared<BotMenuSteps>(*brain);
    p.cart = std::make_shared<CartOrderSteps>(*brain);
    brain->set_parts(p);
    edit([](Json& d) {
      // Their order makes Burger number 1 and Fries number 2 in the menu. One price is a number
      // and the other a string, and both must work.
      d["faqs"] = Json::array({
          qvtest::rule("b0000001", "Burger", "",
                       {{"orderable", true},
                        {"price_on", true},
                        {"price", 500},
                        {"qty_ask", true},
                        {"qty_max", 10}}),
          qvtest::rule("f0000001", "Fries", "",
                       {{"orderable", true}, {"price_on", true}, {"price", "150"}}),
      });
      Json& s = d["settings"];
      s["orders_enabled"] = true;
      s["delivery_charge"] = 100;
      s["menu_poll"] = false;
      d["spam_delay"] = 0;  // repeated answers ("yes", "2") are no spam here
      // Short marked texts such as ADD or DONE replace the normal wording, so a test can tell
      // which message was sent and with which values.
      const Json texts = qvtest::marked_texts();
      for (auto& [k, v] : texts.items()) s[k] = v;
    });
  }

  // The first text of the reply (the footer may follow).
  static std::string first(const ReplyResult& r) {
    return r.actions.empty() ? "" : text_of(r.actions.front().value("text", Json()));
  }
  std::vector<CartItem> cart() { return brain->cart_items(CUST); }
  // The stage of the question the customer has open, or an empty string when there is none.
  std::string wait_stage() {
    return brain->trackers([](Trackers& t) {
      auto it = t.order_wait.find(CUST);
      return it == t.order_wait.end() ? std::string() : it->second.stage;
    });
  }
  // Burger x2 in the cart through the chain.
  void two_burgers() {
    msg("#r:b0000001");
    msg("yes");
    msg("2");
    ASSERT_EQ(cart().size(), 1u);
  }
};

TEST_F(OrderConversation, MenuToPlacedOrder) {
  qvtest::LogWatch activity("activity");
  // The same "2" is read by what is open: first as the quantity of Burger, then as the menu number
  // of Fries, then as a line of the removal list. In the same way "1" opens Burger and later
  // chooses the rider.
  const std::vector<std::string> script = {"menu", "1",   "yes",          "2", "menu",
                                           "2",    "yes", "remove",       "2", "confirm",
                                           "1",    "yes", "Ring the bell"};
  std::vector<ReplyResult> r;
  for (const std::string& text : script) {
    r.push_back(msg(text));
    // The clock moves to 20, 40 and so on up to 260 seconds, soon enough that no question expires
    // on the way.
    at(r.size() * 20.0);  // a customer types for a while between messages
  }

  EXPECT_TRUE(is_menu(r[0]));
  // The offer joins the rule's answer after a blank line.
  EXPECT_TRUE(first(r[1]).starts_with("A: Burger\n")) << first(r[1]);
  EXPECT_TRUE(first(r[1]).ends_with("\n\nADD Burger (PKR 500)?")) << first(r[1]);
  EXPECT_EQ(r[1].actions.front()["buttons"][0]["send"], "#y");
  EXPECT_EQ(first(r[2]), "QTY *Burger* 1-10");
  EXPECT_EQ(first(r[3]), "ADDED Burger 2 PKR 1,000");
  EXPECT_TRUE(is_menu(r[4]));
  EXPECT_TRUE(first(r[5]).ends_with("\n\nADD Fries (PKR 150)?")) << first(r[5]);
  // Fries asks for no quantity, so one piece goes in at once: 2 + 1 = 3 pieces and 1,000 + 150 =
  // 1,150.
  EXPECT_EQ(first(r[6]), "ADDED Fries 3 PKR 1,150");
  EXPECT_EQ(first(r[7]), "REMOVE?\n1. Burger x2 = PKR 1,000\n2. Fries = PKR 150");
  EXPECT_EQ(first(r[8]), "REMOVED Fries");
  ASSERT_GE(r[8].actions.size(), 2u);
  // With something still in the cart, the removal goes straight on to the delivery question as a
  // second message.
  EXPECT_EQ(r[8].actions[1]["text"], "HOW?\n*Rider* or _pickup_");
  EXPECT_EQ(r[8].actions[1]["typing"], 1);
  EXPECT_EQ(first(r[9]), "HOW?\n*Rider* or _pickup_") << "checkout asks again";
  // The rider adds the delivery charge: 1,000 + 100 = 1,100.
  EXPECT_EQ(first(r[10]),
            "SUMMARY 1. Burger x2 = PKR 1,000 | PKR 1,000 | PKR 100 (Delivery (rider)) | "
            "PKR 1,100 | 2");
  EXPECT_EQ(first(r[11]), "NOTE?");
  // At the note question free text is the answer, and it places the order.
  EXPECT_EQ(first(r[12]), "DONE O-0001 Burger x2 Ring the bell PKR 1,100");
  for (const ReplyResult& x : r) {
    EXPECT_TRUE(x.mark_read);
    EXPECT_FALSE(x.note);
  }

  const Json d = doc();
  ASSERT_EQ(d["orders"].size(), 1u);
  const Json& o = d["orders"][0];
  EXPECT_EQ(o["id"], "O-0001");
  EXPECT_EQ(o["jid"], CUST);
  EXPECT_EQ(o["name"], "Ali");
  EXPECT_EQ(o["rule_id"], "b0000001");
  EXPECT_EQ(o["note"], "Ring the bell");
  EXPECT_EQ(o["status"], "pending");
  EXPECT_EQ(o["channel"], "whatsapp");
  ASSERT_EQ(o["items"].size(), 1u);
  // The item keeps the price of one piece, 500, with the quantity beside it. The delivery charge
  // appears in the order's total only.
  EXPECT_EQ(o["items"][0], (Json{{"name", "Burger"},
                                 {"qty", 2},
                                 {"price", 500},
                                 {"currency", "PKR"},
                                 {"rule_id", "b0000001"}}));
  EXPECT_EQ(o["total_text"], "PKR 1,100");
  EXPECT_TRUE(cart().empty());
  EXPECT_EQ(wait_stage(), "");

  // Replies are counted per message answered, not per action: the removal sent at least two
  // messages and still counts once.
  EXPECT_EQ(stat("incoming"), static_cast<std::int64_t>(script.size()));
  EXPECT_EQ(stat("replies"), static_cast<std::int64_t>(script.size()));
  EXPECT_EQ(stat("orders"), 1);
  const std::vector<std::string> log = activity.messages();
  EXPECT_NE(std::find(log.begin(), log.end(), "New order O-0001: Burger by Ali"), log.end());
}

TEST_F(OrderConversation, LeavingTheQuantityQuestionKeepsOnePiece) {
  msg("#r:b0000001");
  msg("yes");
  EXPECT_EQ(wait_stage(), "qty");
  EXPECT_TRUE(is_menu(msg("menu")));
  ASSERT_EQ(cart().size(), 1u);
  // Going to the menu instead of giving a number does not lose the burger the customer already
  // said yes to.
  EXPECT_EQ(cart()[0].qty, 1);
  // A token ends it without the piece.
  msg("#r:b0000001");
  msg("yes");
  msg("#x");
  // The cart held one piece from the first half, so empty means that #x cleared that one too.
  EXPECT_TRUE(cart().empty());
  EXPECT_EQ(wait_stage(), "");
}

TEST_F(OrderConversation, TokensOutOfOrderLeaveTheCartAlone) {
  two_burgers();
  // Button values and words that fit other moments of an order, as when someone taps an old
  // message. #d:9 names a line that the cart, with its one item, does not have.
  for (const char* text : {"#y", "#n", "#s", "#p", "#v", "#d:9", "5", "no", "skip"}) {
    SCOPED_TRACE(text);
    ReplyResult r = msg(text);
    EXPECT_FALSE(r.actions.empty());
    ASSERT_EQ(cart().size(), 1u);
    // The quantity is checked as well as the count, since a repeated yes could add a piece without
    // adding a line.
    EXPECT_EQ(cart()[0].qty, 2);
  }
  EXPECT_TRUE(doc()["orders"].empty());
}

// Customers often type their address when asked to confirm. Text that is no
// answer asks the yes/no question once more, the cart kept; a second one goes on
// as any message would; a rule's name or a menu word goes on at once.
TEST_F(OrderConversation, ANonAnswerAtAYesNoQuestionAsksItOnceMore) {
  const std::string summary =
      "SUMMARY 1. Burger x2 = PKR 1,000 | PKR 1,000 | PKR 100 (Delivery (rider)) | PKR 1,100 | 2";
  const std::string address = "House 12, Street 5, Gulberg III, Lahore";
  // Brings the customer to the summary with a rider chosen. The cart must be empty before it,
  // which is why #x comes first where an earlier part left something in it.
  auto at_summary = [&] {
    two_burgers();
    msg("confirm");
    ASSERT_EQ(first(msg("1")), summary);
    ASSERT_EQ(wait_stage(), "summary");
  };

  at_summary();
  ReplyResult r = msg(address);
  EXPECT_EQ(first(r), summary);
  ASSERT_FALSE(r.actions.empty());
  // The repeated question has its buttons again, so the customer can still tap an answer.
  EXPECT_EQ(r.actions.front()["buttons"][0]["send"], "#y");
  EXPECT_EQ(wait_stage(), "summary");
  ASSERT_EQ(cart().size(), 1u);
  EXPECT_EQ(cart()[0].qty, 2);
  EXPECT_EQ(first(msg("yes")), "NOTE?");
  // The same address that was no answer at the summary is taken whole as the note, since any text
  // will do there.
  EXPECT_EQ(first(msg(address)), "DONE O-0001 Burger x2 " + address + " PKR 1,100");

  // Once: the second non-answer in a row is handled as before.
  at_summary();
  EXPECT_EQ(first(msg(address)), summary);
  r = msg("Block C, near the mosque");
  EXPECT_NE(first(r), summary);
  EXPECT_FALSE(r.actions.empty());
  // The second time the question is closed, but the items are kept, so the customer can still
  // check out.
  EXPECT_EQ(wait_stage(), "");
  EXPECT_EQ(cart().size(), 1u);
  // A summary asked afresh may be asked again once.
  EXPECT_EQ(first(msg("#k")), "HOW?\n*Rider* or _pickup_");
  EXPECT_EQ(first(msg("1")), summary);
  // The one repeat belongs to each asking of the summary, not to the whole conversation.
  EXPECT_EQ(first(msg(address)), summary);
  // A no in the customer's own language counts as an answer, so it is not taken for a third stray
  // text.
  EXPECT_EQ(first(msg("nahi")), "KEEP");

  // What the bot understands goes on at once.
  msg("#x");
  at_summary();
  EXPECT_TRUE(first(msg("Fries")).starts_with("A: Fries")) << "a rule's name opens it";
  // The offer for Fries has taken the summary's place, as just one question is open at a time.
  EXPECT_EQ(wait_stage(), "add");
  msg("#x");
  at_summary();
  EXPECT_TRUE(is_menu(msg("menu")));
  EXPECT_EQ(wait_stage(), "");

  // The question whether to add an item is a yes/no question too.
  msg("#x");
  msg("#r:f0000001");
  r = msg(address);
  EXPECT_EQ(first(r), "ADD Fries (PKR 150)?");
  ASSERT_FALSE(r.actions.empty());
  EXPECT_EQ(r.actions.front()["buttons"][1]["send"], "#n");
  EXPECT_EQ(wait_stage(), "add");
  EXPECT_EQ(first(msg("yes")), "ADDED Fries 1 PKR 150");
  // Still the one order from the first part: each later summary was left without a yes.
  EXPECT_EQ(doc()["orders"].size(), 1u);
}

TEST_F(OrderConversation, CartFromAnotherChannelChecksOutThere) {
  set("menu_poll", true);
  two_burgers();
  // The same customer goes on in the website chat.
  ReplyResult r = brain->handle_incoming(CUST, "confirm", "Ali", "web");
  ASSERT_FALSE(r.actions.empty());
  EXPECT_EQ(first(r), "HOW?\n*Rider* or _pickup_");
  EXPECT_TRUE(r.actions.front().contains("buttons"));
  // Tap menus are on, which would mean polls on WhatsApp, but the website has to get buttons.
  for (const Json& a : r.actions) EXPECT_NE(a["type"], "poll");
  r = brain->handle_incoming(CUST, "#p", "Ali", "web");
  // Self service has no delivery charge, so the total stays at 1,000.
  EXPECT_EQ(first(r),
            "SUMMARY 1. Burger x2 = PKR 1,000 | PKR 1,000 | 🏪 Self service | PKR 1,000 | 2");
  r = brain->handle_incoming(CUST, "#y", "Ali", "web");
  // Skips the note, which the order text then shows as a dash.
  r = brain->handle_incoming(CUST, "#s", "Ali", "web");
  EXPECT_EQ(first(r), "DONE O-0001 Burger x2 - PKR 1,000");
  // The channel saved is the one the order was placed on, not the one where the cart was filled.
  EXPECT_EQ(doc()["orders"][0]["channel"], "web");
}

TEST_F(OrderConversation, OrdersSwitchedOffShowTheMainMenu) {
  // Filled while ordering is still on, so there is a cart that the tokens below could change.
  two_burgers();
  set("orders_enabled", false);
  for (const char* text : {"#k", "#x", "#d", "#d:1", "#o"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(is_menu(msg(text)));
  }
  // Even #x, which would otherwise empty the cart, leaves it alone, so the items are there if
  // ordering is switched on again.
  ASSERT_EQ(cart().size(), 1u);
  EXPECT_EQ(cart()[0].qty, 2);
  // No offer either.
  EXPECT_EQ(texts(msg("#r:f0000001")).find("ADD"), std::string::npos);
  EXPECT_EQ(wait_stage(), "");
}

TEST_F(OrderConversation, ExpiredQuestionAndCart) {
  msg("#r:b0000001");
  at(901);
  ReplyResult r = msg("yes");
  EXPECT_EQ(texts(r).find("ADDED"), std::string::npos) << "an expired offer takes no answer";
  EXPECT_TRUE(cart().empty());
  EXPECT_EQ(wait_stage(), "");

  two_burgers();
  // Time is counted from the start of the test. The burgers went in at 901 seconds, so the cart is
  // now 10,861 seconds old.
  at(901 + 10801 + 60);
  EXPECT_EQ(first(msg("#k")), "EMPTY") << "an expired cart checks out as empty";
}

}  // namespace
}  // namespace qv
