#pragma once
// The order and cart tokens ("#o", "#k", "#x", "#d", "#d:N", "#a") and the three
// cart edits they and the order steps share: removing a line, cancelling the
// cart, and finding a line that may not be ordered at this hour.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "bot/cart/cart_store.hpp"
#include "bot/chain/reply.hpp"
#include "shop/hours.hpp"

namespace qv {

// What the tokens need of the menus and the WhatsApp admin chat.
struct CartNav {
  // Puts the customer's menu level back to the top.
  std::function<void(const std::string& jid)> to_top;
  // The main menu.
  std::function<Actions(Json& d, const std::string& jid, std::int64_t delay)> main_menu;
  // The admin panel's first screen for a WhatsApp admin; nullopt for anyone else.
  std::function<std::optional<std::string>(Json& d, const std::string& jid)> admin_open;
};

// The reply to one token; the main menu for any other token, for the order
// tokens while ordering is off, and for "#a" where the panel does not open.
Actions extra_token(CartStore& store, const CartNav& nav, Json& d, const std::string& jid,
                    const std::string& token, std::int64_t delay, const std::string& channel);

// Removes line n (from 1): the removal note and then the checkout, or the
// removal question again when there is no such line.
Actions remove_item(CartStore& store, const Json& d, const std::string& jid, std::int64_t n,
                    std::int64_t delay, const std::string& channel);

// Drops the cart and the order question.
Actions cart_cancel(CartStore& store, const Json& d, const std::string& jid, std::int64_t delay);

// The order hours of the first line, in cart order, that may not be ordered now
// (a deleted rule is judged by the shop's hours); nullopt when all may.
std::optional<HoursGroup> closed_item(const Json& d, const std::vector<CartItem>& items);

}  // namespace qv
