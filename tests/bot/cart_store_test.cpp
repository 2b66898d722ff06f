/*
 * Tests CartStore on its own: how additions merge into lines, when a cart expires, and what
 * removing and cancelling leave behind. The store reaches the tracker maps through a function that
 * the fixture runs under its lock, and the tests look at the same maps with fx.peek(). Time moves
 * only when a test calls fx.later(), so ages are exact. Reading the lines drops an expired cart,
 * which makes the order of calls matter in the tests about age.
 */
#include "bot/cart/cart_store.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "cart_fixture.hpp"

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::kCustomer;

class CartStoreTest : public ::testing::Test {
 protected:
  qvtest::CartFixture fx;
  // The rule names no currency, and its lines come out in PKR.
  Json tea = qvtest::rule("r1", "Tea", 150);
};

TEST_F(CartStoreTest, SameRuleMergesAndCountsPieces) {
  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  // The channel is no part of what makes two additions the same line.
  std::vector<CartItem> items = fx.store.add(fx.doc(), kCustomer, tea, "web", 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].qty, 2);
  EXPECT_EQ(items[0].id, "r1");
  EXPECT_EQ(items[0].name, "Tea");
  EXPECT_EQ(items[0].price, 150);
  EXPECT_EQ(items[0].cur, "PKR");
  fx.store.add(fx.doc(), kCustomer, qvtest::rule("r2", "Cake"), "whatsapp", 3);
  EXPECT_EQ(cart_pieces(fx.store.items(kCustomer)), 5);
  // The cart remembers the channel of its last addition.
  EXPECT_EQ(fx.peek([](Trackers& t) { return t.cart.at(kCustomer).channel; }), "whatsapp");
}

TEST_F(CartStoreTest, MergedLinesStopAtTheirLimit) {
  struct Case {
    bool qty_ask;
    Json qty_max;
    std::int64_t first, more, want;
  };
  const Case cases[] = {
      {false, 20, 98, 5, 99},     // without a quantity question the limit is 99
      {true, 5, 4, 3, 5},         // the rule's own limit
      {true, Json(), 98, 5, 99},  // no usable limit: 99
      {true, "abc", 50, 60, 99}, {true, 150, 98, 5, 99},  // held to 99
      {true, 0, 1, 1, 1},                                 // held to at least 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.qty_ask << " " << c.qty_max << " " << c.first << "+" << c.more);
    // A customer of its own for each case, so the first addition always opens a new line.
    const std::string jid = "c" + std::to_string(&c - cases) + "@s.whatsapp.net";
    Json f = tea;
    f["qty_ask"] = c.qty_ask;
    f["qty_max"] = c.qty_max;
    // A new line takes the count as given; only growing a line is held.
    EXPECT_EQ(fx.store.add(fx.doc(), jid, f, "whatsapp", c.first)[0].qty, c.first);
    // For example 98 + 5 = 103 is held to 99, and 4 + 3 = 7 to the rule's 5. With a limit of 0 the
    // line stays at 1.
    EXPECT_EQ(fx.store.add(fx.doc(), jid, f, "whatsapp", c.more)[0].qty, c.want);
  }
  // A huge addition to a line never overflows.
  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  // The line already holds one piece, so a plain sum would pass the largest 64-bit value.
  EXPECT_EQ(fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", INT64_MAX)[0].qty, 99);
}

TEST_F(CartStoreTest, RenamedRuleMakesASecondLineAndPricesFollowTheRule) {
  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  Json renamed = tea;
  renamed["question"] = "Green tea";
  // Lines match on id and name together, so the same id under a new name opens a second line.
  std::vector<CartItem> items = fx.store.add(fx.doc(), kCustomer, renamed, "whatsapp", 1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "r1");
  EXPECT_EQ(items[1].name, "Green tea");

  Json dearer = tea;
  dearer["price"] = "1,200";
  dearer["currency"] = "usd";
  // This is the old name again, so the first line grows and takes over the new price. The text
  // "1,200" is read as 1200 and "usd" becomes "USD".
  items = fx.store.add(fx.doc(), kCustomer, dearer, "whatsapp", 1);
  EXPECT_EQ(items[0].price, 1200);
  EXPECT_EQ(items[0].cur, "USD");
  Json free = tea;
  // The rule still has its price of 150, but with price_on off the whole line becomes free,
  // including the pieces added before.
  free["price_on"] = false;
  items = fx.store.add(fx.doc(), kCustomer, free, "whatsapp", 1);
  EXPECT_EQ(items[0].qty, 3);
  EXPECT_EQ(items[0].price, 0);
  EXPECT_EQ(items[0].cur, "");
}

TEST_F(CartStoreTest, CartLivesThreeHoursAfterItsLastAddition) {
  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 2);
  fx.store.set_mode(kCustomer, "pickup");
  fx.put_wait("summary");
  fx.later(10800s);
  EXPECT_EQ(fx.store.items(kCustomer).size(), 1u) << "exactly 10800 s old is still live";
  // One millisecond past the limit is enough to expire.
  fx.later(1ms);
  EXPECT_TRUE(fx.store.items(kCustomer).empty());
  // The read just above removed the cart from the map, it did not merely hide it.
  EXPECT_EQ(fx.peek([](Trackers& t) { return t.cart.size(); }), 0u);
  EXPECT_TRUE(fx.wait()) << "the order question is not the cart's to drop";

  // An addition after expiry starts afresh: only the new line, no delivery choice.
  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 2);
  fx.store.set_mode(kCustomer, "pickup");
  // No read happens between the expiry and the next addition, so add() itself has to clear the old
  // line and the delivery choice.
  fx.later(10801s);
  std::vector<CartItem> items =
      fx.store.add(fx.doc(), kCustomer, qvtest::rule("r2", "Cake"), "whatsapp", 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "Cake");
  EXPECT_EQ(fx.store.mode(kCustomer), "");

  // Each addition restarts the three hours.
  fx.later(10000s);
  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  // 20000 s have passed since the cake, but only 10000 s since the tea, so both lines are still
  // live.
  fx.later(10000s);
  EXPECT_EQ(fx.store.items(kCustomer).size(), 2u);
}

