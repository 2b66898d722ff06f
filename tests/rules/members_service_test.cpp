/*
 * Drives the credit, subscription and picture services of one account against a database file in a
 * temporary folder. SetUp pins the clock and the business zone, binds the account and seeds two
 * members. A test then calls a service and compares the returned message with the stored member,
 * the credit log and the activity lines. Because time and zone are fixed, subscription ends and
 * printed dates can be given as exact values. Most expected messages are built with tr(); one test
 * pins the English wording.
 */
#include "rules/members_service.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/whole_number.hpp"
#include "records/media.hpp"
#include "rules/credits.hpp"
#include "store/database.hpp"
#include "support/test_support.hpp"
#include "text/strings.hpp"

namespace qv {
namespace {

// 16/12/2026 12:00:00 in the business zone +05:00.
const std::int64_t kNow = 1797404400;

// The smallest account the services can run on. The constructor creates the folder before it opens
// the database on a file inside it; a folder that already exists is no error.
class TestAccount : public AccountCore {
 public:
  explicit TestAccount(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    db_ = std::make_unique<Database>(dir / "bot_data.json");
  }
  const std::string& id() const override { return id_; }
  std::string name() const override { return "Test"; }
  Database& db() override { return *db_; }
  std::filesystem::path folder() const override { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string id_ = "a1";
  std::unique_ptr<Database> db_;
};

// Builds a member record with all its keys present; only the jid, the credits and the end vary. An
// end of 0 means no subscription, which sub_text shows as "none".
Json member(std::string jid, std::int64_t credits, std::int64_t until = 0) {
  return Json{{"jid", jid},         {"lid", ""},
              {"pn_jid", ""},       {"mobile_number", "+923001234567"},
              {"name", "Ali"},      {"registered_at", ""},
              {"wa_name", ""},      {"source", "manual"},
              {"credits", credits}, {"sub_until", until}};
}

// Fields are destroyed in reverse order of declaration: the binding goes before the account it was
// made from, and the account before the temporary folder that holds its file. Keep that order when
// adding fields.
class MembersServiceTest : public ::testing::Test {
 protected:
  qvtest::TempDir tmp;
  PinnedClock clock{SysTime(std::chrono::seconds(kNow))};
  std::unique_ptr<TestAccount> acc;
  std::unique_ptr<using_account> bind;

  void SetUp() override {
    // The zone decides at which second a day ends and which date a moment is printed as, so the
    // machine's own zone must not leak into the results.
    set_business_zone_resolver([] { return std::string("+05:00"); });
    acc = std::make_unique<TestAccount>(tmp / "acc");
    // The binding comes before the seeding transaction, which does not name an account itself.
    bind = std::make_unique<using_account>(acc.get());
    // Member 0 starts with 30 credits and member 1 with none, both without a subscription. Both
    // switches are on, so an ended subscription is expected to zero the credits.
    DB().tx([](Json& d) {
      d["registered_users"] = Json::array({member("a@lid", 30), member("b@lid", 0)});
      d["credit_log"] = Json::array();
      d["settings"]["subs_enabled"] = true;
      d["settings"]["subs_zero_credits"] = true;
    });
  }
  void TearDown() override {
    // Released while the account still exists; the empty resolver then takes the fixed zone away
    // again, so it does not carry over into other tests.
    bind.reset();
    set_business_zone_resolver({});
  }

