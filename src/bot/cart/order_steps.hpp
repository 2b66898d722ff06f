#pragma once
// The order dialogue: the customer's next message read as the answer to the open
// order question (add, quantity, remove, delivery, summary, note) until the order
// is placed from the cart. Also the cart and order parts the handling chain uses.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "bot/cart/cart_edits.hpp"
#include "bot/cart/cart_store.hpp"
#include "bot/chain/neighbours.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

// Answers delivery by a rider, and pickup by the customer.
inline constexpr std::array<std::string_view, 7> RIDER_WORDS{
    "delivery", "rider", "deliver", "home delivery", "ghar", "1", "#v"};
inline constexpr std::array<std::string_view, 10> PICKUP_WORDS{
    "self",     "self service", "pickup", "pick up", "khud", "khud le jayenge",
    "takeaway", "take away",    "2",      "#p"};
// Answers to the note question that cancel the cart.
inline constexpr std::array<std::string_view, 3> NOTE_CANCEL_WORDS{"cancel", "cancel order",
                                                                   "order cancel"};

// The customer's message as the answer to `ow`, the open order question (as
// stored when the chain read it). The reply's actions, or nullopt when the
// message is no answer to it (or the question has expired): the chain then goes
// on as if none were open. Runs inside the chain's transaction; places the order
// into `d`.
std::optional<Actions> order_step(CartStore& store, Json& d, const std::string& jid,
                                  const OrderWait& ow, const std::string& text, std::int64_t delay);

// After order_step took no answer from the message: a yes/no question ("add"
// and "summary") asked once more, the cart kept, when the message is neither
// yes, no nor a cancel and the chain's later steps would not make anything of
// it (`understood`, asked last). A customer who types the address at the
// summary gets the summary again; a second such message in a row goes on.
std::optional<Actions> order_reask(CartStore& store, Json& d, const std::string& jid,
                                   const OrderWait& ow, const std::string& text, std::int64_t delay,
                                   const std::function<bool()>& understood);

// The cart and order steps as the handling chain calls them.
class CartOrderSteps : public CartSteps {
 public:
  CartOrderSteps(CartStore::Access trackers, CartNav nav)
      : store_(std::move(trackers)), nav_(std::move(nav)) {}
  // Bound to a brain: its trackers, its menus and its admin chat (looked up at
  // each call, so parts swapped later are used).
  explicit CartOrderSteps(BotBrain& brain);

  std::optional<Actions> order_step(Json& d, const std::string& jid, const OrderWait& ow,
                                    const std::string& text, std::int64_t delay) override;
  std::optional<Actions> order_reask(Json& d, const std::string& jid, const OrderWait& ow,
                                     const std::string& text, std::int64_t delay,
                                     const std::function<bool()>& understood) override;
  std::vector<CartItem> cart_add(Json& d, const std::string& jid, const Json& faq,
                                 const std::string& channel, std::int64_t qty) override;
  std::vector<CartItem> cart_items(const std::string& jid) override;
  Actions extra_token(Json& d, const std::string& jid, const std::string& token, std::int64_t delay,
                      const std::string& channel) override;
  Actions order_offer(const Json& d, const std::string& jid, const Json& faq, Actions actions,
                      const std::string& channel) override;

  CartStore& store() { return store_; }

 private:
  CartStore store_;
  CartNav nav_;
};

}  // namespace qv
