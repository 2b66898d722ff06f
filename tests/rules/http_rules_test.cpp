/*
 * Drives the HTTP rule client against local servers and compares what it builds, sends, follows,
 * replies and logs. A JSON rule and an optional customer value go through build to a request,
 * through fetch to an answer or an exception, and through rule_result to a reply text that also
 * covers failures. The fixture shares one certificate among its tests and offers a client that
 * trusts it. The log book is shared too, so LogWatch marks the point from which a test reads it.
 * Many server handlers capture local variables by reference, so those must be set before the
 * request that uses them.
 */
#include "rules/http_rules.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "rules/support/test_http_server.hpp"

namespace {

using qv::HttpFailure;
using qv::HttpRuleClient;
using qv::HttpStatusError;
using qv::Json;
using qv::RuleLookup;
using qvtest::CannedReply;
using qvtest::SeenRequest;
using qvtest::TestHttpServer;

std::string header_of(const qv::HttpRuleRequest& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (qvtest::same_name(k, name)) return v;
  return "<none>";
}

// header_of stops at the first match, so a duplicate shows up only in this count.
int count_of(const qv::HttpRuleRequest& r, std::string_view name) {
  int n = 0;
  for (const auto& [k, v] : r.headers) n += qvtest::same_name(k, name);
  return n;
}

CannedReply text_reply(std::string body, std::string content_type = "text/plain") {
  return {200, {{"Content-Type", std::move(content_type)}}, std::move(body)};
}

CannedReply redirect_to(std::string location, int status = 302) {
  return {status, {{"Location", std::move(location)}}, "moved"};
}

// Error-log lines written since the object was made.
class LogWatch {
 public:
  // Takes the newest id as its mark, so it must be made before the call whose log lines are
  // wanted. Entries left by earlier tests are then skipped.
  LogWatch() : from_(qv::log_book().last_id()) {}
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    // Other parts of the program may write errors to the same book; filtering by source keeps the
    // counts in the tests exact.
    for (const auto& e : qv::log_book().entries_after("error", from_))
      if (e.source == "http") out.push_back(e.message);
    return out;
  }

 private:
  std::int64_t from_;
};

class HttpRulesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Both spellings of the variable are set because
  // programs differ in which one they read; a proxy configured on the machine would otherwise take
  // the requests meant for the local servers.
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    cert_ = new qvtest::TestCertificate();
  }
  static void TearDownTestSuite() {
    delete cert_;
    // The pointer is static and would dangle after the delete.
    cert_ = nullptr;
  }

  // Trusts the suite's certificate, so HTTPS to a server made with cert_ succeeds. It reads cert_
  // and can therefore be used only between the suite's set-up and tear-down.
  static HttpRuleClient client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    qv::HttpRuleLimits limits;
    limits.timeout = timeout;
    limits.ca_file = cert_->cert().string();
    return HttpRuleClient(limits);
  }

  // The question is the name under which a failed rule appears in the log, hence 'Track order' in
  // the expected lines.
  static Json get_rule(const std::string& url) {
    return {{"source", "get"}, {"question", "Track order"}, {"target_url", url}};
  }

  // Bot texts pinned so replies do not depend on the interface language.
  Json doc{
      {"settings",
       {{"api_error_msg", "ERR: try later."}, {"http_no_match_msg", "Nothing for '{value}'."}}}};
  // Owned by the suite, made in SetUpTestSuite and deleted in TearDownTestSuite; servers that get
  // the pointer only borrow it.
  static inline qvtest::TestCertificate* cert_ = nullptr;
};

// ---- building requests -------------------------------------------------------

TEST_F(HttpRulesTest, ValueIsEncodedForEachPlace) {
  // Blank, slash and ampersand separate the encodings: a URL needs %20, %2F and %26, a form writes
  // the blank as +, and JSON and raw bodies keep all three as they are.
  const std::string v = "a b/c&d";
  struct Case {
    const char* place;
    Json rule;
    std::string expected;
    bool in_body;
  };
  const Case cases[] = {
      {"url",
       {{"source", "get"}, {"target_url", "http://h/x?q={query}&again={query}"}},
       "http://h/x?q=a%20b%2Fc%26d&again=a%20b%2Fc%26d",
       false},
      {"form",
       {{"source", "post"}, {"http_body_type", "form"}, {"http_body", "q={query}&n=1"}},
       "q=a+b%2Fc%26d&n=1",
       true},
      {"raw",
       {{"source", "post"}, {"http_body_type", "raw"}, {"http_body", "<q>{query}</q>"}},
       "<q>a b/c&d</q>",
       true},
      {"json",
       {{"source", "post"}, {"http_body_type", "json"}, {"http_body", "{\"q\":\"{query}\"}"}},
       "{\"q\":\"a b/c&d\"}",
       true},
  };
  HttpRuleClient c = client();
  for (const Case& k : cases) {
    auto req = c.build(k.rule, v);
    if (k.in_body) {
      // ASSERT, not EXPECT, because the next line dereferences the optional.
      ASSERT_TRUE(req.body.has_value()) << k.place;
      EXPECT_EQ(*req.body, k.expected) << k.place;
    } else {
      EXPECT_EQ(req.url, k.expected) << k.place;
    }
  }
  // Headers take the value as it is.
  auto req = c.build({{"source", "get"},
                      {"target_url", "http://h/"},
                      {"http_headers", {{"authorization", " Bearer {query} "}}},
                      {"http_custom_headers", "X-Q: <{query}>"}},
                     v);
  // The blanks around " Bearer {query} " are trimmed from the finished header value.
  EXPECT_EQ(header_of(req, "Authorization"), "Bearer a b/c&d");
  EXPECT_EQ(header_of(req, "X-Q"), "<a b/c&d>");
}