  // Each call takes a new snapshot, so the helpers below show what is stored at that moment, not
  // what was stored when the test began.
  Json doc() { return DB().snapshot(); }
  Json user(int i) { return doc()["registered_users"][i]; }
  // The log is newest first: index 0 is the entry written last.
  Json log_entry(int i) { return doc()["credit_log"][i]; }
  std::size_t log_size() { return doc()["credit_log"].size(); }
  // Activity lines written since `after`.
  std::vector<std::string> activity_since(std::int64_t after) {
    std::vector<std::string> out;
    for (const auto& e : log_book().entries_after("activity", after)) out.push_back(e.message);
    return out;
  }
};

// The cases share one balance and depend on their order: 30 becomes 37, 30, 30, 0 and then 12. The
// balance stops at 0, a number written as text is accepted, and 12.9 loses its fraction. An empty
// note gives the reason "admin" with the signed amount.
TEST_F(MembersServiceTest, AdjustReasonsAndActivityLines) {
  struct Case {
    Json delta;
    const char* note;
    std::int64_t balance;
    const char* reason;
    const char* activity;
  } cases[] = {
      {7, "", 37, "admin +7", "Credits changed for a@lid: +7 (now 37)"},
      {"-7", "", 30, "admin -7", "Credits changed for a@lid: -7 (now 30)"},
      {0, "", 30, "admin +0", "Credits changed for a@lid: +0 (now 30)"},
      {-50, "", 0, "admin -50", "Credits changed for a@lid: -50 (now 0)"},
      {12.9, "gift", 12, "gift", "Credits changed for a@lid: +12 (now 12)"},
  };
  for (const auto& c : cases) {
    // Taken before the call, so that only the line written by this case is compared.
    std::int64_t mark = log_book().last_id();
    SvcResult r = svc_credit_adjust("a@lid", c.delta, c.note);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, tr("m_credit_done", {{"n", c.balance}, {"label", "Credit"}}));
    EXPECT_EQ(user(0)["credits"], c.balance);
    EXPECT_EQ(log_entry(0)["reason"], c.reason);
    // The log keeps the amount asked for, not the change made: -50 on a balance of 30 is logged as
    // -50.
    EXPECT_EQ(log_entry(0)["delta"], whole_number(c.delta).value());
    EXPECT_EQ(activity_since(mark), (std::vector<std::string>{c.activity}));
  }
  EXPECT_EQ(log_size(), 5u);
  // A long note is cut to 200 characters.
  EXPECT_TRUE(svc_credit_adjust("a@lid", 1, std::string(300, 'n')).ok);
  EXPECT_EQ(log_entry(0)["reason"], std::string(200, 'n'));
}

TEST_F(MembersServiceTest, BadAmountsAndMissingMembersWriteNothing) {
  Json before = doc();
  std::int64_t mark = log_book().last_id();
  // The text "1.5" is refused, although the number 12.9 is accepted and cut. The twenty-digit text
  // exceeds 64 bits; 1e18 would fit, yet it is refused too.
  for (Json bad : {Json("abc"), Json("1.5"), Json(""), Json(nullptr), Json("99999999999999999999"),
                   Json(1e18), Json::array()}) {
    EXPECT_EQ(svc_credit_adjust("a@lid", bad).message, tr("m_credit_number")) << bad.dump();
    EXPECT_EQ(svc_credit_set("a@lid", bad).message, tr("m_credit_number")) << bad.dump();
    EXPECT_FALSE(svc_credit_adjust("a@lid", bad).ok);
  }
  // The amount is valid here, so the refusal comes from the unknown jid alone.
  SvcResult r = svc_credit_adjust("zz@lid", 5);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, tr("m_member_missing"));
  EXPECT_EQ(svc_credit_set("zz@lid", 5).message, tr("m_member_missing"));
  EXPECT_EQ(svc_sub_add("zz@lid", 5).message, tr("m_member_missing"));
  EXPECT_EQ(svc_sub_end("zz@lid").message, tr("m_member_missing"));
  // Comparing the whole document also catches a partial write, such as a log entry without a
  // changed balance.
  EXPECT_EQ(doc(), before);
  EXPECT_TRUE(activity_since(mark).empty());
}

TEST_F(MembersServiceTest, SetBalance) {
  std::int64_t mark = log_book().last_id();
  EXPECT_TRUE(svc_credit_set("b@lid", 0).ok);  // 0 to 0 is still logged
  EXPECT_EQ(log_entry(0)["delta"], 0);
  EXPECT_EQ(log_entry(0)["balance"], 0);
  EXPECT_EQ(log_entry(0)["reason"], "admin set");
  // Setting logs the real change, unlike adjusting: -5 is raised to 0, so the delta from 30 is
  // -30.
  EXPECT_TRUE(svc_credit_set("a@lid", -5, "reset").ok);
  EXPECT_EQ(user(0)["credits"], 0);
  EXPECT_EQ(log_entry(0)["delta"], -30);
  EXPECT_EQ(log_entry(0)["reason"], "reset");
  SvcResult r = svc_credit_set("a@lid", " 42 ");
  EXPECT_EQ(r.message, tr("m_credit_done", {{"n", 42}, {"label", "Credit"}}));
  EXPECT_EQ(user(0)["credits"], 42);
  EXPECT_TRUE(activity_since(mark).empty());  // setting writes no activity line
}

// Days count from the later of the stored end and now. An end 5 days ahead plus 30 gives 35 days
// from now, while one 30 days past gives only 30. Negative days shorten a running subscription,
// and 0 days move a past end up to now.
TEST_F(MembersServiceTest, AddDaysFromTheLaterOfEndAndNow) {
  struct Case {
    std::int64_t until;
    Json days;
    std::int64_t want;
    const char* reason;
  } cases[] = {
      {kNow + 5 * 86400, 30, kNow + 35 * 86400, "subscription +30 days"},
      {kNow - 30 * 86400, 30, kNow + 30 * 86400, "subscription +30 days"},
      {0, " 30 ", kNow + 30 * 86400, "subscription +30 days"},
      {kNow + 10 * 86400, -5, kNow + 5 * 86400, "subscription +-5 days"},
      {kNow - 86400, 0, kNow, "subscription +0 days"},
  };
  for (const auto& c : cases) {
    // Overwrites the end left by the case before, so each case starts from its own.
    DB().tx([&](Json& d) { d["registered_users"][0]["sub_until"] = c.until; });
    SvcResult r = svc_sub_add("a@lid", c.days, "");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(user(0)["sub_until"], c.want);
    std::string status = sub_text(c.want);
    EXPECT_EQ(r.message, tr("m_sub_done", {{"s", status}}));
    // The subscription entry (under any zeroing entry) carries delta 0.
    Json sub_entry = log_entry(0)["delta"] == 0 ? log_entry(0) : log_entry(1);
    // The plus sign is a fixed part of the reason, so -5 days reads "+-5 days".
    EXPECT_EQ(sub_entry["reason"], std::string(c.reason) + " -> " + status);
  }
  EXPECT_EQ(svc_sub_add("a@lid", "abc").message, tr("m_credit_number"));
  EXPECT_EQ(svc_sub_add("a@lid", "1.5").message, tr("m_credit_number"));
  // Absurd counts are refused, never wrapped into some other date.
  Json before = doc();
  // 3,000,000 days are about 8,213 years, which puts the end past the year 9999. INT64_MAX days
  // would overflow once multiplied by 86400.
  for (Json absurd : {Json(4'000'000), Json("-4000000"), Json(INT64_MAX), Json(3'000'000)})
    EXPECT_EQ(svc_sub_add("a@lid", absurd).message, tr("m_credit_number")) << absurd.dump();
  EXPECT_EQ(doc(), before);
}

TEST_F(MembersServiceTest, SetLastDay) {
  // Blanks around the date are ignored. The day before kNow is accepted as well, although that end
  // has already passed.
  SvcResult r = svc_sub_set("a@lid", " 2026-12-15 ");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(user(0)["sub_until"], 1797361199);  // 18:59:59 UTC = 23:59:59 at +05:00
  // Month and day may be written without a leading zero.
  EXPECT_TRUE(svc_sub_set("a@lid", "2027-2-5", "renewed").ok);
  EXPECT_EQ(log_entry(0)["reason"],
            "renewed -> " + sub_text(user(0)["sub_until"].get<std::int64_t>()));
  EXPECT_FALSE(user(0).contains("sub_zeroed"));
  Json before = doc();
  // In turn: day first, a day February lacks, a thirteenth month, no text, and the year 0.
  for (const char* bad : {"15/12/2026", "2026-02-30", "2026-13-01", "", "0000-05-05"}) {
    SvcResult b = svc_sub_set("a@lid", bad);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.message, tr("m_sub_bad_date")) << bad;
  }
  EXPECT_EQ(doc(), before);
}

