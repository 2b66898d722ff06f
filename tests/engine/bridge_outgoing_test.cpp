// The engine's outgoing poll, contact results, send results and delivery receipts,
// through a real bridge.
#include <sys/stat.h>

#include <thread>
#include <tuple>

#include "base/clock.hpp"
#include "bridge_fixture.hpp"
#include "engine_fixture.hpp"
#include "shop/outgoing.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

class BridgeOutgoingTest : public qvtest::BridgeFixture {
 protected:
  std::vector<std::string> queue(int n, const std::string& jid = "923001234567@s.whatsapp.net") {
    std::vector<std::string> ids;
    change(*a1, [&](Json& d) {
      for (int i = 0; i < n; ++i) ids.push_back(qv::queue_message(d, jid, "m" + std::to_string(i)));
    });
    return ids;
  }
  static std::vector<std::string> ids_of(const Json& list) {
    std::vector<std::string> out;
    for (const Json& m : list) out.push_back(m["id"].get<std::string>());
    return out;
  }
  // The history entry of a message id.
  Json entry(const std::string& id) {
    const Json d = doc();
    for (const Json& e : d["outgoing_history"])
      if (e["id"] == id) return e;
    return nullptr;
  }
  void result(const Json& body) { post_ok("/internal/outgoing-result", body); }
  void receipt(const std::string& wa_id, const Json& status, const Json& participant = nullptr) {
    Json body = {{"wa_id", wa_id}, {"status", status}};
    if (!participant.is_null()) body["participant"] = participant;
    post_ok("/internal/receipt", body);
  }
  // The file's identity and time, and its journal's length: the same three mean
  // nothing was saved.
  std::tuple<ino_t, std::int64_t, std::int64_t> file_stamp() {
    struct stat st {
    }, journal{};
    ::stat((a1->dir / "bot_data.json").c_str(), &st);
    ::stat((a1->dir / "bot_data.json.journal").c_str(), &journal);
    return {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(journal.st_size)};
  }
};

