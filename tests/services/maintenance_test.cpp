// The spam list, clearing the logs and the dashboard summary.
#include "services/maintenance.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "services/contacts.hpp"
#include "services/member_tools.hpp"
#include "services_fixture.hpp"
#include "support/runtime_fixtures.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Tests the spam list, the clearing of logs and the dashboard numbers by seeding one account's
// document, calling the service and comparing both the returned value and what is stored
// afterwards. Times are pinned where a result depends on age or on the day. The log tests build on
// the same fixture but release the bound account and give every log kind a ring entry, a file and
// an old backup before each test.
class Maintenance : public qvtest::ServicesTest {};

TEST_F(Maintenance, SpamListFlagsBlockedSendersAndIsTrimmedAfterTheCopy) {
  qv::PinnedClock clock(qv::make_utc(2026, 3, 2, 12));
  const auto now = qv::now_ms();
  // Three cases in one list: a sender blocked below, one that is 80,000,000 ms (about 22.2 hours)
  // old, and an entry without a jid, which must come out as not blocked.
  change([&](Json& d) {
    d["spam_logs"] = Json::array({{{"jid", "a@x"}, {"timestamp", now - 1000}, {"text", "buy"}},
                                  {{"jid", "b@x"}, {"timestamp", now - 80'000'000}},
                                  {{"timestamp", now}}});
  });
  (void)qv::svc_block("a@x");
  Json list = qv::svc_spam_logs();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["is_blocked"], true);
  EXPECT_EQ(list[0]["text"], "buy");
  EXPECT_EQ(list[1]["is_blocked"], false);
  EXPECT_EQ(list[2]["is_blocked"], false);
  EXPECT_FALSE(doc()["spam_logs"][0].contains("is_blocked"));  // copies only

  (void)qv::svc_unblock("a@x");
  clock.advance(std::chrono::hours(2));  // the second entry is now past 24 hours
  // Two hours add 7,200,000 ms, so the second entry is 87,200,000 ms old, past the 86,400,000 of a
  // day. This call still returns three entries because the list is copied first and trimmed after;
  // only the document is down to two.
  list = qv::svc_spam_logs();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["is_blocked"], false);
  EXPECT_EQ(doc()["spam_logs"].size(), 2u);
}

TEST_F(Maintenance, ClearingTheSpamListAlwaysWritesAndLogs) {
  // The second round clears a list that is already empty and must still succeed and leave its own
  // log line.
  for (int i = 0; i < 2; ++i) {
    auto r = qv::svc_clear_spam();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Spam log cleared.");
  }
  EXPECT_TRUE(doc()["spam_logs"].empty());
  EXPECT_EQ(lines("activity"), (std::vector<std::string>{"Spam log cleared", "Spam log cleared"}));
}

class LogClearing : public Maintenance {
 protected:
  void SetUp() override {
    Maintenance::SetUp();
    bind.reset();  // the logs are the program's, not an account's
    fs::create_directories(tmp.path() / "logs");
    qv::setup_logging(tmp.path() / "logs");
    for (auto kind : qv::LOG_KINDS) {
      // The backup next to the live file gives the tests something that clearing must leave alone.
      qvtest::write_file(file(kind).string() + ".1", "old backup\n");
      // One line per kind, so no ring, count or file is empty before a test clears it.
      qv::add_log("test", std::string("line of ") + std::string(kind), "info", kind);
    }
  }
  fs::path file(std::string_view kind) { return qv::log_book().file_path(kind); }
  // Returns a copy, so a ring read earlier does not change when later lines are logged. The kind
  // must be a known one, since its index is used directly.
  std::vector<qv::LiveLogEntry> ring(std::string_view kind) {
    return qv::log_book().view().rings[static_cast<std::size_t>(qv::log_kind_index(kind))];
  }
};

