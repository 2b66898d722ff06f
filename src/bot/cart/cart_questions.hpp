#pragma once
// The two questions before an order from the cart is placed: delivery or pickup,
// and a note to the order.
#include <cstdint>
#include <string>

#include "base/json.hpp"
#include "bot/cart/cart_store.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

// Delivery or pickup, with a cancel choice; the order question waits at stage
// "delivery" (replacing any other).
Actions delivery_question(CartStore& store, const Json& d, const std::string& jid,
                          std::int64_t delay, const std::string& channel);

// Anything to add to the order? With skip (and, in a poll, cancel). Touches no
// order question: the caller has set stage "note".
Actions note_question(const Json& d, const std::string& jid, std::int64_t delay,
                      const std::string& channel);

}  // namespace qv