TEST_F(BridgeOutgoingTest, PollHandsOutTwentyThenTheRest) {
  auto ids = queue(25);
  change(*a1, [](Json& d) {
    qv::queue_append(d, {{"id", "bc-0123456789ab"},
                         {"jid", "1@broadcast"},
                         {"message", "b"},
                         {"broadcast", true},
                         {"created", 1}});
  });
  Json first = poll(true);
  EXPECT_EQ(first["command"], nullptr);
  EXPECT_EQ(ids_of(first["messages"]), std::vector<std::string>(ids.begin(), ids.begin() + 20));
  EXPECT_EQ(first["messages"][0]["message"], "m0");
  EXPECT_TRUE(first["contacts"].empty());
  EXPECT_TRUE(first["requests"].empty());
  Json d = doc();
  EXPECT_EQ(d["pending_outgoing_messages"].size(), 6u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(entry(ids[i])["status"], i < 20 ? "sending" : "queued");

  Json second = poll(true);
  std::vector<std::string> rest(ids.begin() + 20, ids.end());
  rest.push_back("bc-0123456789ab");
  EXPECT_EQ(ids_of(second["messages"]), rest);
  EXPECT_EQ(second["messages"][5]["broadcast"], true);
  EXPECT_EQ(doc()["outgoing_history"].size(), 25u);  // campaign messages have no entry
  EXPECT_TRUE(poll(true)["messages"].empty());
}

TEST_F(BridgeOutgoingTest, NothingLeavesWhileTheEngineIsOffline) {
  queue(3);
  qv::ENGINE().request("refresh_lists");
  for (std::string target : {"/internal/outgoing", "/internal/outgoing?connected=0",
                             "/internal/outgoing?connected=true"}) {
    SCOPED_TRACE(target);
    auto r = get(target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->json(), (Json{{"command", nullptr},
                               {"messages", Json::array()},
                               {"contacts", Json::array()},
                               {"requests", Json::array()}}));
  }
  EXPECT_EQ(doc()["pending_outgoing_messages"].size(), 3u);
  Json b = poll(true);
  EXPECT_EQ(b["messages"].size(), 3u);
  EXPECT_EQ(b["requests"], (Json{{{"type", "refresh_lists"}}}));
}

TEST_F(BridgeOutgoingTest, PollThatTakesNothingLeavesTheFileAlone) {
  auto before = file_stamp();
  qv::ENGINE().request_avatar("923001234567@s.whatsapp.net");
  Json b = poll(true);
  EXPECT_EQ(b["requests"].size(), 1u);  // requests still go out with empty queues
  poll(false);
  EXPECT_EQ(file_stamp(), before);
  // Contact saves wait while syncing is off: still nothing to take.
  change(*a1, [](Json& d) {
    d["settings"]["sync_contacts"] = false;
    d["pending_contact_saves"].push_back({{"phone", "923001"}, {"jid", "923001@s.whatsapp.net"}});
  });
  before = file_stamp();
  poll(true);
  EXPECT_EQ(file_stamp(), before);
  // A receipt for a message nothing carries yet changes no file either.
  receipt("NOBODY", 3);
  EXPECT_EQ(file_stamp(), before);
}

TEST_F(BridgeOutgoingTest, ContactSavesFollowTheSyncSetting) {
  change(*a1, [](Json& d) {
    d["settings"]["sync_contacts"] = false;
    for (int i = 0; i < 12; ++i) {
      std::string phone = "9230000000" + std::to_string(10 + i);
      d["pending_contact_saves"].push_back({{"phone", phone},
                                            {"jid", phone + "@s.whatsapp.net"},
                                            {"name", "N" + std::to_string(i)}});
    }
  });
  queue(1);
  Json b = poll(true);
  EXPECT_EQ(b["messages"].size(), 1u);
  EXPECT_TRUE(b["contacts"].empty());
  EXPECT_EQ(doc()["pending_contact_saves"].size(), 12u);
  change(*a1, [](Json& d) { d["settings"]["sync_contacts"] = true; });
  b = poll(true);
  ASSERT_EQ(b["contacts"].size(), 10u);
  EXPECT_EQ(b["contacts"][0]["name"], "N0");
  EXPECT_EQ(b["contacts"][9]["name"], "N9");
  b = poll(true);
  ASSERT_EQ(b["contacts"].size(), 2u);
  EXPECT_EQ(b["contacts"][1]["name"], "N11");
  EXPECT_TRUE(doc()["pending_contact_saves"].empty());
}

TEST_F(BridgeOutgoingTest, ContactResultsAreLogged) {
  post_ok("/internal/contact-result", {{"ok", true}, {"name", "Ali"}, {"phone", "923001112222"}});
  for (auto* acc : {a1.get(), a2.get(), a1.get()})
    post_ok("/internal/contact-result",
            {{"ok", false}, {"name", "Ali"}, {"phone", "923001112222"}, {"error", "not_supported"}},
            acc);
  for (int i = 0; i < 2; ++i)
    post_ok("/internal/contact-result",
            {{"ok", false}, {"name", "Sara"}, {"phone", "923003334444"}, {"error", "timeout"}});
  EXPECT_EQ(lines("activity", "info"),
            std::vector<std::string>{"Saved to WhatsApp contacts: Ali (+923001112222)"});
  EXPECT_EQ(lines("contacts", "warn"),
            std::vector<std::string>{"This WhatsApp engine version cannot save phone contacts. "
                                     "Names are kept in the software."});
  EXPECT_EQ(lines("contacts", "error"),
            std::vector<std::string>(2, "Could not save contact Sara (+923003334444): timeout"));
}

// A burst of results the engine could not have meant is one warning, not an
// error per request; a good result ends the spell.
TEST_F(BridgeOutgoingTest, MalformedContactResultsWarnOncePerSpell) {
  const Json malformed[] = {
      Json::object(), {{"ok", 0}}, {{"error", {{"x", 1}}}}, {{"ok", false}, {"error", ""}}};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i)
      for (const Json& body : malformed) post_ok("/internal/contact-result", body);
    post_ok("/internal/contact-result", {{"ok", true}, {"name", "Ali"}, {"phone", "92300"}});
  }
  EXPECT_TRUE(lines("contacts", "error").empty());
  EXPECT_EQ(lines("contacts", "warn"),
            std::vector<std::string>(2, "The engine sent a contact result that could not be read"));
}

