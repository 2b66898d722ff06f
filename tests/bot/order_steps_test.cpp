/*
 * Runs order_step through the stages of the order dialogue and checks the reply, the question left
 * open and the cart afterwards. StageRow entries feed one parameterized test, while the
 * OrderStepsTest cases look at timing, the stored order, channels and separate customers. Both
 * groups share OrderStepsBase, whose fixture owns the cart store, the document and the open
 * questions. A test fills the cart if it needs one, stores a question with put_wait and only then
 * calls step, because step takes the question from the fixture and not from the test.
 */
#include "bot/cart/order_steps.hpp"

#include <gtest/gtest.h>

#include "cart_fixture.hpp"
#include "records/settings_lookup.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::kCustomer;

// The rule ordered in the table: Tea at PKR 100.
Json tea_rule(bool qty_ask = false, const Json& qty_max = 20) {
  Json f = qvtest::rule("r1", "Tea", 100);
  f["qty_ask"] = qty_ask;
  // Json() as qty_max stores null, so the rule sets no maximum of its own. The qty_default_max
  // rows show what then applies: 20 is accepted, 21 is refused with "MAX Tea 20".
  f["qty_max"] = qty_max;
  return f;
}

// Deliberately not derived from ::testing::Test: the derived fixtures add either Test or
// TestWithParam, and TestWithParam already contains a Test. A second one from here would make the
// fixture ambiguous.
class OrderStepsBase {
 protected:
  // Tea is in the document before each test body runs, so tests that need another rule add it
  // beside Tea.
  OrderStepsBase() { fx.add_rule(tea_rule()); }

  // Runs the step on the stored question inside a transaction, as the chain does.
  std::optional<Actions> step(const std::string& text, const std::string& jid = kCustomer) {
    // Precondition: put_wait has stored a question for this jid, since it is dereferenced below.
    // An expired question also counts as stored here; it is order_step that has to notice its age.
    std::optional<OrderWait> ow = fx.wait(jid);
    EXPECT_TRUE(ow);
    std::optional<Actions> out;
    // The last argument, 5, comes back as "typing" on the first action, which the table test
    // checks.
    fx.change([&](Json& d) { out = order_step(fx.store, d, jid, *ow, text, 5); });
    return out;
  }
  std::string first_text(const std::optional<Actions>& a) {
    // No reply, an empty action list and a first action without text all give "". A test that has
    // to tell them apart must look at the optional itself.
    return a && !a->empty() ? a->front().value("text", std::string()) : std::string();
  }
  std::size_t orders() { return fx.doc()["orders"].size(); }

  qvtest::CartFixture fx;
};

// One row of the stage table: the open question, the cart before, the answer and
// what follows.
struct StageRow {
  // Also becomes the last part of the test's name, so it must be unique and hold only ASCII
  // letters, digits and underscores, as GoogleTest demands.
  std::string name;
  std::string stage;
  Json faq;    // the rule in the question (null: none)
  int before;  // pieces of Tea in the cart before
  std::string answer;
  std::string reply;  // how the first text of the reply begins; "" for no reply
  std::string wait;   // the question open afterwards; "" for none
  int after;          // pieces in the cart afterwards
  // Defaulted and placed last so that most rows can stop at the cart count. A row that sets age
  // must write orders too, as in "1, 0, 900".
  int orders = 0;     // orders recorded
  double age = 0;     // seconds since the question was asked
};

// GoogleTest finds this overload through the namespace of StageRow and shows the row's name in its
// messages instead of a dump of the object's bytes.
void PrintTo(const StageRow& r, std::ostream* os) { *os << r.name; }

class OrderStageTable : public OrderStepsBase, public ::testing::TestWithParam<StageRow> {};

