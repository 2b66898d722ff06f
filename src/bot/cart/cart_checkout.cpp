/*
 * Reads the cart once and uses that one list for the hours check, the totals and the piece count,
 * so the parts of a summary agree. The checks run from empty cart to closed item to missing
 * delivery mode, and the first that applies returns its own reply. Past them, the summary question
 * is stored and the text goes out with a poll or buttons.
 */
#include "bot/cart/cart_checkout.hpp"

#include "base/regex.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "bot/cart/cart_choices.hpp"
#include "bot/cart/cart_edits.hpp"
#include "bot/cart/cart_questions.hpp"
#include "bot/chain/polls.hpp"
#include "bot/menu/menu_util.hpp"
#include "shop/hours.hpp"
#include "shop/money.hpp"
#include "text/strings.hpp"

namespace qv {

// Pickup ignores the charge. Otherwise a zero charge shows the free wording, and "delivery" adds
// the rider label in brackets: charge 0 with the label "🛵 Rider" gives the free wording plus "
// (Rider)". Another mode, the empty one included, shows the fee alone.
std::string delivery_line(const Json& d, const std::string& mode, double charge) {
  if (mode == "pickup") return setting_str(d, "delivery_pickup_label");
  const std::string fee = charge != 0 ? money(d, charge) : tr("web_cart_free");
  if (mode != "delivery") return fee;
  // The rider label without its leading emoji and blanks.
  static const Regex& lead = Regex::cached(R"(^\W+\s*)");
  return fee + " (" + lead.replace(setting_str(d, "delivery_rider_label"), "", 1) + ")";
}

Actions checkout(CartStore& store, const Json& d, const std::string& jid, std::int64_t delay,
                 const std::string& channel) {
  const std::vector<CartItem> items = store.items(jid);
  if (items.empty()) return {send_action(jid, setting_str(d, "order_empty_msg"), delay)};
  if (std::optional<HoursGroup> oh = closed_item(d, items))
    return {send_action(jid, hours_fill(setting_str(d, "order_closed_msg"), *oh), delay)};
  const std::string mode = store.mode(jid);
  // An empty mode means that nothing was chosen. With the setting off it is passed on as it is to
  // the totals and the delivery line.
  if (mode.empty() && truthy(setting(d, "order_ask_delivery")))
    return delivery_question(store, d, jid, delay, channel);

  const CartTotals totals = cart_totals(d, cart_items_json(items), mode);
  const std::string text =
      fill(setting_str(d, "order_summary_msg"),
           {FillArg("items", totals.lines), FillArg("subtotal", sums_text(d, totals.sums)),
            FillArg("delivery", delivery_line(d, mode, totals.delivery)),
            FillArg("total", sums_text(d, totals.totals)), FillArg("count", cart_pieces(items))});
  // Stored after the early returns, so a reply from one of those checks does not open the summary
  // question.
  store.ask(jid, "summary", channel);

  // Yes and no are "y" and "n" in the poll but "#y" and "#n" on the buttons, while removal is "#d"
  // in both. Whatever reads the replies has to accept both forms.
  if (cart_polls(d, channel))
    return text_and_poll(jid, text, delay, cut_chars(tr("web_cart_poll_confirm"), POLL_NAME_CHARS),
                         {tr("web_yes"), tr("web_no"), tr("web_cart_remove")}, {"y", "n", "#d"});
  return text_with_buttons(
      jid, text, delay,
      {{tr("web_yes"), "#y"}, {tr("web_no"), "#n"}, {tr("web_cart_remove"), "#d"}});
}

}  // namespace qv