TEST_F(BridgeOutgoingTest, ResultsAndReceiptsClimbTheLadder) {
  auto ids = queue(1, "923001112222@s.whatsapp.net");
  poll(true);
  result({{"id", ids[0]}, {"ok", true}, {"wa_id", "W1"}});
  Json e = entry(ids[0]);
  EXPECT_EQ(e["status"], "sent");
  EXPECT_EQ(e["wa_id"], "W1");
  EXPECT_EQ(e["error"], "");
  EXPECT_FALSE(e.contains("status_time"));
  EXPECT_EQ(lines("activity", "info"),
            std::vector<std::string>{"Message sent from software to 923001112222@s.whatsapp.net"});

  qv::PinnedClock clock(qv::make_utc(2025, 3, 1, 9, 0, 0));
  struct Step {
    Json code;
    std::string status;
    bool stamped;  // status_time moved
  } steps[] = {
      {1, "sent", false},      {0, "sent", false},       {"3", "delivered", true},
      {2, "delivered", false}, {5, "seen", true},        {4, "seen", false},
      {3, "seen", false},      {nullptr, "seen", false}, {6, "seen", false},
  };
  std::string last_time;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.code.dump());
    clock.advance(std::chrono::minutes(1));
    receipt("W1", s.code);
    e = entry(ids[0]);
    EXPECT_EQ(e["status"], s.status);
    std::string t = e.value("status_time", "");
    EXPECT_EQ(t != last_time, s.stamped);
    last_time = t;
  }
  EXPECT_EQ(qv::receipt_buffer_size(), 0u);
}

TEST_F(BridgeOutgoingTest, FailedSendsKeepTheReason) {
  auto ids = queue(2);
  poll(true);
  const std::string reason(400, 'r');
  result({{"id", ids[0]}, {"ok", false}, {"error", reason}});
  result({{"id", ids[1]}, {"wa_id", "77"}});  // no ok: failed
  EXPECT_EQ(entry(ids[0])["status"], "failed");
  EXPECT_EQ(entry(ids[0])["error"], reason.substr(0, 300));
  EXPECT_EQ(entry(ids[1])["status"], "failed");
  EXPECT_EQ(entry(ids[1])["wa_id"], "77");
  EXPECT_EQ(lines("engine", "error"),
            (std::vector<std::string>{
                "Message to 923001234567@s.whatsapp.net failed: " + reason.substr(0, 300),
                "Message to 923001234567@s.whatsapp.net failed:"}));  // the log trims the blank
  // A repeated result sets the status again, whatever receipts said.
  receipt("77", 4);
  EXPECT_EQ(entry(ids[1])["status"], "seen");
  result({{"id", ids[1]}, {"ok", true}, {"wa_id", "77"}});
  EXPECT_EQ(entry(ids[1])["status"], "sent");
  // Unknown ids and website codes change nothing.
  result({{"id", "web-0123456789"}, {"ok", true}, {"wa_id", "X"}});
  result({{"id", "nothing"}, {"ok", false}});
  EXPECT_EQ(lines("engine", "error").size(), 2u);
}

TEST_F(BridgeOutgoingTest, ReceiptsBeforeTheirResultWait) {
  auto ids = queue(2);
  poll(true);
  receipt("W1", 4);
  receipt("W1", 3);  // lower: the buffer keeps "seen"
  result({{"id", ids[0]}, {"ok", true}, {"wa_id", "W1"}});
  Json e = entry(ids[0]);
  EXPECT_EQ(e["status"], "seen");
  EXPECT_TRUE(e.contains("status_time"));
  EXPECT_EQ(qv::take_buffered_receipt("W1"), std::nullopt);

  receipt("W2", 3);
  result({{"id", ids[1]}, {"ok", false}, {"wa_id", "W2"}, {"error", "timed out"}});
  e = entry(ids[1]);
  EXPECT_EQ(e["status"], "delivered");
  EXPECT_EQ(e["error"], "timed out");
  EXPECT_EQ(qv::receipt_buffer_size(), 0u);

  // Void receipts are not buffered.
  receipt("", 3);
  receipt("W9", 1);
  EXPECT_EQ(qv::receipt_buffer_size(), 0u);
}

