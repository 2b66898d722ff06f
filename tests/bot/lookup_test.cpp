// Live lookups with member subscriptions and credits.
#include "base/template_fill.hpp"
#include "base/whole_number.hpp"
#include "bot/bot_fixture.hpp"
#include "rules/subscriptions.hpp"

using namespace qvtest;
using qv::Json;

namespace {

// Every test starts with credits switched on and the Weather rule costing 5. The message texts are
// short templates set here, so the expected replies show exactly which numbers were filled in.
class Lookup : public BotFixture {
 protected:
  void SetUp() override {
    BotFixture::SetUp();
    set("credits_enabled", true);
    set("credit_word", "Coin");
    set("credit_low_msg", "low {cost}/{credits} {label}");
    set("credit_used_msg", " used {cost}, left {credits} {label} ");
    paid(5);
  }
  // Weather (index 5) costs `cost` credits; `extra` adds fields.
  void paid(const Json& cost, Json extra = Json::object()) {
    // Fields in `extra` are written after the cost and stay in the rule until they are
    // overwritten.
    edit([&](Json& d) {
      Json& f = d["faqs"][5];
      f["credit_on"] = true;
      f["credit_cost"] = cost;
      for (auto it = extra.begin(); it != extra.end(); ++it) f[it.key()] = it.value();
    });
  }
  void balance(std::int64_t n) {
    edit([&](Json& d) { d["registered_users"][0]["credits"] = n; });
  }
  std::int64_t credits() { return qv::stored_int(doc()["registered_users"][0]["credits"]); }
  ReplyResult ask(const std::string& jid = CUST) {
    // Moves the clock on by 100 seconds before each question.
    at(clock_s += 100);
    return brain->run_decision_chain(jid, "#r:w0000001", "", "whatsapp", "", 0.0);
  }
  double clock_s = 0;
};

}  // namespace

// A charge needs a found value, a positive cost and, if a match word is set, that word in the
// result, with case and outer spaces ignored. The balance is checked before the lookup: 4 against
// a cost of 5 is refused, while 5 against 5 goes through and leaves 0. The notice about used
// credits is trimmed and added after a blank line.
TEST_F(Lookup, Credits) {
  struct Case {
    const char* name;
    bool credits_on;
    Json cost;
    std::int64_t balance;
    bool found;
    std::string raw, match;
    std::string text;  // the reply
    std::int64_t left;
    std::optional<std::string> note;
  } cases[] = {
      {"credits off: free", false, 5, 0, true, "raw", "", "answer Weather -", 0, std::nullopt},
      {"cost 0: free", true, 0, 0, true, "raw", "", "answer Weather -", 0, std::nullopt},
      {"cost missing: free", true, nullptr, 0, true, "raw", "", "answer Weather -", 0,
       std::nullopt},
      {"negative cost: free", true, -5, 2, true, "raw", "", "answer Weather -", 2, std::nullopt},
      {"balance equals cost", true, 5, 5, true, "raw", "",
       "answer Weather -\n\nused 5, left 0 Coin", 0, std::nullopt},
      {"below the cost", true, 5, 4, true, "raw", "", "low 5/4 Coin", 4, "Not enough credits"},
      {"failed lookup is free", true, 5, 9, false, "", "", "answer Weather -", 9, std::nullopt},
      {"match in raw", true, 5, 9, true, "GOLD plan", " Gold ",
       "answer Weather -\n\nused 5, left 4 Coin", 4, std::nullopt},
      {"match in neither", true, 5, 9, true, "silver", "gold", "answer Weather -", 9, std::nullopt},
  };
  for (const auto& c : cases) {
    set("credits_enabled", c.credits_on);
    paid(c.cost, {{"credit_match", c.match}});
    balance(c.balance);
    lookups->calls = 0;
    lookups->answer = [&](const Json&, const std::optional<std::string>& v) {
      return qv::RuleLookup{"answer Weather " + v.value_or("-"), c.found, c.raw};
    };
    const std::int64_t r0 = stat("replies");
    ReplyResult r = ask();
    EXPECT_EQ(texts(r), c.text) << c.name;
    EXPECT_EQ(r.note, c.note) << c.name;
    EXPECT_EQ(credits(), c.left) << c.name;
    // In this table a note appears only on the refusal, which must come before the outside service
    // is asked.
    EXPECT_EQ(lookups->calls, c.note ? 0 : 1) << c.name;
    EXPECT_EQ(stat("replies"), r0 + 2) << c.name;  // the token, then the lookup's answer
  }
  Json log = doc()["credit_log"];
  // Two of the cases charge: the balance that equals the cost, and the match found in the raw
  // value.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["reason"], "Weather: ");  // no value handed on
  EXPECT_EQ(log[0]["delta"], -5);
}

