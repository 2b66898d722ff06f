/*
 * Keeps an account's orders in the "orders" list of its document and words them for customers.
 * order_add and order_set_status change a document whose transaction the caller holds, while
 * svc_order_update and svc_order_delete open one themselves. A state change can leave a website
 * notice waiting on the thread, which svc_order_update flushes only once its transaction has
 * returned.
 */
#include "shop/orders.hpp"

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "shop/money.hpp"
#include "shop/outgoing.hpp"
#include "shop/records.hpp"
#include "store/database.hpp"
#include "store/members.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

std::string field_text(const Json& rec, const char* key) {
  return rec.is_object() ? text_or_empty(rec.value(key, Json())) : std::string();
}

// The empty result doubles as "not a state": is_order_state tests for it, so a row of ORDER_STATES
// without an icon would not count as a state.
std::string_view order_icon(std::string_view state) {
  for (const auto& s : ORDER_STATES)
    if (s.state == state) return s.icon;
  return {};
}

// The cart fields of an order, added after the base fields.
void add_cart_fields(const Json& d, Json& o, const Json& items, std::string_view mode) {
  CartTotals t = cart_totals(d, items, mode);
  Json lines = Json::array();
  std::string names;
  for (const Json& it : items) {
    std::int64_t qty = cart_qty(it);
    std::string name = field_text(it, "name");
    Json line = Json::object();
    line["name"] = name;
    line["qty"] = qty;
    line["price"] = price_value(it.is_object() ? it.value("price", Json()) : Json());
    line["currency"] = field_text(it, "cur");
    line["rule_id"] = field_text(it, "id");
    lines.push_back(std::move(line));
    if (!names.empty()) names += ", ";
    names += name;
    if (qty > 1) names += " x" + std::to_string(qty);
  }
  // A single number can stand for the order only when there is at most one sum. With totals in two
  // currencies, total is 0.0 and currency is empty, while totals still holds both.
  bool one_sub = t.sums.size() <= 1, one_tot = t.totals.size() <= 1;
  std::string total_text = sums_text(d, t.totals);
  // The names must stay in front of the first " | ", since order_set_status cuts there to name the
  // goods in the customer's notice.
  std::string cart_line = names + " | Total " + total_text;
  if (!mode.empty())
    cart_line += " | " + text_of(setting(d, mode == "pickup" ? "delivery_pickup_label"
                                                             : "delivery_rider_label"));
  o["item"] = cart_line;
  o["items"] = std::move(lines);
  o["subtotal"] = one_sub && !t.sums.empty() ? t.sums.entries().front().second : 0.0;
  o["delivery"] = t.delivery;
  o["total"] = one_tot && !t.totals.empty() ? t.totals.entries().front().second : 0.0;
  o["totals"] = t.totals.to_json();
  o["currency"] = !one_tot           ? std::string()
                  : t.totals.empty() ? shop_currency(d)
                                     : t.totals.entries().front().first;
  o["total_text"] = total_text;
  o["delivery_mode"] = mode;
}

}  // namespace

bool is_order_state(std::string_view s) { return !order_icon(s).empty(); }

bool orders_on(const Json& d) { return truthy(setting(d, "orders_enabled")); }

std::string order_add(Json& d, std::string_view jid, const Json& faq, const Json& note,
                      std::string_view channel, const Json& items, std::string_view mode) {
  // The number comes from a stored counter, not from the list's length, so deleting an order does
  // not free its number.
  std::string id = "O-" + next_record_number(d, "order_seq");
  const Json* member = member_of(static_cast<const Json&>(d), jid);
  std::string name = member ? field_text(*member, "name") : "";
  std::string mobile = member ? field_text(*member, "mobile_number") : "";
  std::string question = field_text(faq, "question");
  std::string now = fmt_datetime();

  Json o = Json::object();
  o["id"] = id;
  o["jid"] = jid;
  o["name"] = name;
  o["phone"] = !mobile.empty() ? mobile : phone_of_jid(jid);
  o["item"] = question;
  o["rule_id"] = field_text(faq, "id");
  o["note"] = cut_chars(text_or_empty(note), ORDER_NOTE_CHARS);
  o["status"] = "pending";
  o["channel"] = channel;
  o["created"] = now;
  o["updated"] = now;
  o["admin_note"] = "";
  // Must follow the base fields, because the cart line replaces the question in item. A plain
  // order gets no total or currency keys.
  if (items.is_array() && !items.empty()) add_cart_fields(d, o, items, mode);
  front_insert(d, "orders", std::move(o));
  // front_insert has just made sure this is a list. The newest stands first, so cutting from the
  // end drops the oldest: the 3001st order pushes one out.
  Json& orders = d["orders"];
  if (orders.size() > ORDERS_CAP)
    orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(ORDERS_CAP), orders.end());
  bump_stat(d, "orders");
  log_activity("New order " + id + ": " + question + " by " +
               (!name.empty() ? name : std::string(jid)));
  return id;
}

