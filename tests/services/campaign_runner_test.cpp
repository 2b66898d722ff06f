// The campaign sender, stepped by hand with a pinned clock, a fake engine state
// and a seeded random source.
#include "services/campaign_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <unordered_set>
#include <utility>

#include "bot/chain/brain.hpp"
#include "campaign_fixture.hpp"
#include "engine/bridge.hpp"
#include "records/settings_lookup.hpp"
#include "services/campaigns.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;
using qvtest::member;
using namespace std::chrono_literals;

// Tests play both sides of the outgoing queue: send_step() puts a message into the document, and
// deliver_all() empties the queue and reports results as the engine would. Time moves only when a
// test advances the pinned clock, so pacing is read from next_at() and from the bounds recorded in
// gaps. The fixture's runner thread is not needed for this; steps run on the test's thread.
class Runner : public qvtest::CampaignStore {
 protected:
  // The base must open the store first, since the runner is built on db(). The second member has
  // no name on purpose, to show what fills {name} then.
  void SetUp() override {
    CampaignStore::SetUp();
    start_runner();
    edit([](Json& d) {
      d["registered_users"] = Json::array({member("1@s.whatsapp.net", "Ali", "+921"),
                                           member("2@s.whatsapp.net", "", "+922"),
                                           member("3@s.whatsapp.net", "Cy", "+923")});
    });
  }
  // The runner works on the store, so it goes while the account is still bound.
  void TearDown() override {
    runner.reset();
    CampaignStore::TearDown();
  }

  // A new runner on the same store, as the program makes after a restart.
  void start_runner() {
    // The replacement is constructed before the old runner is destroyed, and the document is left
    // as it was. The state callback takes the lock because a started runner calls it from its own
    // thread.
    runner = std::make_unique<qv::CampaignRunner>(db(), [this] {
      std::lock_guard lock(state_mu);
      return engine_state;
    });
    // Records the bounds of each draw, so a test can check the limits exactly and count how often
    // a gap was drawn. Equal bounds return that value: lo 3 and hi 3 give 3 whatever the generator
    // says.
    runner->set_uniform([this](double lo, double hi) {
      gaps.emplace_back(lo, hi);
      return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(gen);
    });
  }
  void set_engine(const std::string& s) {
    std::lock_guard lock(state_mu);
    engine_state = s;
  }
  // next_at() is in seconds, the clock in milliseconds.
  double now_s() { return static_cast<double>(qv::now_ms()) / 1000.0; }
  // Steps once after moving the clock past next_at.
  void step_when_due() {
    // The cast drops fractions of a millisecond, so one is added to land past the due time:
    // 10.4567 s left becomes 10456 + 1 = 10457 ms. A step already due leaves the clock alone.
    if (runner->next_at() > now_s())
      clock.advance(std::chrono::milliseconds(
          static_cast<std::int64_t>((runner->next_at() - now_s()) * 1000) + 1));
    runner->send_step();
  }
  Json queue() { return doc()["pending_outgoing_messages"]; }
  // The engine takes the queue and reports each message; returns their ids.
  std::vector<std::string> deliver_all(bool ok = true) {
    // Ids are copied out before the queue is emptied, then reported in queue order, all in one
    // transaction. The WhatsApp id is derived from the message id, so tests can predict it. The
    // last argument is empty because no receipt came before the result.
    std::vector<std::string> ids;
    edit([&](Json& d) {
      for (const Json& m : d["pending_outgoing_messages"]) ids.push_back(m["id"]);
      d["pending_outgoing_messages"] = Json::array();
      for (const auto& id : ids) qv::CampaignRunner::on_result(d, id, ok, "WA-" + id, std::nullopt);
    });
    return ids;
  }
  // Gives null when no campaign has the name. Lookup by name spares tests from tracking indexes
  // that shift with each insertion.
  Json camp_by_name(const std::string& name) {
    const Json d = doc();
    for (const Json& c : d["campaigns"])
      if (c["name"] == name) return c;
    return Json();
  }
  // The list is kept newest first, so a campaign added later stands in front, yet the one added
  // earlier sends first.
  void add_campaign(Json c) {
    edit([&](Json& d) { d["campaigns"].insert(d["campaigns"].begin(), std::move(c)); });
  }
  // Writes the record directly instead of going through the service, so a test can choose the
  // state and list people who are not members.
  static Json send_all(const std::string& name, const Json& jids,
                       const std::string& state = "running") {
    Json rs = Json::array();
    for (const Json& j : jids) rs.push_back({{"jid", j}, {"status", "pending"}});
    return Json{{"id", name},
                {"kind", "send_all"},
                {"name", name},
                {"target", "All members"},
                {"message", "Hi {name}"},
                {"month", qv::month_key()},
                {"state", state},
                {"sent", 0},
                {"failed", 0},
                {"recipients", rs}};
  }
  // A single message goes to list_jid, while the two recipients are tracked separately and share
  // its outcome.
  static Json broadcast(const std::string& name, const std::string& message = "Sale") {
    return Json{
        {"id", name},
        {"kind", "broadcast"},
        {"name", name},
        {"target", "VIP"},
        {"list_jid", "77@broadcast"},
        {"message", message},
        {"month", qv::month_key()},
        {"state", "running"},
        {"sent", 0},
        {"failed", 0},
        {"recipients",
         Json::array({{{"jid", "5@s.whatsapp.net"}, {"digits", "5"}, {"status", "pending"}},
                      {{"jid", "6@s.whatsapp.net"}, {"digits", "6"}, {"status", "pending"}}})}};
  }

