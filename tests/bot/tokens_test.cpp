// The order question, cart tokens and phrases, back navigation and rule tokens.
#include "base/template_fill.hpp"
#include "bot/bot_fixture.hpp"

using namespace qvtest;
using qv::Json;

namespace {

// The stand-in cart, recording what the chain hands it.
class RecordingCart : public qv::StandInCart {
 public:
  using StandInCart::StandInCart;
  // Tokens in the order they arrived, noted before the real step runs; a test clears them itself
  // between messages.
  std::vector<std::string> tokens;
  // Runs on for the whole test, so a later check also covers the messages before it.
  int steps = 0;
  std::optional<qv::Actions> order_step(Json& d, const std::string& jid, const qv::OrderWait& ow,
                                        const std::string& text, std::int64_t delay) override {
    ++steps;
    return StandInCart::order_step(d, jid, ow, text, delay);
  }
  qv::Actions extra_token(Json& d, const std::string& jid, const std::string& token,
                          std::int64_t delay, const std::string& channel) override {
    tokens.push_back(token);
    return StandInCart::extra_token(d, jid, token, delay, channel);
  }
};

class Tokens : public BotFixture {
 protected:
  // The brain must exist before the cart can hold a reference to it. The parts are fetched as a
  // copy, so the new cart takes effect only through set_parts.
  void SetUp() override {
    BotFixture::SetUp();
    cart = std::make_shared<RecordingCart>(*brain);
    qv::BotParts p = brain->parts();
    p.cart = cart;
    brain->set_parts(p);
    set("orders_enabled", true);
    edit([](Json& d) {
      d["faqs"][0]["orderable"] = true;
      d["faqs"].push_back(rule("g0000001", "Men", "c0000001"));  // Haircut gets a sub-menu
    });
  }
  // Plants the wait straight into the trackers, stamped with the current time so that it is not
  // expired, and spares the test the steps that lead to it.
  void wait_for_order(const std::string& stage) {
    const double now = static_cast<double>(qv::now_ms()) / 1000.0;
    Json faq = doc()["faqs"][0];
    brain->trackers([&](qv::Trackers& t) { t.order_wait[CUST] = {faq, stage, now, "whatsapp"}; });
  }
  std::int64_t in_cart() { return brain->cart_count(CUST); }
  bool order_waits() {
    return brain->trackers([](qv::Trackers& t) { return t.order_wait.contains(CUST); });
  }
  // Adds one piece of each of the first rules through the cart itself, not through a message, so
  // neither tokens nor steps change.
  void fill_cart(int items) {
    Json faqs = doc()["faqs"];
    Json d = doc();
    for (int i = 0; i < items; ++i) cart->cart_add(d, CUST, faqs[i], "whatsapp", 1);
  }
  double clock_s = 0;
  void tick() { at(clock_s += 100); }  // a fresh repeat window for each message

  std::shared_ptr<RecordingCart> cart;
};

}  // namespace

TEST_F(Tokens, LeavingTheQuantityQuestionAddsTheItemOnce) {
  struct Case {
    std::string text;
    bool menu;
  } cases[] = {{"0", true}, {"back", true}, {"#b", true}, {"menu", true}, {"hi", true}};
  for (const auto& c : cases) {
    tick();
    brain->trackers([](qv::Trackers& t) { t.cart.clear(); });
    wait_for_order("qty");
    ReplyResult r = msg(c.text);
    EXPECT_EQ(in_cart(), 1) << c.text;
    EXPECT_FALSE(order_waits()) << c.text;
    EXPECT_TRUE(is_menu(r)) << c.text;
  }
  tick();
  wait_for_order("qty");
  msg("3");
  // The count covers the loop too: the five ways of leaving never reached order_step, though each
  // put one piece in the cart.
  EXPECT_EQ(cart->steps, 1);  // a number answers the question
}

// Unlike the quantity question, the add question has no yes yet, so leaving it must not put
// anything in the cart.
TEST_F(Tokens, LeavingOtherOrderQuestionsAddsNothing) {
  wait_for_order("add");
  msg("back");
  EXPECT_EQ(in_cart(), 0);
  EXPECT_FALSE(order_waits());
}

