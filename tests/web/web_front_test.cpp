// The website's front: the checks, the answers and their headers, the routes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "records/media.hpp"
#include "text/languages.hpp"
#include "web/front/rate_limiter.hpp"
#include "web/sites/web_pages.hpp"
#include "web/web_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using qv::Json;
using qvtest::RawHttpClient;
using qvtest::RawReply;

using WebFront = qvtest::WebFixture;

// Listed in sending order. Whole name lists are compared, so a reordered entry here fails the
// header tests.
const std::vector<std::string> kSecurity = {"X-Frame-Options", "X-Content-Type-Options",
                                            "Referrer-Policy", "Content-Security-Policy",
                                            "Permissions-Policy"};

// Builds the exact header list of an answer, in order. For example, expected_names(true) gives 4
// basic names, 5 security names, Cache-Control and Strict-Transport-Security: 11 in all. Extras
// follow at the end in the order the route gave them.
std::vector<std::string> expected_names(bool hsts, std::vector<std::string> extra = {},
                                        bool no_store = true) {
  std::vector<std::string> n = {"Server", "Date", "Content-Type", "Content-Length"};
  n.insert(n.end(), kSecurity.begin(), kSecurity.end());
  if (no_store) n.push_back("Cache-Control");
  if (hsts) n.push_back("Strict-Transport-Security");
  n.insert(n.end(), extra.begin(), extra.end());
  return n;
}

TEST_F(WebFront, HeadersComeInOneOrderOnPagesErrorsAndTunnelledRequests) {
  auto page = get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->names(), expected_names(false));
  EXPECT_EQ(page->header("Server"), "QELWeb");
  EXPECT_EQ(page->header("Cache-Control"), "no-store");
  // Index 3, counted from 0, is the policy's place in the server's table and in kSecurity alike.
  EXPECT_EQ(page->header("Content-Security-Policy"), std::string(qv::SECURITY_HEADERS[3].second));

  // A CF-Ray header, or below an X-Forwarded-Proto of https in any letter case, marks a request
  // that came in over HTTPS through a proxy. Only then is Strict-Transport-Security expected; the
  // plain request above must not have it.
  auto missing = get("/nothing-here", "CF-Ray: 1\r\n");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "Not found");
  EXPECT_EQ(missing->names(), expected_names(true));
  EXPECT_EQ(missing->header("Strict-Transport-Security"), "max-age=31536000");
  EXPECT_EQ(get("/", "X-Forwarded-Proto: HTTPS\r\n")->names(), expected_names(true));

  // A route's own Cache-Control replaces no-store; other extras follow the table.
  qv::web_register_get_prefix("/media/", [](qv::WebHandler& h, std::string_view) {
    // The first Cache-Control removes the default one, both cookies stay separate lines, and the
    // lower-case name is passed on as it is. The query in the request below does not keep the
    // prefix from matching.
    return h.send_bytes(200, "x", "image/png",
                        {{"Cache-Control", "private, max-age=3600"},
                         {"Set-Cookie", "a=1"},
                         {"Set-Cookie", "b=2"},
                         {"cache-control", "x"}});
  });
  auto media = get("/media/a.png?v=1");
  ASSERT_TRUE(media);
  EXPECT_EQ(
      media->names(),
      expected_names(false, {"Cache-Control", "Set-Cookie", "Set-Cookie", "cache-control"}, false));
}