  // Guards engine_state, which the test writes and the runner's callback reads.
  std::mutex state_mu;
  std::string engine_state = "connected";
  // A fixed seed makes the drawn gaps the same on each run.
  std::mt19937 gen{42};
  std::vector<std::pair<double, double>> gaps;
  // Declared last, so it is destroyed before the lock, generator and gap list its callbacks use.
  std::unique_ptr<qv::CampaignRunner> runner;
};

// Follows three members from queueing to the final log line. Queueing alone must not raise the
// sent count; otherwise a message lost on the way would be reported as sent.
TEST_F(Runner, FirstStepQueuesAndOnlyTheResultMarksSent) {
  ASSERT_TRUE(qv::svc_create_campaign("", "all", "Hi {name}", "send_all").ok);
  runner->send_step();
  Json q = queue();
  ASSERT_EQ(q.size(), 1u);
  const std::string id = q[0]["id"];
  // Three characters of 'bc-' and twelve more make 15.
  EXPECT_EQ(id.size(), 15u);
  EXPECT_EQ(id.rfind("bc-", 0), 0u);
  EXPECT_EQ(q[0], (Json{{"id", id},
                        {"jid", "1@s.whatsapp.net"},
                        {"message", "Hi Ali"},
                        {"created", qv::now_ms()}}));
  Json r0 = doc()["campaigns"][0]["recipients"][0];
  EXPECT_EQ(r0["status"], "queued");
  EXPECT_EQ(r0["msg_id"], id);
  EXPECT_EQ(doc()["campaigns"][0]["sent"], 0);
  ASSERT_EQ(gaps.size(), 1u);
  // With no delay settings the gap lies between 8 and 15 seconds.
  EXPECT_GE(runner->next_at(), now_s() + 8);
  EXPECT_LE(runner->next_at(), now_s() + 15);

  runner->send_step();  // before next_at: nothing
  EXPECT_EQ(queue().size(), 1u);
  step_when_due();
  EXPECT_EQ(queue()[1]["message"], "Hi +922") << "no name: the number fills {name}";

  deliver_all();
  Json c = doc()["campaigns"][0];
  EXPECT_EQ(c["recipients"][0]["status"], "sent");
  EXPECT_EQ(c["recipients"][0]["wa_id"], "WA-" + id);
  EXPECT_EQ(c["recipients"][0]["time"], qv::fmt_datetime());
  EXPECT_EQ(c["sent"], 2);
  EXPECT_EQ(qv::sendall_usage(doc())["today"], 2);
  // This step queues the third message. The next finds nobody pending but one result still open,
  // so the campaign can finish only after the failure is reported.
  step_when_due();
  step_when_due();
  deliver_all(false);
  step_when_due();
  c = doc()["campaigns"][0];
  EXPECT_EQ(c["state"], "done");
  EXPECT_EQ(c["failed"], 1);
  EXPECT_EQ(c["finished"], qv::fmt_datetime());
  EXPECT_EQ(logs("activity").back(), "Send to all 'All members' finished: 2 sent, 1 failed");
}

// Without a member record there is no number to fall back on either, so {name} becomes empty.
// Leaving the member list does not remove someone from a campaign already made.
TEST_F(Runner, AFormerMemberStillGetsTheMessageWithAnEmptyName) {
  add_campaign(send_all("Gone", {"gone@s.whatsapp.net"}));
  runner->send_step();
  EXPECT_EQ(queue()[0]["message"], "Hi ");
  EXPECT_EQ(queue()[0]["jid"], "gone@s.whatsapp.net");
}

// Missing, zero and unreadable settings give 8 to 15 seconds. A value of 2 is raised to 3, a
// maximum below the minimum is raised to it (8 and 5 give 8 and 8), and numbers stored as text are
// accepted.
TEST_F(Runner, GapsHaveFloors) {
  struct Case {
    Json min, max;
    double lo, hi;
  } cases[] = {{nullptr, nullptr, 8, 15}, {0, 0, 8, 15}, {2, 2, 3, 3},
               {10, 10, 10, 10},          {8, 5, 8, 8},  {"junk", Json::array(), 8, 15},
               {"20", "30", 20, 30}};
  for (const Case& c : cases) {
    // Each case needs a fresh pending recipient and an empty queue, because a message left from
    // the case before would hold the next one back.
    edit([&](Json& d) {
      d["settings"]["bc_delay_min"] = c.min;
      d["settings"]["bc_delay_max"] = c.max;
      d["campaigns"] = Json::array({send_all("G", {"1@s.whatsapp.net"})});
      d["pending_outgoing_messages"] = Json::array();
    });
    gaps.clear();
    // The same runner serves all cases, so the gap from the previous one must pass first.
    step_when_due();
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0], std::make_pair(c.lo, c.hi)) << c.min.dump() << " " << c.max.dump();
  }
}

