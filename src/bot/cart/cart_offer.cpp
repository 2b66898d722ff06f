/*
 * Attaches the "add this item?" question to a finished answer, or asks it alone. The rule has to
 * pass the eligibility checks and then the hours check before the question is stored at stage
 * "add" with a copy of the rule. After that the channel decides the form: a poll as an action of
 * its own, or buttons on the message that holds the question.
 */
#include "bot/cart/cart_offer.hpp"

#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "bot/cart/cart_choices.hpp"
#include "bot/chain/polls.hpp"
#include "bot/menu/menu_util.hpp"
#include "records/identity.hpp"
#include "rules/rule_tree.hpp"
#include "shop/hours.hpp"
#include "shop/money.hpp"
#include "shop/orders.hpp"
#include "store/members.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// Its own text, a blank line and the addition, trimmed as a whole.
std::string joined(const Json& a, std::string_view key, std::string_view more) {
  return trim(text_of(a.value(std::string(key), Json())) + "\n\n" + std::string(more));
}

// The object test comes first because value() throws on any other JSON type.
bool has_type(const Json& a, std::string_view type) {
  return a.is_object() && text_of(a.value("type", Json())) == type;
}

// The price brings its own leading blank and brackets, so an item with price 0 leaves neither a
// gap nor empty brackets in the sentence.
std::string offer_text(const Json& d, const Json& faq) {
  const auto [price, cur] = item_price(d, faq);
  return fill(setting_str(d, "order_ask_msg"),
              {FillArg("item", rule_field(faq, "question")),
               FillArg("price", price != 0 ? " (" + money(d, price, cur) + ")" : std::string())});
}

std::vector<CartButton> yes_no_buttons() {
  return {{tr("web_yes"), std::string(TOKEN_YES)}, {tr("web_no"), std::string(TOKEN_NO)}};
}

}  // namespace

Actions order_offer(CartStore& store, const Json& d, const std::string& jid, const Json& faq,
                    Actions actions, const std::string& channel) {
  if (actions.empty() || !faq.is_object() || faq.empty()) return actions;
  if (!truthy(faq.value("orderable", Json())) || !orders_on(d) || !member_of(d, jid))
    return actions;

  const HoursGroup oh = order_hours_for(d, faq);
  if (!hours_open(oh)) {
    const std::string note = hours_fill(setting_str(d, "order_closed_msg"), oh);
    // A closed item gets the note on its last text message, or as a message of its own after a
    // picture. Returning here leaves the "add" question unopened, so the next message is not taken
    // as a reply to it.
    Json& last = actions.back();
    if (has_type(last, "send"))
      last["text"] = joined(last, "text", note);
    else
      actions.push_back(send_action(jid, note, 1));
    return actions;
  }

  store.ask(jid, "add", channel, Json(faq));

  const std::string question = offer_text(d, faq);

  if (cart_polls(d, channel)) {
    // The poll's own fallback is the question as written.
    actions.push_back(poll_action(jid, question_title(question), {tr("web_yes"), tr("web_no")},
                                  {"y", "n"}, question));
    return actions;
  }
  Json& last = actions.back();
  if (has_type(last, "send")) {
    last["text"] = joined(last, "text", question);
  } else if (has_type(last, "image") &&
             char_count(text_of(last.value("caption", Json()))) + char_count(question) < 1000) {
    // Joined while both lengths add up to less than 1000: a caption of 900 with a question of 99
    // fits, but with one of 100 the question becomes a separate message.
    last["caption"] = joined(last, "caption", question);
  } else {
    actions.push_back(send_action(jid, question, 1));
  }
  // The last action is looked up afresh because push_back may have moved the elements and left
  // `last` dangling. This also puts the buttons on whichever message now ends with the question.
  actions.back()["buttons"] = buttons_json(yes_no_buttons());
  return actions;
}

std::optional<Actions> offer_again(CartStore& store, const Json& d, const std::string& jid,
                                   const Json& faq, std::int64_t delay,
                                   const std::string& channel) {
  // All conditions are tested before the question is stored, so a nullopt result leaves the
  // customer's stored question as it was.
  if (!faq.is_object() || faq.empty() || !orders_on(d) || !hours_open(order_hours_for(d, faq)))
    return std::nullopt;
  store.ask(jid, "add", channel, Json(faq));
  const std::string question = offer_text(d, faq);
  if (cart_polls(d, channel))
    return text_and_poll(jid, question, delay, question_title(question),
                         {tr("web_yes"), tr("web_no")}, {"y", "n"});
  return text_with_buttons(jid, question, delay, yes_no_buttons());
}

}  // namespace qv