TEST_F(HttpRulesTest, EncodersEscapeEveryByteTheyMust) {
  // Letters, digits and - . _ ~ pass unchanged. Everything else is escaped byte by byte, so the
  // two UTF-8 bytes of one accented letter become %C3%A9.
  EXPECT_EQ(qv::url_quote("AZaz09-._~ +%\xc3\xa9"), "AZaz09-._~%20%2B%25%C3%A9");
  // A blank becomes +, so a real + has to become %2B or the receiver would read it as a blank.
  EXPECT_EQ(qv::form_quote("a+b c"), "a%2Bb+c");
  // Quote, backslash, controls, non-ASCII (lower-case hex) and a character past U+FFFF.
  EXPECT_EQ(qv::json_string_inside("say \"\xc3\xa9\"\\\n\r\t\b\f\x01 \xf0\x9f\x98\x80"),
            "say \\\"\\u00e9\\\"\\\\\\n\\r\\t\\b\\f\\u0001 \\ud83d\\ude00");
  // Without http_body_type the body is treated as JSON. The quotes in the value are escaped, so
  // they can't end the string that the template opened.
  auto req = client().build({{"source", "post"}, {"http_body", "{\"q\":\"{query}\"}"}},
                            std::string("he said \"caf\xc3\xa9\""));
  EXPECT_EQ(*req.body, "{\"q\":\"he said \\\"caf\\u00e9\\\"\"}");
}

TEST_F(HttpRulesTest, HeaderPrecedenceAndCustomLines) {
  HttpRuleClient c = client();
  auto defaults = c.build({{"source", "get"}, {"target_url", "http://h/"}}, std::nullopt);
  EXPECT_EQ(header_of(defaults, "User-Agent"), "Quelvane/2.0.0");
  EXPECT_EQ(header_of(defaults, "Accept"), "application/json, text/plain, */*");
  EXPECT_EQ(header_of(defaults, "Content-Type"), "<none>");

  // One character over the longest accepted header name; the 80 Y's below are exactly at the
  // limit.
  const std::string long_name(81, 'X');
  // The custom lines mix endings and forms: CRLF and LF, a line without a colon, a name with a
  // blank, names at and past the length limit, an empty value, and a name that collides with a
  // default header. Bad lines are dropped one by one without failing the request.
  auto req =
      c.build({{"source", "post"},
               {"target_url", "http://h/"},
               {"http_headers", {{"user_agent", "Mine/1"}, {"accept", ""}, {"cookie", nullptr}}},
               {"http_custom_headers", "X-Key: abc:def\r\nno colon here\nBad Name: 1\n" +
                                           long_name + ": 1\n" + std::string(80, 'Y') +
                                           ": ok\nX-Empty:\ncontent-type: text/xml\n"}},
              std::nullopt);
  EXPECT_EQ(header_of(req, "User-Agent"), "Mine/1");
  EXPECT_EQ(header_of(req, "Accept"), "application/json, text/plain, */*") << "blank keeps default";
  EXPECT_EQ(header_of(req, "Cookie"), "<none>");
  // The line is split at its first colon; later colons belong to the value.
  EXPECT_EQ(header_of(req, "X-Key"), "abc:def");
  EXPECT_EQ(header_of(req, "X-Empty"), "");
  EXPECT_EQ(header_of(req, std::string(80, 'Y')), "ok");
  EXPECT_EQ(header_of(req, long_name), "<none>");
  EXPECT_EQ(header_of(req, "Bad Name"), "<none>");
  // The owner's content-type replaces the default for a post instead of joining it; two of them
  // would leave the receiver to choose.
  EXPECT_EQ(count_of(req, "Content-Type"), 1);
  EXPECT_EQ(header_of(req, "Content-Type"), "text/xml");
  // The six are User-Agent, Accept, X-Key, X-Empty, the name of 80 Y's and Content-Type. The
  // Accept-Encoding that a server sees is not among them, so it is added when the request is sent.
  EXPECT_EQ(req.headers.size(), 6u);

  // Default content types by body type; a get rule never has a body.
  auto json_post = c.build({{"source", "post"}, {"http_body", "{}"}}, std::nullopt);
  EXPECT_EQ(header_of(json_post, "Content-Type"), "application/json");
  auto form_post = c.build({{"source", "post"}, {"http_body_type", "form"}}, std::nullopt);
  EXPECT_EQ(header_of(form_post, "Content-Type"), "application/x-www-form-urlencoded");
  auto raw_post = c.build({{"source", "post"}, {"http_body_type", "raw"}}, std::nullopt);
  EXPECT_EQ(header_of(raw_post, "Content-Type"), "text/plain; charset=utf-8");
  auto get = c.build({{"source", "get"}, {"http_body", "q={query}"}}, std::string("x"));
  // The http_body of a get rule is ignored, and with it goes the content type that would describe
  // it.
  EXPECT_FALSE(get.body.has_value());
  EXPECT_EQ(header_of(get, "Content-Type"), "<none>");
  // No value: every {query} is empty.
  auto none = c.build({{"source", "post"},
                       {"target_url", "http://h/{query}"},
                       {"http_body_type", "raw"},
                       {"http_body", "[{query}]"},
                       {"http_custom_headers", "X-Q: ({query})"}},
                      std::nullopt);
  EXPECT_EQ(none.url, "http://h/");
  EXPECT_EQ(*none.body, "[]");
  EXPECT_EQ(header_of(none, "X-Q"), "()");
}

// ---- sending -------------------------------------------------------------------

