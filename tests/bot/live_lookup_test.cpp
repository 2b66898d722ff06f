// API lookups of rules against a local HTTP server.
#include "bot/answers/live_lookup.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "menu_fixture.hpp"
#include "rules/support/test_http_server.hpp"

namespace {

using qv::Json;
using qvtest::CannedReply;
using qvtest::SeenRequest;
using qvtest::TestHttpServer;

// Handed to every lookup as the text for a failure, so the expected strings below end with it
// whenever no value was obtained.
const std::string kError = "Try later.";

CannedReply reply(std::string body, std::string content_type = "application/json") {
  return {200, {{"Content-Type", std::move(content_type)}}, std::move(body)};
}

// Warnings of the bot written since the object was made.
class Warnings : public menutest::LogWatch {
 public:
  std::vector<std::string> lines() const { return messages("error", "bot"); }
};

// With an empty key the whole reply is the value; otherwise the key is a dotted path into the
// JSON.
Json api_rule(const std::string& url, const std::string& answer, const std::string& key = "") {
  return {{"question", "Balance"}, {"answer", answer}, {"target_url", url}, {"json_key", key}};
}

class LiveLookupTest : public ::testing::Test {
 protected:
  std::string ask(const Json& faq, std::optional<std::string> query = std::nullopt) {
    return api.reply(faq, query, kError);
  }
  // A server answering every request with `body` (a JSON content type).
  std::string with_reply(CannedReply r, const std::string& answer, const std::string& key = "") {
    // The server lives for this one question. The handler refers to `r`, which is sound because
    // the server is destroyed before the parameter is.
    TestHttpServer server([&](const SeenRequest&) { return r; });
    return ask(api_rule(server.url("/v"), answer, key));
  }

