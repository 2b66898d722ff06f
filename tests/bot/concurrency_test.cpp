// One customer's messages are handled one after the other; different customers
// in parallel. The live lookup runs under the customer's lock but outside every
// transaction, so a lookup that waits shows both.
#include <condition_variable>
#include <thread>

#include "bot/bot_fixture.hpp"

using namespace qvtest;
using qv::Json;

namespace {

class Barrier : public BotFixture {
 protected:
  void SetUp() override {
    BotFixture::SetUp();
    edit([](Json& d) {
      d["registered_users"].push_back({{"jid", OTHER}, {"mobile_number", "+923003334444"}});
    });
    lookups->answer = [this](const Json&, const std::optional<std::string>& v) {
      std::unique_lock g(mu);
      ++inside;
      events.push_back("in " + v.value_or(""));
      cv.notify_all();
      cv.wait(g, [&] { return release; });
      events.push_back("out " + v.value_or(""));
      --inside;
      return qv::RuleLookup{"ok " + v.value_or(""), true, ""};
    };
  }
  // Sends "#r:t0000001" and a value for `jid` on a thread of its own.
  std::thread send(const std::string& jid, const std::string& value) {
    return std::thread([this, jid, value] {
      qv::using_account bound(acc);
      brain->handle_incoming(jid, value, "", "whatsapp");
    });
  }
  bool inside_is(int n) {
    std::lock_guard g(mu);
    return inside == n;
  }
  void open(bool r) {
    std::lock_guard g(mu);
    release = r;
    cv.notify_all();
  }

  std::mutex mu;
  std::condition_variable cv;
  int inside = 0;
  bool release = false;
  std::vector<std::string> events;
};

}  // namespace

TEST_F(Barrier, DifferentCustomersRunInParallel) {
  msg("#r:t0000001");
  msg("#r:t0000001", OTHER);
  std::thread a = send(CUST, "A1");
  std::thread b = send(OTHER, "B1");
  // Both lookups are inside at once: neither customer waits for the other, and
  // no transaction is held across a lookup.
  const bool both = wait_for([&] { return inside_is(2); });
  open(true);
  a.join();
  b.join();
  EXPECT_TRUE(both);
  // A staff transaction goes through while a lookup waits.
  open(false);
  msg("#r:t0000001");
  std::thread c = send(CUST, "A2");
  ASSERT_TRUE(wait_for([&] { return inside_is(1); }));
  edit([](Json& d) { d["settings"]["bot_name"] = "Shop"; });
  open(true);
  c.join();
}

TEST_F(Barrier, OneCustomersMessagesRunOneAfterTheOther) {
  msg("#r:c0000002");  // Booking: sticky, so every message is a value
  std::thread first = send(CUST, "A1");
  ASSERT_TRUE(wait_for([&] { return inside_is(1); }));
  std::thread second = send(CUST, "A2");
  // The second message must not reach its lookup while the first holds the lock.
  const bool overlapped = wait_for([&] { return inside_is(2); }, std::chrono::milliseconds(300));
  open(true);
  first.join();
  second.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(events, (std::vector<std::string>{"in A1", "out A1", "in A2", "out A2"}));
  // The second saw the tracker as the first left it: the sticky wait.
  EXPECT_TRUE(brain->trackers([](qv::Trackers& t) { return t.waiting_input.contains(CUST); }));
}
