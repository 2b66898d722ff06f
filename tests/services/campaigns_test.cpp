// Campaign creation, counts, limits, staff actions and the account's own lists,
// on a real store.
#include "services/campaigns.hpp"

#include <gtest/gtest.h>

#include "campaign_fixture.hpp"
#include "records/settings_lookup.hpp"

namespace {

using qv::Json;
using qvtest::member;

class Campaigns : public qvtest::CampaignStore {
 protected:
  void members(const Json& list) {
    edit([&](Json& d) { d["registered_users"] = list; });
  }
  void wa_list(const std::string& jid, const std::string& name, const Json& ids) {
    edit([&](Json& d) {
      d["wa_broadcast_lists"].push_back({{"jid", jid}, {"name", name}, {"recipients", ids}});
    });
  }
  Json camp(std::size_t i = 0) { return doc()["campaigns"][i]; }
  std::size_t camp_count() { return doc()["campaigns"].size(); }
};

TEST_F(Campaigns, SendToAllTakesEachMemberOnceAndSkipsTheBlocked) {
  members(Json::array({member("a@s.whatsapp.net", "A"), member("b@s.whatsapp.net", "B"),
                       member("a@s.whatsapp.net", "A again"), member("c@s.whatsapp.net", "C"),
                       Json{{"jid", nullptr}}, Json{{"jid", ""}}}));
  edit([](Json& d) { d["blocked_users"] = Json::array({"c@s.whatsapp.net"}); });

  auto r = qv::svc_create_campaign("", "all", "  Hello {name}  ", "send_all");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "Sending to all started: 2 members, about 1 min with safety gaps.");
  Json c = camp();
  std::vector<std::string> keys;
  for (auto& [k, v] : c.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "name", "target", "message", "created",
                                            "month", "state", "sent", "failed", "recipients"}));
  EXPECT_EQ(c["id"].get<std::string>().size(), 10u);
  EXPECT_EQ(c["kind"], "send_all");
  EXPECT_EQ(c["name"], "All members");
  EXPECT_EQ(c["target"], "All members");
  EXPECT_EQ(c["message"], "Hello {name}");
  EXPECT_EQ(c["created"], "16/12/2026 12:00:00 PM");
  EXPECT_EQ(c["month"], qv::month_key());
  EXPECT_EQ(c["state"], "running");
  EXPECT_EQ(c["recipients"], Json::array({{{"jid", "a@s.whatsapp.net"}, {"status", "pending"}},
                                          {{"jid", "b@s.whatsapp.net"}, {"status", "pending"}}}));
  EXPECT_EQ(logs("activity"),
            std::vector<std::string>{"Send to all started 'All members' to 2 recipients"});
  EXPECT_TRUE(doc()["pending_outgoing_messages"].empty()) << "creation queues nothing";
}

TEST_F(Campaigns, RefusalsWriteNothing) {
  members(Json::array({member("a@s.whatsapp.net", "A")}));
  wa_list("1@broadcast", "Empty", Json::array({"", nullptr, 5}));
  struct Case {
    Json name, target, message, kind;
    std::string text;
  } cases[] = {
      {"", "all", "   \t ", "send_all", "The message is empty."},
      {"", "missing@broadcast", " ", "broadcast", "The message is empty."},
      {"", "all", nullptr, "send_all", "The message is empty."},
      {"", "missing@broadcast", "hi", "broadcast", "List not found."},
      {"", Json::array(), "hi", "broadcast", "List not found."},
      {"", "1@broadcast", "hi", "broadcast",
       "This list has no people the software could read. Press Refresh from WhatsApp first."},
  };
  for (const Case& c : cases) {
    auto r = qv::svc_create_campaign(c.name, c.target, c.message, c.kind);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.text) << c.message.dump();
  }
  edit([](Json& d) { d["blocked_users"] = Json::array({"a@s.whatsapp.net"}); });
  auto r = qv::svc_create_campaign("", "all", "hi", "send_all");
  EXPECT_EQ(r.message, "No one to send to (list empty or everyone blocked).");
  EXPECT_EQ(camp_count(), 0u);
  EXPECT_TRUE(logs("activity").empty());
}