TEST_P(OrderStageTable, AnswerMovesTheDialogue) {
  const StageRow& r = GetParam();
  if (r.before) fx.fill_cart(tea_rule(), r.before);
  // Rows without a rule still store an object, never null, as the question's rule.
  fx.put_wait(r.stage, r.faq.is_null() ? Json::object() : r.faq, r.age);

  std::optional<Actions> a = step(r.answer);
  if (r.reply.empty()) {
    // The optional itself must be empty: a reply holding an empty action list would fail here. In
    // the table this is the outcome for text the open question does not understand, and for a
    // question that has expired.
    EXPECT_FALSE(a) << first_text(a);
  } else {
    ASSERT_TRUE(a);
    // Only the beginning is compared, so a row may stop at the part it cares about, such as "ADDED
    // Tea 1" without the price.
    EXPECT_TRUE(first_text(a).starts_with(r.reply)) << first_text(a);
    EXPECT_EQ(a->front()["typing"], 5);
  }
  std::optional<OrderWait> w = fx.wait();
  // A closed question compares as "", so a row's empty wait means that nothing is stored any more,
  // not a question with an empty stage.
  EXPECT_EQ(w ? w->stage : "", r.wait);
  EXPECT_EQ(cart_pieces(fx.store.items(kCustomer)), r.after);
  EXPECT_EQ(orders(), static_cast<std::size_t>(r.orders));
}

// Asks for a quantity from 1 to 10. A number outside that range, such as 12 or 0, gets "MAX Tea
// 10" and the question stays open. Text that is not taken as a quantity, such as "five", "-1" or
// "999999", gets no reply and closes the question, yet one piece still lands in the cart.
const Json kQty10 = tea_rule(true, 10);