TEST_F(HttpRulesTest, SendsTheBuiltRequest) {
  TestHttpServer server([](const SeenRequest&) { return text_reply("ok"); });
  Json rule = {{"source", "post"},
               {"target_url", server.url("/api?id={query}")},
               {"http_body", "{\"id\":\"{query}\"}"},
               {"http_custom_headers", "X-Empty:\nX-Key: k1"}};
  // One value reaches two places: the blank is %20 in the target and stays a blank inside the JSON
  // body.
  auto answer = client().fetch(rule, std::string("7 7"));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.text, "ok");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/api?id=7%207");
  EXPECT_EQ(seen[0].body, "{\"id\":\"7 7\"}");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  // Asks for an uncompressed answer, since the client does not decompress what it receives.
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "identity");
  EXPECT_EQ(seen[0].header("User-Agent"), "Quelvane/2.0.0");
  // A header with an empty value must still be sent, so presence and value are checked apart.
  EXPECT_TRUE(seen[0].has("X-Empty"));
  EXPECT_EQ(seen[0].header("X-Empty"), "");
  EXPECT_EQ(seen[0].header("X-Key"), "k1");
  // With Expect: 100-continue a client may hold back the body until the server agrees; here it
  // goes without such a wait.
  EXPECT_FALSE(seen[0].has("Expect"));
  EXPECT_EQ(seen[0].all("Content-Type").size(), 1u);
  // The address goes out as written, dot segments included.
  client().fetch(get_rule(server.url("/a/../b?x={query}")), std::string("1"));
  // Resolving the dots would have turned /a/../b into /b, an address the owner did not write.
  EXPECT_EQ(server.requests().back().target, "/a/../b?x=1");

  // The owner's own Accept-Encoding is sent; the answer is used as received.
  TestHttpServer gz([](const SeenRequest&) {
    return CannedReply{200, {{"Content-Encoding", "gzip"}}, std::string("\x1f\x8b", 2)};
  });
  auto raw = client().fetch({{"source", "get"},
                             {"target_url", gz.url()},
                             {"http_custom_headers", "Accept-Encoding: gzip"}},
                            std::nullopt);
  EXPECT_EQ(gz.requests().at(0).header("Accept-Encoding"), "gzip");
  // The two bytes pass through the text decoding only: 1f is a valid control character, while 8b
  // can't start a UTF-8 character and becomes U+FFFD.
  EXPECT_EQ(raw.text, "\x1f\xef\xbf\xbd") << "never decompressed";
}

// Each case must throw before a connection brings a request to the server. A line break in a
// filled-in value would start a new header line, and the euro sign has no ISO-8859-1 byte. Blanks
// and non-ASCII letters written into the address itself are refused, not encoded; only the value
// put in for {query} is. Port 99999 lies past the highest port, 65535.
TEST_F(HttpRulesTest, BadInputFailsBeforeAnythingIsSent) {
  TestHttpServer server([](const SeenRequest&) { return text_reply("ok"); });
  struct Case {
    const char* name;
    Json rule;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"line break in a header value",
       {{"source", "get"}, {"target_url", server.url()}, {"http_custom_headers", "X-Q: {query}"}},
       "1\r\nX-Evil: 1"},
      {"line feed in a fixed header",
       {{"source", "get"},
        {"target_url", server.url()},
        {"http_headers", {{"cookie", "a={query}"}}}},
       "1\nSet: x"},
      {"character outside ISO-8859-1",
       {{"source", "get"}, {"target_url", server.url()}, {"http_custom_headers", "X-Q: {query}"}},
       "\xe2\x82\xac"},
      {"ftp scheme", {{"source", "get"}, {"target_url", "ftp://127.0.0.1/x"}}, std::nullopt},
      {"file scheme", {{"source", "get"}, {"target_url", "file:///etc/passwd"}}, std::nullopt},
      {"no scheme", {{"source", "get"}, {"target_url", "127.0.0.1/x"}}, std::nullopt},
      {"empty url", {{"source", "get"}}, std::nullopt},
      {"no host", {{"source", "get"}, {"target_url", "http:///x"}}, std::nullopt},
      {"blank in the url", {{"source", "get"}, {"target_url", server.url("/a b")}}, std::nullopt},
      {"non-ASCII path",
       {{"source", "get"}, {"target_url", server.url("/caf\xc3\xa9")}},
       std::nullopt},
      {"bad port", {{"source", "get"}, {"target_url", "http://127.0.0.1:99999/"}}, std::nullopt},
  };
  HttpRuleClient c = client();
  for (const Case& k : cases) {
    EXPECT_THROW(c.fetch(k.rule, k.value), HttpFailure) << k.name;
  }
  // An exception alone would not show that nothing went out, so the server's own record is checked
  // as well.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpRulesTest, StatusFailuresAndRedirects) {
  // Each path plays one kind of redirect or failure. Other paths echo the method, a blank and the
  // body, so "GET " means a GET with an empty body.
  TestHttpServer server([](const SeenRequest& r) -> CannedReply {
    if (r.target == "/missing") return {404, {}, "no"};
    if (r.target == "/moved") return redirect_to("/here");
    if (r.target == "/see-other") return redirect_to("/here", 303);
    if (r.target == "/temp") return redirect_to("/here", 307);
    if (r.target == "/perm308") return redirect_to("/here", 308);
    if (r.target == "/no-location") return {302, {}, ""};
    if (r.target == "/loop") return redirect_to("/loop");
    if (r.target.starts_with("/hop/")) {
      // /hop/n needs n redirects to arrive: /hop/2 leads to /hop/1, then to /hop/0, which answers
      // "arrived".
      int n = std::stoi(r.target.substr(5));
      return n == 0 ? text_reply("arrived") : redirect_to("/hop/" + std::to_string(n - 1), 301);
    }
    return text_reply(r.method + " " + r.body);
  });
  HttpRuleClient c = client();
  // Gives the status carried by the exception, or 0 if the fetch succeeded. Other exceptions are
  // not caught, so a different failure can't pass for a status.
  auto status_of = [&](const Json& rule) {
    try {
      c.fetch(rule, std::nullopt);
    } catch (const HttpStatusError& e) {
      return e.status();
    }
    return 0;
  };
  auto post = [&](const std::string& path) {
    return Json{{"source", "post"}, {"target_url", server.url(path)}, {"http_body", "{\"a\":1}"}};
  };
  EXPECT_EQ(status_of(get_rule(server.url("/missing"))), 404);
  EXPECT_EQ(c.fetch(get_rule(server.url("/moved")), std::nullopt).text, "GET ");
  // A 307 keeps the method, which for a GET without a body is simple to repeat, so it is followed.
  EXPECT_EQ(c.fetch(get_rule(server.url("/temp")), std::nullopt).text, "GET ");
  // A POST redirected by 301/302/303 is repeated as a GET without body.
  EXPECT_EQ(c.fetch(post("/see-other"), std::nullopt).text, "GET ");
  auto seen = server.requests();
  // The last request is the GET made after the 303. Its body is gone, so the header describing
  // that body must be gone too.
  EXPECT_FALSE(seen.back().has("Content-Type"));
  // Shows that the same path does echo a direct POST, so the "GET " above comes from the redirect.
  EXPECT_EQ(c.fetch(post("/here"), std::nullopt).text, "POST {\"a\":1}");
  // 307 after a POST, 308 and a redirect without Location are final answers.
  EXPECT_EQ(status_of(post("/temp")), 307);
  EXPECT_EQ(status_of(get_rule(server.url("/perm308"))), 308);
  EXPECT_EQ(status_of(get_rule(server.url("/no-location"))), 302);
  // Ten redirects are followed, the eleventh is refused; so is a loop.
  EXPECT_EQ(c.fetch(get_rule(server.url("/hop/10")), std::nullopt).text, "arrived");
  // requests() grows over the whole test, so only the difference counts for this chain.
  std::size_t before = server.requests().size();
  EXPECT_EQ(status_of(get_rule(server.url("/hop/11"))), 301);
  // The first request and ten followed redirects make 11: /hop/11 down to /hop/1. The 301 that
  // points to /hop/0 is then the final answer.
  EXPECT_EQ(server.requests().size() - before, 11u);
  EXPECT_EQ(status_of(get_rule(server.url("/loop"))), 302);
}