// With a batch of 2, a gap of 10 and a pause of 60, every second message is followed by 10 + 60 =
// 70 seconds. The count belongs to the runner, not to a campaign, so splitting recipients over
// campaigns does not avoid the pause.
TEST_F(Runner, BatchPauseCountsAcrossCampaigns) {
  edit([](Json& d) {
    d["settings"]["bc_batch_size"] = 2;
    d["settings"]["bc_batch_pause"] = 60;
    d["settings"]["bc_delay_min"] = 10;
    d["settings"]["bc_delay_max"] = 10;
  });
  add_campaign(send_all("Old", {"1@s.whatsapp.net"}));
  add_campaign(send_all("New", {"2@s.whatsapp.net", "3@s.whatsapp.net", "1@s.whatsapp.net"}));
  std::vector<double> waits;
  auto queued_step = [&] {
    std::size_t before = queue().size();
    step_when_due();
    deliver_all();
    // deliver_all() has emptied the queue by now, so a next_at() still ahead is what shows that a
    // message went. The step that only finishes Old adds no wait, which is why five steps give
    // four waits.
    if (queue().size() != before || runner->next_at() > now_s())
      waits.push_back(runner->next_at() - now_s());
  };
  queued_step();  // Old's one message
  EXPECT_EQ(runner->sent_in_batch(), 1);
  queued_step();  // Old finishes: no message, no gap
  EXPECT_EQ(camp_by_name("Old")["state"], "done");
  queued_step();  // New's first: the second of the batch
  queued_step();
  queued_step();
  ASSERT_EQ(waits.size(), 4u);
  EXPECT_DOUBLE_EQ(waits[0], 10);
  EXPECT_DOUBLE_EQ(waits[1], 70) << "the batch of 2 spans both campaigns";
  EXPECT_DOUBLE_EQ(waits[2], 10);
  EXPECT_DOUBLE_EQ(waits[3], 70);
}

// X is the oldest and Z the newest. Reaching the cap must not block the queue of campaigns: one
// step marks both sends as limited and still queues the broadcast.
TEST_F(Runner, DailyCapHoldsSendToAllWhileABroadcastStillGoes) {
  edit([](Json& d) {
    d["settings"]["bc_daily_limit"] = 2;
    // Presets today's count to the cap, so not even one personal message is left.
    qv::bump_stat(d, "sendall_sent", 2);
  });
  add_campaign(send_all("X", {"1@s.whatsapp.net"}));
  add_campaign(send_all("Y", {"2@s.whatsapp.net"}));
  add_campaign(broadcast("Z"));
  runner->send_step();
  EXPECT_EQ(camp_by_name("X")["state"], "limit");
  EXPECT_EQ(camp_by_name("Y")["state"], "limit");
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0]["jid"], "77@broadcast");
  const std::string warn = "'Send to all' paused until tomorrow: daily safety cap 2 reached";
  // One line for X and one for Y. Consuming them moves the mark, so the later checks see only new
  // warnings.
  EXPECT_EQ(logs("error", true), (std::vector<std::string>{warn, warn}));
  deliver_all();
  step_when_due();
  step_when_due();
  EXPECT_TRUE(logs("error").empty()) << "each campaign is warned once";
  EXPECT_EQ(camp_by_name("Z")["state"], "done");

  // The day changes, so today's count starts again from zero. X resumes and, with its message
  // unanswered, keeps Y waiting.
  clock.advance(24h);
  step_when_due();
  EXPECT_EQ(camp_by_name("X")["state"], "running");
  EXPECT_EQ(camp_by_name("Y")["state"], "limit") << "the newer waits for its own turn";
  ASSERT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0]["jid"], "1@s.whatsapp.net");
  EXPECT_TRUE(logs("error").empty());
}

// From oldest to newest: Paused, Cancelled, Blocked, Holder, Later. The first two are passed over
// without being changed, and the others run strictly one after another.
TEST_F(Runner, BlockedSkippedPausedPassedOverAndOlderResultsHoldNewer) {
  edit([](Json& d) { d["blocked_users"] = Json::array({"2@s.whatsapp.net", "3@s.whatsapp.net"}); });
  add_campaign(send_all("Paused", {"1@s.whatsapp.net"}, "paused"));
  add_campaign(send_all("Cancelled", {"1@s.whatsapp.net"}, "cancelled"));
  add_campaign(send_all("Blocked", {"2@s.whatsapp.net", "3@s.whatsapp.net"}));
  add_campaign(send_all("Holder", {"1@s.whatsapp.net"}));
  add_campaign(broadcast("Later"));
  // The clock stands still over these three steps: two skip a blocked recipient each and the third
  // closes the campaign. A skip sends nothing, so it starts no gap and counts as neither sent nor
  // failed.
  runner->send_step();
  runner->send_step();  // no pacing after a skip
  runner->send_step();
  Json b = camp_by_name("Blocked");
  EXPECT_EQ(b["recipients"][0]["status"], "skipped");
  EXPECT_EQ(b["recipients"][1]["status"], "skipped");
  EXPECT_EQ(b["state"], "done");
  EXPECT_EQ(logs("activity").back(), "Send to all 'Blocked' finished: 0 sent, 0 failed");
  EXPECT_TRUE(queue().empty());

  runner->send_step();  // Holder's message
  ASSERT_EQ(queue().size(), 1u);
  // The gap passes each time, so only Holder's open result can be what keeps the broadcast back.
  for (int i = 0; i < 3; ++i) step_when_due();
  EXPECT_EQ(queue().size(), 1u) << "the broadcast waits for Holder's result";
  EXPECT_EQ(camp_by_name("Later")["state"], "running");
  deliver_all();
  step_when_due();  // Holder done
  step_when_due();  // the broadcast goes
  EXPECT_EQ(queue().size(), 1u);
  EXPECT_EQ(queue()[0]["broadcast"], true);
  EXPECT_EQ(camp_by_name("Paused")["recipients"][0]["status"], "pending");
  EXPECT_EQ(camp_by_name("Cancelled")["recipients"][0]["status"], "pending");
}