TEST_F(LogClearing, EachKindEmptiesItsRingCountAndFileAndNotesItInTheSystemLog) {
  // Every clearing writes a note to the system log. With system itself last, its ring already
  // holds its own lines and the two earlier notes when it is emptied.
  for (std::string kind : {"activity", "error", "system"}) {
    qv::add_log("test", "more " + kind, "info", kind);
    auto r = qv::svc_clear_log(kind);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Log cleared.");
    const std::string note = "Log '" + kind + "' cleared by the user";
    auto sys = ring("system");
    ASSERT_FALSE(sys.empty());
    EXPECT_EQ(sys.back().message, note);
    EXPECT_EQ(sys.back().source, "security");
    EXPECT_EQ(sys.back().level, "info");
    // The note is written after the emptying, so the system log ends with exactly one entry in the
    // ring, the count and the file. Written before, it would be lost with the rest.
    if (kind == "system") {
      EXPECT_EQ(sys.size(), 1u);
      EXPECT_EQ(qv::log_book().counts().of("system"), 1);
      const std::string text = qvtest::read_file(file("system"));
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
      EXPECT_NE(text.find(note), std::string::npos);
    } else {
      EXPECT_TRUE(ring(kind).empty());
      EXPECT_EQ(qv::log_book().counts().of(kind), 0);
      EXPECT_EQ(fs::file_size(file(kind)), 0u);
    }
    // Only the live file is emptied; the numbered backup keeps its text.
    EXPECT_EQ(qvtest::read_file(file(kind).string() + ".1"), "old backup\n");
  }
}

TEST_F(LogClearing, UnknownKindsChangeNothing) {
  const auto counts = qv::log_book().counts().to_json();
  // Sizes are taken after the fixture wrote its lines, so a file emptied or a note added by a
  // refused call would show up as a difference.
  const auto sizes = std::vector<std::uintmax_t>{
      fs::file_size(file("activity")), fs::file_size(file("error")), fs::file_size(file("system"))};
  // Near misses, other Json types and a path-like name all get the same refusal. The array holds a
  // valid kind, which must not be unpacked and accepted.
  for (const Json& kind : {Json("errors"), Json(""), Json(nullptr), Json(1), Json("../system"),
                           Json::array({"system"})}) {
    auto r = qv::svc_clear_log(kind);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "?");
  }
  EXPECT_EQ(qv::log_book().counts().to_json(), counts);
  EXPECT_EQ(sizes, (std::vector<std::uintmax_t>{fs::file_size(file("activity")),
                                                fs::file_size(file("error")),
                                                fs::file_size(file("system"))}));
}

TEST_F(LogClearing, AFileThatCannotBeEmptiedIsWarnedAboutAndTheNoteStillWritten) {
  const fs::path f = file("activity");
  fs::remove(f);
  // A directory at the log's path makes the emptying fail without touching permissions.
  fs::create_directory(f);  // the path no longer names a file we can empty
  auto r = qv::svc_clear_log("activity");
  // The failure does not fail the call: it is reported as a warning, which lands in the error
  // ring, and the user's note still goes to the system log.
  EXPECT_TRUE(r.ok);
  auto errors = ring("error");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().level, "warn");
  EXPECT_TRUE(errors.back().message.starts_with("Log file could not be cleared: "))
      << errors.back().message;
  EXPECT_EQ(ring("system").back().message, "Log 'activity' cleared by the user");
  fs::remove(f);
}

