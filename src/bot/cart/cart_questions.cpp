/*
 * Builds the two closing questions of a cart order, each as a poll or as text with buttons,
 * whichever cart_polls picks for the channel. The delivery question opens its own wait in the
 * store, while the note question only builds the reply.
 */
#include "bot/cart/cart_questions.hpp"

#include "base/unicode.hpp"
#include "bot/cart/cart_choices.hpp"
#include "bot/chain/polls.hpp"
#include "bot/menu/menu_util.hpp"
#include "text/strings.hpp"

namespace qv {

Actions delivery_question(CartStore& store, const Json& d, const std::string& jid,
                          std::int64_t delay, const std::string& channel) {
  // Opened without a rule, since the question concerns the whole cart; order_step reads the next
  // message at this stage.
  store.ask(jid, "delivery", channel);

  const std::string text = setting_str(d, "delivery_ask_msg");
  const std::string rider = setting_str(d, "delivery_rider_label");
  const std::string pickup = setting_str(d, "delivery_pickup_label");
  if (cart_polls(d, channel)) {
    // The poll is titled by the question's first line; the cancel option is never cut.
    const std::string first = text.substr(0, text.find('\n'));
    // Options and answer ids pair up by position, so both lists must keep the same order and
    // length.
    return text_and_poll(jid, text, delay, question_title(first),
                         {cut_chars(rider, POLL_LABEL_CHARS), cut_chars(pickup, POLL_LABEL_CHARS),
                          "❌ " + tr("web_cart_cancel")},
                         {"v", "p", "#x"});
  }
  // RIDER_WORDS and PICKUP_WORDS list these tokens; a token changed here alone would no longer be
  // taken as an answer.
  return text_with_buttons(jid, text, delay,
                           {{rider, "#v"}, {pickup, "#p"}, {tr("web_cart_cancel"), "#x"}});
}

Actions note_question(const Json& d, const std::string& jid, std::int64_t delay,
                      const std::string& channel) {
  const std::string text = setting_str(d, "order_note_msg");
  // Only the poll shows a cancel choice; with buttons the customer can still type one of
  // NOTE_CANCEL_WORDS.
  if (cart_polls(d, channel))
    return text_and_poll(jid, text, delay, question_title(text),
                         {"⏭️ " + tr("web_skip"), "❌ " + tr("web_cart_cancel")}, {"s", "#x"});
  return text_with_buttons(jid, text, delay, {{tr("web_skip"), "#s"}});
}

}  // namespace qv
