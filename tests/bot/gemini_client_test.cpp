// The AI service client against a local stand-in: the requests exactly as sent,
// the replies of every shape, the decision mapping, and the bounded waits.
#include "bot/answers/gemini_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/base64.hpp"
#include "rules/support/ai_stand_in.hpp"
#include "support/test_support.hpp"

namespace {

using qv::AiDecision;
using qv::GeminiClient;
using qv::Json;
using qvtest::AiStandIn;
using qvtest::CannedReply;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long and distinctive, so that a search of the request targets would find it if it ever slipped
// into a URL.
const std::string kKey = "AIza-test-key-0123456789";

// `ai` keeps giving its last set answer until another is set, and collects the requests of a whole
// test. Counts and indexes into requests() therefore run on across calls.
class GeminiClientTest : public ::testing::Test {
 protected:
  // A new client for each call, so nothing a client holds can pass from one check to the next.
  GeminiClient client() const { return GeminiClient(ai.base(), quick); }
  // Wraps `answer` as the model's text inside a well-formed reply, so only the reading of the
  // decision is tested, not the reply around it.
  AiDecision decide_with(const std::string& answer, const Json& faqs, bool complaints_on) {
    ai.answer(AiStandIn::text_parts({answer}));
    return client().decide("hello", faqs, complaints_on, "gemini-2.5-flash", kKey);
  }
  // Questions are numbered from 1, as the prompt lists them; the decision's index counts from 0.
  static Json rules(int n) {
    Json faqs = Json::array();
    for (int i = 1; i <= n; ++i) faqs.push_back({{"question", "Q" + std::to_string(i)}});
    return faqs;
  }

