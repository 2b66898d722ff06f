/*
 * Checks how shop messages leave the program. WhatsApp messages are appended to a pending list in
 * the account document along with a history entry, while website notices wait outside the document
 * until a flush hands them to the installed store callback. Most tests build a ShopFixture first,
 * because exact times and the account seen by the callback depend on its pinned clock and binding.
 * RecordingStore stands at the far end of the website path, so a test can compare what was
 * announced with what arrived and under which account.
 */
#include "shop/outgoing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/regex.hpp"
#include "shop_fixture.hpp"

namespace qv {
namespace {

// An empty account means that no account was bound when the notice was stored.
struct Stored {
  std::string account, jid, text;
};

// Records what reaches the website chat, with the account bound at that moment.
class RecordingStore {
 public:
  // The callback captures this and is shared by all threads, so the recorder must outlive every
  // flush; the destructor uninstalls it for that reason.
  RecordingStore() {
    set_web_notice_store([this](const std::string& jid, const std::string& text) {
      // A text containing "fail" stands in for a store error; it throws before anything is
      // recorded.
      if (text.find("fail") != std::string::npos) throw std::runtime_error("disk full");
      AccountCore* acc = bound_account();
      std::lock_guard lock(mu_);
      stored_.push_back({acc ? acc->id() : "", jid, text});
    });
  }
  ~RecordingStore() { set_web_notice_store({}); }
  // Returns a copy taken under the lock, since worker threads may still be adding entries.
  std::vector<Stored> stored() {
    std::lock_guard lock(mu_);
    return stored_;
  }

 private:
  std::mutex mu_;
  std::vector<Stored> stored_;
};

const char* kPn = "923001234567@s.whatsapp.net";

TEST(OutgoingQueue, QueuesWithHistoryEntry) {
  qvtest::ShopFixture fx;
  Json d = Json::parse(R"({"registered_users": [
      {"jid": "923001234567@s.whatsapp.net", "mobile_number": "+923001234567"},
      {"jid": "111@lid", "mobile_number": ""}],
    "pending_outgoing_messages": [], "outgoing_history": []})");
  std::string a = queue_message(d, kPn, "first");
  std::string b = queue_message(d, "555@lid", "second");
  std::string c = queue_message(d, "111@lid", "first");
  static const Regex hex12("[0-9a-f]{12}");
  for (const auto& id : {a, b, c}) EXPECT_TRUE(hex12.matches(id)) << id;
  // The same text to two recipients must still get two ids.
  EXPECT_NE(a, c);

  const Json& q = d["pending_outgoing_messages"];
  ASSERT_EQ(q.size(), 3u);  // oldest first
  EXPECT_EQ(q[0]["id"], a);
  EXPECT_EQ(q[0]["message"], "first");
  // Collects the keys in iteration order, so the check also covers the order of the fields, which
  // comparing two objects might not show.
  std::vector<std::string> keys;
  for (auto it = q[0].begin(); it != q[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "jid", "message", "created"}));
  // Exact equality works only because the fixture pins the clock.
  EXPECT_EQ(q[0]["created"], now_ms());

  const Json& h = d["outgoing_history"];
  ASSERT_EQ(h.size(), 3u);  // newest first
  EXPECT_EQ(h[0]["id"], c);
  EXPECT_EQ(h[0]["to"], "");         // a member without a number
  EXPECT_EQ(h[1]["to"], "555@lid");  // no member: the id itself
  EXPECT_EQ(h[2]["to"], "+923001234567");
  // The time is the pinned 10:00 UTC moved to the +05:00 business zone, giving 3 PM, with the day
  // written before the month.
  EXPECT_EQ(h[2], (Json{{"id", a},
                        {"to", "+923001234567"},
                        {"jid", kPn},
                        {"message", "first"},
                        {"time", "02/03/2026 03:00:00 PM"},
                        {"status", "queued"},
                        {"error", ""}}));
}