TEST_F(WebFront, HeadAnswersLikeGetWithoutABodyAndOtherMethodsGet501) {
  auto g = get("/theme.css");
  RawHttpClient c(port());
  // The client has to know this is a HEAD: Content-Length announces a body that does not follow,
  // and a reader expecting one would wait for it.
  auto h = c.request(raw("HEAD", "/theme.css"), /*head=*/true);
  ASSERT_TRUE(g && h);
  EXPECT_EQ(h->status, g->status);
  EXPECT_EQ(h->names(), g->names());
  EXPECT_EQ(h->header("Content-Length"), std::to_string(g->body.size()));
  EXPECT_EQ(h->body, "");
  // The connection goes on after the HEAD answer, so no body bytes were left on it.
  EXPECT_EQ(c.request(raw("GET", "/theme.css"))->body, g->body);
  for (const char* m : {"PUT", "DELETE", "OPTIONS"}) {
    // A new connection for each method, so the outcome of one cannot affect the next.
    RawHttpClient o(port());
    auto r = o.request(raw(m, "/"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 501) << m;
  }
}

TEST_F(WebFront, HostNamesThatAreThisWebsite) {
  set({{"web_sub_host", " Shop.Example.ORG "}, {"web_domain", "my.example.com"}});
  // Hosts are compared without regard to letter case or port, and the configured sub host is
  // trimmed as well, so " Shop.Example.ORG " matches "shop.example.org:443". The tunnel's domain
  // counts only as an ending: "trycloudflare.com.evil.net" merely begins with it and is refused.
  struct Case {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:8765", 200},
      {"127.0.0.1", 200},
      {"LOCALHOST:8765", 200},
      {"abc-def.trycloudflare.com", 200},
      {"shop.example.org:443", 200},
      {"MY.EXAMPLE.COM", 200},
      {"[::1]:8765", 421},
      {"evil.example.net", 421},
      {"trycloudflare.com.evil.net", 421},
      {"", 421},
  };
  for (const auto& c : cases) {
    RawHttpClient cl(port());
    // raw leaves the header out for an empty host, so a blank stands in here to send a Host line
    // with no name in it. The request with no such line is tested after the loop.
    auto r = cl.request(raw("GET", "/", {}, {}, c.host.empty() ? " " : c.host));
    ASSERT_TRUE(r) << c.host;
    EXPECT_EQ(r->status, c.status) << c.host;
    if (c.status == 421) {
      EXPECT_EQ(r->body, "Unknown host");
    }
  }
  RawHttpClient none(port());
  EXPECT_EQ(none.request(raw("GET", "/", {}, {}, ""))->status, 421);  // no Host at all
  RawHttpClient huge(port());  // past the header limit: the server's own refusal
  EXPECT_EQ(huge.request(raw("GET", "/", {}, {}, std::string(65536, 'a')))->status, 431);
  EXPECT_TRUE(huge.closed());
  // An empty sub host or domain never matches.
  set({{"web_sub_host", ""}, {"web_domain", ""}});
  // This host was accepted in the loop, so the 421 comes from the emptied settings.
  EXPECT_EQ(get("/", {}, "shop.example.org")->status, 421);
}

TEST_F(WebFront, RefusalsComeBeforeThePathIsLookedAt) {
  // Unknown host: every path and method, the unknown ones included.
  for (const char* p : {"/", "/nothing", "/setup", "/admin/api/strings"}) {
    // "/" would give 200 and "/nothing" 404 under a good host; the same 421 for both shows the
    // path played no part.
    EXPECT_EQ(get(p, {}, "evil.net")->status, 421) << p;
    auto r = post(p, "{}", {}, "evil.net");
    EXPECT_EQ(r->status, 421) << p;
    // A refused POST is answered in JSON, here without a message, while a refused GET gets plain
    // text.
    EXPECT_EQ(r->json(), (Json{{"ok", false}}));
  }
  // Foreign origin on POST, before the path: an unknown path gets 403 too.
  struct Origin {
    const char* value;
    bool passes;
  } origins[] = {
      {"null", false},      {"http://127.0.0.1:9999", false}, {"http://LOCALHOST:8765", false},
      {"not a url", false}, {"http://127.0.0.1:8765", true},  {"https://127.0.0.1:8765/x", true}};
  for (const auto& o : origins) {
    auto r = post("/nothing", "{}", std::string("Origin: ") + o.value + "\r\n");
    ASSERT_TRUE(r);
    // No route exists for this path, so an origin that passes shows itself by the 404 that
    // follows.
    EXPECT_EQ(r->status, o.passes ? 404 : 403) << o.value;
    if (!o.passes)
      EXPECT_EQ(r->json()["message"], "Bad origin");
    else
      EXPECT_EQ(r->json(), (Json{{"ok", false}}));
  }
  EXPECT_EQ(post("/nothing", "{}")->status, 404);  // no Origin passes
  // Paths that look like pages but are not.
  for (const char* p : {"/admin/", "/index.htm", "/admin", "/static/setup.js", "/setup"}) {
    auto r = get(p);
    EXPECT_EQ(r->status, 404) << p;
    EXPECT_EQ(r->body, "Not found") << p;
  }
  EXPECT_EQ(get("/index.html")->status, 200);
  // Encoded dots must not climb out of the site; the path is simply unknown.
  EXPECT_EQ(get("/%2e%2e/%2e%2e/etc/passwd")->status, 404);
  // A path of 30001 characters still fits the header limit, so it gets the ordinary 404 and not a
  // 431.
  EXPECT_EQ(get("/" + std::string(30000, 'a'))->status, 404);

  // Website switched off: every path, the setup page included, in server mode too.
  mode.on = true;
  set({{"web_enabled", false}});
  for (const char* p : {"/", "/setup", "/setup/status", "/theme.css", "/nothing"}) {
    auto r = get(p);
    EXPECT_EQ(r->status, 503) << p;
    EXPECT_EQ(r->body, "Website is turned off");
  }
  // With the site on, a wrong token gives 404. The 503 shows that the switch is looked at before
  // the token.
  auto off = post("/setup/stop", R"({"token":"x"})");
  EXPECT_EQ(off->status, 503);
  EXPECT_EQ(off->json(), (Json{{"ok", false}, {"message", "Website is turned off"}}));
}

TEST_F(WebFront, PostsPerAddressAreLimitedAsCountedAfterTheEarlierChecks) {
  // The limiter is the program's one: an address of this run alone.
  static int run = 0;
  // The count is kept per client address, taken from this header. The process id and the run
  // counter give each run its own address: process 1234 on its first run uses 10.234.1.1.
  // Repeating the test in one process therefore does not start with a used-up allowance.
  std::string ip = "CF-Connecting-IP: 10." + std::to_string(::getpid() % 250) + "." +
                   std::to_string(++run) + ".1\r\n";
  // Refusals by host, switch and origin are not counted.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(post("/x", "{}", ip, "evil.net")->status, 421);
    EXPECT_EQ(post("/x", "{}", ip + "Origin: null\r\n")->status, 403);
  }
  RawHttpClient c(port());
  for (int i = 0; i < 120; ++i) {
    auto r = c.request(raw("POST", "/unknown-path", ip, "{}"));
    ASSERT_TRUE(r);
    // A post to an unknown path uses up the allowance like any other. ASSERT stops at the first
    // wrong status and prints how many posts had passed.
    ASSERT_EQ(r->status, 404) << i;
  }
  // The 121st counted post from this address is the first one refused.
  auto r = c.request(raw("POST", "/unknown-path", ip, "{}"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429);
  EXPECT_EQ(r->json()["message"], qv::tr("m_web_slow_down"));
  // Another address is counted on its own.
  EXPECT_EQ(post("/unknown-path", "{}", "CF-Connecting-IP: 198.51.100.7\r\n")->status, 404);
}

TEST_F(WebFront, JsonBodiesAreReadUpToTheirLimitAndRefusedOnesCloseTheConnection) {
  std::atomic<int> admin_checks{0};
  // Reports how many members the handler was given. In the size checks below, 2 means the whole
  // body arrived, and 0 means the handler ran with {} in its place.
  auto echo = [](qv::WebHandler& h, Json& body) {
    return h.send_json(Json{{"keys", body.size()}, {"n", body.value("n", Json()).dump()}});
  };
  qv::web_register_post("/api/send", echo);
  // The same handler serves both paths, so a difference in the answers comes from the limit that
  // applied.
  qv::web_register_post("/admin/api/action", echo);
  qv::web_register_admin({[&](const std::string& token) {
                            ++admin_checks;
                            return token == "live";
                          },
                          {}});
  // Makes a valid object of exactly `total` bytes. The head is 14 bytes and the closing quote and
  // brace are 2, so sized(200000) holds 199984 letters x.
  auto sized = [](std::size_t total) {
    std::string head = R"({"n":1,"pad":")";
    return head + std::string(total - head.size() - 2, 'x') + "\"}";
  };
  {
    RawHttpClient c(port());
    // 200000 bytes is the largest ordinary body, with the limit itself included.
    auto r = c.request(raw("POST", "/api/send", {}, sized(200000)));
    EXPECT_EQ(r->json()["keys"], 2);
    EXPECT_EQ(c.request(raw("GET", "/theme.css"))->status, 200);  // still open
  }
  {
    RawHttpClient c(port());
    // One byte more and the body is not used, yet the handler still answers. The connection has to
    // end, because body bytes left unread on it would be taken for the next request.
    auto r = c.request(raw("POST", "/api/send", {}, sized(200001)));
    EXPECT_EQ(r->json()["keys"], 0);
    EXPECT_EQ(r->header("Connection"), "close");
    EXPECT_TRUE(c.closed());
  }
  std::string big = sized(8000000);
  // The limit of 8000000 bytes needs both an admin path and a live session. The posts after this
  // one each miss a condition: one byte too many, a dead session, no cookie, or a path outside the
  // admin part.
  EXPECT_EQ(post("/admin/api/action", big, "Cookie: qel_admin=live\r\n")->json()["keys"], 2);
  EXPECT_EQ(post("/admin/api/action", sized(8000001), "Cookie: qel_admin=live\r\n")->json()["keys"],
            0);
  EXPECT_EQ(post("/admin/api/action", big, "Cookie: qel_admin=gone\r\n")->json()["keys"], 0);
  EXPECT_EQ(post("/admin/api/action", big)->json()["keys"], 0);
  EXPECT_EQ(post("/api/send", big, "Cookie: qel_admin=live\r\n")->json()["keys"], 0);
  // Three session checks over the seven posts so far: the server does not ask about the session
  // for each body.
  EXPECT_EQ(admin_checks.load(), 3);

  // Bodies that are not usable JSON objects reach the handler as {}.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string deep_obj;
  for (int i = 0; i < 100000; ++i) deep_obj += "{\"a\":";
  deep_obj += "1" + std::string(100000, '}');
  // `deep` is 200000 bytes, exactly the ordinary limit, so its size does not keep it from the
  // parser. None of these bodies may fail the request: each still gets an answer with no keys.
  for (const std::string& body :
       {std::string("[1,2]"), std::string("\"text\""), std::string("{\"a\":\"\xff\xfe\"}"),
        std::string("{broken"), deep, deep_obj}) {
    auto r = post("/api/send", body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->json()["keys"], 0) << body.substr(0, 20);
  }
  // Length headers that are malformed, zero, contradictory or replaced by chunked encoding. They
  // are sent by hand because raw adds a correct Content-Length of its own to a POST.
  struct Framing {
    const char* headers;
    const char* body;
  } framings[] = {{"Content-Length: abc\r\n", "{\"n\":1}"},
                  {"Content-Length: -5\r\n", "{\"n\":1}"},
                  {"Content-Length: 0\r\n", ""},
                  {"Content-Length: 7\r\nContent-Length: 8\r\n", "{\"n\":1}"},
                  {"Transfer-Encoding: chunked\r\n", "7\r\n{\"n\":1}\r\n0\r\n\r\n"}};
  for (const auto& f : framings) {
    RawHttpClient c(port());
    std::string req =
        "POST /api/send HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(f.headers) + "\r\n" + f.body;
    auto r = c.request(req);
    if (!r) continue;  // a framing the server refuses outright ends the connection
    // Closing the connection, a 400, or a 200 with {} are all accepted. What must not happen is
    // that the handler sees the member "n" from a body whose length is in doubt.
    EXPECT_TRUE(r->status == 200 || r->status == 400) << f.headers;
    if (r->status == 200) {
      EXPECT_EQ(r->json()["keys"], 0) << f.headers;
    }
  }
}