// Any header the owner set may carry a key: a redirect to another scheme, host or
// port takes none of them along, only what the client adds itself.
TEST_F(HttpRulesTest, OwnersHeadersStayWithTheirOwnServer) {
  // With the certificate this server speaks HTTPS, so /away changes the scheme as well as the
  // port, while /port below changes only the port.
  TestHttpServer secure([](const SeenRequest&) { return text_reply("secure"); }, cert_);
  TestHttpServer other([](const SeenRequest&) { return text_reply("other"); });
  std::string secure_url = secure.url("/landing");
  std::string other_url = other.url("/landing");
  TestHttpServer plain([&](const SeenRequest& r) -> CannedReply {
    if (r.target == "/away") return redirect_to(secure_url);
    if (r.target == "/port") return redirect_to(other_url, 307);
    if (r.target == "/ftp") return redirect_to("ftp://127.0.0.1/file");
    if (r.target == "/file") return redirect_to("file:///etc/passwd");
    if (r.target == "/same") return redirect_to("/landing");
    return text_reply("plain");
  });
  // Names both the headers from http_headers and those from the custom lines; each kind must be
  // dropped when the server changes.
  const std::vector<std::string> owners = {"Authorization", "Cookie", "X-Api-Key",
                                           "Proxy-Authorization", "Content-Type"};
  Json rule = {{"source", "get"},
               {"http_headers", {{"authorization", "Bearer SECRET"}, {"cookie", "sid=SECRET"}}},
               {"http_custom_headers",
                "X-Api-Key: SECRET\nProxy-Authorization: Basic SECRET\nContent-Type: text/x"}};
  HttpRuleClient c = client();

  // A redirect within one server keeps the owner's headers. This also proves they were being sent,
  // without which their absence below would mean nothing.
  rule["target_url"] = plain.url("/same");
  EXPECT_EQ(c.fetch(rule, std::nullopt).text, "plain");
  SeenRequest same = plain.requests().back();
  for (const auto& name : owners) EXPECT_TRUE(same.has(name)) << name;

  struct Case {
    const char* path;
    const TestHttpServer* server;
    const char* reached;
  };
  for (const Case& k : {Case{"/away", &secure, "secure"}, Case{"/port", &other, "other"}}) {
    SCOPED_TRACE(k.path);
    rule["target_url"] = plain.url(k.path);
    EXPECT_EQ(c.fetch(rule, std::nullopt).text, k.reached);
    // Looks at what the reached server received, not at what the client built.
    SeenRequest moved = k.server->requests().back();
    for (const auto& name : owners) EXPECT_FALSE(moved.has(name)) << name;
    // rfind with position 0 matches at the start only, so this asks whether the value begins with
    // Quelvane/.
    EXPECT_EQ(moved.header("User-Agent").rfind("Quelvane/", 0), 0u);
    EXPECT_TRUE(moved.has("Accept"));
  }

  // A redirect to a scheme other than HTTP or HTTPS throws instead of giving back the redirect as
  // a status.
  for (const char* path : {"/ftp", "/file"}) {
    rule["target_url"] = plain.url(path);
    EXPECT_THROW(c.fetch(rule, std::nullopt), HttpFailure) << path;
  }
}