// The hour added before each step rules out pacing as the reason for an empty queue.
TEST_F(Runner, NothingGoesWhileTheEngineIsNotConnected) {
  ASSERT_TRUE(qv::svc_create_campaign("", "all", "Hi", "send_all").ok);
  for (const char* s : {"stopped", "qr", "banned", "logged_out", "starting"}) {
    set_engine(s);
    clock.advance(1h);
    runner->send_step();
    EXPECT_TRUE(queue().empty()) << s;
  }
  set_engine("connected");
  runner->send_step();
  EXPECT_EQ(queue().size(), 1u) << "sending picks up at the first connected step";
}

// The limit for a missing result is five minutes, and only connected time counts, because the
// engine cannot report while it is away.
TEST_F(Runner, AMessageWhoseResultNeverComesTurnsUnknown) {
  runner->set_timings({10ms, 5min, 1min});
  add_campaign(send_all("Lost", {"1@s.whatsapp.net", "2@s.whatsapp.net"}));
  step_when_due();
  step_when_due();
  std::vector<std::string> ids;
  edit([&](Json& d) {  // the engine takes both; only the second is answered
    for (const Json& m : d["pending_outgoing_messages"]) ids.push_back(m["id"]);
    d["pending_outgoing_messages"] = Json::array();
    // Only the second message is answered, which leaves the first without a result and no longer
    // in the queue.
    qv::CampaignRunner::on_result(d, ids[1], true, "W2", std::nullopt);
  });
  step_when_due();
  clock.advance(4min);
  set_engine("stopped");  // time without a connection does not count
  runner->send_step();
  set_engine("connected");
  runner->send_step();
  // The wait counts from the reconnection: four minutes is still short of five, although more than
  // eight have passed on the clock. Another 1 min 1 s makes 5 min 1 s, and the recipient turns
  // 'unknown'.
  clock.advance(4min);
  runner->send_step();
  EXPECT_EQ(camp_by_name("Lost")["recipients"][0]["status"], "queued");
  clock.advance(1min + 1s);
  runner->send_step();
  Json c = camp_by_name("Lost");
  EXPECT_EQ(c["recipients"][0]["status"], "unknown");
  EXPECT_EQ(c["state"], "done") << "the campaign goes on";
  EXPECT_EQ(logs("error").size(), 1u);

  // 'Unknown' is not final: the late success raises the sent count from 1 to 2. The same report
  // repeated finds the recipient already settled and must not make it 3.
  edit([&](Json& d) { qv::CampaignRunner::on_result(d, ids[0], true, "W1", std::nullopt); });
  c = camp_by_name("Lost");
  EXPECT_EQ(c["recipients"][0]["status"], "sent") << "a late result still counts";
  EXPECT_EQ(c["sent"], 2);
  edit([&](Json& d) { qv::CampaignRunner::on_result(d, ids[0], true, "W1", std::nullopt); });
  EXPECT_EQ(camp_by_name("Lost")["sent"], 2) << "a repeated result counts once";
  EXPECT_EQ(qv::sendall_usage(doc())["today"], 2);
}

// A list message has one text for everybody, so {name} is removed. Runs of spaces and tabs shrink
// to one space, both ends are trimmed, and no space stays before a comma, an exclamation mark or
// the Arabic comma (bytes D8 8C).
TEST_F(Runner, BroadcastTextAndResults) {
  add_campaign(broadcast("Fail", " Big  {name} , sale\t\t\tnow  ! \xD8\x8C "));
  runner->send_step();
  ASSERT_EQ(queue().size(), 1u);
  Json q = queue()[0];
  EXPECT_EQ(q["message"], "Big, sale now!\xD8\x8C");
  EXPECT_EQ(q["broadcast"], true);
  EXPECT_EQ(camp_by_name("Fail")["msg_id"], q["id"]);
  EXPECT_EQ(camp_by_name("Fail")["recipients"][1]["status"], "queued");
  // List messages use their own gap of 2 to 4 seconds instead of the delay settings.
  EXPECT_GE(runner->next_at(), now_s() + 2);
  EXPECT_LE(runner->next_at(), now_s() + 4);
  // One failed report settles both recipients and closes the campaign without another step. No
  // finish time is written in this case.
  deliver_all(false);
  Json c = camp_by_name("Fail");
  EXPECT_EQ(c["state"], "done");
  EXPECT_EQ(c["sent"], 0);
  EXPECT_EQ(c["failed"], 2);
  EXPECT_FALSE(c.contains("finished"));
  EXPECT_EQ(c["recipients"][0]["status"], "failed");
  EXPECT_EQ(logs("error").back(), "Broadcast to VIP failed");

  add_campaign(broadcast("Ok"));
  step_when_due();
  auto ids = deliver_all(true);
  // The repeat carries a different WhatsApp id, so the checks below would show it if it overwrote
  // the first result or counted the broadcast twice.
  edit([&](Json& d) { qv::CampaignRunner::on_result(d, ids[0], true, "again", std::nullopt); });
  c = camp_by_name("Ok");
  EXPECT_EQ(c["state"], "done");
  EXPECT_EQ(c["sent"], 2);
  EXPECT_EQ(c["wa_id"], "WA-" + ids[0]);
  EXPECT_EQ(c["finished"], qv::fmt_datetime());
  EXPECT_EQ(qv::day_stat(doc(), qv::stats_day(), "broadcast_sent"), 1);
}