TEST_F(WebFront, FailingHandlersAnswer500AndTheConnectionGoesOn) {
  qv::web_register_get(
      "/api/me", [](qv::WebHandler&) -> qv::HttpResponse { throw std::runtime_error("me broke"); });
  qv::web_register_get_prefix("/media/", [](qv::WebHandler&, std::string_view) -> qv::HttpResponse {
    throw std::runtime_error("disk gone");
  });
  qv::web_register_post("/api/send", [](qv::WebHandler&, Json&) -> qv::HttpResponse {
    throw std::runtime_error("send broke");
  });
  // One connection carries the three failures and the page after them, so an exception in a
  // handler must not end it.
  RawHttpClient c(port());
  auto r = c.request(raw("GET", "/api/me", "CF-Ray: 9\r\n"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  // The visitor gets only the general translated text; the exception's own words are looked for in
  // the log further down.
  EXPECT_EQ(r->json(), (Json{{"ok", false}, {"message", qv::tr("m_web_error")}}));
  EXPECT_EQ(r->names(), expected_names(true));
  auto m = c.request(raw("GET", "/media/x.png"));
  EXPECT_EQ(m->status, 500);
  // Under /media/ the error is plain text, while the API paths answer in JSON.
  EXPECT_EQ(m->header("Content-Type"), "text/plain; charset=utf-8");
  auto s = c.request(raw("POST", "/api/send", {}, "{}"));
  EXPECT_EQ(s->status, 500);
  EXPECT_EQ(s->json()["ok"], false);
  EXPECT_EQ(c.request(raw("GET", "/"))->status, 200);
  // lines skips what was logged before `mark`, so these entries come from this test.
  auto errors = lines("web", "error");
  for (std::string want :
       {"Website error on /api/me: me broke", "Website error on /media/x.png: disk gone",
        "Website error on /api/send: send broke"})
    EXPECT_NE(std::find(errors.begin(), errors.end(), want), errors.end()) << want;
}

TEST_F(WebFront, UrduInJsonIsSentAsUtf8WithItsByteLength) {
  qv::web_register_get("/api/me", [](qv::WebHandler& h) {
    return h.send_json(Json{{"ok", true}, {"name", "اردو دکان"}, {"n", Json::array({1, 2})}});
  });
  auto r = get("/api/me");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "{\"ok\": true, \"name\": \"اردو دکان\", \"n\": [1, 2]}");
  // The length is in bytes, not characters: the name has 9 characters but takes 17 bytes, two for
  // each of its 8 letters and one for the space.
  EXPECT_EQ(r->header("Content-Length"), std::to_string(r->body.size()));
  EXPECT_EQ(r->header("Content-Type"), "application/json; charset=utf-8");
}

// ---------------------------------------------------------------- setup and stop

struct TestSetup {
  // Registers a small setup module whose answers are easy to recognise. The status leaves out
  // `public_url`, so the test can see the server add it, and the API handler returns the body it
  // was given under "got".
  static void install() {
    qv::web_register_setup({[] {
                              return Json{{"ok", true}, {"setup_needed", true}};
                            },
                            [] { return std::string("<p>setup page</p>"); },
                            "/*setup*/",
                            [](const Json& b) {
                              return Json{{"ok", false}, {"got", b}};
                            },
                            {}});
  }
};

// The setup page is offered only while three things hold: server mode is on, no staff user exists,
// and the request is local. Local means a loopback host name and no tunnel header, and the cases
// below break one of these at a time.
TEST_F(WebFront, SetupRoutesServeOnlyThisComputerInServerModeBeforeTheFirstStaffUser) {
  set({{"web_domain", "shop.example.com"}});
  TestSetup::install();
  mode.on = true;
  auto local = get("/");
  EXPECT_EQ(local->status, 302);
  EXPECT_EQ(local->header("Location"), "/setup");
  EXPECT_EQ(local->header("Content-Type"), "text/plain");
  // Location is an extra of the route, so it comes after the fixed headers.
  EXPECT_EQ(local->names().back(), "Location");
  EXPECT_EQ(get("/admin")->status, 302);
  EXPECT_EQ(get("/setup")->body, "<p>setup page</p>");
  EXPECT_EQ(get("/static/setup.js")->body, "/*setup*/");
  // `public_url` is not in the registered answer; the server puts it in, empty here.
  EXPECT_EQ(get("/setup/status")->json(),
            (Json{{"ok", true}, {"setup_needed", true}, {"public_url", ""}}));
  EXPECT_EQ(post("/setup/api", R"({"code":"1"})")->json()["got"]["code"], "1");

  // Through the public host, or carried in by the tunnel: the chat page, and 404.
  for (auto [host, headers] : {std::pair<std::string, std::string>{"shop.example.com", ""},
                               {"127.0.0.1:8765", "CF-Ray: 7\r\n"},
                               {"localhost", "CF-Connecting-IP: 1.2.3.4\r\n"}}) {
    // Each of these requests also connects over loopback, so the peer address cannot tell a
    // visitor from the owner. The last case even says "localhost" and is kept out by its header
    // alone.
    EXPECT_EQ(get("/", headers, host)->status, 200) << host << headers;
    EXPECT_EQ(get("/admin", headers, host)->status, 404) << host << headers;
    EXPECT_EQ(get("/setup", headers, host)->status, 404) << host << headers;
    EXPECT_EQ(post("/setup/api", "{}", headers, host)->status, 404) << host << headers;
  }
  // After the first staff user the chat page is back and /setup leads to the panel.
  mode.users = true;
  EXPECT_EQ(get("/")->status, 200);
  EXPECT_EQ(get("/setup")->status, 302);
  EXPECT_EQ(get("/setup")->header("Location").value_or(""), "/admin");
  // The status path goes on answering after the first staff user, although the setup page itself
  // now redirects.
  EXPECT_EQ(get("/setup/status")->status, 200);
  // Outside server mode nothing of it answers.
  mode.on = false;
  // `users` goes back to false too, so the 404 below is due to server mode being off and not to an
  // existing user.
  mode.users = false;
  EXPECT_EQ(get("/")->status, 200);
  EXPECT_EQ(get("/setup/status")->status, 404);
}

// SetUp cleared the registrations and none is made for setup here. The front page must then stay
// the chat page, since a redirect would lead to a path that answers 404.
TEST_F(WebFront, WithoutTheSetupModuleItsPathsStepAside) {
  mode.on = true;
  EXPECT_EQ(get("/")->status, 200);
  EXPECT_EQ(get("/setup")->status, 404);
  EXPECT_EQ(post("/setup/api", "{}")->status, 404);
}

TEST_F(WebFront, TheStopCommandNeedsServerModeThisComputerAndTheToken) {
  set({{"web_domain", "shop.example.com"}});
  // Gives {"token":"..."} with the token the hook returns.
  std::string right = R"({"token":")" + mode.token + "\"}";
  struct Case {
    bool on;
    std::string body, host, headers;
    int status;
  } cases[] = {
      {false, right, "127.0.0.1", "", 404},
      {true, R"({"token":"0123456789abcdef0123456789abcdeX"})", "127.0.0.1", "", 404},
      {true, R"({"token":""})", "127.0.0.1", "", 404},
      {true, R"({"token":null})", "localhost", "", 404},
      {true, R"({"token":"ذ"})", "localhost", "", 404},
      {true, right, "shop.example.com", "", 404},
      {true, right, "127.0.0.1", "CF-Ray: 1\r\n", 404},
      {true, right, "127.0.0.1", "Origin: http://evil.net\r\n", 403},
  };
  // Each row has one thing wrong: server mode off, a token that differs in its last character, is
  // empty, null or not ASCII, a public host, a tunnel header, or a foreign origin. The last is
  // caught by the general origin check, hence 403 and not 404.
  for (const auto& c : cases) {
    mode.on = c.on;
    auto r = post("/setup/stop", c.body, c.headers, c.host);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.body << " " << c.host;
    EXPECT_EQ(r->json()["ok"], false);
  }
  // None of the refused commands may have reached the stop hook.
  EXPECT_EQ(mode.stops.load(), 0);
  mode.on = true;
  auto ok = post("/setup/stop", right, {}, "localhost:8765");
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->json(), (Json{{"ok", true}}));
  // Waited for, because the hook may run only after the answer has gone out.
  EXPECT_TRUE(qvtest::wait_for([&] { return mode.stops.load() == 1; }));
  auto info = lines("app", "info");
  EXPECT_NE(std::find(info.begin(), info.end(), "Stopped from this computer (Stop command)"),
            info.end());
}

