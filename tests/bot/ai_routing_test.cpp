// Routing a message with the account's chosen engine: when the AI service is
// asked, and that any failure of it ends in one log line and the offline
// chooser's decision.
#include "bot/answers/ai_routing.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "base/log.hpp"
#include "bot/answers/gemini_client.hpp"
#include "records/secrets.hpp"
#include "rules/support/ai_stand_in.hpp"
#include "support/vault_env.hpp"

using qvtest::CannedReply;

namespace {

using qv::Json;
using qvtest::AiStandIn;
using namespace std::chrono_literals;

const std::string kKey = "AIza-routing-key-42";

class AiRoutingTest : public ::testing::Test {
 protected:
  AiRoutingTest() : client(ai.base(), qv::GeminiTimeouts{1000ms, 1000ms, 1000ms}) {
    qv::use_gemini_client_for_tests(&client);
    mark = qv::log_book().last_id();
    d = {{"settings",
          {{"ai_engine", "gemini"},
           {"gemini_key", qv::hide_secret(kKey)},
           {"complaints_enabled", true}}},
         {"faqs", Json::array({Json{{"question", "Price list"}, {"keywords", "rate"}},
                               Json{{"question", "Timing"}, {"keywords", "time open"}}})}};
  }
  ~AiRoutingTest() override { qv::use_gemini_client_for_tests(nullptr); }

  std::vector<qv::LiveLogEntry> entries() const {
    std::vector<qv::LiveLogEntry> out;
    for (auto kind : qv::LOG_KINDS)
      for (auto& e : qv::log_book().entries_after(kind, mark)) out.push_back(e);
    return out;
  }
  qv::AiDecision offline(const std::string& text) const {
    return qv::OFFLINE_AI().decide(text, d.value("faqs", Json::array()), truthy_complaints());
  }
  bool truthy_complaints() const { return d["settings"].value("complaints_enabled", false); }

  qvtest::VaultEnv vault;  // before the document: its key is sealed here
  AiStandIn ai;
  qv::GeminiClient client;
  std::int64_t mark = 0;
  Json d;
};

TEST_F(AiRoutingTest, TheServiceDecidesWithThePlainKey) {
  ai.answer(AiStandIn::text_parts({"{\"action\": \"rule\", \"number\": 2}"}));
  qv::AiDecision got = qv::ai_decide(d, "dukaan kab khulti hai");
  EXPECT_EQ(got.action, "rule");
  EXPECT_EQ(got.index, 1);
  auto seen = ai.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("x-goog-api-key"), kKey);
  EXPECT_EQ(seen[0].target, "/v1beta/models/gemini-2.5-flash:generateContent");
  EXPECT_TRUE(entries().empty());
  // A document without rules sends a prompt without options.
  Json bare = d;
  bare.erase("faqs");
  ai.answer(AiStandIn::text_parts({"{\"action\": \"none\"}"}));
  (void)qv::ai_decide(bare, "hello");
  ASSERT_EQ(ai.requests().size(), 2u);
  EXPECT_NE(ai.requests()[1].body.find("Menu options:\\n\\nComplaint box available: yes"),
            std::string::npos);
  // The switch is the caller's business: off, a direct call still answers.
  EXPECT_FALSE(qv::ai_enabled(d));
  d["settings"]["ai_enabled"] = 1;
  EXPECT_TRUE(qv::ai_enabled(d));
}

TEST_F(AiRoutingTest, OtherChoicesAnswerOfflineQuietly) {
  struct Case {
    std::string name;
    Json engine, key;
  } cases[] = {
      {"empty key", "gemini", ""},
      {"blank key", "gemini", "  \t "},
      {"no key", "gemini", nullptr},
      {"engine in other letter case", "Gemini", qv::hide_secret(kKey)},
      {"builtin", "builtin", qv::hide_secret(kKey)},
      {"engine a number", 1, qv::hide_secret(kKey)},
  };
  for (const auto& c : cases) {
    d["settings"]["ai_engine"] = c.engine;
    d["settings"]["gemini_key"] = c.key;
    qv::AiDecision got = qv::ai_decide(d, "rate kya hai");
    EXPECT_EQ(got.to_json(), offline("rate kya hai").to_json()) << c.name;
  }
  EXPECT_TRUE(ai.requests().empty());
  EXPECT_TRUE(entries().empty());
}

