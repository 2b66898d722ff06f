#pragma once
// The checkout: the order summary with its totals and the question whether to
// place the order, after the checks that may answer in its place (empty cart,
// an item outside its order hours, delivery or pickup not chosen yet).
#include <cstdint>
#include <string>

#include "base/json.hpp"
#include "bot/cart/cart_store.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

// The `{delivery}` line of the summary for a delivery mode and charge.
std::string delivery_line(const Json& d, const std::string& mode, double charge);

// The checkout reply; a shown summary leaves the order question at "summary".
Actions checkout(CartStore& store, const Json& d, const std::string& jid, std::int64_t delay,
                 const std::string& channel);

}  // namespace qv
