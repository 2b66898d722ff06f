/*
 * Exercises the credit functions on small JSON documents, from single balances to the log that
 * each successful change writes. A change reads the member's balance leniently, clamps the sum,
 * stores it and puts an entry at the front of credit_log. The fixture pins the clock and the
 * business zone, because log times are compared as whole strings.
 */
#include "rules/credits.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"

namespace qv {
namespace {

// Leaves credit_log out on purpose, so a test that needs a filled log adds it and the others show
// that the first change creates it.
Json doc_with(Json members, Json settings = Json::object()) {
  return Json{{"registered_users", std::move(members)}, {"settings", std::move(settings)}};
}

// Credits is a Json value, not a number, so tests can store text, null or a huge float as a
// damaged balance.
Json member(std::string jid, Json credits, std::string name = "Ali") {
  return Json{{"jid", jid},
              {"mobile_number", "+923001234567"},
              {"name", name},
              {"credits", std::move(credits)}};
}

class CreditsTest : public ::testing::Test {
 protected:
  // 07:00 UTC in the +05:00 zone is noon, the time expected in the log entry.
  PinnedClock clock{make_utc(2026, 12, 16, 7, 0, 0)};
  void SetUp() override {
    set_business_zone_resolver([] { return std::string("+05:00"); });
  }
  // The resolver is set through a free function and outlives the fixture, so it is cleared here
  // for whatever runs next.
  void TearDown() override { set_business_zone_resolver({}); }
};

// 30 - 50 would be -20; the balance stops at 0, while the log keeps the -50 that was asked for.
TEST_F(CreditsTest, ChangeHoldsAtZeroAndLogsTheAskedDelta) {
  Json d = doc_with(Json::array({member("a@lid", 30)}));
  EXPECT_EQ(credit_change(d, "a@lid", -50, "rule"), 0);
  EXPECT_EQ(d["registered_users"][0]["credits"], 0);
  ASSERT_EQ(d["credit_log"].size(), 1u);  // created when missing
  EXPECT_EQ(d["credit_log"][0], (Json{{"time", "16/12/2026 12:00:00 PM"},
                                      {"jid", "a@lid"},
                                      {"name", "Ali"},
                                      {"delta", -50},
                                      {"balance", 0},
                                      {"reason", "rule"}}));
  EXPECT_EQ(credit_change(d, "a@lid", 7, "two"), 7);
  EXPECT_EQ(d["credit_log"][0]["reason"], "two");  // newest first
  EXPECT_EQ(d["credit_log"][1]["reason"], "rule");

  // No such member: nothing changes, nothing logged.
  EXPECT_EQ(credit_change(d, "b@lid", 5, "x"), std::nullopt);
  EXPECT_EQ(d["credit_log"].size(), 2u);
}

TEST_F(CreditsTest, LogEntryNameReasonAndCap) {
  Json d = doc_with(Json::array({member("a@lid", "12", "")}));
  d["credit_log"] = Json::array();
  // The log is newest first, so "0" stands for the newest entry and "1999" for the oldest. One
  // more entry pushes "1999" out and leaves "1998" last.
  for (int i = 0; i < 2000; ++i) d["credit_log"].push_back(Json{{"reason", std::to_string(i)}});
  std::string reason(250, 'r');
  // The letter sits past the cut at 200, so only r's remain.
  reason += "ب";
  EXPECT_EQ(credit_change(d, "a@lid", 1, reason), 13);  // a text balance is read as a number
  auto& log = d["credit_log"];
  EXPECT_EQ(log.size(), 2000u);
  EXPECT_EQ(log[0]["name"], "+923001234567");  // empty name: the number
  EXPECT_EQ(log[0]["reason"], std::string(200, 'r'));
  EXPECT_EQ(log[1999]["reason"], "1998");  // the oldest dropped
}

TEST_F(CreditsTest, ReadersAreLenient) {
  // Unreadable, negative, null and out-of-range balances read as 0, and so does an unknown member.
  Json d = doc_with(Json::array({member("a@lid", "12"), member("b@lid", "x"), member("c@lid", -4),
                                 member("d@lid", nullptr), member("e@lid", 1e300)}));
  EXPECT_EQ(member_credits(d, "a@lid"), 12);
  EXPECT_EQ(member_credits(d, "b@lid"), 0);
  EXPECT_EQ(member_credits(d, "c@lid"), 0);
  EXPECT_EQ(member_credits(d, "d@lid"), 0);
  EXPECT_EQ(member_credits(d, "e@lid"), 0);
  EXPECT_EQ(member_credits(d, "zz@lid"), 0);
  // A damaged balance is replaced by a proper number at the next change.
  EXPECT_EQ(credit_change(d, "b@lid", 2, "fix"), 2);
}

TEST_F(CreditsTest, SettingsLabelAndStart) {
  struct LabelCase {
    Json word;
    std::string want;
  } labels[] = {{"   ", "Credit"}, {"", "Credit"},          {nullptr, "Credit"},
                {false, "Credit"}, {"  Points ", "Points"}, {"سکے", "سکے"}};
  for (const auto& c : labels)
    EXPECT_EQ(credit_label(doc_with(Json::array(), {{"credit_word", c.word}})), c.want)
        << c.word.dump();
  EXPECT_EQ(credit_label(doc_with(Json::array())), "Credit");  // the default

  // The start value is clamped, not refused: too large gives 100000000, negative gives 0, and 25.7
  // loses its fraction.
  struct StartCase {
    Json start;
    std::int64_t want;
  } starts[] = {{200000000, 100000000}, {-3, 0}, {"abc", 0}, {"25", 25}, {25.7, 25}};
  for (const auto& c : starts)
    EXPECT_EQ(new_member_credits(doc_with(Json::array(), {{"credit_start", c.start}})), c.want)
        << c.start.dump();

  EXPECT_FALSE(credits_on(doc_with(Json::array())));
  EXPECT_TRUE(credits_on(doc_with(Json::array(), {{"credits_enabled", 1}})));
  EXPECT_FALSE(credits_on(doc_with(Json::array(), {{"credits_enabled", ""}})));
}

// Here an amount out of range gives no value instead of a clamped one. A JSON number may have a
// fraction, which is cut (7.9 gives 7), but text must be a whole number, so "1.5" is refused.
TEST_F(CreditsTest, AmountsAreRangeChecked) {
  struct Case {
    Json in;
    std::optional<std::int64_t> want;
  } cases[] = {{7, 7},
               {"-7", -7},
               {7.9, 7},
               {" 30 ", 30},
               {"abc", {}},
               {"1.5", {}},
               {"", {}},
               {nullptr, {}},
               {MAX_CREDITS, MAX_CREDITS},
               {-MAX_CREDITS, -MAX_CREDITS},
               {MAX_CREDITS + 1, {}},
               {"99999999999999999999", {}},
               {1e19, {}}};
  for (const auto& c : cases) EXPECT_EQ(credit_amount(c.in), c.want) << c.in.dump();

  // The balance itself never passes the bound or wraps.
  Json d = doc_with(Json::array({member("a@lid", MAX_CREDITS)}));
  // The sum would be twice the bound, so it is held at MAX_CREDITS.
  EXPECT_EQ(credit_change(d, "a@lid", MAX_CREDITS, "more"), MAX_CREDITS);
  EXPECT_EQ(credit_change(d, "a@lid", INT64_MIN, "less"), 0);
  EXPECT_EQ(d["credit_log"][0]["delta"], INT64_MIN);  // the asked delta, as asked
}

}  // namespace
}  // namespace qv