// Cancelling empties the cart at any stage shown, while a plain "no" to add or summary keeps a
// filled cart and answers KEEP. At the note stage "no" means no note, so the order is placed. The
// maximum is held between 1 and 99: qty_max 150 accepts 99 and refuses 100, and qty_max 0 accepts
// 1 and refuses 2. New quantities add to the pieces already there, so 2 in the cart and the answer
// 4 give 6. The rows at 900 and 901 seconds pin both sides of the time limit.
INSTANTIATE_TEST_SUITE_P(
    Stages, OrderStageTable,
    ::testing::Values(
        // add / confirm
        StageRow{"add_yes", "add", tea_rule(), 0, "Yes", "ADDED Tea 1 PKR 100", "", 1},
        StageRow{"add_confirm", "add", tea_rule(), 2, "confirm", "ADDED Tea 3 PKR 300", "", 3},
        StageRow{"add_poll_yes", "add", tea_rule(), 0, "#y", "ADDED Tea 1", "", 1},
        StageRow{"confirm_stage_ok", "confirm", tea_rule(), 0, "ok", "ADDED Tea 1", "", 1},
        StageRow{"add_yes_asks_qty", "add", kQty10, 0, "haan", "QTY *Tea* 1-10", "qty", 0},
        StageRow{"add_cancel_with_cart", "add", tea_rule(), 2, "cancel order", "CANCELLED", "", 0},
        StageRow{"add_cancel_empty", "add", tea_rule(), 0, "cancel order", "", "", 0},
        StageRow{"add_no_empty", "add", tea_rule(), 0, "no", "CANCELLED", "", 0},
        StageRow{"add_no_with_cart", "add", tea_rule(), 2, "#n", "KEEP", "", 2},
        StageRow{"add_other", "add", tea_rule(), 2, "maybe later", "", "", 2},
        // qty
        StageRow{"qty_in_range", "qty", kQty10, 0, "5", "ADDED Tea 5 PKR 500", "", 5},
        StageRow{"qty_with_unit", "qty", kQty10, 0, "3 PCS", "ADDED Tea 3", "", 3},
        StageRow{"qty_urdu_digit", "qty", kQty10, 0, "۳", "ADDED Tea 3", "", 3},
        StageRow{"qty_adds_to_cart", "qty", kQty10, 2, "4", "ADDED Tea 6", "", 6},
        StageRow{"qty_above_max", "qty", kQty10, 0, "12", "MAX Tea 10", "qty", 0},
        StageRow{"qty_zero_pcs", "qty", kQty10, 0, "0 pcs", "MAX Tea 10", "qty", 0},
        StageRow{"qty_zero", "qty", kQty10, 0, "0", "MAX Tea 10", "qty", 0},
        StageRow{"qty_word", "qty", kQty10, 0, "five", "", "", 1},
        StageRow{"qty_spelled_two", "qty", kQty10, 0, "two", "", "", 1},
        StageRow{"qty_negative", "qty", kQty10, 0, "-1", "", "", 1},
        StageRow{"qty_huge", "qty", kQty10, 0, "999999", "", "", 1},
        StageRow{"qty_emoji", "qty", kQty10, 0, "🍔🍔", "", "", 1},
        StageRow{"qty_default_max_20", "qty", tea_rule(true, Json()), 0, "20", "ADDED Tea 20", "",
                 20},
        StageRow{"qty_default_max_21", "qty", tea_rule(true, Json()), 0, "21", "MAX Tea 20", "qty",
                 0},
        StageRow{"qty_max_150_99", "qty", tea_rule(true, 150), 0, "99", "ADDED Tea 99", "", 99},
        StageRow{"qty_max_150_100", "qty", tea_rule(true, 150), 0, "100", "MAX Tea 99", "qty", 0},
        StageRow{"qty_max_0_one", "qty", tea_rule(true, 0), 0, "1", "ADDED Tea 1", "", 1},
        StageRow{"qty_max_0_two", "qty", tea_rule(true, 0), 0, "2", "MAX Tea 1", "qty", 0},
        // remove
        StageRow{"remove_line", "remove", Json(), 2, "1", "REMOVED Tea", "", 0},
        StageRow{"remove_missing_line", "remove", Json(), 2, "2", "REMOVE?\n1. Tea x2", "remove",
                 2},
        StageRow{"remove_no_number", "remove", Json(), 2, "ok", "", "", 2},
        // delivery
        StageRow{"delivery_1", "delivery", Json(), 2, "1",
                 "SUMMARY 1. Tea x2 = PKR 200 | PKR 200 | free (Delivery (rider))", "summary", 2},
        StageRow{"delivery_v", "delivery", Json(), 2, "#v",
                 "SUMMARY 1. Tea x2 = PKR 200 | PKR 200 | free (", "summary", 2},
        StageRow{"delivery_2", "delivery", Json(), 2, "2",
                 "SUMMARY 1. Tea x2 = PKR 200 | PKR 200 | 🏪 Self service", "summary", 2},
        StageRow{"delivery_p", "delivery", Json(), 2, "#p",
                 "SUMMARY 1. Tea x2 = PKR 200 | PKR 200 | 🏪", "summary", 2},
        StageRow{"delivery_take_away", "delivery", Json(), 2, "Take Away", "SUMMARY", "summary", 2},
        StageRow{"delivery_cancel_token", "delivery", Json(), 2, "#X", "CANCELLED", "", 0},
        StageRow{"delivery_cancel_order", "delivery", Json(), 2, "cancel order", "CANCELLED", "",
                 0},
        StageRow{"delivery_other", "delivery", Json(), 2, "tomorrow", "", "", 2},
        // summary
        StageRow{"summary_yes", "summary", Json(), 2, "ok", "NOTE?", "note", 2},
        StageRow{"summary_no", "summary", Json(), 2, "nahi", "KEEP", "", 2},
        StageRow{"summary_cancel", "summary", Json(), 2, "cancel order", "CANCELLED", "", 0},
        StageRow{"summary_other", "summary", Json(), 2, "hmm", "", "", 2},
        // note (and any other stage)
        StageRow{"note_skip", "note", Json(), 2, "skip", "DONE O-0001 Tea x2 - PKR 200", "", 0, 1},
        StageRow{"note_dash", "note", Json(), 2, "-", "DONE O-0001 Tea x2 - ", "", 0, 1},
        StageRow{"note_no", "note", Json(), 2, "no", "DONE O-0001 Tea x2 - ", "", 0, 1},
        StageRow{"note_text", "note", Json(), 2, "Ring TWICE",
                 "DONE O-0001 Tea x2 Ring TWICE PKR 200", "", 0, 1},
        StageRow{"note_cancel", "note", Json(), 2, "cancel order", "CANCELLED", "", 0},
        StageRow{"note_cancel_token", "note", Json(), 2, "#X", "CANCELLED", "", 0},
        StageRow{"note_empty_cart", "note", Json(), 0, "skip", "EMPTY", "", 0},
        StageRow{"unknown_stage_is_note", "later", Json(), 2, "skip", "DONE O-0001", "", 0, 1},
        // expiry: exactly 900 s is still open
        StageRow{"open_at_900s", "add", tea_rule(), 0, "yes", "ADDED Tea 1", "", 1, 0, 900},
        StageRow{"expired_at_901s", "add", tea_rule(), 0, "yes", "", "", 0, 0, 901},
        StageRow{"expired_qty_adds_nothing", "qty", kQty10, 0, "5", "", "", 0, 0, 901},
        StageRow{"expired_note", "note", Json(), 2, "skip", "", "", 2, 0, 901}),
    [](const ::testing::TestParamInfo<StageRow>& info) { return info.param.name; });