TEST_F(Campaigns, EstimateFollowsTheAverageGap) {
  struct Case {
    int people;
    Json min, max;
    int minutes;
  } cases[] = {{1, 8, 15, 1},         {5, 8, 15, 1},        {6, 8, 15, 2},   {100, 8, 15, 20},
               {100, 0, nullptr, 20}, {100, "x", "15", 20}, {60, 60, 60, 61}};
  for (const Case& c : cases) {
    Json list = Json::array();
    for (int i = 0; i < c.people; ++i)
      list.push_back(member(std::to_string(i) + "@s.whatsapp.net", ""));
    members(list);
    edit([&](Json& d) {
      d["settings"]["bc_delay_min"] = c.min;
      d["settings"]["bc_delay_max"] = c.max;
    });
    auto r = qv::svc_create_campaign("", "all", "hi", "send_all");
    EXPECT_EQ(r.message, "Sending to all started: " + std::to_string(c.people) +
                             " members, about " + std::to_string(c.minutes) +
                             " min with safety gaps.");
  }
}

TEST_F(Campaigns, LooseArgumentsAreReadAsText) {
  members(Json::array({member("a@s.whatsapp.net", "A")}));
  ASSERT_TRUE(qv::svc_create_campaign(nullptr, 7, 42, "promo").ok);
  EXPECT_EQ(camp()["message"], "42");
  EXPECT_EQ(camp()["kind"], "promo") << "another kind is built as send-to-all and kept";
  ASSERT_TRUE(
      qv::svc_create_campaign(Json::array({1}), "all", std::string("bad \xff text"), nullptr).ok);
  EXPECT_EQ(camp()["name"], "[1]");
  EXPECT_EQ(camp()["message"], "bad \xEF\xBF\xBD text");
  EXPECT_EQ(camp()["kind"], "send_all");
}

TEST_F(Campaigns, BroadcastTakesTheListOnceWithDigits) {
  edit([](Json& d) { d["blocked_users"] = Json::array({"923002222222@s.whatsapp.net"}); });
  wa_list("77@broadcast", "VIP",
          Json::array({"923001111111:12@s.whatsapp.net", "923002222222@s.whatsapp.net",
                       "923001111111:12@s.whatsapp.net", "", nullptr,
                       "\xDB\xB9\xDB\xB2\xDB\xB3@s.whatsapp.net"}));
  auto r = qv::svc_create_campaign("", "77@broadcast", "Sale {name} !", "broadcast");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Broadcast started to 3 people.");
  Json c = camp();
  EXPECT_EQ(c["kind"], "broadcast");
  EXPECT_EQ(c["name"], "VIP");
  EXPECT_EQ(c["target"], "VIP");
  EXPECT_EQ(c["list_jid"], "77@broadcast");
  EXPECT_EQ(c["recipients"], Json::array({{{"jid", "923001111111:12@s.whatsapp.net"},
                                           {"digits", "923001111111"},
                                           {"status", "pending"}},
                                          {{"jid", "923002222222@s.whatsapp.net"},
                                           {"digits", "923002222222"},
                                           {"status", "pending"}},
                                          {{"jid", "\xDB\xB9\xDB\xB2\xDB\xB3@s.whatsapp.net"},
                                           {"digits", "923"},
                                           {"status", "pending"}}}));
  EXPECT_EQ(logs("activity"),
            std::vector<std::string>{"Broadcast queued 'VIP' to WhatsApp list VIP (3 people)"});
}