// The return value says whether the id has the campaigns' form, not whether a recipient was found.
// Null, a number, an empty text, another prefix or capital 'BC-' give false; a well-formed id that
// nobody carries gives true and changes nothing.
TEST_F(Runner, ResultsOfOtherMessagesAreNotTheCampaigns) {
  add_campaign(send_all("S", {"1@s.whatsapp.net"}));
  runner->send_step();
  const std::string id = queue()[0]["id"];
  const Json before = doc()["campaigns"];
  edit([&](Json& d) {
    for (const Json& other : {Json(nullptr), Json("web-1"), Json(5), Json(""), Json("BC-x")})
      EXPECT_FALSE(qv::CampaignRunner::on_result(d, other, true, "w", std::nullopt))
          << other.dump();
    EXPECT_TRUE(qv::CampaignRunner::on_result(d, "bc-000000000000", true, "w", std::nullopt));
  });
  EXPECT_EQ(doc()["campaigns"], before);
  // A receipt can overtake the send result. The recipient then goes straight to 'seen', but still
  // counts once as sent.
  edit([&](Json& d) { qv::CampaignRunner::on_result(d, id, true, "w", std::string("seen")); });
  Json r = camp_by_name("S")["recipients"][0];
  EXPECT_EQ(r["status"], "seen") << "a receipt that came first raises the status";
  EXPECT_EQ(r["status_time"], qv::fmt_datetime());
  EXPECT_EQ(camp_by_name("S")["sent"], 1);
}

// Opening the store decides what became of 'queued' recipients: if the message is still in the
// outgoing queue they stay queued, and if it is gone nobody knows whether it was sent, so they
// turn 'unknown'.
TEST_F(Runner, ReloadKeepsAListMessageThatStillWaits) {
  add_campaign(broadcast("Waits"));
  add_campaign(send_all("Taken", {"1@s.whatsapp.net"}));
  runner->send_step();  // the older broadcast queues its list message
  // Index 0 is Taken, the campaign added last. Its message id is not in the queue.
  edit([](Json& d) {
    d["campaigns"][0]["recipients"][0]["status"] = "queued";  // taken by an engine that died
    d["campaigns"][0]["recipients"][0]["msg_id"] = "bc-aaaaaaaaaaaa";
  });
  // All users of the store go before the account is opened again from the same folder.
  runner.reset();
  bind.reset();
  acc.reset();
  acc = std::make_unique<qvtest::StoreAccount>(tmp / "acc");
  bind = std::make_unique<qv::using_account>(acc.get());
  EXPECT_EQ(camp_by_name("Waits")["recipients"][0]["status"], "queued");
  EXPECT_EQ(camp_by_name("Taken")["recipients"][0]["status"], "unknown");
}

// A send result searches the campaign's recipients and changes one: only that
// one is reached for writing (a save would otherwise write every recipient again).
TEST_F(Runner, ASendResultReachesOnlyTheRecipientItChanges) {
  // Ids count up from 100000000000, so the one ending in 1500 belongs to index 1500, far from
  // either end of the list.
  Json rs = Json::array();
  for (int i = 0; i < 2000; ++i)
    rs.push_back({{"jid", std::to_string(i) + "@s.whatsapp.net"},
                  {"status", "queued"},
                  {"msg_id", "bc-" + std::to_string(100000000000 + i)}});
  Json big = send_all("Big", Json::array());
  big["recipients"] = rs;
  Json d = {{"campaigns", Json::array({big})}, {"stats", Json::object()}};
  // Holds the address of each recipient's object, to be compared with the addresses the change log
  // collects. Reading through as_const keeps this preparation from being a write access.
  std::unordered_set<const void*> records;
  for (const Json& r : std::as_const(d)["campaigns"][0]["recipients"])
    records.insert(&r.get_ref<const Json::object_t&>());
  qv::JsonChangeLog reached;
  reached.generation = ~std::uint64_t{0} - 3;  // no store uses it
  // The log pointer is shared state: it is swapped in for the one call under test and put back
  // directly after.
  qv::JsonChangeLog* const outer = qv::json_marks::log;
  qv::json_marks::log = &reached;
  EXPECT_TRUE(qv::CampaignRunner::on_result(d, Json("bc-100000001500"), true, "WA", std::nullopt));
  qv::json_marks::log = outer;
  std::size_t hit = 0;
  // Other objects, such as the campaign itself, may be in the log too; only those that are
  // recipients are counted.
  for (const void* m : reached.maps) hit += records.count(m);
  EXPECT_EQ(hit, 1u);
  EXPECT_EQ(d["campaigns"][0]["recipients"][1500]["status"], "sent");
  EXPECT_EQ(d["campaigns"][0]["sent"], 1);
}