SvcResult order_set_status(Json& d, std::string_view oid, const Json& status,
                           const Json& admin_note) {
  Json* o = find_record(d, "orders", oid);
  if (!o) return {false, tr("m_order_missing")};
  // Read before the new state is written; afterwards old would equal st and no notice would go
  // out.
  std::string old = field_text(*o, "status");
  std::string st = status.is_string() ? status.get<std::string>() : std::string();
  if (is_order_state(st)) (*o)["status"] = st;
  if (!admin_note.is_null())
    (*o)["admin_note"] = cut_chars(text_of(admin_note), ORDER_ADMIN_NOTE_CHARS);
  (*o)["updated"] = fmt_datetime();
  // Pending to completed tells the customer, completed to completed stays silent, and completed to
  // cancelled tells them again.
  if ((st == "completed" || st == "cancelled") && st != old) {
    std::string item = field_text(*o, "item");
    // "Tea x2, Cake | Total 9" becomes "Tea x2, Cake". Text without the separator is kept whole,
    // because find then gives npos.
    item = item.substr(0, item.find(" | "));
    std::string key = st == "completed" ? "order_completed_msg" : "order_cancelled_msg";
    notify_customer(d, field_text(*o, "jid"),
                    fill(text_of(setting(d, key)), {{"id", std::string(oid)}, {"item", item}}));
  }
  log_activity("Order " + std::string(oid) + ": " +
               (truthy(status) ? text_of(status) : std::string("note")));
  return {true, tr("m_order_saved")};
}

SvcResult svc_order_update(std::string_view oid, const Json& status, const Json& admin_note) {
  // Made before the transaction so that its mark lies below any notice the change adds; if tx
  // throws, the destructor drops those notices.
  WebPendingGuard pending;
  SvcResult r = DB().tx([&](Json& d) { return order_set_status(d, oid, status, admin_note); });
  pending.flush();
  return r;
}

SvcResult svc_order_delete(std::string_view oid) {
  bool found = DB().tx([&](Json& d) {
    if (!find_record(d, "orders", oid)) return false;
    // Every record with this id is left out, not just the first. The moves leave hollow entries in
    // the old list, so it has to be replaced as a whole.
    Json rest = Json::array();
    for (Json& o : d["orders"])
      if (!record_has_id(o, oid)) rest.push_back(std::move(o));
    d["orders"] = std::move(rest);
    return true;
  });
  if (!found) return {false, tr("m_order_missing")};
  log_activity("Order " + std::string(oid) + " deleted");
  return {true, tr("m_order_deleted")};
}

std::string my_orders_text(const Json& d, std::string_view jid) {
  std::string lines;
  std::size_t shown = 0;
  auto it = d.find("orders");
  if (it != d.end() && it->is_array()) {
    for (const Json& o : *it) {
      if (shown == MY_ORDERS_SHOWN) break;
      // Skipped records do not count towards MY_ORDERS_SHOWN, so other customers' orders in
      // between do not shorten the list.
      if (!o.is_object() || !o.contains("jid") || !o["jid"].is_string() || o["jid"] != jid)
        continue;
      std::string status = field_text(o, "status");
      if (status.empty()) status = "pending";
      std::string line = "*" + field_text(o, "id") + "* · " + field_text(o, "item") + " · " +
                         std::string(order_icon(status)) + " " + tr("ost_" + status) + " · " +
                         cut_chars(field_text(o, "created"), 10);
      // shown is still 0 at the first order, so line breaks go only between orders.
      if (shown++) lines += "\n";
      lines += line;
    }
  }
  if (shown == 0) return text_of(setting(d, "no_orders_msg"));
  return trim(text_of(setting(d, "my_orders_label"))) + "\n\n" + lines;
}

}  // namespace qv