TEST_F(MembersServiceTest, EndNowZeroesCreditsWithTwoLogEntries) {
  DB().tx([](Json& d) {
    d["registered_users"][0]["credits"] = 12;
    d["registered_users"][0]["sub_until"] = kNow + 86400;
  });
  // Moves now off the whole second, so the check below shows that the fraction is dropped.
  clock.advance(std::chrono::milliseconds(400));
  std::int64_t mark = log_book().last_id();
  SvcResult r = svc_sub_end("a@lid");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(user(0)["sub_until"], kNow - 1);  // now - 1 s, whole seconds
  EXPECT_EQ(user(0)["credits"], 0);
  // The mark holds the very end for which the credits were zeroed.
  EXPECT_EQ(user(0)["sub_zeroed"], kNow - 1);
  ASSERT_EQ(log_size(), 2u);
  // The zeroing is logged after the subscription entry, so it lies on top. The entry below it
  // still shows the balance of 12 from before.
  EXPECT_EQ(log_entry(0)["delta"], -12);
  EXPECT_EQ(log_entry(0)["balance"], 0);
  EXPECT_EQ(log_entry(0)["reason"], "subscription ended 16/12/2026");
  EXPECT_EQ(log_entry(1)["delta"], 0);
  EXPECT_EQ(log_entry(1)["balance"], 12);
  std::string status = sub_text(kNow - 1);
  EXPECT_EQ(log_entry(1)["reason"], "subscription ended by admin -> " + status);
  // Two log entries, but only one activity line.
  EXPECT_EQ(activity_since(mark),
            (std::vector<std::string>{"Subscription changed for a@lid: " + status}));

  // A later end in the future clears the mark, so its passing is handled again.
  EXPECT_TRUE(svc_sub_add("a@lid", 1).ok);
  EXPECT_FALSE(user(0).contains("sub_zeroed"));
}