TEST(OutgoingQueue, HistoryKeepsThreeHundredAfterTheWrite) {
  qvtest::ShopFixture fx;
  fx.acc.db().tx([](Json& d) {
    for (int i = 0; i < 300; ++i) d["outgoing_history"].push_back(Json{{"id", std::to_string(i)}});
  });
  // The new entry goes to the front, making 301; once the transaction is saved the oldest, "299",
  // is gone and "298" sits at index 299.
  std::string id = fx.acc.db().tx([](Json& d) { return queue_message(d, kPn, "hello"); });
  Json d = fx.acc.db().snapshot();
  ASSERT_EQ(d["outgoing_history"].size(), 300u);
  EXPECT_EQ(d["outgoing_history"][0]["id"], id);
  EXPECT_EQ(d["outgoing_history"][299]["id"], "298");
  EXPECT_EQ(d["pending_outgoing_messages"].size(), 1u);
}

TEST(OutgoingQueue, BoundedWhileOfflineWithOneWarning) {
  qvtest::ShopFixture fx;
  Json d{{"pending_outgoing_messages", Json::array()}, {"outgoing_history", Json::array()}};
  for (std::size_t i = 0; i < OUTGOING_QUEUE_CAP; ++i)
    d["pending_outgoing_messages"].push_back(Json{{"id", std::to_string(i)}});
  // Created before the overflow, because it reports only lines logged after its construction. Its
  // "error" is the kind of log, which also holds entries of level "warn".
  qvtest::LogWatch errors;
  for (int i = 0; i < 3; ++i) queue_message(d, kPn, "m" + std::to_string(i));
  const Json& q = d["pending_outgoing_messages"];
  ASSERT_EQ(q.size(), OUTGOING_QUEUE_CAP);
  EXPECT_EQ(q[0]["id"], "3");  // the three oldest went
  EXPECT_EQ(q.back()["message"], "m2");
  auto lines = errors.entries();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, "warn");
  EXPECT_NE(lines[0].message.find("Outgoing queue full"), std::string::npos);

  // Once the engine has taken messages, a new spell of overflow warns again.
  d["pending_outgoing_messages"].erase(d["pending_outgoing_messages"].begin());
  // The erase left one free place, so "x" fits without dropping anything and ends the spell; "y"
  // overflows again and brings the second warning.
  queue_append(d, Json{{"id", "x"}});
  EXPECT_EQ(errors.entries().size(), 1u);
  queue_append(d, Json{{"id", "y"}});
  EXPECT_EQ(errors.entries().size(), 2u);
}

TEST(CustomerNotice, RoutesByIdAlone) {
  qvtest::ShopFixture fx;
  struct Case {
    const char* jid;
    const char* text;
    int queued, web;
  } cases[] = {
      {"923001234567@s.whatsapp.net", "hi", 1, 0},
      {"923001234567:12@s.whatsapp.net", "hi", 1, 0},
      {"20553@lid", "hi", 1, 0},
      {"923001234567@c.us", "hi", 0, 1},  // the older server form is not WhatsApp here
      {"web-5f2a", "hi", 0, 1},
      {"", "hi", 0, 0},
      {"20553@lid", "", 0, 0},
      {"web-5f2a", "", 0, 0},
  };
  for (const auto& c : cases) {
    // The document has no member list, so the route can depend only on the id and the text.
    Json d{{"pending_outgoing_messages", Json::array()}, {"outgoing_history", Json::array()}};
    // Website notices pile up across the cases, so each case checks the increase rather than the
    // total.
    std::size_t before = web_pending_count();
    notify_customer(d, c.jid, c.text);
    EXPECT_EQ(d["pending_outgoing_messages"].size(), static_cast<std::size_t>(c.queued)) << c.jid;
    EXPECT_EQ(d["outgoing_history"].size(), static_cast<std::size_t>(c.queued)) << c.jid;
    EXPECT_EQ(web_pending_count() - before, static_cast<std::size_t>(c.web)) << c.jid;
  }
  // Two website notices are still pending here; left in place, they would reach the store of a
  // later test in the same process.
  web_pending_rollback(0);
}

