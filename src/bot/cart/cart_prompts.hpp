#pragma once
// The three prompts while a cart fills: what was added (with the next choices),
// how many pieces, and which line to take out.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "bot/cart/cart_store.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

// The most lines the removal poll lists (one more option goes back).
inline constexpr std::size_t REMOVE_POLL_LINES = 11;
// The most removal buttons, and the characters of a line's name on one.
inline constexpr std::size_t REMOVE_BUTTONS = 12;
inline constexpr std::size_t REMOVE_BUTTON_NAME_CHARS = 30;
// The most quick quantity choices.
inline constexpr std::int64_t QTY_CHOICES = 5;

// The largest quantity the order questions take for a rule: its `qty_max`
// within 1..99, 20 when it has none.
std::int64_t qty_limit(const Json& faq);

// The confirmation after the rule went into the cart; `items` are the cart's
// lines after the addition. Writes no order question.
Actions added_actions(const Json& d, const std::string& jid, const Json& faq,
                      const std::vector<CartItem>& items, std::int64_t delay,
                      const std::string& channel);

// Asks how many pieces of the rule; the order question waits at stage "qty".
Actions qty_question(CartStore& store, const Json& d, const std::string& jid, const Json& faq,
                     std::int64_t delay, const std::string& channel);

// Asks which line to remove (stage "remove"), or says the cart is empty.
Actions remove_question(CartStore& store, const Json& d, const std::string& jid, std::int64_t delay,
                        const std::string& channel);

}  // namespace qv