// ---------------------------------------------------------------- admin paths

TEST_F(WebFront, AdminPathsFollowThePanelsAvailability) {
  // This path answers "{}" with its 404, where an ordinary unknown path says "Not found".
  EXPECT_EQ(get("/admin/api/strings")->status, 404);
  EXPECT_EQ(get("/admin/api/strings")->body, "{}");
  mode.users = true;
  // A staff user alone does not open the panel; `web_admin_enabled` has to be set as well.
  EXPECT_EQ(get("/admin")->status, 404);  // switch off
  set({{"web_admin_enabled", true}});
  auto shell = get("/admin");
  EXPECT_EQ(shell->status, 200);
  EXPECT_NE(shell->body.find("/static/admin.js"), std::string::npos);
  auto strings = get("/admin/api/strings")->json();
  EXPECT_EQ(strings.size(), qv::STRINGS().size());
  EXPECT_EQ(strings["m_web_error"], "Server error. Please try again.");
  // With the equal size above, this checks that the table is sent whole and begins with the same
  // entry as the server's own.
  EXPECT_EQ(strings.begin().key(), qv::STRINGS().begin()->first);
  // The emoji table needs the table and the admin module's session check.
  EXPECT_EQ(get("/admin/api/emoji")->status, 404);
  qv::web_register_emoji_data(R"([["Food & Drinks",[["🥟","Samosa / Dumpling"]]]])");
  // The table is registered now, but nothing can check a session yet, so the path stays closed.
  EXPECT_EQ(get("/admin/api/emoji")->status, 404);
  // The check returns nullopt to let the request go on, or a complete answer to refuse it. Reading
  // the table changes nothing, so the check must be called with `csrf` false.
  qv::web_register_admin({{}, [](qv::WebHandler& h, bool csrf) -> std::optional<qv::HttpResponse> {
                            EXPECT_FALSE(csrf);
                            if (h.cookie("qel_admin") == "live") return std::nullopt;
                            return h.send_json(Json{{"ok", false}, {"login", true}}, 401);
                          }});
  EXPECT_EQ(get("/admin/api/emoji")->status, 401);
  auto emoji = get("/admin/api/emoji", "Cookie: qel_admin=live\r\n");
  EXPECT_EQ(emoji->status, 200);
  // The registered text is sent unchanged: it has no spaces after its commas, as send_json would
  // add.
  EXPECT_EQ(emoji->body, R"([["Food & Drinks",[["🥟","Samosa / Dumpling"]]]])");
}

