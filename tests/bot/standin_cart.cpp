/*
 * Keeps one cart per customer and runs the questions around it. A rule's answer passes through
 * order_offer, which appends the order question and notes a wait; order_step later settles that
 * wait with the customer's text and fills the cart through cart_add. Cart tokens come in by
 * extra_token instead, which reads the cart before serving those that need items. Carts and waits
 * live in the brain's trackers under the customer's jid and are changed inside the callbacks
 * handed to it.
 */
#include "base/clock.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/chain.hpp"
#include "bot/chain/words.hpp"
#include "bot/standin_steps.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "shop/money.hpp"
#include "shop/orders.hpp"
#include "shop/records.hpp"
#include "store/members.hpp"

namespace qv {

namespace {

// Seconds with a fraction (1500 ms gives 1.5), the unit of the since stamps and of the timeouts
// they are compared with.
double now_s() { return static_cast<double>(now_ms()) / 1000.0; }

// Counts pieces, not lines: 2 of one item and 3 of another give 5.
std::int64_t pieces(const std::vector<CartItem>& items) {
  std::int64_t n = 0;
  for (const CartItem& it : items) n += it.qty;
  return n;
}

// Numbering starts at 1 because extra_token takes the same numbers back in a remove token.
std::string item_lines(const std::vector<CartItem>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += "\n";
    out += std::to_string(i + 1) + ". " + items[i].name + " x" + std::to_string(items[i].qty);
  }
  return out;
}

}  // namespace

// Returns nullopt when it has no reply for the text, even where it has changed the cart or the
// wait. drop erases the stored wait before ow.faq and ow.channel are read, so ow must be a copy,
// not a reference into the trackers.
std::optional<Actions> StandInCart::order_step(Json& d, const std::string& jid, const OrderWait& ow,
                                               const std::string& text, std::int64_t delay) {
  auto drop = [&] { brain_.trackers([&](Trackers& t) { t.order_wait.erase(jid); }); };
  if (now_s() - ow.since > BotBrain::ORDER_TIMEOUT) {
    drop();
    return std::nullopt;
  }
  const std::string low = to_lower(trim(text));
  auto added = [&](std::int64_t qty) {
    std::vector<CartItem> items = cart_add(d, jid, ow.faq, ow.channel, qty);
    return Actions{send_action(jid,
                               fill(setting_text(d, "order_added_msg"),
                                    {FillArg("item", Json(rule_field(ow.faq, "question"))),
                                     FillArg("count", Json(pieces(items)))}),
                               delay)};
  };
  if (ow.stage == "qty") {
    drop();
    std::optional<int> n = qty_number(low);
    if (!n) {
      // Text that is no quantity still counts as wanting the item: one piece goes in, and the text
      // itself gets no reply here.
      cart_add(d, jid, ow.faq, ow.channel, 1);
      return std::nullopt;
    }
    return added(*n);
  }
  if (ow.stage == "add" && word_in(NO_WORDS, low)) {
    drop();
    return Actions{send_action(jid, setting_text(d, "order_keep_msg"), delay)};
  }
  if (ow.stage == "add" && word_in(YES_WORDS, low)) {
    drop();
    return added(1);
  }
  // An unclear text at the add stage, or a text at the summary or remove stage, ends here with the
  // wait kept.
  return std::nullopt;
}

// Returns a copy of the whole cart after the change. Two adds share a line only when id and name
// both match, so a renamed rule opens a second line.
std::vector<CartItem> StandInCart::cart_add(Json& d, const std::string& jid, const Json& faq,
                                            const std::string& channel, std::int64_t qty) {
  const auto priced = item_price(d, faq);
  const double price = priced.first;
  const std::string cur = priced.second;
  const std::string id = rule_field(faq, "id");
  const std::string name = rule_field(faq, "question");
  const double at = now_s();
  return brain_.trackers([&](Trackers& t) {
    CartRecord& c = t.cart[jid];
    // A cart idle for longer than CART_TIMEOUT is emptied first, or its old items would return
    // with the new one. Adding renews the stamp below; removing an item does not.
    if (at - c.since > BotBrain::CART_TIMEOUT) c = CartRecord{};
    c.since = at;
    c.channel = channel;
    for (CartItem& it : c.items)
      if (it.id == id && it.name == name) {
        // The cap is per line: 98 pieces plus 3 make 101 and are cut to 99. The newly read price
        // and currency then apply to the pieces already there too.
        it.qty = std::min<std::int64_t>(it.qty + qty, 99);
        it.price = price;
        it.cur = cur;
        return c.items;
      }
    // A new line is held to 1..99, so 0 becomes 1 and 120 becomes 99.
    c.items.push_back(CartItem{id, name, price, cur, std::clamp<std::int64_t>(qty, 1, 99)});
    return c.items;
  });
}

