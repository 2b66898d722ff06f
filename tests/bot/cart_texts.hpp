#pragma once
// Marked bot texts for the cart tests.
#include "base/json.hpp"

namespace qvtest {

// Bot texts that show which reply came and what was filled in.
inline qv::Json marked_texts() {
  return {{"order_ask_msg", "ADD {item}{price}?"},
          {"order_added_msg", "ADDED {item} {count} {subtotal}"},
          {"qty_ask_msg", "QTY *{item}* 1-{max}"},
          {"qty_max_msg", "MAX {item} {max}"},
          {"remove_ask_msg", "REMOVE?\n{items}"},
          {"item_removed_msg", "REMOVED {item}"},
          {"order_empty_msg", "EMPTY"},
          {"order_keep_msg", "KEEP"},
          {"order_cancel_msg", "CANCELLED"},
          {"order_closed_msg", "CLOSED {hours}"},
          {"order_summary_msg", "SUMMARY {items} | {subtotal} | {delivery} | {total} | {count}"},
          {"delivery_ask_msg", "HOW?\n*Rider* or _pickup_"},
          {"delivery_rider_label", "🚚 Delivery (rider)"},
          {"delivery_pickup_label", "🏪 Self service"},
          {"order_note_msg", "NOTE?"},
          {"order_done_msg", "DONE {id} {item} {note} {total}"}};
}

}  // namespace qvtest