// An owner's public API must not lead the program into his own machine or
// network. Here 127.0.0.1 stands for the public internet and every other local,
// private or link-local address keeps its real meaning; 127.0.0.2 is a private
// server whose page must never reach a customer.
TEST_F(HttpRulesTest, ARedirectFromAPublicApiNeverLeadsToAPrivateAddress) {
  TestHttpServer inside([](const SeenRequest&) { return text_reply("router admin page"); }, nullptr,
                        "127.0.0.2");
  TestHttpServer elsewhere([](const SeenRequest&) { return text_reply("public page"); });
  const std::string port = std::to_string(inside.port());
  // Makes the redirect target part of the request, so one server can send the client to each
  // address in the list.
  TestHttpServer api([&](const SeenRequest& r) -> CannedReply {
    if (r.target == "/public") return redirect_to(elsewhere.url("/x"));
    return redirect_to(r.target.substr(1));  // "/<address>": there
  });
  qv::HttpRuleLimits limits;
  limits.timeout = std::chrono::seconds(20);
  limits.internal = [](const std::string& ip) {
    return ip != "127.0.0.1" && qv::internal_address(ip);
  };
  HttpRuleClient c(limits);
  LogWatch log;

  // Comes first to show that a redirect between two servers counted as public does work; the
  // refusals below are then due to the address.
  EXPECT_EQ(c.fetch(get_rule(api.url("/public")), std::nullopt).text, "public page");
  const std::vector<std::string> inward = {
      "http://127.0.0.2:" + port + "/",
      "http://2130706434:" + port + "/",  // 127.0.0.2 as one number
      "http://0x7f.0.0.2:" + port + "/",  // and in hex
      "http://[::ffff:127.0.0.2]:" + port + "/",
      "http://[::1]:" + port + "/",
      "http://10.0.0.1:" + port + "/",
      "http://192.168.1.1:" + port + "/",
      "http://169.254.169.254:" + port + "/",  // the cloud metadata service
      "http://0.0.0.0:" + port + "/",
  };
  for (const auto& to : inward) {
    Json rule = get_rule(api.url("/" + to));
    try {
      c.fetch(rule, std::nullopt);
      ADD_FAILURE() << to << " was followed";
    } catch (const HttpFailure& e) {
      EXPECT_STREQ(e.what(), "a redirect to a local or private address is not followed") << to;
    }
    // The same rule runs again through rule_result, where the exception turns into the owner's
    // error text.
    const RuleLookup got = c.rule_result(doc, rule, std::nullopt);
    EXPECT_EQ(got.reply, "ERR: try later.") << to;
  }
  EXPECT_TRUE(inside.requests().empty());
  // Each address was tried twice but logged once: fetch throws without logging, rule_result writes
  // the line.
  EXPECT_EQ(log.lines().size(), inward.size());

  // A private rule address may redirect within the network: the owner chose it.
  TestHttpServer own([&](const SeenRequest&) { return redirect_to(inside.url("/")); }, nullptr,
                     "127.0.0.2");
  // Here the rule's own address is already internal under this check, so the step to another
  // internal address is allowed.
  EXPECT_EQ(c.fetch(get_rule(own.url("/")), std::nullopt).text, "router admin page");
  // With the real rule, 127.0.0.1 is a loopback address like the others.
  EXPECT_EQ(client().fetch(get_rule(api.url("/" + inside.url("/"))), std::nullopt).text,
            "router admin page");
}