std::vector<CartItem> StandInCart::cart_items(const std::string& jid) {
  const double at = now_s();
  // The return type is spelled out because the empty braces below give the compiler nothing to
  // deduce it from.
  return brain_.trackers([&](Trackers& t) -> std::vector<CartItem> {
    auto it = t.cart.find(jid);
    if (it == t.cart.end()) return {};
    if (at - it->second.since > BotBrain::CART_TIMEOUT) {
      t.cart.erase(it);
      return {};
    }
    return it->second.items;
  });
}

// The order of the checks matters: the admin token works with orders switched off, the orders list
// and the cancel work on an empty cart, and whatever comes after them needs items.
Actions StandInCart::extra_token(Json& d, const std::string& jid, const std::string& token,
                                 std::int64_t delay, const std::string& channel) {
  MenuSteps& menus = *brain_.parts().menus;
  const Json& cd = d;
  if (token == TOKEN_ADMIN) {
    if (channel != "web")
      if (std::optional<std::string> first = brain_.parts().admin->open(d, jid))
        return {send_action(jid, *first, delay)};
    return menus.menu_actions(d, jid, delay);
  }
  if (!orders_on(cd)) return menus.menu_actions(d, jid, delay);
  if (token == TOKEN_ORDERS) {
    menus.set_ctx(jid, "");
    return {send_action(jid, my_orders_text(cd, jid), delay)};
  }
  if (token == TOKEN_CANCEL_CART) {
    brain_.trackers([&](Trackers& t) {
      t.cart.erase(jid);
      t.order_wait.erase(jid);
    });
    return {send_action(jid, setting_text(cd, "order_cancel_msg"), delay)};
  }
  std::vector<CartItem> items = cart_items(jid);
  if (items.empty()) return {send_action(jid, setting_text(cd, "order_empty_msg"), delay)};
  if (token == TOKEN_CHECKOUT) {
    menus.set_ctx(jid, "");
    const double at = now_s();
    brain_.trackers([&](Trackers& t) {
      t.order_wait[jid] = OrderWait{Json::object(), "summary", at, channel};
    });
    return {send_action(
        jid,
        fill(setting_text(cd, "order_summary_msg"),
             {FillArg("items", Json(item_lines(items))), FillArg("count", Json(pieces(items)))}),
        delay)};
  }
  if (token == TOKEN_REMOVE) {
    const double at = now_s();
    brain_.trackers([&](Trackers& t) {
      t.order_wait[jid] = OrderWait{Json::object(), "remove", at, channel};
    });
    return {send_action(
        jid, fill(setting_text(cd, "remove_ask_msg"), {FillArg("items", Json(item_lines(items)))}),
        delay)};
  }
  if (is_remove_item_token(token)) {
    const auto n = static_cast<std::size_t>(digit_number(token.substr(3)));
    std::string name;
    // The number is checked and the item erased in one callback, against the stored cart and not
    // the copy read above. "#d:2" leaves "2" after substr(3), which erases index 1.
    brain_.trackers([&](Trackers& t) {
      auto it = t.cart.find(jid);
      // The test for n < 1 must come first: n is unsigned, so n - 1 would wrap round at 0.
      if (it == t.cart.end() || n < 1 || n > it->second.items.size()) return;
      name = it->second.items[n - 1].name;
      it->second.items.erase(it->second.items.begin() + static_cast<std::ptrdiff_t>(n - 1));
    });
    if (name.empty()) return {send_action(jid, setting_text(cd, "order_empty_msg"), delay)};
    return {send_action(
        jid, fill(setting_text(cd, "item_removed_msg"), {FillArg("item", Json(name))}), delay)};
  }
  return menus.menu_actions(d, jid, delay);
}

Actions StandInCart::order_offer(const Json& d, const std::string& jid, const Json& faq,
                                 Actions actions, const std::string& channel) {
  // With no answer to follow, a rule not marked orderable, orders off or no member, the actions go
  // back unchanged and no wait is noted.
  if (actions.empty() || !truthy(faq.value("orderable", Json())) || !orders_on(d) ||
      !member_of(d, jid))
    return actions;
  const double at = now_s();
  brain_.trackers([&](Trackers& t) {
    t.order_wait[jid] = OrderWait{Json(faq), "add", at, channel};
  });
  const auto [price, cur] = item_price(d, faq);
  actions.push_back(send_action(
      jid,
      fill(setting_text(d, "order_ask_msg"), {FillArg("item", Json(rule_field(faq, "question"))),
                                              FillArg("price", Json(money(d, price, cur)))}),
      0));
  return actions;
}

}  // namespace qv
