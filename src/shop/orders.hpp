#pragma once
// Orders the bot records from a customer's cart (O-0001, O-0002, ... per
// account, newest first, at most ORDERS_CAP kept), their states, the staff
// services, the customer's notice on completion or cancellation, and the
// customer's own order list.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

struct OrderState {
  std::string_view state;
  std::string_view icon;  // in the customer's order list
};
inline constexpr std::array<OrderState, 3> ORDER_STATES{{
    {"pending", "⏳"},
    {"completed", "✅"},
    {"cancelled", "❌"},
}};
bool is_order_state(std::string_view s);

inline constexpr std::size_t ORDERS_CAP = 3000;
inline constexpr std::size_t ORDER_NOTE_CHARS = 1000;
inline constexpr std::size_t ORDER_ADMIN_NOTE_CHARS = 2000;
inline constexpr std::size_t MY_ORDERS_SHOWN = 10;

// Whether ordering is on.
bool orders_on(const Json& d);

// Records a new order at the front of d["orders"] and returns its id. `faq` is
// the ordered rule (only its question and id are read; null allowed), `items`
// the cart entries {id, name, qty, price, cur} (null or empty: a plain order),
// `mode` the delivery choice ("delivery", "pickup" or ""). Inside the caller's
// transaction.
std::string order_add(Json& d, std::string_view jid, const Json& faq, const Json& note,
                      std::string_view channel, const Json& items = nullptr,
                      std::string_view mode = {});

// Changes an order's state and/or staff note inside the caller's transaction; a
// move into completed or cancelled from another state tells the customer.
SvcResult order_set_status(Json& d, std::string_view oid, const Json& status,
                           const Json& admin_note = nullptr);

// Staff services on the current account; they open their own transaction.
[[nodiscard]] SvcResult svc_order_update(std::string_view oid, const Json& status = nullptr,
                                         const Json& admin_note = nullptr);
[[nodiscard]] SvcResult svc_order_delete(std::string_view oid);

// The customer's newest orders as the bot sends them ("#o").
std::string my_orders_text(const Json& d, std::string_view jid);

}  // namespace qv