TEST_F(Campaigns, MonthlyQuotaCountsThisMonthsBroadcasts) {
  wa_list("77@broadcast", "VIP", Json::array({"1@s.whatsapp.net"}));
  edit([](Json& d) {
    d["settings"]["bc_monthly_quota"] = 35;
    for (int i = 0; i < 34; ++i)
      d["campaigns"].push_back({{"id", std::to_string(i)},
                                {"kind", "broadcast"},
                                {"month", qv::month_key()},
                                {"state", i ? "done" : "cancelled"}});
    d["campaigns"].push_back({{"kind", "broadcast"}, {"month", "2001-01"}, {"state", "done"}});
    d["campaigns"].push_back({{"kind", "send_all"}, {"month", qv::month_key()}});
    d["campaigns"].push_back(
        {{"kind", "broadcast"}, {"month", qv::month_key()}, {"state", "cancelled_unsent"}});
  });
  EXPECT_EQ(qv::broadcast_quota(doc()), (Json{{"used", 34}, {"quota", 35}, {"list_max", 256}}));
  ASSERT_TRUE(qv::svc_create_campaign("", "77@broadcast", "hi", "broadcast").ok);
  auto r = qv::svc_create_campaign("", "77@broadcast", "hi", "broadcast");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message.rfind("This month's 35 broadcasts", 0), 0u) << r.message;
  edit([](Json& d) { d["settings"]["bc_monthly_quota"] = 0; });
  EXPECT_TRUE(qv::svc_create_campaign("", "77@broadcast", "hi", "broadcast").ok);
}

TEST_F(Campaigns, KeepsTheNewest80AndNamesUnfinishedOnesDropped) {
  members(Json::array({member("a@s.whatsapp.net", "A")}));
  edit([](Json& d) {
    for (int i = 0; i < 80; ++i)
      d["campaigns"].push_back({{"id", "c" + std::to_string(i)},
                                {"name", "n" + std::to_string(i)},
                                {"state", i == 79 ? "running" : "done"}});
  });
  ASSERT_TRUE(qv::svc_create_campaign("Eid", "all", "hi", "send_all").ok);
  EXPECT_EQ(camp_count(), 80u);
  EXPECT_EQ(camp(0)["name"], "Eid");
  EXPECT_EQ(camp(79)["id"], "c78");
  auto warn = logs("error");
  ASSERT_EQ(warn.size(), 1u);
  EXPECT_NE(warn[0].find("'n79' (running)"), std::string::npos) << warn[0];
  ASSERT_TRUE(qv::svc_create_campaign("Again", "all", "hi", "send_all").ok);
  EXPECT_EQ(logs("error").size(), 1u) << "a finished campaign goes silently";
}

TEST(CampaignCounts, CountsEveryStatusInItsPlace) {
  Json camp = {{"recipients", Json::array({{{"status", "pending"}},
                                           {{"status", "sent"}},
                                           {{"status", "seen"}},
                                           {{"status", "cancelled"}},
                                           {{"jid", "x"}}})}};
  EXPECT_EQ(qv::campaign_counts(camp).dump(),
            R"({"pending":2,"queued":0,"sent":1,"delivered":0,"seen":1,"failed":0,"skipped":0,)"
            R"("cancelled":1,"total":5,"reached":2})");
  EXPECT_EQ(qv::campaign_counts(Json::object()).dump(),
            R"({"pending":0,"queued":0,"sent":0,"delivered":0,"seen":0,"failed":0,"skipped":0,)"
            R"("total":0,"reached":0})");
}

TEST_F(Campaigns, LimitsReadLooseSettings) {
  struct Case {
    Json daily, quota, list_max;
    std::int64_t day_limit, q, lm;
  } cases[] = {
      {150, 35, 256, 150, 35, 256},
      {nullptr, nullptr, nullptr, 0, 0, 256},
      {0, false, 0, 0, 0, 256},
      {"12", "7.9", 5000, 12, 0, 5000},
      {"lots", Json::array(), "x", 0, 0, 256},
      {12.7, 3, 10, 12, 3, 10},
  };
  for (const Case& c : cases) {
    edit([&](Json& d) {
      d["settings"]["bc_daily_limit"] = c.daily;
      d["settings"]["bc_monthly_quota"] = c.quota;
      d["settings"]["bc_list_max"] = c.list_max;
    });
    Json d = doc();
    EXPECT_EQ(qv::sendall_usage(d)["day_limit"], c.day_limit) << c.daily.dump();
    EXPECT_EQ(qv::broadcast_quota(d)["quota"], c.q) << c.quota.dump();
    EXPECT_EQ(qv::broadcast_quota(d)["list_max"], c.lm) << c.list_max.dump();
  }
  edit([](Json& d) { d["settings"].erase("bc_daily_limit"); });
  EXPECT_EQ(qv::sendall_usage(doc()), (Json{{"today", 0}, {"day_limit", 0}}));
  edit([](Json& d) { qv::bump_stat(d, "sendall_sent", 9); });
  EXPECT_EQ(qv::sendall_usage(doc())["today"], 9);
  clock.advance(std::chrono::hours(24));
  EXPECT_EQ(qv::sendall_usage(doc())["today"], 0) << "a new day starts at 0";
}