// A remove or confirm phrase becomes a token only when the cart holds something, while a token
// typed as such passes with an empty cart. The shape is strict: "#d:07" is passed on as typed, but
// three digits or a capital "#K" make no token.
TEST_F(Tokens, RemovePhrasesAndCartTokens) {
  struct Case {
    std::string text;
    int cart_items;
    std::optional<std::string> token;  // what the cart is asked to do
  } cases[] = {
      {"remove 2", 2, "#d:2"},
      {"2 hatao", 2, "#d:2"},
      {"Remove  2", 2, "#d:2"},
      {"remove 2", 0, std::nullopt},
      {"#d:123", 2, std::nullopt},
      {"#d:07", 2, "#d:07"},
      {"#k", 0, "#k"},
      {"#x", 0, "#x"},
      {"#d", 0, "#d"},
      {"Confirm   Order", 2, "#k"},
      {"confirm order", 0, std::nullopt},
      {"#K", 2, std::nullopt},
      {"#o", 0, "#o"},
      {"#a", 0, "#a"},
  };
  for (const auto& c : cases) {
    tick();
    brain->trackers([](qv::Trackers& t) { t.cart.clear(); });
    fill_cart(c.cart_items);
    cart->tokens.clear();
    const std::int64_t r0 = stat("replies");
    msg(c.text);
    if (c.token) {
      EXPECT_EQ(cart->tokens, std::vector<std::string>{*c.token}) << c.text;
    } else {
      EXPECT_TRUE(cart->tokens.empty()) << c.text;
    }
    // Whatever the message turned into, it counts as one reply.
    EXPECT_EQ(stat("replies"), r0 + 1) << c.text;
  }
  set("orders_enabled", false);
  // With orders off the phrase stays plain text, even though the cart holds two items.
  tick();
  fill_cart(2);
  cart->tokens.clear();
  msg("remove 2");
  EXPECT_TRUE(cart->tokens.empty());
}

TEST_F(Tokens, RemovePhraseKeepsTheOrderQuestionAway) {
  wait_for_order("add");
  msg("remove 123");  // three digits: no remove phrase, so the question gets it
  EXPECT_EQ(cart->steps, 1);
  // The first text was neither yes nor no, so its wait was still open; a new one is planted to
  // give the second text a fresh stamp. The count staying at 1 shows that order_step was not
  // called again.
  tick();
  wait_for_order("add");
  msg("remove 2");  // a remove phrase: not the question's, no cart token on an empty cart
  EXPECT_EQ(cart->steps, 1);
  EXPECT_TRUE(order_waits());
}

TEST_F(Tokens, CancelDuringTheQuantityQuestion) {
  wait_for_order("qty");
  msg("cancel");
  EXPECT_EQ(cart->tokens, std::vector<std::string>{"#x"});  // the item went in, then the cart went
  EXPECT_EQ(in_cart(), 0);
  set("orders_enabled", false);
  tick();
  wait_for_order("qty");
  EXPECT_TRUE(is_menu(msg("cancel")));  // no cart token: a menu word
}

// The same phrase becomes "#k" when no question is open, as the table above shows; here the open
// question comes first, although the cart holds an item.
TEST_F(Tokens, ConfirmDuringAnOrderQuestionGoesToTheQuestion) {
  fill_cart(1);
  wait_for_order("add");
  msg("Confirm   Order");
  EXPECT_EQ(cart->steps, 1);
}

// Looking at one's orders is a side step, so the question can still be answered afterwards.
TEST_F(Tokens, MyOrdersKeepsTheOrderQuestion) {
  wait_for_order("add");
  msg("#o");
  EXPECT_EQ(cart->tokens, std::vector<std::string>{"#o"});
  EXPECT_TRUE(order_waits());
}

TEST_F(Tokens, StrayYesNoSkipAndAdminTokenShowTheMenu) {
  for (std::string t : {"#y", "#n", "#s"}) {
    const std::int64_t r0 = stat("replies");
    EXPECT_TRUE(is_menu(msg(t))) << t;
    EXPECT_EQ(stat("replies"), r0 + 1) << t;
  }
  EXPECT_TRUE(is_menu(msg("#a")));              // no admin
  EXPECT_TRUE(is_menu(msg("#a", WEB, "web")));  // the website
}

