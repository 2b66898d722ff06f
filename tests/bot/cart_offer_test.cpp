/*
 * Passes ready answers to order_offer(), which adds the question whether to put the item into the
 * cart, and checks where that question lands. Depending on the answer, the channel and menu_poll,
 * it joins the text or caption, follows as its own message, or becomes a poll. The rule is kept
 * with the stored question at stage "add". Outside the order hours a closed note takes the
 * question's place and the stored question is left alone.
 */
#include "bot/cart/cart_offer.hpp"

#include <gtest/gtest.h>

#include "base/unicode.hpp"
#include "bot/chain/brain.hpp"
#include "cart_fixture.hpp"

namespace qv {
namespace {

using qvtest::kCustomer;

class CartOfferTest : public ::testing::Test {
 protected:
  Actions offer(const Json& f, Actions answer, const std::string& channel = "whatsapp",
                const std::string& jid = kCustomer) {
    return order_offer(fx.store, fx.doc(), jid, f, std::move(answer), channel);
  }
  static Actions text_answer() { return {send_action(kCustomer, "Tea is hot.", 5)}; }
  // The caption length is chosen by the test so that it can sit right at the limit.
  static Actions image_answer(std::size_t caption_chars) {
    return {image_action(kCustomer, "/m/tea.jpg", std::string(caption_chars, 'c'), 5)};
  }
  // Order hours of the rule's own that are closed at the pinned 15:00.
  static Json closed(Json f) {
    f["order_hours_on"] = true;
    f["order_hours_from"] = "09:00";
    f["order_hours_to"] = "10:00";
    return f;
  }

  qvtest::CartFixture fx;
  Json tea = qvtest::rule("r1", "Tea", 1500);
};

TEST_F(CartOfferTest, NoOfferWhenItDoesNotApply) {
  Json not_orderable = tea;
  not_orderable["orderable"] = false;
  // The stranger is not among the registered users, so the answer comes back unchanged.
  EXPECT_EQ(offer(tea, text_answer(), "whatsapp", "stranger@s.whatsapp.net"), text_answer());
  EXPECT_EQ(offer(not_orderable, text_answer()), text_answer());
  EXPECT_EQ(offer(Json::object(), text_answer()), text_answer());
  // With no answer there is no action to attach a question to, so none is made.
  EXPECT_EQ(offer(tea, {}), Actions{});
  fx.set("orders_enabled", false);
  EXPECT_EQ(offer(tea, text_answer()), text_answer());
  EXPECT_FALSE(fx.wait());
}

TEST_F(CartOfferTest, TextAnswerGetsTheQuestionAndYesNoButtons) {
  for (const char* channel : {"whatsapp", "web"}) {
    SCOPED_TRACE(channel);
    // The setting outlasts the loop pass, so web has to come second: WhatsApp would otherwise get
    // a poll.
    if (std::string(channel) == "web") fx.set("menu_poll", true);  // never a poll on the web
    Actions a = offer(tea, text_answer(), channel);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["text"], "Tea is hot.\n\nADD Tea (PKR 1,500)?");
    EXPECT_EQ(a[0]["typing"], 5);
    EXPECT_EQ(a[0]["buttons"],
              (Json{{{"label", "✅ Yes"}, {"send", "#y"}}, {{"label", "❌ No"}, {"send", "#n"}}}));
    std::optional<OrderWait> w = fx.wait();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->stage, "add");
    EXPECT_EQ(w->channel, channel);
    EXPECT_EQ(w->faq, tea);
  }
  // Without a price the placeholder is empty.
  EXPECT_EQ(offer(qvtest::rule("r2", "Cake"), text_answer(), "web")[0]["text"],
            "Tea is hot.\n\nADD Cake?");
  // Web left menu_poll on. It goes off again here so that WhatsApp puts the question into the
  // text.
  fx.set("menu_poll", false);
  EXPECT_EQ(offer(qvtest::rule("r2", "Cake"), text_answer())[0]["text"],
            "Tea is hot.\n\nADD Cake?");
}