TEST_F(Campaigns, ActionsFollowTheStateTable) {
  struct Case {
    std::string state, action;
    bool ok;
    std::string message, after;
  } cases[] = {
      {"running", "pause", true, "Broadcast paused.", "paused"},
      {"limit", "pause", true, "Broadcast paused.", "paused"},
      {"paused", "pause", false, "", "paused"},
      {"paused", "resume", true, "Broadcast resumed.", "running"},
      {"running", "resume", false, "", "running"},
      {"limit", "cancel", true, "Broadcast cancelled.", "cancelled"},
      {"done", "cancel", false, "", "done"},
      {"cancelled", "cancel", false, "", "cancelled"},
      {"running", "stop", false, "", "running"},
      {"running", "Pause", false, "", "running"},
      // no state yet: running
      {"", "resume", false, "", ""},
      {"", "pause", true, "Broadcast paused.", "paused"},
  };
  for (const Case& c : cases) {
    edit([&](Json& d) {
      d["campaigns"] = Json::array({{{"id", "abc"}, {"name", "Spring offer"}, {"state", c.state}}});
      if (c.state.empty()) d["campaigns"][0].erase("state");
    });
    auto r = qv::svc_campaign_action("abc", c.action);
    EXPECT_EQ(r.ok, c.ok) << c.state << " " << c.action;
    EXPECT_EQ(r.message, c.message) << c.state << " " << c.action;
    EXPECT_EQ(camp().value("state", std::string()), c.after) << c.state << " " << c.action;
  }
  EXPECT_EQ(
      logs("activity"),
      (std::vector<std::string>{"Broadcast pause: Spring offer", "Broadcast pause: Spring offer",
                                "Broadcast resume: Spring offer", "Broadcast cancel: Spring offer",
                                "Broadcast pause: Spring offer"}));
  for (const Json& cid : {Json(""), Json("zzz"), Json(nullptr), Json::array()})
    EXPECT_EQ(qv::svc_campaign_action(cid, "nonsense").message, "Broadcast not found.");
}

TEST_F(Campaigns, CancelTouchesOnlyPendingRecipientsAndDeleteRemoves) {
  edit([](Json& d) {
    d["campaigns"] = Json::array({{{"id", "new"}, {"name", "Other"}, {"state", "done"}},
                                  {{"id", "abc"},
                                   {"name", "Eid"},
                                   {"state", "running"},
                                   {"recipients", Json::array({{{"status", "sent"}},
                                                               {{"status", "queued"}},
                                                               {{"status", "pending"}},
                                                               {{"status", "skipped"}}})}}});
  });
  ASSERT_TRUE(qv::svc_campaign_action("abc", "cancel").ok);
  std::vector<std::string> statuses;
  const Json cancelled = camp(1);
  for (const Json& r : cancelled["recipients"]) statuses.push_back(r["status"]);
  EXPECT_EQ(statuses, (std::vector<std::string>{"sent", "queued", "cancelled", "skipped"}));
  ASSERT_TRUE(qv::svc_campaign_action("abc", "delete").ok);
  EXPECT_EQ(camp_count(), 1u);
  EXPECT_EQ(camp()["id"], "new");
  EXPECT_EQ(logs("activity").back(), "Broadcast delete: Eid");
  EXPECT_EQ(qv::svc_campaign_action("abc", "delete").message, "Broadcast not found.");
}

