// Rule answers: layout with pictures, prompts of rules that ask for a value,
// lookup signals, price lines, and the "number, separator, value" short form.
#include "base/unicode.hpp"
#include "bot/answers/rule_answers.hpp"
#include "menu_fixture.hpp"

namespace {

using namespace menutest;
using qv::Json;

class RuleAnswerTest : public BotWorld {
 protected:
  // Returns a copy made inside the trackers callback, so tests can compare it without holding on
  // to the shared map. The lambda names its return type because nullopt and a WaitingInput would
  // otherwise not agree on one.
  std::optional<qv::WaitingInput> waiting() {
    return brain.trackers([&](qv::Trackers& t) -> std::optional<qv::WaitingInput> {
      auto it = t.waiting_input.find(kJid);
      if (it == t.waiting_input.end()) return std::nullopt;
      return it->second;
    });
  }
  qv::OpenResult open(const Json& f) { return qv::rule_reply(brain, d, kJid, f, 5); }
};

// A text of 1000 characters still fits as the caption. One more, and the picture goes first with
// only the title, followed by the whole text as a second message with a typing value of 1 instead
// of 5.
TEST_F(RuleAnswerTest, PictureCaptionUpToOneThousandCharacters) {
  const std::string pic = picture("tea.png");
  const Json f = rule("tea00001", "", "Tea", {{"image", "tea.png"}});
  qv::Actions a = qv::answer_actions(kJid, f, std::string(1000, 'a'), 5);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], qv::image_action(kJid, pic, std::string(1000, 'a'), 5));

  a = qv::answer_actions(kJid, f, std::string(1000, 'a') + "é", 5);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], qv::image_action(kJid, pic, "📌 *Tea*", 5)) << "no emoji: the pin";
  EXPECT_EQ(a[1], qv::send_action(kJid, std::string(1000, 'a') + "é", 1));
  Json with_emoji = f;
  with_emoji["emoji"] = "☕";
  EXPECT_EQ(qv::answer_actions(kJid, with_emoji, std::string(1001, 'a'), 5)[0]["caption"],
            "☕ *Tea*");

  // A picture that is gone, or a name that is not a safe media name: text alone.
  for (const char* name : {"gone.png", "../tea.png", ""}) {
    Json g = f;
    g["image"] = name;
    EXPECT_EQ(qv::answer_actions(kJid, g, "Hi", 5), (qv::Actions{qv::send_action(kJid, "Hi", 5)}))
        << name;
  }
}

// A rule prompts when it needs a value from the customer: mysql in each case, even without an
// address, and web sources only if "{query}" stands in the address or the body. A web source with
// an address but no placeholder can be looked up at once. An api source with an empty address, or
// source "text" even with one, gives the plain answer.
TEST_F(RuleAnswerTest, WhatOpeningARuleGives) {
  struct Case {
    Json extra;
    std::string kind;  // "prompt", "lookup" or "answer"
  };
  const std::vector<Case> cases{
      {{{"source", "mysql"}}, "prompt"},
      {{{"source", "mysql"}, {"target_url", "http://x/"}}, "prompt"},
      {{{"source", "api"}, {"target_url", "http://x/{query}"}}, "prompt"},
      {{{"source", "api"}, {"target_url", "http://x/"}}, "lookup"},
      {{{"target_url", "http://x/"}}, "lookup"},  // no source but an address: "api"
      {{{"source", "get"}, {"target_url", "http://x/"}}, "lookup"},
      {{{"source", "post"}, {"target_url", "http://x/"}, {"http_body", "{query}"}}, "prompt"},
      {{{"source", "api"}, {"target_url", ""}}, "answer"},
      {{{"source", "text"}, {"target_url", "http://x/"}}, "answer"},
  };
  for (const Case& c : cases) {
    // A wait left by the previous case would make the checks for no wait fail.
    brain.trackers([](qv::Trackers& t) { t.waiting_input.clear(); });
    const Json f = rule("r0000001", "", "Balance", c.extra);
    qv::OpenResult r = open(f);
    const std::string what = c.extra.dump();
    if (c.kind == "lookup") {
      EXPECT_EQ(r.kind, "lookup") << what;
      // A lookup is only signalled: the rule is handed back for the caller to use, and no wait is
      // stored.
      EXPECT_EQ(r.faq, f) << what;
      EXPECT_FALSE(waiting()) << what;
    } else if (c.kind == "prompt") {
      EXPECT_EQ(r.kind, "done") << what;
      EXPECT_EQ(r.actions, (qv::Actions{qv::send_action(kJid, "Send Balance", 5)})) << what;
      ASSERT_TRUE(waiting()) << what;
      EXPECT_EQ(waiting()->faq, f);
      // Seconds, not milliseconds. Equality holds only while the clock stands still between
      // opening the rule and this check.
      EXPECT_DOUBLE_EQ(waiting()->since, qv::now_ms() / 1000.0);
    } else {
      EXPECT_EQ(r.kind, "done") << what;
      EXPECT_EQ(r.actions, (qv::Actions{qv::send_action(kJid, "Balance answer", 5)})) << what;
      EXPECT_FALSE(waiting()) << what;
    }
  }
}