class OrderStepsTest : public OrderStepsBase, public ::testing::Test {};

TEST_F(OrderStepsTest, WrongQuantityKeepsTheQuestionOpenFromNow) {
  // The question starts 800 s old and ages to 810 s, still inside the 900 s limit, so the wrong
  // answer below is handled and not dropped as expired.
  fx.put_wait("qty", tea_rule(true, 10), 800);
  fx.later(10s);
  const double asked = fx.wait()->since;
  EXPECT_EQ(first_text(step("50")), "MAX Tea 10");
  EXPECT_EQ(fx.wait()->since, asked + 810) << "the 900 s count again from the wrong answer";
  // Counted from the first asking this would be 810 + 899 = 1709 s and long expired. The answer is
  // accepted only because the refusal restarted the count.
  fx.later(899s);
  EXPECT_EQ(first_text(step("4")), "ADDED Tea 4 PKR 400");
}

// The total is 2 x 500 + 150 + 50 for delivery = 1,200. The charge counts because the cart's mode
// is delivery. A line with one piece shows no "x1", and the order's own rule_id is that of the
// first line.
TEST_F(OrderStepsTest, OrderRecordNamesEveryLineAndKeepsTheChoices) {
  fx.set("delivery_charge", 50);
  const Json burger = qvtest::rule("b1", "Burger", 500);
  const Json fries = qvtest::rule("f1", "Fries", 150);
  fx.add_rule(burger);
  fx.add_rule(fries);
  fx.fill_cart(burger, 2);
  fx.fill_cart(fries, 1);
  fx.store.set_mode(kCustomer, "delivery");
  fx.put_wait("note");
  // The channel is written straight into the stored question after put_wait, and the step must
  // carry it into the order record.
  fx.peek([](Trackers& t) { t.order_wait[kCustomer].channel = "web"; });

  // The spaces around the answer are cut, but its capitals stay, both in the reply and in the
  // stored note.
  EXPECT_EQ(first_text(step("  Ring the bell  ")),
            "DONE O-0001 Burger x2, Fries Ring the bell PKR 1,200");
  const Json o = fx.doc()["orders"][0];
  EXPECT_EQ(o["item"], "Burger x2, Fries | Total PKR 1,200 | 🚚 Delivery (rider)");
  EXPECT_EQ(o["rule_id"], "b1");
  EXPECT_EQ(o["note"], "Ring the bell");
  EXPECT_EQ(o["channel"], "web");
  EXPECT_EQ(o["name"], "Sara");
  ASSERT_EQ(o["items"].size(), 2u);
  EXPECT_EQ(o["items"][0]["name"], "Burger");
  EXPECT_EQ(o["items"][0]["qty"], 2);
  EXPECT_EQ(o["items"][1]["rule_id"], "f1");
  EXPECT_EQ(o["total_text"], "PKR 1,200");
  // The customer's cart entry itself must be gone, not merely left without lines.
  EXPECT_EQ(fx.peek([](Trackers& t) { return t.cart.size(); }), 0u);
  EXPECT_EQ(day_stat(fx.doc(), stats_day(), "orders"), 1);
}