  qv::ApiLookup api;
};

TEST_F(LiveLookupTest, ResultTemplating) {
  struct Case {
    std::string body, answer, key, expected;
  };
  // A `{result}` in the answer is replaced; without it the value is added below under a heading,
  // and an empty value adds nothing. Paths may step into lists, so `a.b.1` finds "two". An object
  // reached by a key is printed with one space of indent, while a whole object without a key
  // counts as no value. `true` is shown as "True", and plain text loses its outer whitespace.
  const std::vector<Case> cases{
      {R"({"balance": 50})", "Balance: {result} PKR", "balance", "Balance: 50 PKR"},
      {R"({"balance": 50})", "Your balance", "balance", "Your balance\n\n*Live Result:* 50"},
      {R"({"a": {"b": [1, "two"]}})", "{result}", "a.b.1", "two"},
      {R"({"a": {"b": [1, "x"]}})", "{result}", "a", "{\n \"b\": [\n  1,\n  \"x\"\n ]\n}"},
      {R"({"balance": 50})", " Shown {result} ", "", " Shown  "},  // whole object: no value
      {R"("plain string")", "{result}!", "", "plain string!"},
      {"true", "{result}", "", "True"},
      {"null", "Nothing {result}", "", "Nothing "},
      {"  some text \n\n", "Got", "", "Got\n\n*Live Result:* some text"},
      {"", "Empty {result}", "", "Empty "},
      {"", "", "", ""},
      {"42", "", "", "*Live Result:* 42"},
  };
  // Watches all the cases at once: an empty value is an ordinary outcome and must not be logged.
  Warnings warnings;
  for (const Case& c : cases)
    EXPECT_EQ(with_reply(reply(c.body), c.answer, c.key), c.expected) << c.body << " / " << c.key;
  EXPECT_TRUE(warnings.lines().empty());
}

TEST_F(LiveLookupTest, NothingFoundGivesTheErrorTextWithoutALogLine) {
  Warnings warnings;
  // The placeholder is removed and the space before it trimmed, then the error text follows after
  // a blank line. If nothing else is left of the answer, the error text stands alone.
  EXPECT_EQ(with_reply(reply(R"({"other": 1})"), "Balance {result}", "balance"),
            "Balance\n\nTry later.");
  // A null under a named key counts as not found, unlike a reply that is null as a whole, which
  // gives an empty value.
  EXPECT_EQ(with_reply(reply(R"({"balance": null})"), "{result}", "balance"), "Try later.");
  EXPECT_EQ(with_reply(reply("not json", "text/plain"), "Balance", "balance"),
            "Balance\n\nTry later.");
  EXPECT_TRUE(warnings.lines().empty());
}

TEST_F(LiveLookupTest, FailuresGiveTheErrorTextAndOneWarning) {
  std::string closed_url;
  {
    TestHttpServer gone([](const SeenRequest&) { return CannedReply{}; });
    closed_url = gone.url("/v");  // nothing listens there once it has stopped
  }
  // Holds functions and not finished results, so that each request runs while its own case's watch
  // is active.
  std::vector<std::pair<std::string, std::function<std::string()>>> cases{
      {"404",
       [&] {
         return with_reply({404, {}, "{}"}, "Bal {result}");
       }},
      {"500",
       [&] {
         return with_reply({500, {}, "{}"}, "Bal {result}");
       }},
      {"refused", [&] { return ask(api_rule(closed_url, "Bal {result}")); }},
      {"no scheme", [&] { return ask(api_rule("127.0.0.1/v", "Bal {result}")); }},
      {"unknown charset",
       [&] { return with_reply(reply("x", "text/plain; charset=no-such-set"), "Bal {result}"); }},
  };
  for (auto& [what, run] : cases) {
    // A new watch for each case, so the count of one does not include warnings from the cases
    // before.
    Warnings warnings;
    EXPECT_EQ(run(), "Bal\n\nTry later.") << what;
    auto lines = warnings.lines();
    ASSERT_EQ(lines.size(), 1u) << what;
    EXPECT_TRUE(lines[0].starts_with("API error for rule 'Balance': ")) << lines[0];
  }
}

TEST_F(LiveLookupTest, NoAnswerWithinTheWaitIsAFailure) {
  // A copy of the default limits with a much shorter timeout, which keeps the test quick. The last
  // check confirms that the default is still 12 seconds.
  qv::HttpRuleLimits quick = qv::api_lookup_limits();
  quick.timeout = std::chrono::milliseconds(300);
  qv::ApiLookup impatient(quick);
  TestHttpServer server([](const SeenRequest&) {
    CannedReply r;
    // The server takes the request but holds the reply back, so the wait must run out; a refused
    // connection would fail at once.
    r.stall = true;
    return r;
  });
  Warnings warnings;
  EXPECT_EQ(impatient.reply(api_rule(server.url("/v"), "Bal"), std::nullopt, kError),
            "Bal\n\nTry later.");
  EXPECT_EQ(warnings.lines().size(), 1u);
  EXPECT_EQ(qv::api_lookup_limits().timeout, std::chrono::milliseconds(12000));
}

TEST_F(LiveLookupTest, RequestShapeAndValueEncoding) {
  TestHttpServer server([](const SeenRequest&) { return reply("1"); });
  ask(api_rule(server.url("/find/{query}?q={query}"), "{result}"), "a b/c&d=é");
  ask(api_rule(server.url("/find/{query}"), "{result}"));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  // The value is encoded the same way in the path and in the query: the slash, `&` and `=` are
  // escaped and cannot add a path segment or a parameter. `é` becomes its two UTF-8 bytes,
  // `%C3%A9`.
  EXPECT_EQ(seen[0].target, "/find/a%20b%2Fc%26d%3D%C3%A9?q=a%20b%2Fc%26d%3D%C3%A9");
  EXPECT_EQ(seen[1].target, "/find/{query}") << "no value: the placeholder goes as written";
  EXPECT_EQ(seen[0].header("User-Agent"), std::string(qv::APP_NAME) + "/" + qv::APP_VERSION);
  EXPECT_EQ(seen[0].header("Accept"), "application/json, text/plain, */*");
  EXPECT_TRUE(seen[0].body.empty());
}

TEST_F(LiveLookupTest, SizeCapAndDeepNesting) {
  // 3,000,000 bytes: the first 2,000,000 are read; the cut JSON is text then.
  const std::string body = "\"" + std::string(2999998, 'x') + "\"";
  // The cut removes the closing quote, so the body no longer parses and its opening quote stays as
  // text. The shown value is limited to 1500 characters: that quote and 1499 of the `x`.
  EXPECT_EQ(with_reply(reply(body), "{result}"), "\"" + std::string(1499, 'x'));
  // Text has no fields, so asking for a key finds nothing.
  EXPECT_EQ(with_reply(reply(body), "{result}", "a"), "Try later.");

  // A reply nested beyond reason is read as text, never walked.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // These 200,000 bytes are well below the size cap, so it is the depth that makes the reply plain
  // text.
  EXPECT_EQ(with_reply(reply(deep), "{result}"), std::string(1500, '['));
  EXPECT_EQ(with_reply(reply(deep), "{result}", "0.0"), "Try later.");
}

TEST_F(LiveLookupTest, Charsets) {
  EXPECT_EQ(with_reply(reply("caf\xe9", "text/plain; charset=ISO-8859-1"), "{result}"), "café");
  // No charset is named here, and the bytes are read as UTF-8.
  EXPECT_EQ(with_reply(reply("bad \xff byte", "text/plain"), "{result}"), "bad \xEF\xBF\xBD byte")
      << "undecodable bytes become U+FFFD";
  // Decoding has to come before parsing: a lone `\xe9` is not valid UTF-8, so the raw bytes would
  // not be proper JSON.
  EXPECT_EQ(with_reply(reply("{\"v\": \"\xe9t\xe9\"}", "application/json; charset=latin1"),
                       "{result}", "v"),
            "été");
}

TEST_F(LiveLookupTest, Redirects) {
  int hops = 0;
  TestHttpServer server([&](const SeenRequest& r) -> CannedReply {
    if (r.target == "/final") return reply("\"arrived\"");
    if (r.target.starts_with("/loop")) {
      ++hops;
      // Every answer points to a new address that starts with `/loop` again, so the chain has no
      // end and differs at each step.
      return {302, {{"Location", "/loop" + std::to_string(hops)}}, ""};
    }
    // Three kinds of redirect in a row: `/a` answers 301, `/b` 303 and `/c` 307, which leads to
    // `/final`.
    const int status = r.target == "/a" ? 301 : r.target == "/b" ? 303 : 307;
    const std::string next = r.target == "/a" ? "/b" : r.target == "/b" ? "/c" : "/final";
    return {status, {{"Location", next}}, ""};
  });
  EXPECT_EQ(ask(api_rule(server.url("/a"), "{result}")), "arrived");
  Warnings warnings;
  EXPECT_EQ(ask(api_rule(server.url("/loop"), "{result}")), "Try later.");
  // The counter includes the first request: 1 plus 10 followed redirects makes 11.
  EXPECT_EQ(hops, 11) << "ten redirects are followed, the eleventh is not";
  EXPECT_EQ(warnings.lines().size(), 1u);
}

}  // namespace