// A message left in the queue at a crash (or while the engine was away) goes out
// when the engine is back; the next keeps the whole gap from that hand-over, for
// personal and list messages.
TEST_F(Runner, AfterARestartTheGapRunsFromTheMessageTheEngineTook) {
  // The configured delay of 2 is raised to the floor of 3, so both bounds are 3 in the send-to-all
  // cases. The list case expects the broadcast gap, since the gap follows the kind of message that
  // was handed over.
  struct Case {
    const char* name;
    Json campaigns;  // newest first; the oldest sends first
    double lo, hi;
    bool restart = true;  // else the engine only loses its connection
  } cases[] = {
      {"send to all, gap at its floor",
       Json::array({send_all("R", {"1@s.whatsapp.net", "2@s.whatsapp.net", "3@s.whatsapp.net"})}),
       3, 3},
      {"broadcast list, then a send to all",
       Json::array({send_all("After", {"1@s.whatsapp.net"}), broadcast("L")}),
       qv::CampaignRunner::BROADCAST_GAP.first, qv::CampaignRunner::BROADCAST_GAP.second},
      {"send to all, the engine reconnects",
       Json::array({send_all("C", {"1@s.whatsapp.net", "2@s.whatsapp.net"})}), 3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit([&](Json& d) {
      d["settings"]["bc_delay_min"] = 2;
      d["settings"]["bc_delay_max"] = 2;
      d["campaigns"] = c.campaigns;
      d["pending_outgoing_messages"] = Json::array();
    });
    step_when_due();
    ASSERT_EQ(queue().size(), 1u);
    const Json left = queue()[0];
    if (c.restart) {
      start_runner();  // the program died with the message still queued
    } else {
      // One step must see the lost connection, or the runner would not notice that it had been
      // away.
      set_engine("qr");
      clock.advance(1min);
      runner->send_step();
      set_engine("connected");
    }
    clock.advance(5s);
    runner->send_step();  // the engine is back but has not polled yet
    EXPECT_EQ(queue(), Json::array({left})) << "nothing more while the old message waits";
    clock.advance(200ms);
    // The hand-over moment, from which the gap has to run.
    const double taken = now_s();
    deliver_all();  // the engine takes it and reports it sent
    clock.advance(830ms);
    // Drops the draw made when the message was first queued, leaving only the one made after the
    // hand-over.
    gaps.clear();
    // The runner notices the empty queue 0.83 s after the hand-over. It draws a gap instead of
    // sending, and for a gap of 3 the next message may not go before taken + 3.
    runner->send_step();
    EXPECT_TRUE(queue().empty()) << queue().dump();
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0], std::make_pair(c.lo, c.hi));
    EXPECT_GE(runner->next_at() - taken, c.lo);
    step_when_due();
    EXPECT_EQ(queue().size(), 1u) << "the next one once the gap has passed";
  }
}

// The callback throws on every step, and the thread must survive that. Since the clock is pinned,
// the one-minute limit on repeating an error passes only when the test advances it.
TEST_F(Runner, StopIsFinalAndErrorsAreNotRepeatedEveryStep) {
  // Atomic because the runner's thread counts while the test reads.
  std::atomic<int> steps{0};
  auto failing = std::make_unique<qv::CampaignRunner>(db(), [&]() -> std::string {
    ++steps;
    throw std::runtime_error("engine status unreadable");
  });
  failing->set_timings({5ms, 10min, 1min});
  failing->start();
  ASSERT_TRUE(qvtest::wait_for([&] { return steps >= 5; }));
  EXPECT_EQ(logs("error"), std::vector<std::string>{"Bulk sender error: engine status unreadable"});
  clock.advance(61s);
  const int seen = steps;
  // Waiting for three more steps makes sure that at least one whole step ran after the clock
  // moved, so the second log line has been written.
  ASSERT_TRUE(qvtest::wait_for([&] { return steps >= seen + 3; }));
  EXPECT_EQ(logs("error").size(), 2u);
  failing->stop();
  failing->start();  // a stopped runner stays stopped
  failing.reset();   // returns once the thread has ended

  // Stopping is final even for a runner whose thread never ran.
  runner->stop();
  runner->start();
  EXPECT_FALSE(runner->started());
}

}  // namespace