// ---------------------------------------------------------------- pages

TEST_F(WebFront, ThemeStyleSheetFollowsTheWebsiteThemeThenTheWindowTheme) {
  // A known website theme wins. "auto", an empty value or an unknown name falls back to the
  // window's theme, and if that is unknown too, to midnight_gold: "gone_theme" with "also_gone"
  // gives midnight_gold.
  struct Case {
    const char* web_theme;
    const char* ui_theme;
    const char* used;
  } cases[] = {
      {"auto", "emerald_night", "emerald_night"},   {"ocean_blue", "emerald_night", "ocean_blue"},
      {"", "royal_purple", "royal_purple"},         {"gone_theme", "pearl_white", "pearl_white"},
      {"gone_theme", "also_gone", "midnight_gold"}, {"midnight_gold", "", "midnight_gold"},
  };
  for (const auto& c : cases) {
    set({{"web_theme", c.web_theme}});
    qv::APP_CFG().set("ui_theme", c.ui_theme);
    auto css = get("/theme.css");
    ASSERT_TRUE(css);
    const auto& t = *qv::find_theme(c.used);
    EXPECT_EQ(css->header("Content-Type"), "text/css; charset=utf-8");
    // Checking how the sheet starts and ends pins the first and last variables without repeating
    // the whole list here.
    EXPECT_TRUE(css->body.starts_with(":root{--bg1:" + std::string(t.bg1) + ";--bg2:"))
        << c.web_theme << " " << c.ui_theme << ": " << css->body;
    EXPECT_TRUE(css->body.ends_with(";--info:" + std::string(t.info) +
                                    ";color-scheme:" + (t.dark ? "dark" : "light") + "}\n"))
        << css->body;
    EXPECT_EQ(css->body.find(' '), std::string::npos);
    EXPECT_NE(css->body.find(";--accent-text:" + std::string(t.accent_text) + ";"),
              std::string::npos);
    // The generated logo takes its colours from the same chosen theme, so it has to change
    // together with the sheet.
    auto logo = get("/logo.svg");
    EXPECT_EQ(logo->header("Content-Type"), "image/svg+xml");
    EXPECT_NE(logo->body.find("stop-color=\"" + std::string(t.accent1) + "\""), std::string::npos);
    EXPECT_NE(logo->body.find("stop-color=\"" + std::string(t.accent2) + "\""), std::string::npos);
    EXPECT_NE(logo->body.find("stroke=\"" + std::string(t.accent_text) + "\""), std::string::npos);
  }
  set({{"web_theme", "midnight_gold"}});
  // The full text is pinned once, for a fixed theme; the loop above checks just the colours that
  // vary.
  EXPECT_EQ(get("/logo.svg")->body,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\"><defs><linearGradient "
            "id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" "
            "stop-color=\"#d8b45f\"/><stop offset=\"1\" stop-color=\"#b48a35\"/></linearGradient>"
            "</defs><rect width=\"64\" height=\"64\" rx=\"14\" fill=\"url(#g)\"/><path "
            "d=\"M17 19h30v21H27l-10 9z\" fill=\"none\" stroke=\"#17120a\" stroke-width=\"4.5\" "
            "stroke-linejoin=\"round\"/></svg>");
}