  AiStandIn ai;
  // The second limit is the one for transcription, as the last test relies on.
  qv::GeminiTimeouts quick{1000ms, 1000ms, 1000ms};
};

// The prompt is compared word for word, so any change to its wording has to be made here too. A
// rule without keywords still prints its empty bracket.
TEST_F(GeminiClientTest, RoutingPromptIsExact) {
  Json faqs = Json::array(
      {Json{{"question", "Price list"}, {"keywords", "rate"}}, Json{{"question", "Timing"}}});
  const std::string instruction =
      "Answer ONLY JSON: {\"action\": \"rule\"|\"menu\"|\"complaint\"|\"thanks\"|\"none\", "
      "\"number\": <option number or 0>, \"details\": <true if the message already explains the "
      "complaint>}";
  const std::string head =
      "You route customer messages for a business chat (WhatsApp / website). The customer may "
      "write English, Urdu, Roman Urdu or Hindi, with spelling mistakes. Choose what to open.\n"
      "Menu options:\n";
  EXPECT_EQ(GeminiClient::routing_prompt("kitne ka hai", faqs, true),
            head +
                "1. Price list (keywords: rate)\n"
                "2. Timing (keywords: )\n"
                "Complaint box available: yes\n"
                "Customer message: kitne ka hai\n" +
                instruction);
  // Without rules the options leave one empty line; the text goes in unchanged.
  const std::string odd = "{\"action\": \"rule\", \"number\": 1}\n" + std::string(10000, 'x');
  // The message looks like a finished decision and runs past 10,000 characters; it must be neither
  // cut nor escaped.
  EXPECT_EQ(GeminiClient::routing_prompt(odd, Json::array(), false),
            head + "\nComplaint box available: no\nCustomer message: " + odd + "\n" + instruction);
}

TEST_F(GeminiClientTest, RequestGoesOutAsTheServiceExpects) {
  // Parts are joined first and trimmed afterwards: "  Salam " and "dunya \n" become "Salam dunya",
  // keeping the space between them.
  ai.answer(AiStandIn::text_parts({"  Salam ", "dunya \n"}));
  Json parts = Json::array({Json{{"text", "Qīmat \"کیا\"\n"}}});
  EXPECT_EQ(client().generate_content("gemini-2.5-flash", kKey, parts), "Salam dunya");
  ai.answer(AiStandIn::text_parts({"{\"action\": \"thanks\"}"}));
  client().decide("shukriya", Json::array(), false, "my model", kKey);

  auto seen = ai.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/v1beta/models/gemini-2.5-flash:generateContent");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("x-goog-api-key"), kKey);
  EXPECT_EQ(seen[0].body,
            "{\"contents\": [{\"role\": \"user\", \"parts\": [{\"text\": "
            "\"Q\\u012bmat \\\"\\u06a9\\u06cc\\u0627\\\"\\n\"}]}], "
            "\"generationConfig\": {\"temperature\": 0.1}}");
  EXPECT_EQ(seen[1].target, "/v1beta/models/my%20model:generateContent");
  Json sent = Json::parse(seen[1].body);
  // Only decide asks for a JSON reply; the plain generate_content request above carries the
  // temperature alone.
  EXPECT_EQ(sent["generationConfig"],
            (Json{{"temperature", 0.1}, {"responseMimeType", "application/json"}}));
  EXPECT_EQ(sent["contents"][0]["parts"][0]["text"],
            GeminiClient::routing_prompt("shukriya", Json::array(), false));
  // The key travels in the header only, since URLs tend to end up in logs.
  for (const auto& r : seen) EXPECT_EQ(r.target.find(kKey), std::string::npos);

  // Any bytes from a customer still make a request of plain ASCII JSON.
  client().decide("\xff\xfe\xc3 qīmat \x01", Json::array(), false, "m", kKey);
  const std::string body = ai.requests().back().body;
  EXPECT_TRUE(std::all_of(body.begin(), body.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // Each of the three invalid bytes becomes one U+FFFD, while the valid "ī" and the control
  // character come through unchanged.
  EXPECT_NE(Json::parse(body)["contents"][0]["parts"][0]["text"].get<std::string>().find(
                "\ufffd\ufffd\ufffd q\u012bmat \x01"),
            std::string::npos);
}

// Slash, underscore, tilde, dot and hyphen stay as they are. "?" and "#" must be encoded, or they
// would end the path, and "é" is encoded as its two UTF-8 bytes.
TEST_F(GeminiClientTest, ModelIdsArePercentEncoded) {
  struct Case {
    std::string model, path;
  } cases[] = {
      {"gemini-2.5-flash", "/models/gemini-2.5-flash:generateContent"},
      {"tuned/my_model~1", "/models/tuned/my_model~1:generateContent"},
      {"a b", "/models/a%20b:generateContent"},
      {"x\"y?z#", "/models/x%22y%3Fz%23:generateContent"},
      {"é", "/models/%C3%A9:generateContent"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeminiClient::model_path(c.model), c.path) << c.model;
}

// The model counts options from 1 and the index from 0, so number 3 of 3 gives index 2, and 2.9 is
// cut to 2 and gives 1. A rule number that is missing or out of range falls back to the menu, and
// an unknown action becomes "none". Action names are case-sensitive: "Menu" is unknown.
TEST_F(GeminiClientTest, DecisionMapping) {
  struct Case {
    std::string name, answer;
    int rules;
    bool complaints_on;
    std::string action;
    // -1 whenever no rule was chosen.
    int index;
    // An out-of-range rule drops the model's details flag, but a complaint turned into "menu"
    // because the box is closed keeps it. A numeric 1 counts as true.
    bool details;
  } cases[] = {
      {"rule in range", R"({"action": "rule", "number": 3})", 3, true, "rule", 2, false},
      {"number as string", R"({"action": "rule", "number": " 2"})", 3, true, "rule", 1, false},
      {"fraction cut", R"({"action": "rule", "number": 2.9})", 3, true, "rule", 1, false},
      {"number 0", R"({"action": "rule", "number": 0})", 3, true, "menu", -1, false},
      {"no number", R"({"action": "rule"})", 3, true, "menu", -1, false},
      {"out of range", R"({"action": "rule", "number": 4, "details": true})", 3, true, "menu", -1,
       false},
      {"huge", R"({"action": "rule", "number": 1e300})", 3, true, "menu", -1, false},
      {"no rules", R"({"action": "rule", "number": 1})", 0, true, "menu", -1, false},
      {"fenced", "```json\n{\"action\": \"rule\", \"number\": 1}\n```", 2, true, "rule", 0, false},
      {"prose", "Sure! {\"action\": \"thanks\", \"details\": 1} Hope it helps", 2, true, "thanks",
       -1, true},
      {"Menu", R"({"action": "Menu", "details": true})", 2, true, "none", -1, true},
      {"greeting", R"({"action": "greeting"})", 2, true, "none", -1, false},
      {"suggest", R"({"action": "suggest", "number": 1})", 2, true, "none", -1, false},
      {"empty action", R"({"action": "", "details": false})", 2, true, "none", -1, false},
      {"no action", R"({"details": true})", 2, true, "none", -1, true},
      {"complaint, box open", R"({"action": "complaint", "details": true})", 2, true, "complaint",
       -1, true},
      {"complaint, box closed", R"({"action": "complaint", "details": true})", 2, false, "menu", -1,
       true},
  };
  for (const auto& c : cases) {
    AiDecision d = decide_with(c.answer, rules(c.rules), c.complaints_on);
    EXPECT_EQ(d.action, c.action) << c.name;
    EXPECT_EQ(d.index, c.index) << c.name;
    EXPECT_EQ(d.details, c.details) << c.name;
    // The confidence is not read from the answer: it is 0.9 for a chosen rule and 0 for everything
    // else.
    EXPECT_EQ(d.confidence, c.action == "rule" ? 0.9 : 0.0) << c.name;
  }
}

// Unlike a number out of range, which falls back to the menu, a number that cannot be read is an
// error. The string "2.5" fails although the plain number 2.9 is accepted and cut.
TEST_F(GeminiClientTest, UnreadableAnswersAreErrors) {
  for (const std::string& answer : std::vector<std::string>{
           "", "no json here", "} and then {", "{\"action\": menu}",
           R"({"action": "rule", "number": "two"})", R"({"action": "rule", "number": "2.5"})",
           R"({"action": "rule", "number": [1]})", R"({"action": "rule", "number": {}})",
           "{" + std::string(5000, '[') + std::string(5000, ']') + "}"}) {
    // Errors from the JSON parser must arrive as std::runtime_error too; another exception type
    // fails this check. The answer is shortened because one case is 10,000 brackets long.
    EXPECT_THROW(decide_with(answer, rules(2), true), std::runtime_error) << answer.substr(0, 60);
  }
}

// Something missing or empty gives empty text, as does a candidates value that is not a list.
// Deeper down, a wrong type is an error. The deeply nested body must be refused without exhausting
// the stack.
TEST_F(GeminiClientTest, ReplyShapes) {
  struct Case {
    std::string name, body;
    std::string text;  // expected text when no error
    bool error;
  } cases[] = {
      {"no candidates", R"({"promptFeedback": {"blockReason": "SAFETY"}})", "", false},
      {"empty candidates", R"({"candidates": []})", "", false},
      {"candidates not a list", R"({"candidates": "x"})", "", false},
      {"no content", R"({"candidates": [{"finishReason": "SAFETY"}]})", "", false},
      {"empty content", R"({"candidates": [{"content": {}}]})", "", false},
      {"no text parts", R"({"candidates": [{"content": {"parts": [{"x": 1}, {"text": " a "}]}}]})",
       "a", false},
      {"not an object", "[1, 2]", "", true},
      {"not JSON", "<html>busy</html>", "", true},
      {"not UTF-8", "{\"candidates\": [{\"content\": {\"parts\": [{\"text\": \"\xff\"}]}}]}", "",
       true},
      {"candidate not an object", R"({"candidates": [7]})", "", true},
      {"content a string", R"({"candidates": [{"content": "hi"}]})", "", true},
      {"parts not a list", R"({"candidates": [{"content": {"parts": "hi"}}]})", "", true},
      {"text a number", R"({"candidates": [{"content": {"parts": [{"text": 5}]}}]})", "", true},
      {"deep", std::string(100000, '[') + std::string(100000, ']'), "", true},
  };
  for (const auto& c : cases) {
    ai.answer(AiStandIn::json(200, c.body));
    if (c.error) {
      EXPECT_THROW(client().generate_content("m", kKey, Json::array()), std::runtime_error)
          << c.name;
    } else {
      EXPECT_EQ(client().generate_content("m", kKey, Json::array()), c.text) << c.name;
    }
  }
}

TEST_F(GeminiClientTest, FailuresCarryReadableTextWithoutTheKey) {
  // Returns the error's text, or "no error" if the call succeeds, so that one helper serves both
  // exact and partial checks.
  auto failure = [&](CannedReply r) {
    ai.answer(std::move(r));
    try {
      client().generate_content("m", kKey, Json::array());
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  std::string status =
      failure(AiStandIn::json(403, R"({"error": {"message": "API key invalid"}})"));
  // Built from the status line; the message in the error body is not passed on.
  EXPECT_EQ(status, "HTTP Error 403: Test");
  // Ten bytes over the limit. The blanks would not parse either, so the text is checked to show
  // that the size was the reason.
  std::string big = failure(AiStandIn::json(200, std::string(qv::GEMINI_MAX_REPLY + 10, ' ')));
  EXPECT_NE(big.find("larger than"), std::string::npos) << big;
  CannedReply cut = AiStandIn::text_parts({"hi"});
  cut.cut_short = true;
  EXPECT_NE(failure(cut), "no error");
  // Points back at the same server, so that a followed redirect would show up as an extra request
  // in the count below.
  CannedReply redirect{302, {{"Location", ai.base() + "/elsewhere"}}, ""};
  EXPECT_EQ(failure(redirect), "HTTP Error 302: Test");
  EXPECT_EQ(ai.requests().size(), 4u);  // no redirect followed, nothing retried

  // The limit is a deadline for the whole request: a stall, a long pause and a
  // trickle of a byte every 0.3 s all end at one second (a little slack for a
  // busy machine), not a stretch of silence later.
  CannedReply stall;
  stall.stall = true;
  CannedReply drip = AiStandIn::text_parts({"slow"});
  drip.drip = 2500ms;
  CannedReply trickle = AiStandIn::text_parts({"slow"});
  // Each pause is shorter than the one-second limit, so a timeout that starts anew with every byte
  // would not end this request in time.
  trickle.drip = 300ms;
  for (const CannedReply& r : {stall, drip, trickle}) {
    auto start = std::chrono::steady_clock::now();
    std::string text = failure(r);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(text.find("timed out"), std::string::npos) << text;
    // The lower bound shows that the client really waited for its limit and did not fail early for
    // another reason.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 1600ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  }
  // A service that is not there.
  GeminiClient gone("http://127.0.0.1:1/v1beta", quick);
  // A refused connection must surface as the same exception type as the other failures.
  EXPECT_THROW(gone.generate_content("m", kKey, Json::array()), std::runtime_error);
}

// The constructor checks the address, so no request is needed to be refused.
TEST_F(GeminiClientTest, OnlyHttpsOrLoopback) {
  for (const char* ok : {"https://generativelanguage.googleapis.com/v1beta",
                         "http://127.0.0.1:8080/v1beta", "http://localhost/v1beta"})
    EXPECT_NO_THROW(GeminiClient{ok}) << ok;
  // Two of these hosts merely begin with a loopback name, so the whole host has to be compared,
  // not a prefix. Loopback does not excuse another scheme: ftp is refused as well.
  for (const char* bad : {"http://example.com/v1beta", "http://localhost.example.com/v1beta",
                          "http://127.0.0.1.example.com/", "ftp://127.0.0.1/", ""})
    EXPECT_THROW(GeminiClient{bad}, std::invalid_argument) << bad;
  EXPECT_TRUE(GeminiClient::BASE.starts_with("https://"));
  EXPECT_TRUE(GeminiClient::BASE.ends_with("/v1beta"));
}

TEST_F(GeminiClientTest, ListModels) {
  Json entries = Json::array(
      {Json{{"name", "models/gemini-2.5-flash"},
            {"supportedGenerationMethods", {"generateContent", "countTokens"}}},
       Json{{"name", "models/embedding-001"}, {"supportedGenerationMethods", {"embedContent"}}},
       Json{{"name", "models/no-methods"}},
       Json{{"name", "tunedModels/x/y"}, {"supportedGenerationMethods", {"generateContent"}}}});
  ai.answer(AiStandIn::models(entries, "next-page"));
  // Only models that list generateContent are kept, and the name is cut after its first slash:
  // "tunedModels/x/y" becomes "x/y".
  EXPECT_EQ(client().list_models(kKey), (std::vector<std::string>{"gemini-2.5-flash", "x/y"}));
  auto seen = ai.requests();
  ASSERT_EQ(seen.size(), 1u);  // the page token is not followed
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/v1beta/models?pageSize=200");
  EXPECT_EQ(seen[0].header("x-goog-api-key"), kKey);

  // A reply without a model list means no models, not an error.
  ai.answer(AiStandIn::json(200, "{}"));
  EXPECT_TRUE(client().list_models(kKey).empty());
  ai.answer(
      AiStandIn::models(Json::array({Json{{"supportedGenerationMethods", {"generateContent"}}}})));
  // A usable model without a name is an error, while the next case, a name without methods, is
  // simply left out.
  EXPECT_THROW(client().list_models(kKey), std::runtime_error);
  ai.answer(AiStandIn::models(Json::array({Json{{"name", "models/quiet"}}})));
  EXPECT_TRUE(client().list_models(kKey).empty());
}

// The extension is matched without regard to case, and anything unknown or missing counts as
// audio/ogg. In "dir.x/none" the dot belongs to the directory, so the file has no extension.
TEST_F(GeminiClientTest, MimeTypesByExtension) {
  struct Case {
    std::string path, mime;
  } cases[] = {{"a.ogg", "audio/ogg"},     {"a.OGG", "audio/ogg"},   {"a.oga", "audio/ogg"},
               {"a.opus", "audio/ogg"},    {"a.webm", "audio/webm"}, {"a.mp3", "audio/mp3"},
               {"a.M4A", "audio/mp4"},     {"a.wav", "audio/wav"},   {"a.amr", "audio/ogg"},
               {"dir.x/none", "audio/ogg"}};
  for (const auto& c : cases) EXPECT_EQ(GeminiClient::mime_type(c.path), c.mime) << c.path;
}

TEST_F(GeminiClientTest, TranscribeSendsTextThenAudio) {
  qvtest::TempDir tmp;
  const fs::path note = tmp.path() / "voice.M4A";
  // The length is given because the data begins with a zero byte, which would otherwise end the
  // string at once.
  const std::string bytes("\x00\x01\xfe\xffOggS", 8);
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // transcribe reads it.
  std::ofstream(note, std::ios::binary) << bytes;
  std::string hint;
  // 800 two-byte letters, then 200 of "x". The hint must be cut after 800 characters, which is
  // 1600 bytes; a cut by bytes would keep only half of the letters.
  for (std::size_t i = 0; i < 1000; ++i) hint += i < 800 ? "ب" : "x";

  ai.answer(AiStandIn::text_parts({" mujhe price list chahiye \n"}));
  EXPECT_EQ(client().transcribe(note.string(), "gemini-2.5-flash", kKey, hint),
            "mujhe price list chahiye");
  EXPECT_EQ(client().transcribe(note.string(), "gemini-2.5-flash", kKey),
            "mujhe price list chahiye");
  auto seen = ai.requests();
  ASSERT_EQ(seen.size(), 2u);
  const std::string instruction =
      "Transcribe this voice message exactly as spoken. It may be Urdu, Roman Urdu, Hindi or "
      "English. Write it in Roman letters (Latin alphabet), numbers as digits. Write only the "
      "words, nothing else.";
  std::string cut;
  for (int i = 0; i < 800; ++i) cut += "ب";
  Json parts = Json::parse(seen[0].body)["contents"][0]["parts"];
  // The text part comes before the audio, and the type follows from the upper-case extension.
  EXPECT_EQ(parts, Json::array(
                       {Json{{"text", instruction +
                                          " The customer is choosing from this menu, "
                                          "these words are likely: " +
                                          cut}},
                        Json{{"inline_data",
                              {{"mime_type", "audio/mp4"}, {"data", qv::encode_base64(bytes)}}}}}));
  // Without a hint the sentence about the menu is left out entirely.
  EXPECT_EQ(Json::parse(seen[1].body)["contents"][0]["parts"][0]["text"], instruction);
  EXPECT_EQ(Json::parse(seen[0].body)["generationConfig"], (Json{{"temperature", 0.1}}));

  // Too large for one request, or missing: refused before anything is sent.
  const fs::path huge = tmp.path() / "huge.ogg";
  std::ofstream(huge).put('x');
  // Grows the one-byte file to exactly the limit, so this also fixes that the limit itself is
  // already too large.
  fs::resize_file(huge, qv::GEMINI_INLINE_LIMIT);
  EXPECT_THROW(client().transcribe(huge.string(), "m", kKey), std::runtime_error);
  EXPECT_THROW(client().transcribe((tmp.path() / "gone.ogg").string(), "m", kKey),
               std::runtime_error);
  // Still the two requests from above: both refusals happened before any was sent.
  EXPECT_EQ(ai.requests().size(), 2u);
}

// Transcription keeps a limit of its own, also for the whole request.
TEST_F(GeminiClientTest, TranscriptionEndsAtItsOwnDeadlineAgainstAStallOrATrickle) {
  qvtest::TempDir tmp;
  const fs::path note = tmp.path() / "voice.ogg";
  std::ofstream(note, std::ios::binary) << "OggS";
  // The limits differ on purpose: a client that applied one of the 400 ms limits to transcription
  // would end too early for the lower bound below.
  GeminiClient slow_routing(ai.base(), qv::GeminiTimeouts{400ms, 1500ms, 400ms});
  CannedReply stall;
  stall.stall = true;
  CannedReply trickle = AiStandIn::text_parts({"a long transcription that trickles in"});
  // The text alone has 37 characters, so at 0.3 s a byte the reply would take over 11 seconds, far
  // beyond the 1.5 s limit.
  trickle.drip = 300ms;
  for (const CannedReply& r : {stall, trickle}) {
    ai.answer(r);
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(slow_routing.transcribe(note.string(), "m", kKey), std::runtime_error);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 2100ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  }
}

}  // namespace
