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

bool has_type(const Json& a, std::string_view type) {
  return a.is_object() && text_of(a.value("type", Json())) == type;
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
    Json& last = actions.back();
    if (has_type(last, "send"))
      last["text"] = joined(last, "text", note);
    else
      actions.push_back(send_action(jid, note, 1));
    return actions;
  }

  store.ask(jid, "add", channel, Json(faq));

  const auto [price, cur] = item_price(d, faq);
  const std::string question =
      fill(setting_str(d, "order_ask_msg"),
           {FillArg("item", rule_field(faq, "question")),
            FillArg("price", price != 0 ? " (" + money(d, price, cur) + ")" : std::string())});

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
    last["caption"] = joined(last, "caption", question);
  } else {
    actions.push_back(send_action(jid, question, 1));
  }
  actions.back()["buttons"] = buttons_json(
      {{tr("web_yes"), std::string(TOKEN_YES)}, {tr("web_no"), std::string(TOKEN_NO)}});
  return actions;
}

}  // namespace qv