// ---- the account's own lists

class Lists : public Campaigns {
 protected:
  Json lists() { return doc()["broadcast_lists"]; }
};

TEST_F(Lists, NamesAndSizesAreCheckedBeforeAnythingIsWritten) {
  for (const Json& name : {Json("  "), Json(""), Json(nullptr)})
    EXPECT_EQ(qv::svc_save_list(nullptr, name, Json::array({"a"})).message,
              "Give the list a name.");
  auto many = [](int distinct, int total) {
    Json m = Json::array();
    for (int i = 0; i < total; ++i) m.push_back("p" + std::to_string(i % distinct));
    return m;
  };
  struct Case {
    Json cap;
    Json members;
    bool ok;
  } cases[] = {{nullptr, many(257, 257), false},
               {nullptr, many(256, 256), true},
               {nullptr, many(256, 300), true},
               {0, many(257, 257), false},
               {"junk", many(256, 256), true},
               {3, many(3, 9), true},
               {3, many(4, 4), false}};
  for (const Case& c : cases) {
    edit([&](Json& d) { d["settings"]["bc_list_max"] = c.cap; });
    auto r = qv::svc_save_list("", "L", c.members);
    EXPECT_EQ(r.ok, c.ok) << c.cap.dump() << " " << c.members.size();
    if (!c.ok) {
      EXPECT_EQ(r.message, "A broadcast list can have at most " +
                               std::string(c.cap == 3 ? "3" : "256") + " people.");
    }
  }
  EXPECT_EQ(lists().size(), 4u);
  EXPECT_THROW((void)qv::svc_save_list("", "L", "not a list"), std::invalid_argument);
}

TEST_F(Lists, SaveDropsRepeatsAndUpdatesInPlace) {
  ASSERT_TRUE(qv::svc_save_list("", " First ", Json::array()).ok);
  auto r = qv::svc_save_list(nullptr, "Second", Json::array({"a", "b", "a", "c", "", 1, "1"}));
  EXPECT_EQ(r.message, "List saved.");
  ASSERT_TRUE(qv::svc_save_list("", "Third", Json::array({"x"})).ok);
  Json l = lists();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0]["name"], "First");
  EXPECT_EQ(l[1]["members"], Json::array({"a", "b", "c", "", 1, "1"}));
  EXPECT_EQ(l[1]["id"].get<std::string>().size(), 10u);
  EXPECT_EQ(l[1]["created"], "16/12/2026 12:00:00 PM");
  EXPECT_EQ(l[2]["name"], "Third");
  EXPECT_EQ(logs("activity")[0], "Broadcast list saved: First (0 members)");
  EXPECT_EQ(logs("activity")[1], "Broadcast list saved: Second (6 members)");

  clock.advance(std::chrono::hours(1));
  const std::string id = l[1]["id"];
  ASSERT_TRUE(qv::svc_save_list(id, "Renamed", Json::array({"z"})).ok);
  EXPECT_EQ(lists()[1], (Json{{"id", id},
                              {"name", "Renamed"},
                              {"members", {"z"}},
                              {"created", "16/12/2026 12:00:00 PM"}}));
  Json before = lists();
  EXPECT_EQ(qv::svc_save_list("nope", "X", Json::array()).message, "List not found.");
  EXPECT_EQ(lists(), before);
}

TEST_F(Lists, DeleteRemovesOnce) {
  ASSERT_TRUE(qv::svc_save_list("", "A", Json::array()).ok);
  const std::string id = lists()[0]["id"];
  (void)logs("activity", true);
  EXPECT_EQ(qv::svc_delete_list("nope").message, "List not found.");
  EXPECT_TRUE(logs("activity").empty());
  auto r = qv::svc_delete_list(id);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "List deleted.");
  EXPECT_EQ(logs("activity"), std::vector<std::string>{"Broadcast list deleted"});
  EXPECT_FALSE(qv::svc_delete_list(id).ok);
  EXPECT_TRUE(lists().empty());
}

}  // namespace
