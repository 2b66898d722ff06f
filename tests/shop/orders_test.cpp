/*
 * Follows an order from order_add, which numbers it and stores it at the front of the list,
 * through staff updates and deletion to the customer's own list. With cart items the record also
 * gets totals and a summary line. Updates run through svc_order_update, which changes the stored
 * record and, on a move into completed or cancelled, sends a notice to the outgoing queue or the
 * website callback. Each test works on the fixture's account and reads snapshots of it.
 */
#include "shop/orders.hpp"

#include <gtest/gtest.h>

#include "records/settings_lookup.hpp"
#include "shop/outgoing.hpp"
#include "shop_fixture.hpp"

namespace qv {
namespace {

const char* kStranger = "923001234567:7@s.whatsapp.net";
const char* kMember = "923335550000@s.whatsapp.net";

// The rule behind an order: its question becomes the item text and its id the rule_id.
const Json kTea = {{"id", "r1aa0001"}, {"question", "Tea"}};

class Orders : public ::testing::Test {
 protected:
  // The templates use {item} so that the notices show which item text is filled in. The spaces
  // around "My orders" are deliberate: the list heading is expected without them.
  Orders() {
    fx.acc.db().tx([](Json& d) {
      d["registered_users"].push_back(
          Json{{"jid", kMember}, {"name", "Sara"}, {"mobile_number", "+923335550000"}});
      Json& s = d["settings"];
      s["order_completed_msg"] = "Done {id} ({item})";
      s["order_cancelled_msg"] = "Cancelled {id} ({item})";
      s["delivery_pickup_label"] = "Pickup";
      s["delivery_rider_label"] = "Rider";
      s["my_orders_label"] = "  My orders ";
      s["no_orders_msg"] = "No orders";
      s["delivery_charge"] = 100;
    });
  }
  // Null items make a plain order from the rule, without any of the cart fields.
  std::string add(const std::string& jid, const Json& items = nullptr, const std::string& mode = "",
                  const Json& note = nullptr, const Json& faq = kTea) {
    return fx.acc.db().tx(
        [&](Json& d) { return order_add(d, jid, faq, note, "whatsapp", items, mode); });
  }
  Json doc() { return fx.acc.db().snapshot(); }
  // Index 0 is the order added last.
  Json order(std::size_t i) { return doc()["orders"][i]; }
  Json queue() { return doc()["pending_outgoing_messages"]; }

  qvtest::ShopFixture fx;
};

TEST_F(Orders, NumberingAndBaseRecord) {
  qvtest::LogWatch activity("activity");
  EXPECT_EQ(add(kStranger, nullptr, "", std::string(1500, 'x')), "O-0001");
  Json o = order(0);
  // An exact match, so a plain order must not carry items, totals or a delivery mode. The note of
  // 1500 characters is cut to 1000.
  EXPECT_EQ(o, (Json{{"id", "O-0001"},
                     {"jid", kStranger},
                     {"name", ""},
                     {"phone", "+923001234567"},
                     {"item", "Tea"},
                     {"rule_id", "r1aa0001"},
                     {"note", std::string(1000, 'x')},
                     {"status", "pending"},
                     {"channel", "whatsapp"},
                     {"created", "02/03/2026 03:00:00 PM"},
                     {"updated", "02/03/2026 03:00:00 PM"},
                     {"admin_note", ""}}));
  add(kMember);
  EXPECT_EQ(order(0)["name"], "Sara");
  EXPECT_EQ(order(0)["phone"], "+923335550000");
  EXPECT_EQ(order(0)["note"], "");
  EXPECT_EQ(activity.messages(),
            (std::vector<std::string>{"New order O-0001: Tea by " + std::string(kStranger),
                                      "New order O-0002: Tea by Sara"}));
  EXPECT_EQ(day_stat(doc(), stats_day(), "orders"), 2);

  // The number grows past four digits instead of wrapping or being cut.
  fx.acc.db().tx([](Json& d) { d["app"]["order_seq"] = 9999; });
  EXPECT_EQ(add(kStranger), "O-10000");
  Json bare = Json::object();
  // Works on a document without settings, orders or counter, and a null rule gives an empty item
  // text.
  EXPECT_EQ(order_add(bare, kStranger, nullptr, nullptr, "web"), "O-0001");
  EXPECT_EQ(bare["orders"][0]["item"], "");
}

TEST_F(Orders, CartOrderFields) {
  // 2 x 150 + 300 = 600, plus the delivery charge of 100, makes 700. The price given as text is
  // stored as a number. An empty currency stays empty on the item but counts in the shop currency.
  Json cart = Json::parse(R"([
    {"id": "r1aa0001", "name": "Tea", "qty": 2, "price": "150", "cur": ""},
    {"id": "r1aa0002", "name": "Cake", "qty": 1, "price": 300}])");
  add(kStranger, cart, "delivery", "no sugar");
  Json o = order(0);
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  // Compared in order, so the twelve base fields must come first and the eight cart fields after
  // them.
  EXPECT_EQ(keys, (std::vector<std::string>{"id",      "jid",      "name",       "phone",
                                            "item",    "rule_id",  "note",       "status",
                                            "channel", "created",  "updated",    "admin_note",
                                            "items",   "subtotal", "delivery",   "total",
                                            "totals",  "currency", "total_text", "delivery_mode"}));
  // The cart summary takes the place of the rule's question, with the total and the label of the
  // delivery mode added.
  EXPECT_EQ(o["item"], "Tea x2, Cake | Total PKR 700 | Rider");
  EXPECT_EQ(o["items"][0], (Json{{"name", "Tea"},
                                 {"qty", 2},
                                 {"price", 150.0},
                                 {"currency", ""},
                                 {"rule_id", "r1aa0001"}}));
  EXPECT_EQ(o["subtotal"], 600.0);
  EXPECT_EQ(o["delivery"], 100.0);
  EXPECT_EQ(o["total"], 700.0);
  EXPECT_EQ(o["totals"], Json::parse(R"({"PKR": 700.0})"));
  EXPECT_EQ(o["currency"], "PKR");
  EXPECT_EQ(o["total_text"], "PKR 700");
  EXPECT_EQ(o["delivery_mode"], "delivery");