TEST_F(WebFront, LogoIsTheStoredPictureWhenThereIsOneElseTheGeneratedOne) {
  auto dir = acc->media_dir;
  qvtest::write_file(dir / "LOGO.PNG", "PNGBYTES");
  qvtest::write_file(dir / "logo.bmp", "BMPBYTES");
  qvtest::write_file(dir / "logo.webp", "WEBPBYTES");
  // A null `body` means the generated SVG is expected. That covers an unset name, a name that
  // leads out of the media folder and a file that does not exist.
  struct Case {
    const char* bot_logo;
    const char* type;
    const char* body;
  } cases[] = {
      {"", "image/svg+xml", nullptr},
      {"../bot_data.json", "image/svg+xml", nullptr},
      {"missing.png", "image/svg+xml", nullptr},
      {"LOGO.PNG", "image/png", "PNGBYTES"},
      {"logo.bmp", "image/png", "BMPBYTES"},
      {"logo.webp", "image/webp", "WEBPBYTES"},
  };
  for (const auto& c : cases) {
    set({{"bot_logo", c.bot_logo}});
    // The address stays /logo.svg whatever is served, so browsers depend on Content-Type to know
    // the real format.
    auto r = get("/logo.svg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type"), c.type) << c.bot_logo;
    if (c.body)
      EXPECT_EQ(r->body, c.body);
    else
      EXPECT_TRUE(r->body.starts_with("<svg")) << c.bot_logo;
  }
}