TEST_F(BridgeOutgoingTest, ReceiptRacingItsResultIsNeverLost) {
  constexpr int kMessages = 40;
  auto ids = queue(kMessages);
  poll(true);
  poll(true);
  for (int i = 0; i < kMessages; ++i) {
    const std::string wa = "R" + std::to_string(i);
    std::thread r([&] { receipt(wa, 3); });
    std::thread s([&] { result({{"id", ids[i]}, {"ok", true}, {"wa_id", wa}}); });
    r.join();
    s.join();
    EXPECT_EQ(entry(ids[i])["status"], "delivered") << i;
  }
  EXPECT_EQ(qv::receipt_buffer_size(), 0u);
}

TEST_F(BridgeOutgoingTest, CampaignResultsGoToTheCampaigns) {
  std::vector<Json> seen;
  qv::set_campaign_result_handler([&](Json&, const std::string& id, bool ok,
                                      const std::string& wa_id,
                                      const std::optional<std::string>& late) {
    seen.push_back(
        {{"id", id}, {"ok", ok}, {"wa_id", wa_id}, {"late", late ? Json(*late) : Json()}});
    return id.starts_with("bc-");
  });
  change(*a1, [](Json& d) {
    d["outgoing_history"].push_back({{"id", "bc-000000000001"}, {"status", "sending"}});
  });
  receipt("WB", 5);
  result({{"id", "bc-000000000001"}, {"ok", false}, {"wa_id", "WB"}, {"error", "blocked"}});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            (Json{{"id", "bc-000000000001"}, {"ok", false}, {"wa_id", "WB"}, {"late", "seen"}}));
  EXPECT_EQ(entry("bc-000000000001")["status"], "sending");
  EXPECT_EQ(lines("broadcast", "error"), std::vector<std::string>{"Bulk message failed: blocked"});

  // Without the campaigns' handler a campaign message is still kept out of the history.
  qv::set_campaign_result_handler({});
  result({{"id", "bc-000000000001"}, {"ok", true}, {"wa_id", "WB2"}});
  EXPECT_EQ(entry("bc-000000000001")["status"], "sending");
}

TEST_F(BridgeOutgoingTest, CampaignReceiptsRaiseTheirRecipients) {
  change(*a1, [](Json& d) {
    d["campaigns"] = Json::array({
        {{"kind", "broadcast"},
         {"wa_id", "B1"},
         {"recipients",
          {{{"jid", "923001000001@s.whatsapp.net"}, {"digits", "923001000001"}, {"status", "sent"}},
           {{"jid", "923001000002@s.whatsapp.net"}, {"status", "sent"}},
           {{"jid", "923001000003@s.whatsapp.net"},
            {"digits", "923001000003"},
            {"status", "sent"}}}}},
        {{"kind", "send_all"},
         {"recipients",
          {{{"jid", "923001000009@s.whatsapp.net"}, {"wa_id", "S1"}, {"status", "sent"}},
           {{"jid", "923001000008@s.whatsapp.net"}, {"wa_id", "H1"}, {"status", "sent"}}}}},
    });
    d["outgoing_history"].push_back({{"id", "x"}, {"wa_id", "H1"}, {"status", "sent"}});
  });
  auto status = [&](int c, int r) {
    return doc()["campaigns"][c]["recipients"][r]["status"].get<std::string>();
  };
  receipt("B1", 3, "923001000003:12@s.whatsapp.net");
  EXPECT_EQ(status(0, 0), "sent");
  EXPECT_EQ(status(0, 2), "delivered");
  receipt("B1", 4, "923001000002@s.whatsapp.net");  // matched by the digits of its jid
  EXPECT_EQ(status(0, 1), "seen");
  receipt("B1", 4, "");  // found, raises nobody, not buffered
  EXPECT_EQ(status(0, 0), "sent");
  receipt("S1", 3);
  EXPECT_EQ(status(1, 0), "delivered");
  receipt("H1", 4);  // the history entry wins over the campaign
  EXPECT_EQ(status(1, 1), "sent");
  EXPECT_EQ(doc()["outgoing_history"][0]["status"], "seen");
  EXPECT_EQ(qv::receipt_buffer_size(), 0u);
}