  add(kStranger, cart, "pickup");
  EXPECT_EQ(order(0)["item"], "Tea x2, Cake | Total PKR 600 | Pickup");
  // Without a mode the delivery is still charged, but no label is shown.
  add(kStranger, cart, "");
  EXPECT_EQ(order(0)["item"], "Tea x2, Cake | Total PKR 700");
}

TEST_F(Orders, CartInTwoCurrencies) {
  Json cart = Json::parse(R"([{"name": "Mug", "qty": 1, "price": 5, "cur": "USD"},
                              {"name": "Pen", "price": 50}])");
  add(kStranger, cart, "pickup");
  Json o = order(0);
  // One number cannot hold two currencies, so subtotal, total and currency are left neutral. The
  // real amounts are in "totals" and "total_text", and code that reads "total" must expect 0 for
  // such an order. The pen names no currency and counts as PKR.
  EXPECT_EQ(o["subtotal"], 0.0);
  EXPECT_EQ(o["total"], 0.0);
  EXPECT_EQ(o["currency"], "");
  EXPECT_EQ(o["totals"], Json::parse(R"({"USD": 5.0, "PKR": 50.0})"));
  EXPECT_EQ(o["total_text"], "USD 5 + PKR 50");
  EXPECT_EQ(o["item"], "Mug, Pen | Total USD 5 + PKR 50 | Pickup");

  // Free items only, picked up: nothing to total, the shop currency named.
  add(kStranger, Json::parse(R"([{"name": "Water"}])"), "pickup");
  EXPECT_EQ(order(0)["totals"], Json::object());
  EXPECT_EQ(order(0)["currency"], "PKR");
  EXPECT_EQ(order(0)["total_text"], "PKR 0");
}

TEST_F(Orders, KeepsTheNewestThreeThousand) {
  fx.acc.db().tx([](Json& d) {
    // Filled newest first, from old-3000 down to old-1, so the list is already full before the
    // add.
    for (int i = 3000; i >= 1; --i) d["orders"].push_back(Json{{"id", "old-" + std::to_string(i)}});
  });
  add(kStranger);
  Json list = doc()["orders"];
  ASSERT_EQ(list.size(), ORDERS_CAP);
  EXPECT_EQ(list[0]["id"], "O-0001");
  // The new order takes index 0 and moves the others down by one; old-1 falls off the end and
  // old-2 becomes the last.
  EXPECT_EQ(list[2999]["id"], "old-2");
}

TEST_F(Orders, OneNoticePerMoveIntoCompletedOrCancelled) {
  std::string id =
      add(kStranger, Json::parse(R"([{"name": "Tea", "qty": 2, "price": 10}])"), "pickup");
  // A notice follows a move, not a request: the second "completed" sends nothing, while
  // "cancelled" sends again after a return to "pending". "shipped" is no known state, so it is
  // accepted without a change or a notice. For a cart order, {item} holds the items without the
  // total and pickup label.
  struct Step {
    Json status;
    std::size_t queued;
    const char* last;
  } steps[] = {
      {"completed", 1, "Done O-0001 (Tea x2)"},      {"completed", 1, "Done O-0001 (Tea x2)"},
      {"cancelled", 2, "Cancelled O-0001 (Tea x2)"}, {"pending", 2, "Cancelled O-0001 (Tea x2)"},
      {"shipped", 2, "Cancelled O-0001 (Tea x2)"},   {"cancelled", 3, "Cancelled O-0001 (Tea x2)"},
  };
  for (const auto& s : steps) {
    SvcResult r = svc_order_update(id, s.status);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Order updated.");
    Json q = queue();
    EXPECT_EQ(q.size(), s.queued) << s.status.dump();
    EXPECT_EQ(q.back()["message"], s.last);
    EXPECT_EQ(q.back()["jid"], kStranger);
  }
  // The last step moved the order out of "pending", so its third notice matches a real change.
  EXPECT_EQ(order(0)["status"], "cancelled");

  SvcResult missing = svc_order_update("O-0404", "completed");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, "Order not found.");
}