namespace {

// The program's wiring: a WhatsApp admin's send-to-all starts a campaign, and the
// bridge hands the engine's result of its message to the campaign.
// A send made while WhatsApp is not linked says it waits, in the dialog's answer and
// the admin chat's alike, shows as waiting, and starts with a word at the link.
TEST_F(Runner, ASendMadeWhileNotLinkedWaitsAndSaysSo) {
  // This sets handlers for the whole process, and the probe below captures this fixture. Both are
  // cleared at the end so that later tests do not call into a destroyed object.
  qv::register_campaigns_part();
  qv::set_campaign_link_probe([this] {
    std::lock_guard lock(state_mu);
    return engine_state == "connected";
  });
  set_engine("qr");
  // Lets the runner see the missing link before any send exists; the later step can then recognise
  // the change to connected.
  runner->send_step();
  const auto made = qv::svc_create_campaign("", "all", "Hi", "send_all");
  ASSERT_TRUE(made.ok);
  EXPECT_EQ(made.message, qv::tr("m_campaign_waiting", {{"n", 3}, {"m", 1}}));
  EXPECT_EQ(made.message.rfind("Waiting for WhatsApp: starts when it links", 0), 0u);
  qv::BotBrain brain(db());
  // The admin chat must give word for word the same answer as the dialog.
  const auto chat = brain.parts().send_all("Salam {name}");
  ASSERT_TRUE(chat.ok);
  EXPECT_EQ(chat.message, made.message);
  const Json now = doc();  // the loop reads into it: it must outlive the loop
  for (const Json& c : now["campaigns"]) {
    // 'Waiting' is worked out for display from the link state. The same record shows as 'running'
    // once the link is taken as up.
    EXPECT_EQ(qv::campaign_shown_state(c, qv::campaigns_linked()), "waiting");
    EXPECT_EQ(qv::campaign_shown_state(c, true), "running");
  }
  // Time alone neither queues a message nor announces the link.
  clock.advance(1h);
  runner->send_step();
  EXPECT_TRUE(queue().empty());
  EXPECT_TRUE(logs("activity").empty() ||
              logs("activity").back().find("WhatsApp linked") == std::string::npos);

  set_engine("connected");
  runner->send_step();
  EXPECT_EQ(queue().size(), 1u);
  // Counts the announcements since the test began. Two campaigns wait, so two are due at the link,
  // and a later step adds none.
  auto said = [&] {
    const auto lines = logs("activity");
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("WhatsApp linked: the waiting send '", 0) == 0;
    });
  };
  EXPECT_EQ(said(), 2);  // once for each waiting send, at the link only
  step_when_due();
  EXPECT_EQ(said(), 2);
  // Without a probe a new send gets the ordinary 'started' answer.
  qv::set_campaign_link_probe({});
  EXPECT_EQ(qv::svc_create_campaign("", "all", "Hi", "send_all").message,
            qv::tr("m_campaign_started", {{"n", 3}, {"m", 1}}));
  qv::set_campaign_result_handler({});
  qv::set_send_all_starter({});
}

// Covers the path from the bot's send-to-all to the bridge's result. The result goes in through
// outgoing_result(), so the registered handler has to pass it on to the campaign.
TEST_F(Runner, BotSendToAllAndBridgeResultsReachTheCampaign) {
  qv::register_campaigns_part();
  qv::BotBrain brain(db());
  auto r = brain.parts().send_all("Salam {name}");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(doc()["campaigns"][0]["message"], "Salam {name}");
  runner->send_step();
  const std::string id = queue()[0]["id"];
  qv::outgoing_result({{"id", id}, {"ok", true}, {"wa_id", "WX"}, {"to", "x"}});
  EXPECT_EQ(doc()["campaigns"][0]["recipients"][0]["status"], "sent");
  EXPECT_EQ(doc()["campaigns"][0]["sent"], 1);
  qv::outgoing_result({{"id", nullptr}, {"ok", true}});  // no id: nobody's message
  // No recipient carries this id, yet the failure and its reason are still logged.
  qv::outgoing_result({{"id", "bc-ffffffffffff"}, {"ok", false}, {"error", "gone"}});
  EXPECT_EQ(logs("error").back(), "Bulk message failed: gone");
  qv::set_campaign_result_handler({});
  qv::set_send_all_starter({});
}

}  // namespace

