// The repair every loaded document passes and the trimming of every save.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

// Both fields get the same input, so a differing result shows a per-field fallback: 2.5 and the
// text "7" give 5 for delay_seconds and 15 for spam_delay. A negative number becomes 0 in both,
// true counts as 1, and a whole number such as 12 stays.
TEST_F(Store, DelaysAreRepaired) {
  struct Case {
    Json value;
    int delay, spam;
  };
  for (const Case& c :
       {Case{-3, 0, 0}, Case{true, 1, 1}, Case{2.5, 5, 15}, Case{"7", 5, 15}, Case{12, 12, 12}}) {
    SCOPED_TRACE(c.value.dump());
    Json d = minimal();
    d["delay_seconds"] = c.value;
    d["spam_delay"] = c.value;
    Database::repair_document(d);
    EXPECT_EQ(d["delay_seconds"], c.delay);
    EXPECT_EQ(d["spam_delay"], c.spam);
  }
}

TEST_F(Store, SettingsAreCompletedWithPlainDefaults) {
  // The hook shapes only the settings of a new document. A settings map that is merely incomplete
  // is filled from DEFAULT_SETTINGS, so "Shukriya (lang)" must not appear in d.
  qv::set_new_document_texts([](Json& d) { d["settings"]["thanks_msg"] = "Shukriya (lang)"; });
  Json d = minimal();
  // This exact web_otp_msg wording is replaced by the default, while a text of the owner's, as in
  // f below, is kept.
  d["settings"] = Json{{"bot_name", "Zoya"},
                       {"web_otp_msg",
                        "🔐 *{site}* website login code: *{otp}*\n\nYeh code kisi ko na batayein. "
                        "10 minute mein expire ho jayega."}};
  Database::repair_document(d);
  EXPECT_EQ(d["settings"]["bot_name"], "Zoya");
  EXPECT_EQ(d["settings"]["thanks_msg"], qv::DEFAULT_SETTINGS["thanks_msg"]);
  EXPECT_EQ(d["settings"]["web_otp_msg"], qv::DEFAULT_SETTINGS["web_otp_msg"]);
  // A setting added to or removed from those that repair fills in changes this count.
  EXPECT_EQ(d["settings"].size(), 155u);

  Json e = minimal();
  // Settings that are not a map can't be completed, so they are replaced whole, and here the
  // hook's text does come through.
  e["settings"] = 5;
  Database::repair_document(e);
  EXPECT_EQ(e["settings"]["thanks_msg"], "Shukriya (lang)");  // a new document's settings
  // The hook is not tied to one document, so it is cleared before the next one is repaired.
  qv::set_new_document_texts({});

  Json f = minimal();
  f["settings"]["web_otp_msg"] = "my own text";
  Database::repair_document(f);
  EXPECT_EQ(f["settings"]["web_otp_msg"], "my own text");
}

TEST_F(Store, MembersGetAutomaticNamesOnceAndBadEntriesGo) {
  Json d = minimal();
  d["app"]["customer_seq"] = 4;
  // A member without wa_name gets the next automatic name, and the old name moves to wa_name, or
  // "" if there was none. From a counter of 4, the first three valid members become 5, 6 and 7.
  // The last already has wa_name, so it keeps its name and uses up no number. Entries without a
  // jid, or that are not maps, are dropped.
  d["registered_users"] = Json::array({
      {{"jid", "1@s"}, {"name", "Ali"}},
      {{"jid", "2@s"}},
      {{"jid", ""}},
      {{"name", "no jid"}},
      "text",
      {{"jid", "3@s"}, {"name", "Sara"}},
      {{"jid", "4@s"}, {"name", "Kept"}, {"wa_name", "K"}},
  });
  // Questions are trimmed before they are judged, so one of blanks alone goes just as a non-map
  // entry does.
  d["faqs"] = Json::array({{{"question", "   "}}, 3, {{"question", " Hours? "}}});
  d["blocked_users"] = Json::array({"9@s", 12, nullptr});
  d["jid_alias"] = Json{{"x@lid", "1@s"}};
  Database::repair_document(d);
  const Json& m = d["registered_users"];
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0]["name"], "Customer 5");
  EXPECT_EQ(m[0]["wa_name"], "Ali");
  EXPECT_EQ(m[1]["name"], "Customer 6");
  EXPECT_EQ(m[1]["wa_name"], "");
  EXPECT_EQ(m[2]["name"], "Customer 7");
  EXPECT_EQ(m[3]["name"], "Kept");
  EXPECT_EQ(d["app"]["customer_seq"], 7);
  EXPECT_EQ(d["faqs"].size(), 1u);
  EXPECT_EQ(d["faqs"][0]["question"], "Hours?");
  EXPECT_EQ(d["blocked_users"], Json::array({"9@s"}));
  EXPECT_EQ(d["jid_alias"], (Json{{"x@lid", "1@s"}}));

  // The first repair gave every member a wa_name, so a second one hands out no numbers and the
  // counter stays at 7.
  Json again = d;
  Database::repair_document(again);
  EXPECT_EQ(again, d);
}