TEST_F(Maintenance, DashboardKeysCountsAndTheWeekAcrossMidnight) {
  // The machine zone is UTC and the business zone eight hours behind, so the two disagree about
  // the date after midnight UTC. The expected values show that the dashboard follows the machine's
  // day.
  qvtest::ScopedTz tz("UTC0");
  qvtest::ScopedZone zone("-08:00");                            // the business day is still Sunday
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 23, 59, 50));  // Sunday
  change([](Json& d) {
    // The row of 2026-02-22 is outside both weeks checked here: the first runs from 02-23 to
    // 03-01, the second from 02-24 to 03-02. Its 100 would stand out if the window were a day too
    // long.
    d["stats"] = {{"2026-02-22", {{"incoming", 100}}},
                  {"2026-02-23", {{"incoming", 1}, {"replies", 1}}},
                  {"2026-03-01", {{"incoming", 7}, {"replies", 6}}},
                  {"2026-03-02", {{"incoming", 3}, {"orders", 2}}}};
    d["registered_users"] = Json::array();
    for (int i = 1; i <= 10; ++i) d["registered_users"].push_back({{"jid", std::to_string(i)}});
    d["blocked_users"] = Json::array({"x", "y"});
    d["web_blocked"] = Json::array({"z"});
  });

  // At 23:59:50 on Sunday the last of the seven days is Sunday itself, labelled Today, and the
  // first is the Monday six days before.
  Json before = qv::svc_dashboard();
  EXPECT_EQ(before["week"][6], (Json{{"short", "Today"}, {"incoming", 7}, {"replies", 6}}));
  EXPECT_EQ(before["week"][0]["short"], "Mon");

  // Now 00:00:10 on Monday in UTC but 16:00:10 on Sunday in the business zone. Today must move to
  // the row of 03-02, and Sunday slips to position 5.
  clock.advance(20s);  // just past midnight on the machine clock
  const Json s = qv::svc_dashboard();
  std::vector<std::string> keys;
  for (auto& [k, v] : s.items()) keys.push_back(k);
  // Compared as a list, so the order of the keys is checked as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"members", "rules", "spam_24h", "pending", "blocked",
                                            "today", "week", "recent"}));
  EXPECT_EQ(s["members"], 10);
  // Two from blocked_users; the entry in web_blocked is not added.
  EXPECT_EQ(s["blocked"], 2);
  // The row has only incoming and orders. The fixed counters it lacks are filled with 0, and
  // orders, which is not one of them, follows at the end.
  EXPECT_EQ(
      s["today"].dump(),
      R"({"incoming":3,"replies":0,"spam":0,"registrations":0,"panel_messages":0,"orders":2})");
  ASSERT_EQ(s["week"].size(), 7u);
  const std::vector<std::string> labels{"Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Today"};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(s["week"][i]["short"], labels[i]);
  EXPECT_EQ(s["week"][0]["incoming"], 0);  // six days back: 2026-02-24, no row
  EXPECT_EQ(s["week"][5], (Json{{"short", "Sun"}, {"incoming", 7}, {"replies", 6}}));
  EXPECT_EQ(s["week"][6], (Json{{"short", "Today"}, {"incoming", 3}, {"replies", 0}}));
  // The last six of the ten members, newest first: 10 down to 5.
  ASSERT_EQ(s["recent"].size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s["recent"][i]["jid"], std::to_string(10 - i));
}

TEST_F(Maintenance, TypedInContactsAreNotCountedAsVerifiedMembers) {
  change([](Json& d) {
    // A record without a source counts as verified, so all three are members here.
    d["registered_users"] = Json::array({{{"jid", "1"}, {"source", "otp"}},
                                         {{"jid", "2"}, {"source", "web"}},
                                         {{"jid", "3"}}});  // an older record
  });
  EXPECT_EQ(qv::svc_dashboard()["members"], 3);
  ASSERT_TRUE(qv::svc_add_contact("Ali", "+923001110001").ok);
  ASSERT_TRUE(qv::svc_add_contact("Sara", "+923001110002").ok);
  const Json s = qv::svc_dashboard();
  // The two typed-in contacts leave the count at 3, while the recent list grows to 3 + 2 = 5.
  EXPECT_EQ(s["members"], 3);
  EXPECT_EQ(s["recent"].size(), 5u);  // the typed-in ones are still members
}

TEST_F(Maintenance, DashboardOfAnEmptyDocument) {
  change([](Json& d) {
    d["registered_users"] = Json::array();
    d["stats"] = Json::object();
    // One rule is kept so that the rules count is seen to come from faqs.
    d["faqs"] = Json::array({{{"id", 1}}});
  });
  const Json s = qv::svc_dashboard();
  EXPECT_EQ(s["members"], 0);
  EXPECT_EQ(s["rules"], 1);
  EXPECT_EQ(s["spam_24h"], 0);
  EXPECT_EQ(s["pending"], 0);
  // With no row for the day there is no orders key, only the fixed counters at 0.
  EXPECT_EQ(s["today"].dump(),
            R"({"incoming":0,"replies":0,"spam":0,"registrations":0,"panel_messages":0})");
  for (const auto& day : s["week"]) EXPECT_EQ(day["incoming"], 0);
  EXPECT_TRUE(s["recent"].empty());
}

}  // namespace