namespace {

// A result and a receipt go straight to the recipient whose message it is; when the
// campaigns or their recipients moved since, they still find it (and change nothing
// else), and a program that just started, remembering no places, too.
TEST_F(Runner, ResultsAndReceiptsFindTheirRecipientWhereverItNowStands) {
  // after_queue changes the document between queueing and the result, after_result between the
  // result and the receipt. A place remembered at one point is therefore wrong at the next, and
  // the lookup has to notice.
  struct Case {
    const char* what;
    std::function<void(Json&)> after_queue, after_result;
    bool restart;
  };
  const std::vector<Case> cases = {
      {"nothing moved", nullptr, nullptr, false},
      {"a campaign added in front",
       [](Json& d) {
         // Moves the campaign under test from index 0 to 1; the second insertion moves it on to 2.
         d["campaigns"].insert(d["campaigns"].begin(),
                               send_all("Other", Json::array({"1@s.whatsapp.net"})));
       },
       [](Json& d) {
         d["campaigns"].insert(d["campaigns"].begin(),
                               send_all("More", Json::array({"2@s.whatsapp.net"})));
       },
       false},
      {"the recipients turned round",
       [](Json& d) {
         auto& rs = d["campaigns"][0]["recipients"];
         // Recipients 1, 2, 3 become 3, 2, 1, so the queued one moves from index 0 to 2. The
         // rotation after the result gives 2, 1, 3 and puts it at index 1.
         std::reverse(rs.begin(), rs.end());
       },
       [](Json& d) {
         auto& rs = d["campaigns"][0]["recipients"];
         std::rotate(rs.begin(), rs.begin() + 1, rs.end());
       },
       false},
      {"a restart", nullptr, nullptr, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    // A new name each round gives a new WhatsApp id, so a place remembered from an earlier round
    // cannot match.
    const std::string name = "Camp" + std::to_string(round++);
    edit([](Json& d) { d["campaigns"] = Json::array(); });
    add_campaign(
        send_all(name, Json::array({"1@s.whatsapp.net", "2@s.whatsapp.net", "3@s.whatsapp.net"})));
    step_when_due();
    ASSERT_EQ(queue().size(), 1u) << c.what;
    const std::string id = queue()[0]["id"];
    const std::string jid = queue()[0]["jid"];
    const std::string wa = "WA-" + name;
    edit([&](Json& d) {
      d["pending_outgoing_messages"] = Json::array();
      if (c.after_queue) c.after_queue(d);
    });
    if (c.restart) start_runner();
    edit([&](Json& d) { qv::CampaignRunner::on_result(d, id, true, wa, std::nullopt); });
    if (c.after_result) edit(c.after_result);
    qv::apply_receipt({{"wa_id", wa}, {"status", 3}});
    const Json camp = camp_by_name(name);
    ASSERT_TRUE(camp.is_object()) << c.what;
    EXPECT_EQ(camp["sent"], 1) << c.what;
    for (const Json& r : camp["recipients"]) {
      // Only the addressed recipient may change; a stale index would mark a neighbour instead,
      // which the else branch catches.
      if (r["jid"] == jid) {
        EXPECT_EQ(r["status"], "delivered") << c.what;
        EXPECT_EQ(r["wa_id"], wa) << c.what;
      } else {
        EXPECT_EQ(r["status"], "pending") << c.what << ": " << r.dump();
      }
    }
    const Json all = doc();
    // The campaigns inserted in front must be untouched as well, since one of them now stands
    // where the sender's own stood.
    for (const Json& other : all["campaigns"]) {
      if (other["name"] != name) {
        for (const Json& r : other["recipients"]) EXPECT_EQ(r["status"], "pending") << c.what;
      }
    }
  }
}

}  // namespace

namespace {

// Receipts for messages sent before this program started (their ids in the document,
// never noted by a send result here): each reaches its own recipient, the first one
// by a pass that notes every place, the others directly; after the recipients moved
// they are still found; an id nobody carries changes nothing.
TEST_F(Runner, ReceiptsForMessagesSentBeforeAStartReachTheirRecipients) {
  // These recipients have a WhatsApp id but no message id, and on_result() is never called for
  // them, so the document is the only source for finding them.
  Json rs = Json::array();
  for (int i = 0; i < 600; ++i)
    rs.push_back({{"jid", std::to_string(i) + "@s.whatsapp.net"},
                  {"status", "sent"},
                  {"wa_id", "OLD-" + std::to_string(i)}});
  Json big = send_all("Before", Json::array(), "running");
  big["recipients"] = rs;
  edit([&](Json& d) {
    // The campaign stands second, so its recipients cannot be found by looking only at the first
    // one.
    d["campaigns"] = Json::array({send_all("Other", Json::array({"1@s.whatsapp.net"})), big});
  });
  // Searches by id rather than by index, so the answer stays right after the list is reversed.
  auto status_of_wa = [&](const std::string& wa) {
    const Json c = camp_by_name("Before");
    for (const Json& r : c["recipients"])
      if (r["wa_id"] == wa) return r["status"].get<std::string>();
    return std::string("none");
  };
  struct Step {
    const char* what;
    std::function<void(Json&)> before;
    std::string wa;
    int status;
    std::string want;
  };
  // The steps build on each other: the second 'OLD-17' receipt needs the first, and 'OLD-300'
  // comes after any places were noted.
  const std::vector<Step> steps = {
      {"the first after the start", nullptr, "OLD-17", 3, "delivered"},
      {"another", nullptr, "OLD-599", 3, "delivered"},
      {"a later receipt of the first", nullptr, "OLD-17", 4, "seen"},
      {"after the recipients turned round",
       [](Json& d) {
         auto& l = d["campaigns"][1]["recipients"];
         // With 600 entries, 'OLD-300' moves from index 300 to 599 - 300 = 299, where 'OLD-299'
         // stood before.
         std::reverse(l.begin(), l.end());
       },
       "OLD-300", 3, "delivered"},
  };
  for (const auto& st : steps) {
    if (st.before) edit(st.before);
    qv::apply_receipt({{"wa_id", st.wa}, {"status", st.status}});
    EXPECT_EQ(status_of_wa(st.wa), st.want) << st.what;
  }
  const Json before = doc()["campaigns"];
  // Comparing the whole campaign list shows that an unknown id changes no recipient and no
  // counter.
  qv::apply_receipt({{"wa_id", "NOBODY"}, {"status", 3}});
  EXPECT_EQ(doc()["campaigns"], before);
  std::size_t delivered = 0;
  const Json after = camp_by_name("Before");
  for (const Json& r : after["recipients"])
    if (r["status"] != "sent") ++delivered;
  // Four receipts but three recipients, 17, 599 and 300, because the first got two. A larger
  // number would mean that a receipt had also changed somebody else.
  EXPECT_EQ(delivered, 3u);
}

}  // namespace