// A counter that cannot go on (past the 64-bit range, at its end, negative, not
// a number) goes on from the highest automatic name in use, so names stay unique.
TEST_F(Store, UnusableCustomerCounterGoesOnFromTheNamesInUse) {
  // Only "Customer 12" sets the highest number here: the 20-digit name does not fit 64 bits and
  // "7x" is not a plain number. Zed, the one member without wa_name, stands last so that back()
  // finds the newly named member.
  const std::string members = R"([{"jid": "1@s", "name": "Customer 3", "wa_name": "a"},
      {"jid": "2@s", "name": "Customer 12", "wa_name": "b"},
      {"jid": "3@s", "name": "Customer 99999999999999999999", "wa_name": "c"},
      {"jid": "4@s", "name": "Customer 7x", "wa_name": "d"},
      {"jid": "5@s", "name": "Zed"}])";
  struct Case {
    std::string seq, users;
    std::string name;
    std::int64_t after;
  };
  // The largest signed and unsigned 64-bit values are unusable too, as no number follows them
  // within range. With no automatic names in use, counting starts at 1. A usable counter is taken
  // as it is: 5 gives "Customer 6" even though 12 is in use.
  for (const Case& c : {Case{"123456789012345678901234567890", members, "Customer 13", 13},
                        Case{"9223372036854775807", members, "Customer 13", 13},
                        Case{"18446744073709551615", members, "Customer 13", 13},
                        Case{"-4", members, "Customer 13", 13},
                        Case{"\"abc\"", R"([{"jid": "5@s", "name": "Zed"}])", "Customer 1", 1},
                        Case{"5", members, "Customer 6", 6}}) {
    SCOPED_TRACE(c.seq);
    // The document is built as text because the first counter is too long for any integer type and
    // has to reach the parser digit for digit.
    Json d = Json::parse(R"({"registered_users": )" + c.users + R"(, "app": {"customer_seq": )" +
                         c.seq + "}}");
    Database::repair_document(d);
    EXPECT_EQ(d["registered_users"].back()["name"], c.name);
    EXPECT_EQ(d["app"]["customer_seq"], c.after);
  }
}

TEST_F(Store, CampaignsAreCompletedAndStaleQueuedRecipientsMarked) {
  Json d = minimal();
  // A queued recipient stays queued only while its msg_id is still among the pending messages. So
  // m1 keeps its status, m2 and the recipient without a msg_id become "unknown", and a sent one is
  // not looked up at all.
  d["pending_outgoing_messages"] = Json::array({{{"id", "m1"}}});
  d["campaigns"] = Json::array({{{"recipients", Json::array({
                                                    {{"status", "queued"}, {"msg_id", "m1"}},
                                                    {{"status", "queued"}, {"msg_id", "m2"}},
                                                    {{"status", "sent"}, {"msg_id", "m3"}},
                                                    {{"status", "queued"}},
                                                })}},
                                {{"kind", "broadcast"}, {"month", "2024-12"}}});
  Database::repair_document(d);
  const Json& r = d["campaigns"][0]["recipients"];
  EXPECT_EQ(r[0]["status"], "queued");
  EXPECT_EQ(r[1]["status"], "unknown");
  EXPECT_EQ(r[2]["status"], "sent");
  EXPECT_EQ(r[3]["status"], "unknown");
  EXPECT_EQ(d["campaigns"][0]["kind"], "send_all");
  EXPECT_EQ(d["campaigns"][0]["month"], qv::format_datetime(qv::machine_now(), "%Y-%m"));
  EXPECT_EQ(d["campaigns"][1]["kind"], "broadcast");
  EXPECT_EQ(d["campaigns"][1]["month"], "2024-12");
}