// Whether a rule may follow redirects inward is decided once, from every address its
// host has at the first request, which then goes to those addresses only. Here again
// 127.0.0.1 stands for the public internet and 127.0.0.2 for a private server.
TEST_F(HttpRulesTest, AHostWithAnyPublicAddressFollowsNoRedirectInward) {
  TestHttpServer inside([](const SeenRequest&) { return text_reply("router admin page"); }, nullptr,
                        "127.0.0.2");
  // Redirects to "/" on the inside server; the case that may be followed uses "/x" instead, which
  // keeps the two apart in its record.
  TestHttpServer api([&](const SeenRequest&) { return redirect_to(inside.url("/")); });
  const std::string port = std::to_string(api.port());
  struct Case {
    std::vector<std::vector<std::string>> answers;  // the resolver's, one per look-up
    bool followed;
  };
  const std::vector<Case> cases = {
      // Public and private at once: a public API that also names the owner's network.
      {{{"127.0.0.1", "127.0.0.2"}}, false},
      {{{"127.0.0.1", "::1"}}, false},
      // Public at the first request, private by the time the redirect comes.
      {{{"127.0.0.1"}, {"127.0.0.2"}, {"127.0.0.2"}}, false},
      // Only private addresses: the owner's own office API.
      {{{"127.0.0.2"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.front().front() + (c.answers.front().size() > 1 ? " and more" : ""));
    // The count lives behind a shared pointer, so copies of the lambda advance the same count.
    auto looked = std::make_shared<std::size_t>(0);
    qv::HttpRuleLimits limits;
    limits.timeout = std::chrono::seconds(20);
    limits.internal = [](const std::string& ip) {
      return ip != "127.0.0.1" && qv::internal_address(ip);
    };
    limits.resolve = [&c, looked](const std::string& host) -> std::vector<std::string> {
      // Any other name has no address, so the test depends on no real look-up.
      if (host != "localhost") return {};
      // Answers are used in order and the last one repeats. With three answers, look-ups 0, 1 and
      // 2 take their own and look-up 3 takes index 2 again.
      return c.answers[std::min(c.answers.size() - 1, (*looked)++)];
    };
    HttpRuleClient client(limits);
    if (c.followed) {
      // Reached on its own address: the request goes where the look-up said.
      TestHttpServer own([&](const SeenRequest&) { return redirect_to(inside.url("/x")); }, nullptr,
                         "127.0.0.2");
      // The URL says localhost, but the server listens on 127.0.0.2. It can be reached only if the
      // client connects to the address the resolver gave.
      const std::string own_url = "http://localhost:" + std::to_string(own.port()) + "/";
      EXPECT_EQ(client.fetch(get_rule(own_url), std::nullopt).text, "router admin page");
      continue;
    }
    try {
      (void)client.fetch(get_rule("http://localhost:" + port + "/"), std::nullopt);
      ADD_FAILURE() << "the redirect inward was followed";
    } catch (const HttpFailure& e) {
      // The message is compared so that a plain connection failure does not count as a refusal.
      EXPECT_STREQ(e.what(), "a redirect to a local or private address is not followed");
    }
  }
  EXPECT_TRUE(inside.requests().empty() || inside.requests().back().target == "/x");
}

// The near misses pin the range edges: 172.16 to 172.31 is internal and 172.15 and 172.32 are not;
// 100.64 is and 100.128 is not. IPv6 forms are unpacked: in 64:ff9b::a9fe:a9fe, a9 is 169 and fe
// is 254, and in 2002:c0a8:101:5::1 the two groups after 2002 give 192.168.1.1. Text that is no
// address counts as internal, so a caller that blocks internal addresses blocks it too.
TEST(InternalAddress, Table) {
  struct Case {
    const char* ip;
    bool internal;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"172.15.255.255", false},
      {"192.168.0.1", true},
      {"192.169.0.1", false},
      {"169.254.1.1", true},
      {"100.64.0.1", true},
      {"100.128.0.1", false},
      {"0.0.0.0", true},
      {"8.8.8.8", false},
      {"93.184.216.34", false},
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"fc00::1", true},
      {"fd12:3456::1", true},
      {"fec0::1", true},
      {"::ffff:10.0.0.1", true},
      {"::ffff:8.8.8.8", false},
      {"2001:4860:4860::8888", false},
      // Benchmarking, multicast and reserved ranges, and their edges.
      {"198.18.0.1", true},
      {"198.19.255.255", true},
      {"198.17.255.255", false},
      {"198.20.0.0", false},
      {"224.0.0.1", true},
      {"239.255.255.250", true},
      {"240.0.0.1", true},
      {"255.255.255.255", true},
      {"223.255.255.255", false},
      {"ff02::1", true},
      // IPv6 forms that carry an IPv4 address are judged by it.
      {"::127.0.0.1", true},
      {"::10.0.0.1", true},
      {"::8.8.8.8", false},
      {"64:ff9b::127.0.0.1", true},
      {"64:ff9b::a9fe:a9fe", true},  // 169.254.169.254
      {"64:ff9b::8.8.8.8", false},
      {"2002:7f00:1::", true},       // 127.0.0.1
      {"2002:c0a8:101:5::1", true},  // 192.168.1.1
      {"2002:808:808::1", false},    // 8.8.8.8
      {"2002:c612:1::", true},       // 198.18.0.1
      {"not an address", true},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::internal_address(c.ip), c.internal) << c.ip;
}

TEST_F(HttpRulesTest, HttpsVerifiesTheCertificate) {
  TestHttpServer secure([](const SeenRequest&) { return text_reply("hello"); }, cert_);
  EXPECT_EQ(client().fetch(get_rule(secure.url()), std::nullopt).text, "hello");
  // Without our test authority the same server is refused.
  HttpRuleClient strict;
  try {
    strict.fetch(get_rule(secure.url()), std::nullopt);
    ADD_FAILURE() << "an untrusted certificate was accepted";
  } catch (const HttpFailure& e) {
    // Looks for the word in the message, since a refused connection would throw the same type.
    EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
  }
  // The certificate names 127.0.0.1, not localhost.
  std::string by_name = "https://localhost:" + std::to_string(secure.port()) + "/";
  // The authority is trusted here, so what fails is the match between the name in the URL and the
  // one in the certificate.
  EXPECT_THROW(client().fetch(get_rule(by_name), std::nullopt), HttpFailure);
  // Only the first fetch got as far as a request; the other two ended before anything was sent
  // over HTTP.
  EXPECT_EQ(secure.requests().size(), 1u);
}