TEST_F(OrderStepsTest, DeletedRuleStillGivesTheOrderItsName) {
  // This rule goes into the cart but never into the document, which is the state after a rule is
  // deleted. Name, price and id must therefore come from what the cart kept: 3 x 40 = 120.
  const Json gone = qvtest::rule("zz9", "Samosa", 40);
  fx.fill_cart(gone, 3);
  fx.put_wait("note");
  // Must exist before the step runs, or the message logged during the step would not be collected.
  qvtest::LogWatch activity("activity");
  EXPECT_EQ(first_text(step("skip")), "DONE O-0001 Samosa x3 - PKR 120");
  const Json o = fx.doc()["orders"][0];
  EXPECT_EQ(o["rule_id"], "zz9");
  EXPECT_EQ(activity.messages(), std::vector<std::string>{"New order O-0001: Samosa by Sara"});
}

TEST_F(OrderStepsTest, ExpiredCartAtTheNotePlacesNothing) {
  fx.fill_cart(tea_rule(), 1);
  // The clock moves before the question is stored, so the cart is 10801 s old while the question
  // is new. In the opposite order the 900 s limit of the question would end the step first and the
  // cart's age would not be tested.
  fx.later(10801s);
  fx.put_wait("note");
  EXPECT_EQ(first_text(step("skip")), "EMPTY");
  EXPECT_EQ(orders(), 0u);
  EXPECT_FALSE(fx.wait());
}

// Opening hours are checked again when the order is placed, not just when an item is added. The
// refusal closes the question but leaves the cart, so the customer does not lose the selection.
TEST_F(OrderStepsTest, ClosedItemAtTheNoteKeepsTheCart) {
  fx.fill_cart(tea_rule(), 1);
  fx.set("order_hours_on", true);
  fx.set("order_hours_from", "20:00");
  fx.set("order_hours_to", "21:00");
  fx.put_wait("note");
  EXPECT_EQ(first_text(step("skip")), "CLOSED 8:00 PM - 9:00 PM (every day)");
  EXPECT_EQ(orders(), 0u);
  EXPECT_FALSE(fx.wait());
  EXPECT_EQ(fx.store.items(kCustomer).size(), 1u);
}

TEST_F(OrderStepsTest, QuestionsAskedOnTheWebAnswerWithButtons) {
  // With polls switched on, the channel alone decides the form: the web question is one action
  // with buttons, the WhatsApp one a text followed by a poll.
  fx.set("menu_poll", true);
  fx.fill_cart(tea_rule(), 1);
  fx.put_wait("delivery");
  fx.peek([](Trackers& t) { t.order_wait[kCustomer].channel = "web"; });
  std::optional<Actions> a = step("pickup");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 1u);
  EXPECT_TRUE(a->front().contains("buttons"));
  // The answer to delivery opened the summary question, which must inherit the channel of the
  // question before it.
  EXPECT_EQ(fx.wait()->channel, "web");
  // A question without a channel counts as WhatsApp.
  fx.peek([](Trackers& t) { t.order_wait[kCustomer].channel = ""; });
  a = step("yes");
  ASSERT_TRUE(a);
  EXPECT_EQ(qvtest::types(*a), (std::vector<std::string>{"send", "poll"}));
  EXPECT_EQ(fx.wait()->channel, "whatsapp");
}

TEST_F(OrderStepsTest, OtherCustomersCartsAreNotTouched) {
  const std::string other = "923005550000@s.whatsapp.net";
  fx.fill_cart(tea_rule(), 2, other);
  fx.fill_cart(tea_rule(), 1);
  fx.put_wait("summary");
  // Both customers have the same stage open, so a step that looked up its question or cart without
  // the jid would show up here.
  fx.put_wait("summary", Json::object(), 0, other);
  step("cancel order");
  EXPECT_EQ(cart_pieces(fx.store.items(other)), 2);
  EXPECT_EQ(fx.wait(other)->stage, "summary");
}

}  // namespace
}  // namespace qv