TEST_F(WebFront, PageShellsCarryLanguageDirectionTitleAndThemeColour) {
  set({{"web_business_name", "Tom & Jerry's <Shop> \"1\""}, {"web_theme", "ocean_blue"}});
  struct Case {
    const char* lang;
    const char* html_lang;
    const char* dir;
  } cases[] = {{"en", "en", "ltr"}, {"ur", "ur", "rtl"}, {"ar", "ar", "rtl"}, {"hi", "hi", "ltr"}};
  for (const auto& c : cases) {
    // The language is set for the whole program, and the next page request already uses it.
    qv::set_current_lang(c.lang);
    auto page = get("/");
    EXPECT_TRUE(page->body.starts_with(std::string("<!doctype html><html lang=\"") + c.html_lang +
                                       "\" dir=\"" + c.dir + "\"><head><meta charset=\"utf-8\">"))
        << page->body;
  }
  // An unknown language gives an English page written left to right.
  qv::set_current_lang("xx");
  auto page = get("/")->body;
  // Set back before the checks, so that later tests in this process do not run under "xx".
  qv::set_current_lang("en");
  EXPECT_TRUE(page.starts_with("<!doctype html><html lang=\"en\" dir=\"ltr\">"));
  // The business name is free text, so &, <, > and the double quote must be escaped before they go
  // into the page. The apostrophe stays as it is.
  EXPECT_NE(page.find("<title>Tom &amp; Jerry's &lt;Shop&gt; &quot;1&quot;</title>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<meta name=\"theme-color\" content=\"#1f447c\">"), std::string::npos);
  EXPECT_NE(page.find("<script type=\"module\" src=\"/static/chat.js\"></script></head><body><div "
                      "id=\"app\"></div><noscript>Please enable JavaScript.</noscript>"),
            std::string::npos);
  EXPECT_EQ(page.find("<style"), std::string::npos);
  // Called directly, without a request. An unknown page name gets the program's own title,
  // although a business name is set.
  EXPECT_EQ(qv::web_page("anything-else").find("<title>Quelvane</title>") != std::string::npos,
            true);
  // Each entry of the table must be reachable at its path and arrive unchanged, with its own type.
  for (const auto& f : qv::WEB_STATIC()) {
    auto r = get(f.path);
    EXPECT_EQ(r->status, 200) << f.path;
    EXPECT_EQ(r->header("Content-Type"), f.content_type);
    EXPECT_EQ(r->body, f.text);
    EXPECT_FALSE(f.text.empty());
  }
  // Both pages' modules are served beside their entries.
  EXPECT_NE(qv::web_static("/static/chat/format.js"), nullptr);
  // These look in the table directly; an unknown path gives a null pointer there.
  EXPECT_NE(qv::web_static("/static/admin/shell.js"), nullptr);
  EXPECT_EQ(qv::web_static("/static/chat/none.js"), nullptr);
}