TEST_F(HttpRulesTest, BodyCapAndCharsets) {
  TestHttpServer server([](const SeenRequest& r) -> CannedReply {
    if (r.target == "/big") return text_reply(std::string(5000000, 'x'));
    if (r.target == "/latin1") return text_reply("caf\xe9", "text/plain; charset=latin-1");
    // The parameter name may be in any case and its value in quotes.
    if (r.target == "/quoted") return text_reply("caf\xe9", "text/html; Charset=\"ISO-8859-1\"");
    // The literal is split because a hex escape takes all hex digits that follow, so "\xffb" would
    // be read as one number.
    if (r.target == "/broken")
      return text_reply(
          "a\xff"
          "b",
          "application/json; charset=utf-8");
    if (r.target == "/unknown") return text_reply("abc", "text/plain; charset=x-no-such-set");
    if (r.target == "/cut") return text_reply("ab\xc3\xa9");
    return text_reply("");
  });
  HttpRuleClient c = client();
  auto text = [&](const char* path) {
    return c.fetch(get_rule(server.url(path)), std::nullopt).text;
  };
  // A body over the default limit is cut, not refused: 5000000 bytes come back as 3000000.
  EXPECT_EQ(text("/big").size(), 3000000u);
  EXPECT_EQ(text("/latin1"), "caf\xc3\xa9");
  EXPECT_EQ(text("/quoted"), "caf\xc3\xa9");
  // A byte that is invalid in the declared charset is replaced and the text around it is kept.
  EXPECT_EQ(text("/broken"),
            "a\xef\xbf\xbd"
            "b");
  // The body is plain ASCII and would read the same in many charsets, yet an unknown charset name
  // is still a failure.
  EXPECT_THROW(text("/unknown"), HttpFailure);
  // A character cut off at the byte limit becomes U+FFFD.
  qv::HttpRuleLimits small;
  // The body is four bytes, a, b, c3 and a9. Three of them leave c3 without its second half.
  small.max_body = 3;
  EXPECT_EQ(HttpRuleClient(small).fetch(get_rule(server.url("/cut")), std::nullopt).text,
            "ab\xef\xbf\xbd");
}

TEST_F(HttpRulesTest, StalledServerEndsAtTheTimeout) {
  TestHttpServer server([](const SeenRequest&) {
    CannedReply r;
    // The server takes the request but does not finish an answer, so only the client's own timeout
    // can end the wait.
    r.stall = true;
    return r;
  });
  LogWatch log;
  auto started = std::chrono::steady_clock::now();
  auto result = client(std::chrono::seconds(1)).rule_result(doc, get_rule(server.url()), "1");
  // Ten seconds leave room for a slow machine, yet lie below the fixture's default of 20, so the
  // one-second limit must have been applied.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(result.found);
  EXPECT_EQ(result.reply, "ERR: try later.");
  // ASSERT guards the index in the next check.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("GET rule 'Track order' failed: timed out"))
      << log.lines()[0];
}

// ---- replies ---------------------------------------------------------------

TEST_F(HttpRulesTest, FailedLookupsAreLoggedOnceWithoutSecrets) {
  TestHttpServer server([](const SeenRequest&) { return CannedReply{404, {}, "gone"}; });
  HttpRuleClient c = client();
  LogWatch log;
  // The key is part of the address, so a log line that quoted the URL would give it away.
  Json rule = get_rule(server.url("/track?key=SECRET&id={query}"));
  rule["answer"] = "Your order: {result}";
  rule["http_headers"] = {{"authorization", "SECRET"}};
  auto r = c.rule_result(doc, rule, "1001");
  // On failure the error text does not go in where {result} stands. The placeholder is dropped,
  // the answer text trimmed, and the error follows after an empty line.
  EXPECT_EQ(r.reply, "Your order:\n\nERR: try later.");
  EXPECT_FALSE(r.found);
  // The body "gone" of the 404 answer is not handed on as raw.
  EXPECT_EQ(r.raw, "");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "GET rule 'Track order': server answered 404");

  // General failures name the rule and the reason, never the query or a header value.
  LogWatch log2;
  // Each rule fails at a different point: the connection, the scheme, a blank in the address, and
  // a header value that gets the line break from "a\nb". All four carry the word SECRET somewhere.
  const Json failing[] = {
      {{"source", "post"},
       {"question", "Q"},
       {"target_url", "http://127.0.0.1:1/x?key=SECRET"},
       {"http_headers", {{"cookie", "SECRET"}}}},
      {{"source", "get"}, {"question", "Q"}, {"target_url", "gopher://h/x?key=SECRET"}},
      {{"source", "get"}, {"question", "Q"}, {"target_url", server.url("/x?key=SECRET {query}")}},
      {{"source", "get"},
       {"question", "Q"},
       {"target_url", server.url("/x?key=SECRET")},
       {"http_custom_headers", "X-Token: SECRET{query}"}},
  };
  for (const Json& f : failing) {
    auto fr = c.rule_result(doc, f, "a\nb");
    EXPECT_EQ(fr.reply, "ERR: try later.");
  }
  auto lines = log2.lines();
  // One line for each rule; the indexed check after it relies on this count.
  ASSERT_EQ(lines.size(), std::size(failing));
  EXPECT_TRUE(lines[0].starts_with("POST rule 'Q' failed: ")) << lines[0];
  for (const auto& line : lines) {
    EXPECT_TRUE(line.find("' failed: ") != std::string::npos) << line;
    EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
  }
}