// Back depends on what was shown last. After the answer of g0000001 it returns to the sub-menu
// c0000001 that holds the rule; when c0000001 itself was on screen it goes one level up, to
// s0000001.
TEST_F(Tokens, BackTargets) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::string level;  // the sub-menu shown; "" = main menu
  } cases[] = {
      {"from a rule's answer in a sub-menu",
       {"#r:s0000001", "#r:c0000001", "#r:g0000001"},
       "c0000001"},
      {"from a sub-menu", {"#r:s0000001", "#r:c0000001"}, "s0000001"},
      {"from a top sub-menu", {"#r:s0000001"}, ""},
      {"while a rule waits", {"#r:s0000001", "#r:c0000002"}, "s0000001"},
      {"at the top", {}, ""},
  };
  for (const auto& c : cases) {
    tick();
    qv::BotParts p = brain->parts();
    // Place and waits of the previous case are cleared, or its path would decide where this one
    // goes back to.
    p.menus->set_ctx(CUST, "");
    brain->forget_user(CUST);
    for (const auto& m : c.before) msg(m);
    const std::int64_t r0 = stat("replies");
    ReplyResult r = msg("back");
    ASSERT_TRUE(is_menu(r)) << c.name;
    // A main menu carries no menu_level, and the null default then reads as the empty level of the
    // table.
    EXPECT_EQ(qv::text_of(r.actions[0].value("menu_level", Json())), c.level) << c.name;
    EXPECT_EQ(stat("replies"), r0 + 1) << c.name;
  }
}

TEST_F(Tokens, BackEndsTheComplaintAndRuleWaits) {
  set("complaints_enabled", true);
  msg("#r:t0000001");
  brain->trackers([](qv::Trackers& t) { t.complaint_wait[CUST] = 1e12; });
  msg("wapas");
  auto s = brain->sizes();
  EXPECT_EQ(s.waiting + s.complaint, 0u);
}

// A well-formed rule token ends all three waits, even when no rule has that id, while a malformed
// one leaves at least one standing. Blanks around it are ignored; a capital R, an underscore or 17
// characters spoil it, and 16 still pass.
TEST_F(Tokens, RuleTokens) {
  struct Case {
    std::string text;
    bool token;
  } cases[] = {
      {"  #r:c0000001  ", true},
      {"#R:p0000001", false},
      {"#r:abc_1234", false},
      {"#r:" + std::string(17, 'a'), false},
      {"#r:" + std::string(16, 'f'), true},  // no such rule: main menu
  };
  for (const auto& c : cases) {
    tick();
    wait_for_order("add");
    brain->trackers([](qv::Trackers& t) {
      t.waiting_input[CUST] = {Json::object(), 1e12};
      t.complaint_wait[CUST] = 1e12;
    });
    fill_cart(1);
    ReplyResult r = msg(c.text);
    auto s = brain->sizes();
    EXPECT_EQ(s.order + s.waiting + s.complaint == 0, c.token) << c.text;
    EXPECT_EQ(s.cart, 1u) << c.text;  // the cart stays
  }
  tick();
  // Two actions joined: the rule's answer and the question order_offer appends, since SetUp made
  // this rule orderable. The wait it leaves does not stop the next token.
  EXPECT_EQ(texts(msg("#r:p0000001")),
            "A: Prices | " +
                qv::fill(setting_text("order_ask_msg"), {qv::FillArg("item", Json("Prices")),
                                                         qv::FillArg("price", Json("PKR 0"))}));
  EXPECT_TRUE(is_menu(msg("#r:ffffffff")));
}

TEST_F(Tokens, ComplaintToken) {
  set("complaints_enabled", true);
  msg("#r:s0000001");
  ReplyResult r = msg("#c");
  EXPECT_EQ(texts(r), setting_text("complaint_prompt_msg"));
  auto s = brain->sizes();
  EXPECT_EQ(s.complaint, 1u);
  EXPECT_EQ(s.menu, 0u);  // back at the top level
  set("complaints_enabled", false);
  // Drops the complaint opened above, so the zero below speaks for the second token alone.
  brain->forget_user(CUST);
  EXPECT_TRUE(is_menu(msg("#c")));
  EXPECT_EQ(brain->sizes().complaint, 0u);
}

// open_rule sends nothing for such a rule and only hands it back, so the text comes from the
// fixture's lookup. One message and one call still add 2 to the replies.
TEST_F(Tokens, RuleTokenForALiveLookupCountsTwice) {
  const std::int64_t r0 = stat("replies");
  ReplyResult r = msg("#r:w0000001");
  EXPECT_EQ(texts(r), "answer Weather -");
  EXPECT_EQ(lookups->calls, 1);
  EXPECT_EQ(stat("replies"), r0 + 2);
}
