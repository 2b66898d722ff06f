/*
 * Builds the cart's follow-up messages: the confirmation after adding, the quantity question and
 * the removal question. The two questions are stored before their reply is returned, so the next
 * message can be read against them; the confirmation stores nothing. In each case one set of
 * choices is worked out from the rule or the cart and then sent as a poll or as buttons.
 */
#include "bot/cart/cart_prompts.hpp"

#include <algorithm>

#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/cart/cart_choices.hpp"
#include "bot/chain/polls.hpp"
#include "bot/menu/menu_util.hpp"
#include "rules/rule_tree.hpp"
#include "shop/money.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// " x4" for more than one piece, else nothing.
std::string qty_part(std::int64_t qty) { return qty > 1 ? " x" + std::to_string(qty) : ""; }

}  // namespace

// A rule that is no object is read as having no value, since value() would throw on it. The result
// stays within 1 to 99, so the quantity question has at least the choice "1".
std::int64_t qty_limit(const Json& faq) {
  return clamp_int(faq.is_object() ? faq.value("qty_max", Json()) : Json(), 20, 1, 99);
}

Actions added_actions(const Json& d, const std::string& jid, const Json& faq,
                      const std::vector<CartItem>& items, std::int64_t delay,
                      const std::string& channel) {
  // The delivery charge never enters the confirmation.
  const CartTotals totals = cart_totals(d, cart_items_json(items));
  const std::string text =
      fill(setting_str(d, "order_added_msg"),
           {FillArg("item", rule_field(faq, "question")), FillArg("count", cart_pieces(items)),
            FillArg("subtotal", sums_text(d, totals.sums))});
  // One list feeds both forms, so labels, codes and their order stay the same in the poll and on
  // the buttons.
  const std::vector<CartButton> choices{{tr("web_cart_confirm"), "#k"},
                                        {tr("web_cart_more"), "menu"},
                                        {tr("web_cart_remove"), "#d"},
                                        {tr("web_cart_cancel"), "#x"}};
  if (cart_polls(d, channel)) {
    std::vector<std::string> values, numbers;
    // The poll takes labels and codes as two lists matched by position, so both must grow
    // together.
    for (const CartButton& c : choices) {
      values.push_back(c.label);
      numbers.push_back(c.send);
    }
    return text_and_poll(jid, text, delay, cut_chars(tr("web_cart_poll"), POLL_NAME_CHARS), values,
                         numbers);
  }
  return text_with_buttons(jid, text, delay, choices);
}

Actions qty_question(CartStore& store, const Json& d, const std::string& jid, const Json& faq,
                     std::int64_t delay, const std::string& channel) {
  const std::int64_t mx = qty_limit(faq);
  store.ask(jid, "qty", channel, Json(faq));

  const std::string text = fill(setting_str(d, "qty_ask_msg"),
                                {FillArg("item", rule_field(faq, "question")), FillArg("max", mx)});
  std::vector<std::string> quick;
  // Stops at the smaller of the rule's limit and QTY_CHOICES: a limit of 3 offers at most 1, 2 and
  // 3. The text names the full limit even when fewer choices are shown.
  for (std::int64_t n = 1; n <= std::min(mx, QTY_CHOICES); ++n) quick.push_back(std::to_string(n));

  // One option makes no poll, so an item limited to a single piece gets the button form on
  // WhatsApp too. In the poll each number serves as both label and code.
  if (cart_polls(d, channel) && quick.size() >= 2)
    return text_and_poll(jid, text, delay, question_title(text), quick, quick);
  std::vector<CartButton> buttons;
  for (const std::string& n : quick) buttons.push_back({n, n});
  return text_with_buttons(jid, text, delay, buttons);
}

Actions remove_question(CartStore& store, const Json& d, const std::string& jid, std::int64_t delay,
                        const std::string& channel) {
  const std::vector<CartItem> items = store.items(jid);
  if (items.empty()) return {send_action(jid, setting_str(d, "order_empty_msg"), delay)};

  const std::string lines = cart_totals(d, cart_items_json(items)).lines;
  // Stored after the empty check, so an empty cart opens no removal question.
  store.ask(jid, "remove", channel);

  const std::string text = fill(setting_str(d, "remove_ask_msg"), {FillArg("items", lines)});
  // A cart with more lines than the poll allows gets the button form, even on WhatsApp.
  if (cart_polls(d, channel) && items.size() <= REMOVE_POLL_LINES) {
    std::vector<std::string> values, numbers;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      // The finished label is cut as a whole. The line number travels separately in `numbers`, so
      // a shortened label still removes the right line.
      values.push_back(cut_chars("🗑️ " + n + ". " + items[i].name + qty_part(items[i].qty),
                                 POLL_LABEL_CHARS));
      numbers.push_back("#d:" + n);
    }
    // The way back is added last, which also gives a cart with a single line the second option a
    // poll needs.
    values.push_back("⬅ " + tr("web_back"));
    numbers.push_back("0");
    return text_and_poll(jid, text, delay, cut_chars(tr("web_cart_remove"), POLL_NAME_CHARS),
                         values, numbers);
  }
  std::vector<CartButton> buttons;
  // Lines beyond REMOVE_BUTTONS get no button; the message text is built from the whole cart all
  // the same.
  for (std::size_t i = 0; i < items.size() && i < REMOVE_BUTTONS; ++i) {
    const std::string n = std::to_string(i + 1);
    // Here the name alone is cut, so the quantity stays visible. Three pieces of "Tea" on the
    // second line show as "🗑️ 2. Tea x3" and send "#d:2", counting from 1 as remove_item does.
    buttons.push_back({"🗑️ " + n + ". " + cut_chars(items[i].name, REMOVE_BUTTON_NAME_CHARS) +
                           qty_part(items[i].qty),
                       "#d:" + n});
  }
  return text_with_buttons(jid, text, delay, buttons);
}

}  // namespace qv