TEST_F(CartOfferTest, WhatsAppWithPollsGetsAYesNoPoll) {
  fx.set("menu_poll", true);
  fx.set("order_ask_msg", "*Add* _" + std::string(300, 'x') + "_ ~{item}~?");
  Actions a = offer(tea, text_answer());
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], text_answer()[0]) << "the answer is not changed";
  const Json& poll = a[1];
  EXPECT_EQ(poll["type"], "poll");
  // Markup is removed and the result cut to 250 characters: "Add " is 4, so 246 of the 300 x
  // remain and the item name falls off the end. The fallback keeps the full text with its markup.
  EXPECT_EQ(poll["name"], "Add " + std::string(246, 'x'));
  EXPECT_EQ(poll["values"], (Json{"✅ Yes", "❌ No"}));
  EXPECT_EQ(poll["numbers"], (Json{"y", "n"}));
  EXPECT_EQ(poll["typing"], 0);
  EXPECT_EQ(poll["fallback"], "*Add* _" + std::string(300, 'x') + "_ ~Tea~?");
  EXPECT_FALSE(poll.contains("buttons"));
}

TEST_F(CartOfferTest, CaptionTakesTheQuestionOnlyBelowTheLimit) {
  // The blank line between caption and question counts too: 980 + 2 + 19 = 1001 characters still
  // fit, while one more makes 1002 and the question goes out as a message of its own.
  fx.set("order_ask_msg", std::string(19, 'q'));
  Actions a = offer(tea, image_answer(980));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["caption"], std::string(980, 'c') + "\n\n" + std::string(19, 'q'));
  EXPECT_TRUE(a[0].contains("buttons"));

  fx.set("order_ask_msg", std::string(20, 'q'));
  a = offer(tea, image_answer(980));
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0]["caption"], std::string(980, 'c'));
  EXPECT_FALSE(a[0].contains("buttons"));
  EXPECT_EQ(a[1]["text"], std::string(20, 'q'));
  EXPECT_EQ(a[1]["typing"], 1);
  EXPECT_TRUE(a[1].contains("buttons"));

  // Characters count, not bytes: 980 two-byte letters still leave room for 19.
  fx.set("order_ask_msg", std::string(19, 'q'));
  std::string wide;
  for (int i = 0; i < 980; ++i) wide += "é";
  EXPECT_EQ(offer(tea, {image_action(kCustomer, "/m/tea.jpg", wide)}).size(), 1u);
}

TEST_F(CartOfferTest, OutsideOrderHoursTheAnswerGetsTheClosedNote) {
  // A question is already open, so the check below can show that a closed item does not replace
  // it.
  fx.put_wait("qty", tea);
  Actions a = offer(closed(tea), text_answer());
  ASSERT_EQ(a.size(), 1u);
  // The rule names no days, which reads as every day.
  EXPECT_EQ(a[0]["text"], "Tea is hot.\n\nCLOSED 9:00 AM - 10:00 AM (every day)");
  EXPECT_FALSE(a[0].contains("buttons"));
  ASSERT_TRUE(fx.wait());
  EXPECT_EQ(fx.wait()->stage, "qty") << "an earlier question stays as it was";

  a = offer(closed(tea), image_answer(10));
  // The closed note goes out separately even though a caption of 10 characters has plenty of room,
  // unlike the order question.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0]["caption"], std::string(10, 'c'));
  EXPECT_EQ(a[1], send_action(kCustomer, "CLOSED 9:00 AM - 10:00 AM (every day)", 1));
}

TEST_F(CartOfferTest, OfferReplacesAnyQuestionAndKeepsTheRuleAsItWas) {
  fx.fill_cart(qvtest::rule("r9", "Cake"), 2);
  fx.put_wait("qty", qvtest::rule("r9", "Cake"));
  // The rule is changed after the offer, which shows that the stored question has a copy of its
  // own.
  Json f = tea;
  offer(f, text_answer());
  f["question"] = "Edited later";
  std::optional<OrderWait> w = fx.wait();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->stage, "add");
  EXPECT_EQ(w->faq["question"], "Tea");
  EXPECT_EQ(cart_pieces(fx.store.items(kCustomer)), 2) << "the cart keeps its lines";
}

}  // namespace
}  // namespace qv
