#pragma once
// The customers' shopping carts and open order questions: memory only, kept in
// the brain's trackers and changed only under its tracker lock. A cart lives
// CART_TIMEOUT seconds after its last addition; every operation hands out copies,
// so callers format and total the lines after the lock is gone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "bot/chain/trackers.hpp"

namespace qv {

// Wall-clock epoch seconds with the milliseconds as fraction (the clock in force).
double epoch_seconds();
// Whether more than `limit` seconds have passed since `since` (exactly `limit` is
// not), judged in whole milliseconds so a stored fraction never tips the edge.
bool older_than(double since, double limit);

// Pieces in the lines: the sum of their quantities.
std::int64_t cart_pieces(const std::vector<CartItem>& items);
// The lines as the totals and order records read them: [{id, name, price, cur, qty}].
Json cart_items_json(const std::vector<CartItem>& items);

class CartStore {
 public:
  // Runs the function under the brain's tracker lock (not re-entrant: the
  // function does map work only).
  using Access = std::function<void(const std::function<void(Trackers&)>&)>;

  explicit CartStore(Access access) : access_(std::move(access)) {}

  // The cart's lines; a stale cart is dropped first (its order question stays).
  std::vector<CartItem> items(const std::string& jid);
  // Puts `qty` pieces of the rule into the cart (a stale cart starts afresh) and
  // returns every line after the change. A line of the same rule id and question
  // grows, held to the rule's quantity limit; its price follows the rule's.
  std::vector<CartItem> add(const Json& d, const std::string& jid, const Json& faq,
                            const std::string& channel, std::int64_t qty = 1);

  // Delivery choice of the cart ("delivery", "pickup" or ""); the cart's age
  // plays no part. Setting it without a cart stores nothing.
  std::string mode(const std::string& jid);
  void set_mode(const std::string& jid, const std::string& mode);

  // The customer's open order question: a new one replaces the old.
  void set_wait(const std::string& jid, OrderWait wait);
  // Opens the question `stage` now; `faq` is a copy of the rule it concerns
  // (empty for the questions about the whole cart).
  void ask(const std::string& jid, const std::string& stage, const std::string& channel,
           Json faq = Json::object());
  void drop_wait(const std::string& jid);
  // A wrong answer asks again: the question's age counts from now.
  void renew_wait(const std::string& jid);
  // Marks the open question as asked a second time.
  void mark_asked_again(const std::string& jid);

  // Takes line n (from 1) out of the cart, dropping a cart left empty; the order
  // question goes in every case. The removed line, or nullopt when there was none.
  std::optional<CartItem> remove_line(const std::string& jid, std::int64_t n);
  // Drops the cart and the order question; whether a cart was there.
  bool cancel(const std::string& jid);
  // Drops the cart alone (the order was placed).
  void drop_cart(const std::string& jid);

 private:
  template <class F>
  auto with(F&& fn) {
    using R = decltype(fn(std::declval<Trackers&>()));
    if constexpr (std::is_void_v<R>) {
      access_([&](Trackers& t) { fn(t); });
    } else {
      std::optional<R> out;
      access_([&](Trackers& t) { out.emplace(fn(t)); });
      return std::move(*out);
    }
  }

  Access access_;
};

}  // namespace qv