TEST(CustomerNotice, FailedStoreWarnsOnceAndTheRestAreStored) {
  qvtest::ShopFixture fx;
  RecordingStore store;
  Json d = Json::object();
  notify_customer(d, "web-a", "please fail");
  notify_customer(d, "web-b", "order done");
  qvtest::LogWatch errors;
  // The first notice throws in the store; the flush must log it, drop it and go on to the second.
  flush_web_pending();
  EXPECT_EQ(web_pending_count(), 0u);
  auto stored = store.stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].jid, "web-b");
  EXPECT_EQ(stored[0].account, "acc1");
  auto lines = errors.entries();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].source, "web");
  EXPECT_EQ(lines[0].level, "warn");
  EXPECT_EQ(lines[0].message, "Website order message not stored: disk full");

  // Without a website chat to store into, the notice is logged, not kept.
  set_web_notice_store({});
  notify_customer(d, "web-c", "x");
  flush_web_pending();
  // One entry is from the earlier disk error, the other from this notice.
  EXPECT_EQ(errors.entries().size(), 2u);
  EXPECT_EQ(web_pending_count(), 0u);
}

TEST(CustomerNotice, EachAccountGetsItsOwnNotices) {
  qvtest::TempDir tmp;
  qvtest::TestAccount a(tmp.path(), "shop-a"), b(tmp.path(), "shop-b");
  RecordingStore store;
  constexpr int kRounds = 200;
  std::atomic<int> leaked{0};
  auto worker = [&](qvtest::TestAccount* acc) {
    // A binding holds for one thread, so each worker must make its own.
    using_account bind(acc);
    for (int i = 0; i < kRounds; ++i) {
      Json d = Json::object();
      notify_customer(d, "web-" + acc->id(), acc->id() + " " + std::to_string(i));
      // Any count other than 1 would mean that the other thread's notices are visible here.
      if (web_pending_count() != 1) leaked++;
      flush_web_pending();
    }
  };
  std::thread t1(worker, &a), t2(worker, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(leaked.load(), 0);
  auto stored = store.stored();
  ASSERT_EQ(stored.size(), 2u * kRounds);
  // The id and text were built from the account at notify time, while s.account was read at store
  // time, so a mismatch exposes a mix-up between threads.
  for (const auto& s : stored) {
    EXPECT_EQ(s.jid, "web-" + s.account);
    EXPECT_EQ(s.text.substr(0, s.account.size()), s.account);
  }

  // A notice made while one account was bound is stored into that account, even
  // when the flush runs with another binding.
  {
    using_account bind(&a);
    Json d = Json::object();
    notify_customer(d, "web-x", "for a");
  }
  {
    using_account bind(&b);
    flush_web_pending();
  }
  // The recorder reads the bound account itself, so this shows that the flush binds the notice's
  // own account around the store call.
  EXPECT_EQ(store.stored().back().account, "shop-a");
}

TEST(CustomerNotice, FailedTransactionDropsItsNotices) {
  qvtest::ShopFixture fx;
  RecordingStore store;
  // The guard is declared outside the transaction, so the exception skips flush() and unwinding
  // through the guard discards the pending notice. The customer is never told of a change that was
  // rolled back.
  EXPECT_THROW(
      {
        WebPendingGuard pending;
        fx.acc.db().tx([](Json& d) {
          notify_customer(d, "web-a", "order cancelled");
          throw std::runtime_error("boom");
        });
        pending.flush();
      },
      std::runtime_error);
  EXPECT_EQ(web_pending_count(), 0u);
  flush_web_pending();
  EXPECT_TRUE(store.stored().empty());
}

TEST(OutgoingQueue, StatusRanks) {
  EXPECT_EQ(status_rank("failed"), -1);
  EXPECT_EQ(status_rank("queued"), 0);
  EXPECT_EQ(status_rank("sending"), 1);
  EXPECT_EQ(status_rank("seen"), 4);
  // An unknown status ranks the same as "queued", above "failed".
  EXPECT_EQ(status_rank("bogus"), 0);
  EXPECT_GT(status_rank("seen"), status_rank("delivered"));
}

}  // namespace
}  // namespace qv