// ---------------------------------------------------------------- rate limiter

TEST(RateLimiter, CountsHitsInTheWindowAndForgetsTheOldestKeys) {
  // The limiter reads this variable as its clock, in seconds, so the test moves time without
  // waiting.
  double now = 1000.0;
  qv::RateLimiter rl([&] { return now; });
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rl.allow("k", 3, 60));
  EXPECT_FALSE(rl.allow("k", 3, 60));
  now += 59.9;
  EXPECT_FALSE(rl.allow("k", 3, 60));  // refusals do not prolong the wait
  now += 0.1;                          // the first hits are exactly 60 s old
  // A hit exactly 60 s old no longer counts. The two refused calls were not recorded, or the one
  // 0.1 s ago would still take up room.
  EXPECT_TRUE(rl.allow("k", 3, 60));
  EXPECT_FALSE(rl.allow("zero", 0, 60));
  // A limit of 0 refuses even the first call, yet its key is remembered, so there are two.
  EXPECT_EQ(rl.keys(), 2u);
  for (int i = 0; i < 5000; ++i) rl.allow("key" + std::to_string(i), 1, 60);
  // 5002 keys after the last hit: the 1000 entered first went, "k" and "zero" among them.
  EXPECT_EQ(rl.keys(), 4002u);
  // "k" had a hit at this same moment, so with a limit of 1 it would be refused if still
  // remembered. Being allowed proves it was dropped, while "key4999" keeps its hit and is refused.
  EXPECT_TRUE(rl.allow("k", 1, 60));
  EXPECT_FALSE(rl.allow("key4999", 1, 60));
}

}  // namespace
