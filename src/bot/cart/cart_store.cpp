/*
 * Keeps one cart and one open order question per customer, in two tracker maps keyed by jid. Each
 * method does its map work in a single lambda run by with(), and no lambda calls another store
 * method, because the lock is not re-entrant. Carts expire lazily: items and add check the age,
 * the other methods do not. Questions never expire here; order_step judges their age.
 */
#include "bot/cart/cart_store.hpp"

#include <algorithm>
#include <cmath>

#include "base/clock.hpp"
#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "rules/rule_tree.hpp"
#include "shop/money.hpp"

namespace qv {

namespace {

// The most pieces of one line: the rule's own limit when it asks for a quantity.
std::int64_t line_limit(const Json& faq) {
  // Without qty_ask the rule's qty_max is ignored and the line may grow to 99.
  if (faq.is_object() && truthy(faq.value("qty_ask", Json())))
    return clamp_int(faq.value("qty_max", Json()), 99, 1, 99);
  return 99;
}

// The age counts from the last add; reading the cart or choosing delivery does not renew it.
bool stale(const CartRecord& c) { return older_than(c.since, BotBrain::CART_TIMEOUT); }

}  // namespace

double epoch_seconds() { return static_cast<double>(now_ms()) / 1000.0; }

// A time that is not finite counts as expired, so a broken value cannot keep an entry alive. With
// since 100.0 and limit 60, a clock at 160.000 gives 60000 > 60000, false; at 160.001 it is true.
// A since in the future gives a negative age and is not expired.
bool older_than(double since, double limit) {
  if (!std::isfinite(since)) return true;
  const auto since_ms = static_cast<std::int64_t>(std::llround(since * 1000.0));
  const auto limit_ms = static_cast<std::int64_t>(std::llround(limit * 1000.0));
  return now_ms() - since_ms > limit_ms;
}

// A quantity of zero or less counts as one piece: lines of 2, 0 and 3 make 6.
std::int64_t cart_pieces(const std::vector<CartItem>& items) {
  std::int64_t n = 0;
  for (const CartItem& it : items) n += it.qty > 0 ? it.qty : 1;
  return n;
}

Json cart_items_json(const std::vector<CartItem>& items) {
  Json out = Json::array();
  for (const CartItem& it : items)
    out.push_back(Json{
        {"id", it.id}, {"name", it.name}, {"price", it.price}, {"cur", it.cur}, {"qty", it.qty}});
  return out;
}

std::vector<CartItem> CartStore::items(const std::string& jid) {
  return with([&](Trackers& t) {
    auto it = t.cart.find(jid);
    if (it == t.cart.end()) return std::vector<CartItem>{};
    // Checked and erased under the same lock hold, so an addition cannot slip in between and be
    // lost.
    if (stale(it->second)) {
      t.cart.erase(it);
      return std::vector<CartItem>{};
    }
    return it->second.items;
  });
}

std::vector<CartItem> CartStore::add(const Json& d, const std::string& jid, const Json& faq,
                                     const std::string& channel, std::int64_t qty) {
  // Everything read from the document and the rule before the lock.
  // Named values, not a structured binding: the lambda below captures them.
  auto priced = item_price(d, faq);
  const double price = priced.first;
  const std::string cur = std::move(priced.second);
  const std::string id = rule_field(faq, "id");
  const std::string name = rule_field(faq, "question");
  const std::int64_t limit = line_limit(faq);
  const double now = epoch_seconds();
  return with([&](Trackers& t) {
    auto found = t.cart.find(jid);
    // A stale record is replaced whole, so its old lines and delivery choice do not carry over; a
    // live cart keeps both.
    if (found == t.cart.end() || stale(found->second))
      found = t.cart.insert_or_assign(jid, CartRecord{}).first;
    CartRecord& c = found->second;
    c.since = now;
    c.channel = channel;
    // Id and name must both match: a rule whose question was reworded gets a new line, and the old
    // line keeps its name and price.
    auto line = std::find_if(c.items.begin(), c.items.end(),
                             [&](const CartItem& it) { return it.id == id && it.name == name; });
    if (line != c.items.end()) {
      // Both terms held to the limit first, so the sum can never overflow.
      const std::int64_t more = std::clamp<std::int64_t>(qty, 0, limit);
      // With limit 5, a line of 4 and qty 3 this gives min(5, 4 + 3) = 5. A line above a limit
      // lowered since shrinks to it, and a negative qty adds nothing.
      line->qty = std::min(limit, std::min(line->qty, limit) + more);
      line->price = price;
      line->cur = cur;
    } else {
      c.items.push_back(CartItem{id, name, price, cur, std::max<std::int64_t>(qty, 1)});
    }
    return c.items;
  });
}

// An empty string means either no cart or no choice made yet.
std::string CartStore::mode(const std::string& jid) {
  return with([&](Trackers& t) {
    auto it = t.cart.find(jid);
    return it == t.cart.end() ? std::string() : it->second.mode;
  });
}

void CartStore::set_mode(const std::string& jid, const std::string& mode) {
  with([&](Trackers& t) {
    auto it = t.cart.find(jid);
    // Found rather than indexed, because indexing would create an empty cart for a customer who
    // has none.
    if (it != t.cart.end()) it->second.mode = mode;
  });
}

void CartStore::set_wait(const std::string& jid, OrderWait wait) {
  with([&](Trackers& t) { t.order_wait.insert_or_assign(jid, std::move(wait)); });
}

void CartStore::ask(const std::string& jid, const std::string& stage, const std::string& channel,
                    Json faq) {
  // Starts from a fresh record, so nothing of an earlier question, such as its asked_again mark,
  // carries over.
  OrderWait wait;
  wait.faq = std::move(faq);
  wait.stage = stage;
  wait.since = epoch_seconds();
  wait.channel = channel;
  set_wait(jid, std::move(wait));
}

void CartStore::drop_wait(const std::string& jid) {
  with([&](Trackers& t) { t.order_wait.erase(jid); });
}

// Only the time changes; stage, rule and channel stay, so the next message is read as an answer to
// the same question.
void CartStore::renew_wait(const std::string& jid) {
  const double now = epoch_seconds();
  with([&](Trackers& t) {
    auto it = t.order_wait.find(jid);
    if (it != t.order_wait.end()) it->second.since = now;
  });
}

void CartStore::mark_asked_again(const std::string& jid) {
  with([&](Trackers& t) {
    auto it = t.order_wait.find(jid);
    if (it != t.order_wait.end()) it->second.asked_again = true;
  });
}

std::optional<CartItem> CartStore::remove_line(const std::string& jid, std::int64_t n) {
  return with([&](Trackers& t) {
    std::optional<CartItem> gone;
    auto it = t.cart.find(jid);
    if (it != t.cart.end()) {
      std::vector<CartItem>& lines = it->second.items;
      if (n >= 1 && n <= static_cast<std::int64_t>(lines.size())) {
        auto at = lines.begin() + (n - 1);
        // Moved out before the erase, which overwrites or destroys the element.
        gone = std::move(*at);
        lines.erase(at);
      }
      if (lines.empty()) t.cart.erase(it);
    }
    t.order_wait.erase(jid);
    return gone;
  });
}

// Both maps change under one lock hold, so nobody sees the cart gone with its question still open.
bool CartStore::cancel(const std::string& jid) {
  return with([&](Trackers& t) {
    t.order_wait.erase(jid);
    return t.cart.erase(jid) > 0;
  });
}

// Leaves any open question alone; order_step has already dropped it when place_order gets here.
void CartStore::drop_cart(const std::string& jid) {
  with([&](Trackers& t) { t.cart.erase(jid); });
}

}  // namespace qv