TEST_F(Orders, StaffNote) {
  std::string id = add(kStranger);
  // Moves the clock so that "updated" can be told apart from the creation time of 03:00.
  fx.clock.advance(std::chrono::minutes(5));
  qvtest::LogWatch activity("activity");
  EXPECT_TRUE(svc_order_update(id, nullptr, "call first").ok);
  EXPECT_EQ(order(0)["admin_note"], "call first");
  EXPECT_EQ(order(0)["status"], "pending");
  EXPECT_EQ(order(0)["updated"], "02/03/2026 03:05:00 PM");
  // Neither a state nor a note is given: the call still succeeds and logs "note", and the earlier
  // note survives because null means keep.
  EXPECT_TRUE(svc_order_update(id, "", nullptr).ok);
  EXPECT_EQ(order(0)["admin_note"], "call first");
  // Status and note may change in one call; the log line then names the state. The note is cut to
  // 2000 characters.
  EXPECT_TRUE(svc_order_update(id, "completed", std::string(2500, 'a')).ok);
  EXPECT_EQ(order(0)["admin_note"], std::string(2000, 'a'));
  // Unlike null, an empty text clears the note.
  EXPECT_TRUE(svc_order_update(id, nullptr, "").ok);
  EXPECT_EQ(order(0)["admin_note"], "");
  EXPECT_EQ(activity.messages(),
            (std::vector<std::string>{"Order O-0001: note", "Order O-0001: note",
                                      "Order O-0001: completed", "Order O-0001: note"}));
}

TEST_F(Orders, WebsiteCustomerNotice) {
  std::vector<std::string> stored;
  set_web_notice_store([&](const std::string& jid, const std::string& text) {
    stored.push_back(jid + ": " + text);
  });
  std::string id = add("web-0300");
  EXPECT_TRUE(svc_order_update(id, "completed").ok);
  // The callback holds a reference to the local vector and must not outlive this test.
  set_web_notice_store({});
  // An order without a cart fills {item} with its stored item text, here the rule's question.
  EXPECT_EQ(stored, std::vector<std::string>{"web-0300: Done O-0001 (Tea)"});
  EXPECT_TRUE(queue().empty());
}

TEST_F(Orders, Delete) {
  add(kStranger);
  add(kStranger);
  // Both orders now answer to O-0001, and one delete call must remove them both.
  fx.acc.db().tx([](Json& d) { d["orders"][0]["id"] = "O-0001"; });  // a shared id
  qvtest::LogWatch activity("activity");
  SvcResult r = svc_order_delete("O-0001");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Order deleted.");
  EXPECT_TRUE(doc()["orders"].empty());
  EXPECT_TRUE(queue().empty());  // the customer is not told
  EXPECT_EQ(activity.messages(), std::vector<std::string>{"Order O-0001 deleted"});
  SvcResult again = svc_order_delete("O-0001");
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message, "Order not found.");
}

TEST_F(Orders, CustomersOwnList) {
  EXPECT_EQ(my_orders_text(doc(), kStranger), "No orders");
  // The two customers take turns, so the stranger gets the odd numbers: Item 11 is O-0021 and Item
  // 12 is O-0023.
  for (int i = 0; i < 12; ++i) {
    add(kStranger, nullptr, "", nullptr, Json{{"question", "Item " + std::to_string(i + 1)}});
    add(kMember);
  }
  fx.acc.db().tx([](Json& d) {
    d["orders"][0]["status"] = "completed";  // the member's
    d["orders"][1]["status"] = "cancelled";
    // Index 3 is O-0021, the stranger's second newest. An empty status must show as pending.
    d["orders"][3]["status"] = "";
  });
  std::string text = my_orders_text(doc(), kStranger);
  std::string expected = "My orders\n\n*O-0023* · Item 12 · ❌ Cancelled · 02/03/2026\n";
  expected += "*O-0021* · Item 11 · ⏳ Pending · 02/03/2026";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  // Two line breaks follow the heading and nine separate the ten orders, so there is none at the
  // end. Of twelve orders the newest ten remain, Item 12 down to Item 3.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 9);  // ten lines
  EXPECT_NE(text.find("Item 3 "), std::string::npos);
  EXPECT_EQ(text.find("Item 2 "), std::string::npos);
  // The member's orders lie between the stranger's in the same list and must not appear here.
  EXPECT_EQ(text.find("Sara"), std::string::npos);
}

TEST_F(Orders, OrderingSwitch) {
  // Without the setting, ordering is off.
  EXPECT_FALSE(orders_on(doc()));
  fx.acc.db().tx([](Json& d) { d["settings"]["orders_enabled"] = true; });
  EXPECT_TRUE(orders_on(doc()));
  EXPECT_TRUE(is_order_state("pending"));
  EXPECT_FALSE(is_order_state(""));
}

}  // namespace
}  // namespace qv