TEST_F(AiRoutingTest, AnyServiceFailureIsLoggedOnceAndTheOfflineChooserAnswers) {
  CannedReply stall;
  stall.stall = true;
  CannedReply trickle = AiStandIn::text_parts({"{\"action\": \"rule\", \"number\": 1}"});
  trickle.drip = 300ms;
  struct Case {
    std::string name;
    CannedReply reply;
    std::string error;  // the error's text inside the line; empty: any
  } cases[] = {
      {"HTTP error", AiStandIn::json(500, "{\"error\": \"" + kKey + "\"}"), "HTTP Error 500: Test"},
      {"not JSON", AiStandIn::json(200, "oops"), "the reply is not JSON"},
      {"no text", AiStandIn::json(200, "{}"), "the answer holds no JSON object"},
      {"number not a number", AiStandIn::text_parts({R"({"action":"rule","number":"x"})"}), ""},
      {"stalled", stall, ""},
      {"trickling", trickle, ""},
  };
  for (const auto& c : cases) {
    mark = qv::log_book().last_id();
    ai.answer(c.reply);
    auto start = std::chrono::steady_clock::now();
    qv::AiDecision got = qv::ai_decide(d, "rate kya hai");
    // The routing limit (1 s here) is the deadline of the customer's wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1600ms) << c.name;
    EXPECT_EQ(got.to_json(), offline("rate kya hai").to_json()) << c.name;
    auto lines = entries();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].source, "ai");
    EXPECT_EQ(lines[0].level, "error");
    const std::string& m = lines[0].message;
    EXPECT_TRUE(m.starts_with("Gemini did not answer (")) << m;
    EXPECT_TRUE(m.ends_with("); the built-in assistant is used instead")) << m;
    if (!c.error.empty()) {
      EXPECT_EQ(m,
                "Gemini did not answer (" + c.error + "); the built-in assistant is used instead");
    }
    EXPECT_EQ(m.find(kKey), std::string::npos) << m;
  }
}

// A sealed key whose key file is lost must not go out as an empty key: nothing
// is sent, the offline chooser answers, and one line per spell names the setting.
TEST_F(AiRoutingTest, AKeyThatCannotBeOpenedSendsNothingAndIsNamedOncePerSpell) {
  d["settings"]["gemini_key"] = "enc:AAAA";
  d.erase("faqs");
  ai.answer(AiStandIn::json(400, "{}"));
  for (int i = 0; i < 3; ++i) {
    qv::AiDecision got = qv::ai_decide(d, "hello");
    EXPECT_EQ(got.to_json(), qv::OFFLINE_AI().decide("hello", Json::array(), true).to_json());
  }
  EXPECT_TRUE(ai.requests().empty());
  auto lines = entries();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].source, "ai");
  EXPECT_NE(lines[0].message.find("gemini_key"), std::string::npos) << lines[0].message;
  EXPECT_NE(lines[0].message.find("cannot be opened"), std::string::npos) << lines[0].message;
  EXPECT_EQ(qv::ai_key(d), std::nullopt);

  // A key sealed here, then its key file lost (another key folder), found again
  // and lost once more: two spells, two lines.
  d["settings"]["gemini_key"] = qv::hide_secret(kKey);
  EXPECT_EQ(qv::ai_key(d), kKey);
  for (int spell = 0; spell < 2; ++spell) {
    {
      qvtest::VaultEnv elsewhere;
      EXPECT_EQ(qv::ai_key(d), std::nullopt);
      EXPECT_EQ(qv::ai_key(d), std::nullopt);
    }
    EXPECT_EQ(qv::ai_key(d), kKey);
  }
  EXPECT_EQ(entries().size(), 3u);
  EXPECT_TRUE(ai.requests().empty());

  // Once the start-up has said the key file is lost, a further spell adds no line.
  qv::set_lost_key_announced();
  {
    qvtest::VaultEnv elsewhere;
    EXPECT_EQ(qv::ai_key(d), std::nullopt);
  }
  EXPECT_EQ(entries().size(), 3u);
}

}  // namespace