TEST_F(MembersServiceTest, SweepServiceCoversEveryMember) {
  // Both members get credits and an end 10 seconds ago, so a sweep that stops after the first one
  // would show.
  DB().tx([](Json& d) {
    for (auto& u : d["registered_users"]) {
      u["credits"] = 3;
      u["sub_until"] = kNow - 10;
    }
  });
  svc_sub_sweep();
  EXPECT_EQ(user(0)["credits"], 0);
  EXPECT_EQ(user(1)["credits"], 0);
  EXPECT_EQ(log_size(), 2u);
}

TEST_F(MembersServiceTest, EnglishTexts) {
  // These literals need the member rows in the text table; without them the test is skipped, not
  // failed.
  if (!STRINGS().contains("sub_until") || !STRINGS().contains("m_credit_done"))
    GTEST_SKIP() << "the interface table has no rows for the member texts yet";
  EXPECT_EQ(sub_text(0), "none");
  EXPECT_EQ(sub_text(kNow - 1), "ended 16/12/2026");
  EXPECT_EQ(sub_text(kNow + 10 * 86400), "until 26/12/2026 (10 days)");
  EXPECT_EQ(svc_credit_set("a@lid", 5).message, "Balance is now 5 Credit.");
  EXPECT_EQ(svc_credit_adjust("a@lid", "x").message, "Write a whole number.");
  EXPECT_EQ(svc_sub_set("a@lid", "x").message, "Write the date like 2026-12-15.");
  EXPECT_EQ(svc_sub_end("zz@lid").message, "Member not found.");
}

TEST_F(MembersServiceTest, ImportPictureMessages) {
  // The extension is in capitals on purpose: its case must not matter.
  qvtest::write_file(tmp / "in" / "logo.PNG", "png");
  SvcResult ok = svc_import_picture(tmp / "in" / "logo.PNG", "logo");
  ASSERT_TRUE(ok.ok) << ok.message;
  EXPECT_FALSE(media_path(ok.message).empty());  // the name, in this account's folder
  // This file is never created, so the type is judged before the file is read.
  EXPECT_EQ(svc_import_picture(tmp / "in" / "a.bmp", "logo").message, tr("m_pic_type"));
  // One byte over the limit, the smallest size that is refused.
  qvtest::write_file(tmp / "in" / "big.png", std::string(MAX_PICTURE_BYTES + 1, 'x'));
  EXPECT_EQ(svc_import_picture(tmp / "in" / "big.png", "logo").message, tr("m_pic_big"));
  EXPECT_EQ(svc_import_picture(tmp / "in" / "none.png", "logo").message,
            tr("m_pic_read", {{"e", "No such file or directory"}}));
}

}  // namespace
}  // namespace qv