// A sticky rule adds its hint below the prompt after a blank line. Each customer has one waiting
// rule at a time, so opening another that asks overwrites it.
TEST_F(RuleAnswerTest, PromptsStickyHintAndReplacedWaits) {
  Json sticky = rule("r0000001", "", "Roll number", {{"source", "mysql"}, {"sticky", true}});
  EXPECT_EQ(open(sticky).actions[0]["text"], "Send Roll number\n\nkeep going");
  // The wait holds a copy: a later change of the rule does not reach it.
  sticky["question"] = "Changed";
  EXPECT_EQ(waiting()->faq["question"], "Roll number");
  open(rule("r0000002", "", "Other", {{"source", "mysql"}}));
  EXPECT_EQ(waiting()->faq["id"], "r0000002") << "a second asking rule replaces the first";
}

// The same answer text is treated in two ways: without a price line its trailing spaces and line
// break are kept, with one they are cut so that the price follows directly on the next line.
TEST_F(RuleAnswerTest, AnswerTextAndPriceLine) {
  Json f = rule("r0000001", "", "Tea", {{"answer", "Hot tea {result} \n "}});
  EXPECT_EQ(open(f).actions[0]["text"], "Hot tea  \n ") << "{result} removed, nothing trimmed";
  f["price_on"] = true;
  f["price"] = 0;
  EXPECT_EQ(open(f).actions[0]["text"], "Hot tea  \n ") << "a price of 0 adds no line";
  f["price"] = 1500;
  f["currency"] = "PKR";
  EXPECT_EQ(open(f).actions[0]["text"], "Hot tea\nPrice: PKR 1,500");
  // With no answer text the price line must stand alone, without a line break before it.
  f["answer"] = "";
  EXPECT_EQ(open(f).actions[0]["text"], "Price: PKR 1,500") << "the whole is trimmed";
}

TEST(DirectValueTest, NumberSeparatorValue) {
  const Json plain = rule("a", "", "A");
  const Json asks = rule("c", "", "C", {{"source", "mysql"}});
  // Positions count from 1, and only the third rule asks for a value. So "3: 12345" matches, "1:
  // x" meets a rule that takes none, and "6: x" lies past the end of the level.
  const std::vector<const Json*> level{&plain, &plain, &asks, &plain, &plain};
  struct Case {
    std::string text;
    std::optional<std::string> value;  // none: no match
  };
  const std::vector<Case> cases{
      {"3: 12345", "12345"},
      {"  3) abc def ", "abc def"},
      {"3 - line one\nline two\n", "line one\nline two"},
      {"\u0663. x", "x"},  // Arabic-Indic three
      {"3:", std::nullopt},
      {"3", std::nullopt},
      {"0: x", std::nullopt},
      {"6: x", std::nullopt},
      {"0003: x", std::nullopt},
      {"1: x", std::nullopt},  // rule 1 asks for nothing
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = qv::BotBrain::match_direct_value(level, c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
    if (got) {
      // Compares addresses: the match must point at the caller's rule, not at a copy, so it is
      // valid only as long as that rule lives.
      EXPECT_EQ(got->first, &asks) << c.text;
      EXPECT_EQ(got->second, *c.value) << c.text;
    }
  }
}

}  // namespace
