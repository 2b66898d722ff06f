/*
 * Maps a token to a cart action and returns the reply. Removing a line leads back into the
 * checkout while the cart still has lines, and to the empty-cart text once it has none. The
 * checkout in turn calls the hours check here, so the two files depend on each other. Tokens that
 * match nothing, or whose action is not available, end at the main menu.
 */
#include "bot/cart/cart_edits.hpp"

#include "base/template_fill.hpp"
#include "base/whole_number.hpp"
#include "bot/cart/cart_checkout.hpp"
#include "bot/cart/cart_prompts.hpp"
#include "bot/menu/menu_util.hpp"
#include "rules/rule_tree.hpp"
#include "shop/orders.hpp"

namespace qv {

Actions extra_token(CartStore& store, const CartNav& nav, Json& d, const std::string& jid,
                    const std::string& token, std::int64_t delay, const std::string& channel) {
  // The cart functions get this read-only view; the writable `d` is passed on to the admin and
  // main menu callbacks alone.
  const Json& cd = d;
  if (orders_on(cd)) {
    if (token == TOKEN_ORDERS) {
      nav.to_top(jid);
      return {send_action(jid, my_orders_text(cd, jid), delay)};
    }
    if (token == TOKEN_CHECKOUT) {
      nav.to_top(jid);
      store.set_mode(jid, "");  // delivery or pickup is asked again
      return checkout(store, cd, jid, delay, channel);
    }
    if (token == TOKEN_CANCEL_CART) return cart_cancel(store, cd, jid, delay);
    if (token == TOKEN_REMOVE) return remove_question(store, cd, jid, delay, channel);
    // "#d:2" leaves "2" after the three-character prefix and removes the second line. Text that
    // does not parse becomes 0, and as lines count from 1, the removal question is asked again.
    if (token.starts_with("#d:")) {
      // Callers pass one or two digits; anything else names no line.
      const std::int64_t n = parse_whole_number(std::string_view(token).substr(3)).value_or(0);
      return remove_item(store, cd, jid, n, delay, channel);
    }
  }
  // The callback may be unset, so it is tested before the call. A missing or empty screen falls
  // through to the main menu.
  if (token == TOKEN_ADMIN && channel != "web" && nav.admin_open) {
    std::optional<std::string> screen = nav.admin_open(d, jid);
    if (screen && !screen->empty()) return {send_action(jid, *screen, delay)};
  }
  return nav.main_menu(d, jid, delay);
}

Actions remove_item(CartStore& store, const Json& d, const std::string& jid, std::int64_t n,
                    std::int64_t delay, const std::string& channel) {
  // The removed line is handed back, so its name is still at hand for the note after it has left
  // the cart.
  std::optional<CartItem> gone = store.remove_line(jid, n);
  if (!gone) return remove_question(store, d, jid, delay, channel);
  Actions out{send_action(
      jid, fill(setting_str(d, "item_removed_msg"), {FillArg("item", gone->name)}), delay)};
  // The follow-up always types for one second.
  Actions next = store.items(jid).empty()
                     ? Actions{send_action(jid, setting_str(d, "order_empty_msg"), 1)}
                     : checkout(store, d, jid, 1, channel);
  // The checkout may answer with a closed note or the delivery question instead of the summary, so
  // its actions are appended whatever they are.
  for (Json& a : next) out.push_back(std::move(a));
  return out;
}

Actions cart_cancel(CartStore& store, const Json& d, const std::string& jid, std::int64_t delay) {
  const bool had = store.cancel(jid);
  return {send_action(jid, setting_str(d, had ? "order_cancel_msg" : "order_empty_msg"), delay)};
}

std::optional<HoursGroup> closed_item(const Json& d, const std::vector<CartItem>& items) {
  static const Json kNoRule = Json::object();
  for (const CartItem& it : items) {
    const Json* rule = faq_by_id(d, it.id);
    HoursGroup h = order_hours_for(d, rule ? *rule : kNoRule);
    if (!hours_open(h)) return h;
  }
  return std::nullopt;
}

}  // namespace qv