TEST(BridgeReceipts, CodesAndTheBufferCap) {
  struct Case {
    Json code;
    std::optional<std::string> want;
  } cases[] = {
      {2, "sent"},
      {3, "delivered"},
      {"3", "delivered"},
      {" 4 ", "seen"},
      {5, "seen"},
      {3.9, "delivered"},
      {0, std::nullopt},
      {1, std::nullopt},
      {6, std::nullopt},
      {-2, std::nullopt},
      {nullptr, std::nullopt},
      {false, std::nullopt},
      {"", std::nullopt},
      {Json::array(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::receipt_status(c.code), c.want) << c.code.dump();
  for (Json bad : {Json("three"), Json("3.5"), Json::array({3}), Json{{"a", 1}}})
    EXPECT_THROW(qv::receipt_status(bad), std::invalid_argument) << bad.dump();

  qv::clear_receipt_buffer();
  for (int i = 0; i < 500; ++i) qv::buffer_receipt("id" + std::to_string(i), "sent");
  qv::buffer_receipt("id0", "seen");  // raised, but it stays the oldest
  qv::buffer_receipt("id1", "sent");
  EXPECT_EQ(qv::receipt_buffer_size(), 500u);
  qv::buffer_receipt("id500", "delivered");
  EXPECT_EQ(qv::receipt_buffer_size(), 500u);
  EXPECT_EQ(qv::take_buffered_receipt("id0"), std::nullopt);
  EXPECT_EQ(qv::take_buffered_receipt("id1"), "sent");
  EXPECT_EQ(qv::take_buffered_receipt("id500"), "delivered");
  qv::buffer_receipt("id2", "failed");  // never lowers
  EXPECT_EQ(qv::take_buffered_receipt("id2"), "sent");
  qv::clear_receipt_buffer();
}

// The engine's command, with a (fake) engine process that is logging out.
TEST_F(BridgeOutgoingTest, WaitingCommandHoldsEverythingBackForOnePoll) {
  const fs::path bin = qvtest::install_fake_engine();
  auto eng = std::static_pointer_cast<qv::EngineManager>(a1->part(qv::AccountPart::engine));
  struct StopAtEnd {
    std::shared_ptr<qv::EngineManager> e;
    ~StopAtEnd() { (void)e->stop_engine(); }
  } stop_at_end{eng};
  qv::EngineTimings t;
  t.logout_grace = std::chrono::milliseconds(5000);
  t.logout_step = std::chrono::milliseconds(10);
  eng->set_timings(t);
  ASSERT_TRUE(eng->start_engine().ok());
  ASSERT_TRUE(qvtest::wait_for([&] { return fs::exists(bin / "pids"); }));
  eng->update_status({{"state", "connected"}});

  queue(3);
  eng->request("refresh_lists");
  std::thread logout([&] { (void)eng->logout(); });
  ASSERT_TRUE(qvtest::wait_for([&] { return !eng->desired(); }));  // the command is set
  Json b = poll(true);
  EXPECT_EQ(b, (Json{{"command", "logout"},
                     {"messages", Json::array()},
                     {"contacts", Json::array()},
                     {"requests", Json::array()}}));
  EXPECT_EQ(doc()["pending_outgoing_messages"].size(), 3u);
  b = poll(true);
  EXPECT_EQ(b["command"], nullptr);
  EXPECT_EQ(b["messages"].size(), 3u);
  EXPECT_EQ(b["requests"], (Json{{{"type", "refresh_lists"}}}));
  qvtest::write_file(bin / "exit_now", "0");
  logout.join();
  // Offline, a command still goes out (and is cleared).
  EXPECT_EQ(poll(false)["command"], nullptr);
}

}  // namespace