TEST_F(CartStoreTest, ModeIgnoresTheAgeAndNeedsACart) {
  // Without a cart there is nowhere to keep the choice, and none is created for it.
  fx.store.set_mode(kCustomer, "delivery");
  EXPECT_EQ(fx.store.mode(kCustomer), "");
  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  fx.store.set_mode(kCustomer, "delivery");
  // The choice can still be read from an expired cart as long as nothing has read its lines;
  // items() would drop the cart and the choice with it.
  fx.later(20000s);
  EXPECT_EQ(fx.store.mode(kCustomer), "delivery");
}

TEST_F(CartStoreTest, ReturnedLinesAreCopies) {
  std::vector<CartItem> items = fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  // Both kinds of result are altered, the one from add() and the one from items(), and the store
  // must show neither change.
  items[0].qty = 50;
  items[0].name = "Changed";
  std::vector<CartItem> again = fx.store.items(kCustomer);
  again[0].price = 1;
  EXPECT_EQ(fx.store.items(kCustomer)[0].qty, 1);
  EXPECT_EQ(fx.store.items(kCustomer)[0].name, "Tea");
  EXPECT_EQ(fx.store.items(kCustomer)[0].price, 150);
}

TEST_F(CartStoreTest, RemovingLinesAndCancelling) {
  for (const char* n : {"A", "B", "C"})
    fx.store.add(fx.doc(), kCustomer, qvtest::rule(n, n), "whatsapp", 1);
  fx.put_wait("remove");
  // Lines run from 1 to 3 here, so 0 and 4 lie just outside on either side.
  EXPECT_FALSE(fx.store.remove_line(kCustomer, 0));
  EXPECT_FALSE(fx.store.remove_line(kCustomer, 4));
  EXPECT_FALSE(fx.wait()) << "the question goes whether or not a line went";
  std::optional<CartItem> gone = fx.store.remove_line(kCustomer, 2);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->name, "B");
  std::vector<CartItem> left = fx.store.items(kCustomer);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1].name, "C");
  fx.store.remove_line(kCustomer, 1);
  fx.store.remove_line(kCustomer, 1);
  EXPECT_EQ(fx.peek([](Trackers& t) { return t.cart.count(kCustomer); }), 0u)
      << "an emptied cart is dropped";

  fx.store.add(fx.doc(), kCustomer, tea, "whatsapp", 1);
  fx.put_wait("summary");
  // The result tells whether there was a cart to cancel, which is why the second call returns
  // false.
  EXPECT_TRUE(fx.store.cancel(kCustomer));
  EXPECT_FALSE(fx.wait());
  EXPECT_FALSE(fx.store.cancel(kCustomer));
}

TEST_F(CartStoreTest, CustomersAddAtTheSameTimeWithoutLosingPieces) {
  // One snapshot is shared read-only by all threads, so what they compete for is the store.
  const Json d = fx.doc();
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n)
    threads.emplace_back([&, n] {
      const Json f = qvtest::rule("r" + std::to_string(n), "Item " + std::to_string(n));
      const std::string own = "own" + std::to_string(n) + "@s.whatsapp.net";
      // 50 pieces stay below the limit of 99. With more, the limit could hide lost additions.
      for (int i = 0; i < 50; ++i) {
        fx.store.add(d, kCustomer, f, "whatsapp", 1);
        // Other customers' carts are added in between, so the map itself grows while the shared
        // cart is in use.
        fx.store.add(d, own, f, "web", 1);
        fx.store.items(kCustomer);
      }
    });
  // The threads use locals of this test by reference, so they must end before the counts are read
  // and the locals go away.
  for (std::thread& t : threads) t.join();
  std::vector<CartItem> shared = fx.store.items(kCustomer);
  ASSERT_EQ(shared.size(), 8u);
  for (const CartItem& it : shared) EXPECT_EQ(it.qty, 50);
  for (int n = 0; n < 8; ++n)
    EXPECT_EQ(cart_pieces(fx.store.items("own" + std::to_string(n) + "@s.whatsapp.net")), 50);
}

TEST_F(CartStoreTest, AgesAreJudgedInWholeMilliseconds) {
  // A stored fraction that no double holds exactly never tips the edge.
  const double since = epoch_seconds() - 0.123;
  // 0.123 s and 899.877 s make exactly 900 s, which does not count as older yet. The next
  // millisecond does.
  fx.later(900s - 123ms);
  EXPECT_FALSE(older_than(since, 900));
  fx.later(1ms);
  EXPECT_TRUE(older_than(since, 900));
}

}  // namespace
}  // namespace qv