TEST_F(Lookup, StrangerHasNoCredits) {
  ReplyResult r = ask(OTHER);
  // A sender without a member record is treated as having a balance of 0.
  EXPECT_EQ(texts(r), "low 5/0 Coin");
}

TEST_F(Lookup, ChargeReasonCarriesTheValue) {
  edit([](Json& d) {
    d["faqs"][4]["credit_on"] = true;
    d["faqs"][4]["credit_cost"] = 1;
  });
  balance(3);
  msg("#r:t0000001");
  // The token opened a rule that asks for a value, and this text is the answer. Its 70 characters
  // are cut to 60 in the charge reason.
  msg(std::string(70, 'v'));
  EXPECT_EQ(doc()["credit_log"][0]["reason"], "Track: " + std::string(60, 'v'));
  EXPECT_EQ(credits(), 2);
}

TEST_F(Lookup, EndedSubscriptionRefusesPaidRules) {
  // A direct value reaches the lookup without opening the rule first.
  edit([](Json& d) {
    d["faqs"][4]["credit_on"] = true;
    d["faqs"][4]["credit_cost"] = 1;
  });
  set("subs_enabled", true);
  balance(100);
  // `sub_until` is in seconds, so the milliseconds are divided first; one day is then subtracted
  // to put the end in the past.
  const std::int64_t ended = qv::now_ms() / 1000 - 86400;
  edit([&](Json& d) { d["registered_users"][0]["sub_until"] = ended; });
  const std::int64_t r0 = stat("replies");
  ReplyResult r = brain->run_decision_chain(CUST, "3 ABC", "", "whatsapp", "", 0.0);
  EXPECT_EQ(r.note, "Subscription ended");
  EXPECT_EQ(texts(r), qv::fill(setting_text("subs_expired_msg"),
                               {qv::FillArg("date", Json(qv::fmt_day(ended)))}));
  // The refusal comes before both the lookup and the charge, so 100 credits are not enough to get
  // past an ended subscription.
  EXPECT_EQ(lookups->calls, 0);
  EXPECT_EQ(credits(), 100);
  EXPECT_EQ(stat("replies"), r0 + 1);
  r = brain->run_decision_chain(OTHER, "3 ABC", "", "whatsapp", "", 0.0);
  // Someone without a member record has no end date, and the message shows a dash in its place.
  EXPECT_EQ(texts(r), qv::fill(setting_text("subs_expired_msg"), {qv::FillArg("date", Json("-"))}));
}

TEST_F(Lookup, ApiAnswerFailsWhenItShowsTheErrorText) {
  edit([](Json& d) { d["faqs"][5]["source"] = ""; });  // a plain API address
  balance(10);
  const std::string err = setting_text("api_error_msg");
  lookups->answer = [&](const Json&, const std::optional<std::string>&) {
    // Reports the value as found although the text contains the error message. The text decides
    // here, so the balance stays at 10; the later "Sunny" costs 5.
    return qv::RuleLookup{"Weather\n\n" + err, true, ""};
  };
  ask();
  EXPECT_EQ(credits(), 10);
  lookups->answer = [](const Json&, const std::optional<std::string>&) {
    return qv::RuleLookup{"Sunny", true, ""};
  };
  ask();
  EXPECT_EQ(credits(), 5);
}

TEST_F(Lookup, NoChargeWithoutTheAnswer) {
  // Building the answer fails after the charge was worked out: the transaction
  // is undone, charge and counter with it, and the customer is told.
  struct Failing : qv::StandInMenus {
    using StandInMenus::StandInMenus;
    // Throws while the finished answer is being turned into actions, after the lookup has
    // succeeded.
    qv::Actions answer_actions(const std::string&, const Json&, const std::string&,
                               std::int64_t) override {
      throw std::runtime_error("picture broke");
    }
  };
  qv::BotParts p = brain->parts();
  p.menus = std::make_shared<Failing>(*brain);
  brain->set_parts(p);
  // Exactly the cost of the rule, so a charge that was not undone would show as 0.
  balance(5);
  ReplyResult r = msg("#r:w0000001");
  EXPECT_EQ(credits(), 5);
  EXPECT_TRUE(doc()["credit_log"].empty());
  EXPECT_EQ(texts(r), setting_text("not_found_msg"));
  // The file is checked too, since an undo in memory alone would bring the charge back at the next
  // start.
  EXPECT_EQ(qv::stored_int(file()["registered_users"][0]["credits"]), 5);
}
