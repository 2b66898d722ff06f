/*
 * Checks subscription ends held as Unix seconds in each member's sub_until: whether they still
 * run, how they are written as days, how typed days become ends, and what happens once they pass.
 * Time comes from a pinned clock and days are cut in a business zone set through a resolver, so
 * expected values are exact. The sweep is the step that changes a document, zeroing credits and
 * logging it, while the menu line and the paid rule check must leave it as it was.
 */
#include "rules/subscriptions.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/clock.hpp"

namespace qv {
namespace {

// 16/12/2026 12:00:00 in the business zone +05:00.
const std::int64_t kNow = 1797404400;

// The three flags are the switches under test; the styles are templates whose {label}, {credits},
// {date} and {days} are filled in, with credit_word supplying {label}.
Json english_settings(bool credits, bool subs, bool zero = false) {
  return Json{{"credits_enabled", credits},
              {"subs_enabled", subs},
              {"subs_zero_credits", zero},
              {"credit_word", "Credit"},
              {"credit_menu_style", "💳 *{label}: {credits}*"},
              {"subs_menu_style", "📅 *Subscription:* {date} ({days} days left)"},
              {"subs_expired_style", "⛔ *Subscription ended* ({date})"},
              {"subs_expired_msg",
               "⛔ Your subscription has ended ({date}). Contact the admin to subscribe again."}};
}

Json doc(Json settings, Json members) {
  return Json{{"registered_users", std::move(members)}, {"settings", std::move(settings)}};
}

// An until of 0 stands for a member who has no subscription end.
Json member(std::string jid, std::int64_t until, Json credits = 0) {
  return Json{{"jid", jid}, {"name", "Ali"}, {"credits", std::move(credits)}, {"sub_until", until}};
}

// The zone resolver outlives a single test, so it is set before each one and cleared after it,
// also when a test has replaced it.
class SubsTest : public ::testing::Test {
 protected:
  PinnedClock clock{SysTime(std::chrono::seconds(kNow))};
  void SetUp() override {
    // Ties the bare number to a readable time, 07:00 UTC, which is noon at +05:00. A failed ASSERT
    // here keeps the test body from running.
    ASSERT_EQ(make_utc(2026, 12, 16, 7), SysTime(std::chrono::seconds(kNow)));
    set_business_zone_resolver([] { return std::string("+05:00"); });
  }
  void TearDown() override { set_business_zone_resolver({}); }
};

TEST_F(SubsTest, DaysLeftAndDayText) {
  // Started days count in full: 86400 seconds left is 1 day, 86401 is already 2, and an end at or
  // before now gives 0.
  struct Case {
    std::int64_t until, days;
  } cases[] = {{kNow + 86400, 1}, {kNow + 86401, 2},      {kNow, 0}, {0, 0}, {kNow - 5, 0},
               {kNow + 1, 1},     {kNow + 10 * 86400, 10}};
  for (const auto& c : cases) EXPECT_EQ(sub_days_left(c.until), c.days) << c.until;
  // A fraction of a second past now still counts.
  clock.advance(std::chrono::milliseconds(500));
  // 86399.5 seconds remain, which still rounds up to one day.
  EXPECT_EQ(sub_days_left(kNow + 86400), 1);

  EXPECT_EQ(fmt_day(kNow), "16/12/2026");
  EXPECT_EQ(fmt_day(kNow + 12 * 3600), "17/12/2026");  // midnight passed in +05:00
  // Damaged ends are still written as a day, never crash.
  EXPECT_EQ(fmt_day(INT64_MAX).substr(6), "9999");
  // In dd/mm/yyyy the year starts at offset 6, so these two checks look at the year alone.
  EXPECT_EQ(fmt_day(INT64_MIN).substr(6), "0001");
}

TEST_F(SubsTest, ActiveAndNewMembers) {
  Json d = doc(english_settings(false, true),
               Json::array({member("a@lid", kNow + 1), member("b@lid", kNow), member("c@lid", 0)}));
  d["registered_users"].push_back(Json{{"jid", "t@lid"}, {"sub_until", "1797404401"}});
  EXPECT_TRUE(sub_active(d, "a@lid"));
  EXPECT_FALSE(sub_active(d, "b@lid"));  // the end is now: ended
  EXPECT_FALSE(sub_active(d, "c@lid"));
  EXPECT_FALSE(sub_active(d, "zz@lid"));
  EXPECT_EQ(member_sub_until(d, "t@lid"), kNow + 1);  // text read as a number

  Json s = english_settings(false, true);
  s["subs_start_days"] = 30;
  EXPECT_EQ(new_member_sub(doc(s, Json::array())), kNow + 30 * 86400);
  clock.advance(std::chrono::milliseconds(700));  // cut to a whole second
  EXPECT_EQ(new_member_sub(doc(s, Json::array())), kNow + 30 * 86400);
  // Zero start days gives 0, the same value as with subscriptions switched off, and not an end at
  // the current moment.
  s["subs_start_days"] = 0;
  EXPECT_EQ(new_member_sub(doc(s, Json::array())), 0);
  s["subs_start_days"] = 30;
  s["subs_enabled"] = false;
  EXPECT_EQ(new_member_sub(doc(s, Json::array())), 0);
}

TEST_F(SubsTest, SweepZeroesOncePerEnd) {
  // No credit_log yet: the first zeroing adds it while the sweep walks the list.
  Json d = doc(english_settings(true, true, true),
               Json::array({member("a@lid", kNow - 10, 12), member("b@lid", kNow - 10, 0),
                            member("c@lid", kNow + 100, 5)}));
  // Looks the member up anew on each call, so the checks keep no reference across a sweep that may
  // add keys to the document.
  auto user = [&](int i) -> Json& { return d["registered_users"][i]; };
  sub_sweep(d);
  EXPECT_EQ(user(0)["credits"], 0);
  // The mark stores the end that was handled, not the time of the sweep; this is how a later sweep
  // can tell an old end from a new one.
  EXPECT_EQ(user(0)["sub_zeroed"], kNow - 10);
  EXPECT_EQ(user(1)["sub_zeroed"], kNow - 10);  // marked, no log entry
  EXPECT_FALSE(user(2).contains("sub_zeroed"));
  ASSERT_EQ(d["credit_log"].size(), 1u);
  EXPECT_EQ(d["credit_log"][0]["delta"], -12);
  EXPECT_EQ(d["credit_log"][0]["balance"], 0);
  EXPECT_EQ(d["credit_log"][0]["reason"], "subscription ended 16/12/2026");

  // Credits given after the zeroing stay through later sweeps.
  user(0)["credits"] = 4;
  sub_sweep(d);
  sub_sweep(d, &user(0));
  EXPECT_EQ(user(0)["credits"], 4);
  EXPECT_EQ(d["credit_log"].size(), 1u);
  // A new end that passes zeroes them again; only the given member is looked at.
  user(0)["sub_until"] = kNow - 1;
  user(2)["sub_until"] = kNow - 1;
  // The mark still holds kNow - 10 while the end is now kNow - 1, so this counts as a new end.
  sub_sweep(d, &user(0));
  EXPECT_EQ(user(0)["credits"], 0);
  // This member's end has passed too, but the sweep was limited to another member.
  EXPECT_EQ(user(2)["credits"], 5);
}

TEST_F(SubsTest, SweepDoesNothingWhileASwitchIsOff) {
  for (auto [subs, zero] : {std::pair{true, false}, std::pair{false, true}}) {
    Json d = doc(english_settings(true, subs, zero), Json::array({member("a@lid", kNow - 10, 12)}));
    // Comparing whole documents also catches a stray sub_zeroed mark or an empty credit_log.
    Json before = d;
    sub_sweep(d);
    EXPECT_EQ(d, before);
  }
  Json d = doc(english_settings(true, true, true), Json::array());
  d.erase("registered_users");
  sub_sweep(d);  // no members at all
  EXPECT_FALSE(d.contains("credit_log"));
}

TEST_F(SubsTest, CreditLineTexts) {
  const std::int64_t ten_days = kNow + 10 * 86400;  // 26/12/2026 12:00
  struct Case {
    bool credits, subs;
    std::int64_t until;
    std::string want;
  } cases[] = {
      {true, true, ten_days, "💳 *Credit: 12*\n📅 *Subscription:* 26/12/2026 (10 days left)"},
      {false, true, 0, "⛔ *Subscription ended* (-)"},
      {false, true, kNow - 1, "⛔ *Subscription ended* (16/12/2026)"},
      {true, false, ten_days, "💳 *Credit: 12*"},
      {false, false, ten_days, ""},
  };
  for (const auto& c : cases) {
    Json d = doc(english_settings(c.credits, c.subs), Json::array({member("a@lid", c.until, 12)}));
    EXPECT_EQ(credit_line(d, "a@lid"), c.want);
    // An empty or unknown jid gives no line at all, unlike a known member without an end, who gets
    // the ended text with "-" as date.
    EXPECT_EQ(credit_line(d, ""), "");
    EXPECT_EQ(credit_line(d, "zz@lid"), "");
  }
  // A blank template drops its line; blanks around a filled line are trimmed.
  Json s = english_settings(true, true);
  s["credit_menu_style"] = "  ";
  s["subs_menu_style"] = "  {days}d  ";
  // The blank credit template leaves no empty first line or line break behind.
  EXPECT_EQ(credit_line(doc(s, Json::array({member("a@lid", ten_days, 1)})), "a@lid"), "10d");
  // Readers never change the document.
  Json d = doc(english_settings(true, true, true), Json::array({member("a@lid", kNow - 1, 3)}));
  // The end has passed and zeroing is on, so a reader that ran the sweep would change this
  // document and fail the comparison.
  Json before = d;
  credit_line(d, "a@lid");
  subs_block(d, "a@lid", nullptr);
  EXPECT_EQ(d, before);
}

TEST_F(SubsTest, PaidRuleBlock) {
  Json paid{{"id", "r1"}, {"credit_on", true}};
  Json free{{"id", "r2"}, {"credit_on", false}};
  Json d = doc(english_settings(true, true),
               Json::array({member("run@lid", kNow + 100), member("end@lid", kNow - 100)}));
  // No value means the rule may run; a text is the message to send instead. Only an ended member
  // together with a credit_on rule gives one.
  EXPECT_EQ(subs_block(d, "run@lid", &paid), std::nullopt);
  EXPECT_EQ(subs_block(d, "end@lid", &free), std::nullopt);
  EXPECT_EQ(subs_block(d, "end@lid", nullptr), std::nullopt);
  EXPECT_EQ(subs_block(d, "end@lid", &paid),
            "⛔ Your subscription has ended (16/12/2026). Contact the admin to subscribe again.");
  // Someone who is not registered is treated like a member without an end, so the date becomes
  // "-".
  EXPECT_EQ(subs_block(d, "stranger@lid", &paid),
            "⛔ Your subscription has ended (-). Contact the admin to subscribe again.");
  d["settings"]["subs_enabled"] = false;
  EXPECT_EQ(subs_block(d, "end@lid", &paid), std::nullopt);
}

TEST_F(SubsTest, TypedLastDay) {
  // A typed day runs through its last second in the business zone: 23:59:59 at +05:00 is 18:59:59
  // UTC.
  const std::int64_t dec15 = 1797361199;  // 2026-12-15 18:59:59 UTC
  ASSERT_EQ(SysTime(std::chrono::seconds(dec15)), make_utc(2026, 12, 15, 18, 59, 59));
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"2026-12-15", dec15},    {" 2026-12-15 ", dec15},
      {"۲۰۲۶-۱۲-۱۵", dec15},  // digits of other scripts
      {"2026-2-5", 1770317999}, {"2024-02-29", 1709233199},
      {"15/12/2026", {}},       {"2026-02-30", {}},
      {"2026-13-01", {}},       {"2026-00-10", {}},
      {"0000-01-01", {}},       {"26-12-15", {}},
      {"2026-12-15x", {}},      {"", {}},
  };
  // Single-digit months and days are accepted, but the year needs four digits and the date must
  // exist: 29 February passes in 2024, 30 February does not.
  for (const auto& c : cases) EXPECT_EQ(parse_sub_day(c.text), c.want) << c.text;
  EXPECT_TRUE(parse_sub_day("9999-12-31"));
  EXPECT_TRUE(parse_sub_day("0001-01-01"));
  set_business_zone_resolver([] { return std::string("-05:00"); });
  // At -05:00 this day ends at 04:59:59 UTC on the first day of year 10000, so a limit applied to
  // the UTC year would wrongly reject it.
  EXPECT_TRUE(parse_sub_day("9999-12-31"));  // the day is still writable in the zone
  // The same local day ends ten hours later when the zone moves from +05:00 to -05:00.
  EXPECT_EQ(parse_sub_day("2026-12-15"), dec15 + 10 * 3600);
}

TEST_F(SubsTest, TypedLastDayOnTheMachineClock) {
  set_business_zone_resolver([] { return std::string("auto"); });
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv points to; old is used afterwards
  // only to tell whether TZ was set.
  std::string saved = old ? old : "";
  // POSIX TZ offsets count westward, so the minus sign means east of UTC.
  setenv("TZ", "PKT-5", 1);  // the machine at UTC+5, no daylight saving
  tzset();
  // Matches the result for a fixed +05:00 zone. EXPECT rather than ASSERT lets a failed check go
  // on to the code that restores TZ.
  EXPECT_EQ(parse_sub_day("2026-12-15"), 1797361199);
  EXPECT_EQ(fmt_day(1797361199), "15/12/2026");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The C library must reread TZ here, or later tests in this process could keep the UTC+5
  // setting.
  tzset();
}

}  // namespace
}  // namespace qv