TEST_F(Store, SecondLoadChangesNothing) {
  Json d = minimal();
  // This member still needs an automatic name, so the first load has something to repair and
  // write.
  d["registered_users"] = Json::array({{{"jid", "1@s"}, {"name", "Ali"}}});
  d["faqs"].push_back({{"question", "Q"}, {"source", "ftp"}});
  put_doc(d);
  { Database db(doc()); }
  std::string first = file();
  // With the clock moved on, any time a load wrote into the file would show up as a difference.
  clock_.advance(std::chrono::hours(1));
  { Database db(doc()); }
  EXPECT_EQ(file(), first);
}

// ---- trimming ---------------------------------------------------------------

TEST_F(Store, TrimmingLimitsAtTheirBoundaries) {
  const std::int64_t cutoff = kNow - kDay;
  Json d = minimal();
  // All entries are recent, so only the count limit applies. The cut is at the end: n 2000 goes
  // and 1999 becomes the last.
  for (int i = 0; i < 2001; ++i) d["spam_logs"].push_back({{"timestamp", kNow - 1000}, {"n", i}});
  Database::trim_document(d);
  ASSERT_EQ(d["spam_logs"].size(), 2000u);
  EXPECT_EQ(d["spam_logs"][1999]["n"], 1999);

  // An entry exactly a day old stays and one a millisecond older goes. Log entries without a
  // usable timestamp go as well, whereas a pending verification without "created" is kept.
  d["spam_logs"] = Json::array({{{"timestamp", cutoff}, {"n", "at"}},
                                {{"timestamp", cutoff - 1}, {"n", "older"}},
                                {{"n", "none"}},
                                {{"timestamp", "not a time"}}});
  d["pending_verifications"] = Json{{"none", Json::object()},
                                    {"at", {{"created", cutoff}}},
                                    {"older", {{"created", cutoff - 1}}},
                                    {"bad", 5}};
  for (int i = 0; i < 301; ++i) d["outgoing_history"].push_back(i);
  Database::trim_document(d);
  EXPECT_EQ(d["spam_logs"], Json::array({{{"timestamp", cutoff}, {"n", "at"}}}));
  EXPECT_EQ(d["pending_verifications"].size(), 2u);
  EXPECT_TRUE(d["pending_verifications"].contains("none"));
  EXPECT_TRUE(d["pending_verifications"].contains("at"));
  EXPECT_EQ(d["outgoing_history"].size(), 300u);
  EXPECT_EQ(d["outgoing_history"].back(), 299);

  Json stats = Json::object();
  for (int i = 60; i >= 0; --i) {  // written newest first: the order of the keys does not matter
    char day[32];
    // Days stop at 28, so each of the 61 keys is a real date: i = 0 gives 2025-01-01 and i = 60
    // gives 2025-03-05.
    std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + i / 28, 1 + i % 28);
    stats[day] = {{"incoming", i}};
  }
  d["stats"] = stats;
  // Exactly 60 days are left alone; with the 61st back, the earliest date is the one to go.
  d["stats"].erase("2025-01-01");
  Database::trim_document(d);
  EXPECT_EQ(d["stats"].size(), 60u);
  d["stats"] = stats;
  Database::trim_document(d);
  EXPECT_EQ(d["stats"].size(), 60u);
  EXPECT_FALSE(d["stats"].contains("2025-01-01"));
}

