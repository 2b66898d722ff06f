/*
 * Checks which account, tap flag and channel a thread sees. A binding made with using_account
 * comes first; without one, the lookup follows the account selected at that moment. Spawning
 * carries the account into the new thread, bound or else selected, but not the tap or the channel.
 * SpawnedProbe looks twice from inside such a thread, with a pause in which the test leaves the
 * binding or changes the selection, so the second look shows what the thread really kept.
 */
#include "base/context.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "support/runtime_fixtures.hpp"

namespace {

using qvtest::FakeAccount;
using qvtest::FakeAccounts;

// What a spawned body saw, handed back to the test.
struct Seen {
  qv::AccountCore* bound = nullptr;
  std::string current;  // id, or the error text of current_account()
  // Starts as the opposite of what a spawned thread should report, so an unfilled value cannot
  // pass for a result.
  bool tap = true;
  std::string channel;
};

// Reads the calling thread's context, so it must run inside the thread under test. A failed lookup
// becomes text, because an exception leaving here would keep the promise from being set.
Seen look() {
  Seen s;
  s.bound = qv::bound_account();
  try {
    s.current = qv::current_account().id();
  } catch (const std::runtime_error& e) {
    s.current = std::string("error: ") + e.what();
  }
  s.tap = qv::cur_tap();
  s.channel = qv::cur_channel();
  return s;
}

// Runs `before` in a spawned thread, lets the test act, then runs `after` there.
struct SpawnedProbe {
  // Each promise serves one look. Its future can be taken once, so at_start() and later() may each
  // be called once per probe.
  std::promise<Seen> first, second;
  std::promise<void> go_on;

  // The body uses this probe's members, so the probe must stay alive until later() has returned.
  void start() {
    qv::spawn(
        [this] {
          first.set_value(look());
          go_on.get_future().wait();
          second.set_value(look());
        },
        "probe");
  }
  Seen at_start() { return get(first); }
  Seen later() {
    // Must come before the wait: the thread sets the second result only after this signal.
    go_on.set_value();
    return get(second);
  }
  static Seen get(std::promise<Seen>& p) {
    auto f = p.get_future();
    EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return f.get();
  }
};

// The second lookup gives "a2" with no new binding, so the selected account is not remembered
// between calls.
TEST(Context, UnboundThreadFollowsTheSelectedAccountOnEveryCall) {
  FakeAccount a("a1", "One"), b("a2", "Two");
  FakeAccounts accounts(&a, 2);
  EXPECT_EQ(qv::bound_account(), nullptr);
  EXPECT_EQ(qv::current_account().id(), "a1");
  accounts.select(&b);
  EXPECT_EQ(qv::current_account().id(), "a2");
}

// The lookup fails the same way before any accounts are installed and with accounts installed but
// none selected.
TEST(Context, NoAccountAtAllFailsTheLookup) {
  EXPECT_THROW(qv::current_account(), std::runtime_error);
  FakeAccounts none(nullptr, 0);
  EXPECT_THROW(qv::current_account(), std::runtime_error);
  EXPECT_EQ(qv::account_count(), 0);
}

// The selected account "a9" differs from both bound ones, which shows that a binding outranks the
// selection. Unwinding destroys the inner binding before the handler runs, so the outer one is
// back right after it.
TEST(Context, NestedBindingsRestoreInOrderAlsoOnError) {
  FakeAccount a("a1", "One"), b("a2", "Two"), sel("a9", "Selected");
  FakeAccounts accounts(&sel, 3);
  {
    qv::using_account outer(&a);
    EXPECT_EQ(qv::current_account().id(), "a1");
    try {
      qv::using_account inner(&b);
      EXPECT_EQ(qv::current_account().id(), "a2");
      throw std::runtime_error("inside");
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "inside");  // the error reaches the caller unchanged
    }
    EXPECT_EQ(qv::bound_account(), &a);
  }
  EXPECT_EQ(qv::bound_account(), nullptr);
  EXPECT_EQ(qv::current_account().id(), "a9");
}

TEST(Context, TapAndChannelFlagsRestoreAlsoOnError) {
  EXPECT_FALSE(qv::cur_tap());
  EXPECT_EQ(qv::cur_channel(), "whatsapp");
  try {
    qv::scoped_tap tap(true);
    qv::scoped_channel channel("web");
    EXPECT_TRUE(qv::cur_tap());
    EXPECT_EQ(qv::cur_channel(), "web");
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  // Back to the defaults seen at the start, although the scopes were left by an exception.
  EXPECT_FALSE(qv::cur_tap());
  EXPECT_EQ(qv::cur_channel(), "whatsapp");
}

TEST(Context, SpawnInsideABindingKeepsThatAccountAfterTheBlock) {
  FakeAccount a("a1", "One"), sel("a9", "Selected");
  FakeAccounts accounts(&sel, 2);
  SpawnedProbe probe;
  {
    qv::using_account bind(&a);
    qv::scoped_tap tap(true);
    qv::scoped_channel channel("web");
    probe.start();
    const Seen s = probe.at_start();
    EXPECT_EQ(s.bound, &a);
    EXPECT_FALSE(s.tap);  // only the account goes along
    EXPECT_EQ(s.channel, "whatsapp");
  }
  // The binding has ended by now and "a9" is selected, yet the thread still answers "a1".
  EXPECT_EQ(probe.later().current, "a1");
}

// The selected account is turned into a real binding when the thread starts, so bound_account() is
// not null there. Selecting "a2" later moves this thread but not the spawned one.
TEST(Context, SpawnWithoutBindingKeepsTheAccountSelectedAtSpawnTime) {
  FakeAccount a("a1", "One"), b("a2", "Two");
  FakeAccounts accounts(&a, 2);
  SpawnedProbe probe;
  probe.start();
  EXPECT_EQ(probe.at_start().bound, &a);
  accounts.select(&b);
  EXPECT_EQ(qv::current_account().id(), "a2");
  EXPECT_EQ(probe.later().current, "a1");
}

TEST(Context, SpawnWithoutAnyAccountStartsUnbound) {
  FakeAccount a("a1", "One");
  FakeAccounts accounts(nullptr, 0);
  SpawnedProbe probe;
  probe.start();
  const Seen s = probe.at_start();
  EXPECT_EQ(s.bound, nullptr);
  EXPECT_EQ(s.current.rfind("error: ", 0), 0u) << s.current;
  // Unbound, it follows the selection of the moment.
  accounts.select(&a);
  EXPECT_EQ(probe.later().current, "a1");
}

}  // namespace
