#pragma once
// The order offer after the answer of an orderable rule: "add this item?" joins
// the answer (or follows it as a poll) and the customer's next message is read
// as the reply to it; outside the rule's order hours the answer gets the closed
// note instead.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "bot/cart/cart_store.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

// `actions` with the offer (or the closed note) added; unchanged when the rule is
// not orderable, ordering is off, the sender is no member or there is no answer.
// Reads `d` only; writes the customer's order question at stage "add".
Actions order_offer(CartStore& store, const Json& d, const std::string& jid, const Json& faq,
                    Actions actions, const std::string& channel);
// The "add this item?" question alone, asked again (stage "add" opened afresh);
// nullopt when the item may not be ordered now.
std::optional<Actions> offer_again(CartStore& store, const Json& d, const std::string& jid,
                                   const Json& faq, std::int64_t delay, const std::string& channel);

}  // namespace qv