TEST_F(HttpRulesTest, RepliesByMode) {
  std::string answer_body;
  std::string content_type = "application/json";
  // Body and type are captured by reference, so the loop below changes the answer simply by
  // assigning answer_body before each call.
  TestHttpServer server([&](const SeenRequest&) { return text_reply(answer_body, content_type); });
  HttpRuleClient c = client();
  struct Case {
    const char* name;
    Json rule;  // merged over a get rule
    std::string body;
    std::string reply;
    bool found;
  };
  const std::string object = R"({"price": 250, "stock": "In stock", "name": "Caf\u00e9"})";
  // In json mode several found keys are labelled, while a single found one is shown bare. In match
  // mode the words are split at commas, trimmed and compared without regard to case; a list with
  // no words matches nothing. The other modes show the whole answer: objects indented, a string
  // without its quotes, null as text. {result} is replaced wherever it occurs, and an answer
  // without it is put before the result with an empty line between.
  const Case cases[] = {
      {"json two keys",
       {{"http_mode", "json"}, {"json_key", "price, stock"}},
       object,
       "*price:* 250\n*stock:* In stock",
       true},
      {"json one of two found",
       {{"http_mode", "json"}, {"json_key", "price,missing,"}},
       object,
       "250",
       true},
      {"json none found",
       {{"http_mode", "json"}, {"json_key", "a,b"}},
       object,
       "Nothing for 'v 1'.",
       false},
      {"json on html",
       {{"http_mode", "json"}, {"json_key", "price"}},
       "<html><p>250</p></html>",
       "Nothing for 'v 1'.",
       false},
      {"match in capitals with fixed answer",
       {{"http_mode", "match"}, {"http_match", " available , in stock"}, {"answer", "We have it!"}},
       "<div>Item IN STOCK</div>",
       "We have it!",
       true},
      {"match shows stripped html",
       {{"http_mode", "match"}, {"http_match", "stock"}},
       "<div>Item IN STOCK</div>",
       "Item IN STOCK",
       true},
      {"match with no words",
       {{"http_mode", "match"}, {"http_match", " , "}},
       "in stock",
       "Nothing for 'v 1'.",
       false},
      {"match misses",
       {{"http_mode", "match"}, {"http_match", "sold"}},
       "in stock",
       "Nothing for 'v 1'.",
       false},
      {"full object pretty",
       {},
       R"({"a":[1,{}],"b":"\u00e9"})",
       "{\n \"a\": [\n  1,\n  {}\n ],\n \"b\": \"\xc3\xa9\"\n}",
       true},
      {"full string unquoted", {{"http_mode", "other"}}, R"(  "just text"  )", "just text", true},
      {"full number", {}, "42", "42", true},
      {"full null is text", {}, "null", "null", true},
      {"full empty body", {}, "", "Nothing for 'v 1'.", false},
      {"result in the middle",
       {{"answer", "Price: {result} only! {result}"}},
       "12",
       "Price: 12 only! 12",
       true},
      {"answer then result", {{"answer", " Here: "}}, "12", "Here: \n\n12", true},
      {"empty answer", {{"answer", ""}}, "  plain text  ", "plain text", true},
  };
  for (const Case& k : cases) {
    Json rule = get_rule(server.url());
    // An entry written as {} is a null Json, not an empty object, so it is skipped and the plain
    // get rule is used.
    if (k.rule.is_object()) rule.update(k.rule);
    answer_body = k.body;
    auto r = c.rule_result(doc, rule, "v 1");
    EXPECT_EQ(r.reply, k.reply) << k.name;
    EXPECT_EQ(r.found, k.found) << k.name;
    // raw is the body as received, whatever was made of it, even when nothing was found.
    EXPECT_EQ(r.raw, k.body) << k.name;
  }
  // A value of none fills {value} with the empty text.
  answer_body = "";
  EXPECT_EQ(c.rule_result(doc, get_rule(server.url()), std::nullopt).reply, "Nothing for ''.");
}

TEST_F(HttpRulesTest, LongAndDeepAnswersStayBounded) {
  std::string answer_body;
  TestHttpServer server([&](const SeenRequest&) { return text_reply(answer_body); });
  HttpRuleClient c = client();
  // Cuts count characters, not bytes.
  Json list = Json::array();
  // Each letter is one character but two bytes, so a cut made by bytes would give a different
  // count.
  for (int i = 0; i < 2000; ++i) list.push_back("\xc3\xa9");
  answer_body = list.dump();
  auto full = c.rule_result(doc, get_rule(server.url()), "1");
  // The whole-answer modes stop at 3000 characters; match mode below stops at 1500.
  EXPECT_EQ(qv::char_count(full.reply), 3000u);
  Json match_rule = get_rule(server.url());
  match_rule["http_mode"] = "match";
  match_rule["http_match"] = "\xc3\xa9";
  EXPECT_EQ(qv::char_count(c.rule_result(doc, match_rule, "1").reply), 1500u);
  // Nesting far past any sensible depth is taken as text, not parsed.
  answer_body = std::string(100000, '[') + std::string(100000, ']');
  auto deep = c.rule_result(doc, get_rule(server.url()), "1");
  EXPECT_TRUE(deep.found);
  // With 100000 opening brackets first, the cut text is 3000 of them and no closing one.
  EXPECT_EQ(deep.reply, std::string(3000, '['));
}

// Lower-case </p>, <br> and </tr> end a line, other removed tags leave a blank, and runs of blanks
// shrink to one. Upper-case <BR> gives just a blank. Text whose only tags are <b> or <pre> is left
// alone, so <pre> is not taken for <p>. Entities such as &amp; are not decoded. Script and style
// go with their content, whatever the case of the closing tag; if a script is not closed, only its
// tag goes and the text stays.
TEST(StripHtml, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<p>Hello</p><p>World</p>", "Hello\n World"},
      {"<b>Price</b>: 5", "<b>Price</b>: 5"},
      {"A &amp; B <span>x</span>", "A &amp; B x"},
      {"<P>One<BR>Two</P>", "One Two"},
      {"  no tags  ", "no tags"},
      {"<pre>kept</pre>", "<pre>kept</pre>"},
      {"<p class='a'>x<br />y<br>z</p>", "x\ny\nz"},
      {"<div><script type=\"t\">var a = '<p>';\n</SCRIPT>Hi<style>p{}</style></div>", "Hi"},
      {"<div>a<script>never closed", "a never closed"},
      {"<table><tr><td>1</td></tr>\n\n  \n<tr><td>2</td></tr></table>", "1 \n 2"},
      {"<span>a\t\t  b</span>", "a b"},
      {"<p>\n</p>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::html_to_text(c.in), c.out) << c.in;
}

}  // namespace