// Saves look only at the pending verifications a transaction reached, yet one
// that ages past a day is still gone at the first save after, as is one that
// arrives already too old.
TEST_F(Store, PendingVerificationsAgeOutAtTheFirstSaveAfterADay) {
  Database db(doc());
  db.tx([](Json& d) {
    // Entries are a second apart, so the later advance of a day and 10.5 seconds falls between p10
    // and p11, clear of the exact boundary.
    for (int i = 0; i < 50; ++i)
      d["pending_verifications"]["p" + std::to_string(i)] = {{"created", kNow + i * 1000}};
  });
  clock_.advance(std::chrono::milliseconds(kDay + 10'500));  // p0..p10 are past the day now
  db.tx([](Json& d) {
    d["spam_delay"] = 9;
    d["pending_verifications"]["late"] = {{"created", kNow - 5}};  // too old already
    d["pending_verifications"]["new"] = {{"created", kNow + kDay}};
  });
  Json pv = db.snapshot()["pending_verifications"];
  // p11 to p49 make 39, and "new" is the fortieth.
  EXPECT_EQ(pv.size(), 40u);
  EXPECT_FALSE(pv.contains("p10"));
  EXPECT_TRUE(pv.contains("p11"));
  EXPECT_FALSE(pv.contains("late"));
  EXPECT_TRUE(pv.contains("new"));
  expect_file_matches(db);
}

// Trimming looks at a list only when a transaction reached it or its oldest
// entry is due, yet entries still age out at the first save after their day
// when no transaction reaches the list, and also after a failed save put back
// entries the failed change had trimmed.
TEST_F(Store, ListsNoTransactionReachesStillAgeOutOnTime) {
  using std::chrono::milliseconds;
  Database db(doc());
  db.tx([](Json& d) {
    d["spam_logs"] =
        Json::array({{{"timestamp", kNow}, {"n", 1}}, {{"timestamp", kNow + 5000}, {"n", 2}}});
    d["pending_verifications"]["p"] = {{"created", kNow}};
  });
  auto spam_left = [&] {
    std::vector<int> n;
    // The snapshot is held in a named value so that it outlives the loop over its list.
    const Json now = db.snapshot();
    for (const Json& e : now["spam_logs"]) n.push_back(e["n"].get<int>());
    return n;
  };
  clock_.advance(milliseconds(kDay - 1000));
  db.tx([](Json& d) { d["spam_delay"] = 3; });
  EXPECT_EQ(spam_left(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(db.snapshot()["pending_verifications"].contains("p"));

  // The clock now stands a day and one second on, so the entry at kNow is due and the one at kNow
  // + 5000 is not.
  clock_.advance(milliseconds(2000));  // the first entry and "p" are past their day
  // Throwing at this step fails the save after trimming has run, so the trimmed entries have to
  // come back with the rest of the change.
  Database::set_save_step_hook([](std::string_view s) {
    if (s == "appended") throw std::runtime_error("No space left on device");
  });
  EXPECT_THROW(db.tx([](Json& d) { d["spam_delay"] = 4; }), qv::SaveFailed);
  Database::set_save_step_hook({});
  EXPECT_EQ(spam_left(), (std::vector<int>{1, 2})) << "the failed save put them back";
  // This change touches neither list, so the restored entries go only if they still count as due
  // after the failed save.
  db.tx([](Json& d) { d["spam_delay"] = 5; });
  EXPECT_EQ(spam_left(), (std::vector<int>{2}));
  EXPECT_FALSE(db.snapshot()["pending_verifications"].contains("p"));
  expect_file_matches(db);

  // A day and six seconds have now passed, which puts the second entry, stamped at five seconds,
  // past its day.
  clock_.advance(milliseconds(5000));
  db.tx([](Json& d) { d["registered_users"].push_back({{"jid", "x@s.whatsapp.net"}}); });
  EXPECT_TRUE(spam_left().empty());
  expect_file_matches(db);
}

}  // namespace
