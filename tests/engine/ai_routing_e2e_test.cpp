// A customer's message that the built-in matching cannot place, through the real
// engine bridge and bot, routed by the AI service stand-in.
#include <chrono>

#include "base/seal.hpp"
#include "bot/answers/gemini_client.hpp"
#include "bridge_fixture.hpp"
#include "records/faq_record.hpp"
#include "records/secrets.hpp"
#include "rules/support/ai_stand_in.hpp"

namespace {

using qv::Json;
using qvtest::AiStandIn;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A distinctive value, so that finding it in a log line or a file can only mean that the key
// itself leaked.
const std::string kKey = "AIza-e2e-secret-key-777";
const std::string kText = "zqx vbnm ploo";

// A private key folder for the sealed key, as at a new start of the program.
class KeyFolder {
 public:
  // The old value is saved before it is overwritten, and the key in memory is dropped so that the
  // next sealing starts from the new folder.
  KeyFolder() {
    if (const char* old = std::getenv("QEL_KEY_DIR")) old_ = old;
    ::setenv("QEL_KEY_DIR", (dir_.path() / "keys").c_str(), 1);
    qv::forget_sealing_key();
  }
  ~KeyFolder() {
    // An empty old_ means the variable was absent, which is not the same as set to empty text, so
    // it is removed again.
    if (old_)
      ::setenv("QEL_KEY_DIR", old_->c_str(), 1);
    else
      ::unsetenv("QEL_KEY_DIR");
    qv::forget_sealing_key();
  }

 private:
  qvtest::TempDir dir_;
  std::optional<std::string> old_;
};

class AiRoutingE2ETest : public qvtest::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    // The bot gets a pointer to this fixture's own client, so TearDown must take it back before
    // the fixture is destroyed.
    qv::use_gemini_client_for_tests(&client);
    change(*a1, [&](Json& d) {
      d["settings"]["ai_enabled"] = true;
      d["settings"]["ai_engine"] = "gemini";
      // The key goes into the settings in hidden form; expect_key_nowhere would fail on the data
      // file otherwise.
      d["settings"]["gemini_key"] = qv::hide_secret(kKey);
      d["faqs"] = Json::array(
          {qv::clean_faq_input({{"question", "Price list"}, {"answer", "Our prices start at 100"}}),
           qv::clean_faq_input({{"question", "Timing"}, {"answer", "We open at nine"}})});
    });
  }
  void TearDown() override {
    // The bridge stops first and waits for its running requests, which may still be using the
    // client; the pointer is withdrawn after that.
    BridgeFixture::TearDown();
    qv::use_gemini_client_for_tests(nullptr);
  }

  // The texts the bot sends back to a new registered member for `text`.
  std::vector<std::string> ask(const std::string& number, const std::string& text) {
    // The sender is registered under the same jid that the message carries. Callers pass a fresh
    // number for each call, so no reply depends on an earlier conversation.
    const std::string jid = number + "@s.whatsapp.net";
    change(*a1, [&](Json& d) {
      d["registered_users"].push_back({{"jid", jid}, {"name", "Ali"}, {"mobile_number", number}});
    });
    Json r = post_ok("/internal/incoming", {{"jid", jid}, {"text", text}});
    std::vector<std::string> out;
    for (const Json& a : r["actions"])
      if (a.contains("text")) out.push_back(a["text"].get<std::string>());
    return out;
  }
  // No log entry and no file of the data folder holds the key in the clear.
  void expect_key_nowhere() {
    for (auto kind : qv::LOG_KINDS)
      for (const auto& e : logs(kind)) EXPECT_EQ(e.message.find(kKey), std::string::npos);
    // The walk covers the whole temporary folder, so the files of both accounts are read, not just
    // those of a1.
    for (const auto& f : fs::recursive_directory_iterator(tmp.path())) {
      if (f.is_regular_file()) {
        EXPECT_EQ(qvtest::read_file(f.path()).find(kKey), std::string::npos) << f.path();
      }
    }
  }

  // Members are built in this order and before SetUp runs: the key folder must exist before SetUp
  // hides the key, and the client needs the address of a running ai.
  KeyFolder keys;
  AiStandIn ai;
  qv::GeminiClient client{ai.base(), qv::GeminiTimeouts{2000ms, 2000ms, 2000ms}};
};

TEST_F(AiRoutingE2ETest, TheServiceChoosesTheRuleTheCustomerGets) {
  // The JSON is wrapped in a code fence, which the reader has to strip. Rules count from one, so
  // number 2 is the "Timing" entry and its answer is expected.
  ai.answer(AiStandIn::text_parts({"```json\n{\"action\": \"rule\", \"number\": 2}\n```"}));
  std::vector<std::string> texts = ask("923001112222", kText);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.front().find("We open at nine"), std::string::npos) << texts.front();

  auto seen = ai.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/v1beta/models/gemini-2.5-flash:generateContent");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("x-goog-api-key"), kKey);
  Json parts = Json::parse(seen[0].body)["contents"][0]["parts"];
  // The whole array is compared, so the request carries the routing prompt as its one part and
  // nothing else.
  EXPECT_EQ(
      parts,
      Json::array({Json{{"text", qv::GeminiClient::routing_prompt(kText, doc()["faqs"], false)}}}));
  EXPECT_TRUE(lines("ai", "error").empty());
  expect_key_nowhere();
}

TEST_F(AiRoutingE2ETest, AServiceErrorGivesTheOfflineReplyAndOneLine) {
  // The built-in engine answers first to record what the offline reply looks like; the failing
  // service must then lead to exactly that reply.
  change(*a1, [&](Json& d) { d["settings"]["ai_engine"] = "builtin"; });
  std::vector<std::string> offline = ask("923001110001", kText);
  change(*a1, [&](Json& d) { d["settings"]["ai_engine"] = "gemini"; });
  ASSERT_FALSE(offline.empty());

  ai.answer(AiStandIn::json(401, "{\"error\": {\"message\": \"API key not valid\"}}"));
  EXPECT_EQ(ask("923001110002", kText), offline);
  // Two questions but one request: the built-in run sent none, and the 401 is not tried again.
  EXPECT_EQ(ai.requests().size(), 1u);
  EXPECT_EQ(lines("ai", "error"),
            (std::vector<std::string>{"Gemini did not answer (HTTP Error 401: Test); the built-in "
                                      "assistant is used instead"}));
  expect_key_nowhere();
}

}  // namespace
