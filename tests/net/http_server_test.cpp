/*
 * These tests run a real HttpServer and talk to it over sockets, then check the request, router
 * and response helpers on their own without a server. The fixture registers its routes in the
 * constructor, a test starts the server with the options it needs, and requests flow from a raw
 * client through the server into the fixture's router. Raw text requests let a test send
 * malformed, pipelined or half-finished input. Slow handlers share one gate with the test body, so
 * a test can tell when requests are in flight and choose when they end. Anything a handler touches
 * must outlive the server, which the fixture's teardown order takes care of.
 */
#include "net/http_server.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/context.hpp"
#include "base/log.hpp"
#include "support/raw_http.hpp"
#include "support/test_support.hpp"

namespace {

using namespace std::chrono_literals;
using qv::HttpRequest;
using qv::HttpResponse;
using qv::HttpRouter;
using qv::HttpServer;
using qv::HttpServerOptions;
using qv::Json;

using Reply = qvtest::RawReply;
using Client = qvtest::RawHttpClient;

// The final "\r\n" ends the header block, so each header passed in extra must bring its own line
// ending, as in "Connection: close\r\n". An empty extra still gives a complete request.
std::string get(std::string_view path, std::string_view extra = {}) {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: t\r\n" + std::string(extra) + "\r\n";
}

// Content-Length is the body's size in bytes, so a body with multi-byte or invalid UTF-8 text is
// still framed correctly. A test that needs a wrong or absent length has to write its request out
// by hand.
std::string post(std::string_view path, std::string_view body, std::string_view extra = {}) {
  return "POST " + std::string(path) +
         " HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         std::string(extra) + "\r\n" + std::string(body);
}

// The answer has `status`, says Connection: close, and the server then ends the connection.
void expect_last_answer(Client& c, const std::optional<Reply>& r, int status) {
  // A failed ASSERT returns from this helper only. The calling test carries on, but the reply is
  // not dereferenced here.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, status);
  EXPECT_EQ(r->header("Connection"), "close");
  EXPECT_TRUE(c.closed());
}

// A gate that holds slow handlers until the test opens it (or the server stops).
class Gate {
 public:
  // Holds the calling handler until the gate opens or its stop token fires. Without the token, a
  // server stop during a slow request would leave the handler thread waiting on a gate that nobody
  // opens.
  void wait(std::stop_token stop) {
    std::unique_lock lock(mu_);
    // Counted under the lock before the first wait, so once waiting() returns n the test knows
    // that n handlers are inside.
    ++waiting_;
    cv_.notify_all();
    // The wait is a 5 ms poll: each round lets go of mu_, so open() and waiting() can get in, and
    // then looks at open_ and the stop token again.
    std::condition_variable_any cv;
    while (!open_ && !stop.stop_requested()) cv_.wait_for(lock, 5ms);
    --waiting_;
  }
  // The gate stays open once opened; handlers that arrive later pass straight through.
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // Tests poll this to learn that their slow requests have reached the handler, instead of
  // sleeping for a guessed time.
  int waiting() {
    std::lock_guard lock(mu_);
    return waiting_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  int waiting_ = 0;
};

// Stands in for an account where only the object's address matters, to be bound and compared with
// null. A handler that touched its database or folder would throw and show up as a failed request.
class FakeAccount : public qv::AccountCore {
 public:
  const std::string& id() const override { return id_; }
  std::string name() const override { return "fake"; }
  qv::Database& db() override { throw std::runtime_error("no database"); }
  std::filesystem::path folder() const override { throw std::runtime_error("no database"); }

 private:
  std::string id_ = "acc1";
};

class HttpServerTest : public ::testing::Test {
 protected:
  HttpServerTest() {
    // The routes are added before any server exists; start() later hands requests to this same
    // router. Each add returns the router, which allows the chain.
    router_.add("GET", "/hello", [](HttpRequest&) { return HttpResponse::text(200, "hello"); })
        .add("GET", "/json",
             [](HttpRequest&) {
               return HttpResponse::json(Json{{"name", "اردو ✓"}, {"n", 1}});
             })
        .add(
            "POST", "/echo", [](HttpRequest& r) { return HttpResponse::text(200, r.body()); }, 16)
        .add("POST", "/lenient", [](HttpRequest& r) { return HttpResponse::json(r.body_json(32)); })
        .add("GET", "/ordered",
             [](HttpRequest&) {
               // The header order mixes names and repeats Set-Cookie on purpose, so a server that
               // sorted or merged headers would be caught. The body is 5000 equal bytes, which
               // gives HEAD a length to report and would compress well if the server tried.
               HttpResponse r(200);
               r.header("X-Zeta", "1").header("Content-Type", "text/plain");
               r.header("Set-Cookie", "a=1").header("X-Alpha", "2").header("Set-Cookie", "b=2");
               r.body = std::string(5000, 'x');
               return r;
             })
        .add("GET", "/throw",
             [](HttpRequest&) -> HttpResponse { throw std::runtime_error("boom"); })
        .add("GET", "/slow",
             [this](HttpRequest& r) {
               // Passing the request's stop token is what lets a server stop release this handler
               // while the gate is still shut.
               gate_.wait(r.stop_token());
               return HttpResponse::text(200, "slow done");
             })
        .add("GET", "/account", [this](HttpRequest&) {
          // Reports the binding it found, then leaves one behind without restoring it.
          bool clean = qv::bound_account() == nullptr;
          // The thread_local outlives the handler call, so the binding made here is still in place
          // when the handler returns. If the same thread serves the next request, that request
          // reports "bound" unless the server clears the binding in between.
          thread_local std::optional<qv::using_account> leak;
          leak.emplace(&account_);
          return HttpResponse::text(200, clean ? "unbound" : "bound");
        });
  }

  // Sets the two options that tests look for in replies and log lines, over whatever the caller
  // passed. Routes or a fallback should be added before this call, because requests can arrive as
  // soon as the server has started.
  void start(HttpServerOptions opt = {}) {
    opt.server_header = "TestServer";
    opt.log_source = "test";
    // The handler captures the fixture and looks up router_ on each call, so the fixture must stay
    // alive for as long as the server runs.
    server_ = std::make_unique<HttpServer>([this](HttpRequest& r) { return router_(r); }, opt);
    server_->start();
    ASSERT_NE(server_->port(), 0);
  }
  std::uint16_t port() const { return server_->port(); }

  ~HttpServerTest() override {
    // The gate opens first so that handlers still held in /slow can return; then the server goes,
    // while the router, gate and account that its handlers use still exist.
    gate_.open();
    server_.reset();
  }

  HttpRouter router_;
  Gate gate_;
  FakeAccount account_;
  // Declared last, so even without the explicit reset it would be destroyed before the members its
  // handlers refer to.
  std::unique_ptr<HttpServer> server_;
};

// HTTP/1.1 connections stay open by default, so an ordinary reply carries no Connection header at
// all. The close is announced only when the client asks for it.
TEST_F(HttpServerTest, KeepAliveServesManyRequestsOnOneConnectionUntilAskedToClose) {
  start();
  Client c(port());
  for (int i = 0; i < 3; ++i) {
    auto r = c.request(get("/hello"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
    EXPECT_FALSE(r->header("Connection"));
    EXPECT_EQ(r->header("Server"), "TestServer");
  }
  // Two pipelined requests in one write come back in order.
  c.send(get("/hello") + get("/json"));
  EXPECT_EQ(c.read()->body, "hello");
  EXPECT_EQ(c.read()->status, 200);

  auto last = c.request(get("/hello", "Connection: close\r\n"));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->header("Connection"), "close");
  EXPECT_TRUE(c.closed());

  // HTTP/1.0 has no keep-alive by default, so the server closes after one reply although the
  // request did not ask for that. The request also has no Host header and is still answered.
  Client old(port());
  auto r10 = old.request("GET /hello HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(r10);
  EXPECT_EQ(r10->body, "hello");
  EXPECT_TRUE(old.closed());
}

TEST_F(HttpServerTest, JsonAnswersKeepUtf8AndCountBytes) {
  start();
  Client c(port());
  auto r = c.request(get("/json"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r->body, "{\"name\":\"اردو ✓\",\"n\":1}");
  // The name holds Urdu letters and a check mark, which take several bytes each in UTF-8. A length
  // counted in characters would be too small and the client would cut the body short.
  EXPECT_EQ(r->header("Content-Length"), std::to_string(r->body.size()));
}

TEST_F(HttpServerTest, HeadAnswersLikeGetWithoutTheBody) {
  start();
  Client c(port());
  // Content-Length tells what GET would have sent, so the client has to be told through the flag
  // that no 5000 bytes will follow.
  auto head = c.request("HEAD /ordered HTTP/1.1\r\nHost: t\r\n\r\n", /*head=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->header("Content-Length"), "5000");
  // Had a body been sent, it would be read here as the next answer's start.
  auto next = c.request(get("/hello"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(next->body, "hello");
}

TEST_F(HttpServerTest, OtherMethodsGet501WithoutReachingTheHandler) {
  bool reached = false;
  // The fallback would catch any request that matches no route. If it stays unreached, the 501 was
  // decided before routing.
  router_.fallback([&](HttpRequest&) {
    reached = true;
    return HttpResponse::text(404, "nf");
  });
  start();
  Client c(port());
  // All four requests share one connection: a refused method without a body leaves the stream at a
  // clean request boundary, so the next request can follow. BREW shows that invented methods are
  // treated like the standard ones.
  for (std::string m : {"PUT", "DELETE", "OPTIONS", "BREW"}) {
    auto r = c.request(m + " /hello HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_TRUE(r) << m;
    EXPECT_EQ(r->status, 501) << m;
  }
  EXPECT_FALSE(reached);
  // With a body the connection cannot go on.
  expect_last_answer(c, c.request("PUT /hello HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\nabc"),
                     501);
}

TEST_F(HttpServerTest, HeadersGoOutInTheOrderWrittenWithoutCompressionOrRanges) {
  start();
  Client c(port());
  // Both headers invite the server to change the answer. It must still send the plain 5000 bytes
  // with status 200, not a 206 part or a compressed body.
  auto r = c.request(get("/ordered", "Accept-Encoding: gzip, br\r\nRange: bytes=0-9\r\n"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // Server and Date come first, the handler's headers follow as written with both Set-Cookie lines
  // in place, and Content-Length comes last.
  std::vector<std::string> want{"Server",     "Date",    "X-Zeta",     "Content-Type",
                                "Set-Cookie", "X-Alpha", "Set-Cookie", "Content-Length"};
  EXPECT_EQ(r->names(), want);
  EXPECT_EQ(r->body, std::string(5000, 'x'));
  EXPECT_FALSE(r->header("Content-Encoding"));
}

TEST_F(HttpServerTest, RouteBodyLimitRefusesWith413AndCloses) {
  start();
  {
    Client c(port());
    auto ok = c.request(post("/echo", "0123456789abcdef"));  // exactly the limit
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "0123456789abcdef");
    // 17 bytes against a limit of 16. The refused body is not consumed, so the connection cannot
    // be reused.
    expect_last_answer(c, c.request(post("/echo", "0123456789abcdefX")), 413);
  }
  // With chunked coding the size is not known up front, so the limit has to be applied to the
  // running total. 5 + 3 bytes stay within 16; two chunks of hex a, 10 bytes each, reach 20 and
  // are refused. Lengths or codings that leave the end of the body unknown give 400 and a close.
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string body;
    bool closes;
  } cases[] = {
      {"chunked within the limit",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5\r\nhello\r\n3\r\n123\r\n0\r\n\r\n",
       200, "hello123", false},
      {"chunked over the limit",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
       "a\r\n0123456789\r\na\r\n0123456789\r\n0\r\n\r\n",
       413, "", true},
      {"negative length", "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: -5\r\n\r\n", 400, "",
       true},
      {"unknown transfer coding",
       "POST /echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\n\r\nxx", 400, "", true},
  };
  for (const auto& tc : cases) {
    Client c(port());
    auto r = c.request(tc.request);
    ASSERT_TRUE(r) << tc.name;
    EXPECT_EQ(r->status, tc.status) << tc.name;
    if (tc.status == 200) {
      EXPECT_EQ(r->body, tc.body) << tc.name;
    }
    // An absent header compares unequal to "close", so this one line checks both that refusals
    // announce the close and that good answers do not.
    EXPECT_EQ(r->header("Connection") == "close", tc.closes) << tc.name;
    if (tc.closes) {
      EXPECT_TRUE(c.closed()) << tc.name;
    }
  }
}

TEST_F(HttpServerTest, LenientJsonBodyReadsOnlyAUsableLengthAndClosesOtherwise) {
  start();
  // {"k":" is 6 bytes, the value 24 and "} 2, which makes 32, the limit that /lenient passes to
  // body_json.
  std::string at_limit = R"({"k":")" + std::string(24, 'v') + R"("})";  // 32 bytes
  ASSERT_EQ(at_limit.size(), 32u);
  // A lenient read answers 200 with an empty object where /echo would answer 400 or 413. What
  // varies is the connection: after a body that was read in full but is unusable, such as an array
  // or invalid UTF-8, it stays open. Where the body was left unread or its length is unusable, it
  // closes. The case one over the limit is still valid JSON, 32 bytes plus a space, so only its
  // size can be the reason for "{}".
  struct Case {
    const char* name;
    std::string request;
    std::string want;
    bool closes;
  } cases[] = {
      {"object", post("/lenient", R"({"a":1})"), R"({"a":1})", false},
      {"exactly the limit", post("/lenient", at_limit), at_limit, false},
      {"one over the limit", post("/lenient", at_limit + " "), "{}", true},
      {"array", post("/lenient", "[1,2]"), "{}", false},
      {"not UTF-8", post("/lenient", "{\"a\":\"\xff\"}"), "{}", false},
      {"no length", "POST /lenient HTTP/1.1\r\nHost: t\r\n\r\n", "{}", false},
      {"zero length", post("/lenient", ""), "{}", false},
      {"negative length", "POST /lenient HTTP/1.1\r\nHost: t\r\nContent-Length: -5\r\n\r\n{}", "{}",
       true},
      {"length not a number", "POST /lenient HTTP/1.1\r\nHost: t\r\nContent-Length: abc\r\n\r\n{}",
       "{}", true},
      {"chunked",
       "POST /lenient HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: "
       "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       "{}", true},
  };
  for (const auto& tc : cases) {
    Client c(port());
    auto r = c.request(tc.request);
    ASSERT_TRUE(r) << tc.name;
    EXPECT_EQ(r->status, 200) << tc.name;
    EXPECT_EQ(r->body, tc.want) << tc.name;
    EXPECT_EQ(r->header("Connection") == "close", tc.closes) << tc.name;
    if (tc.closes) {
      EXPECT_TRUE(c.closed()) << tc.name;
    } else {
      auto again = c.request(get("/hello"));  // the connection goes on, nothing left over
      ASSERT_TRUE(again) << tc.name;
      EXPECT_EQ(again->body, "hello") << tc.name;
    }
  }
}

TEST_F(HttpServerTest, ContinueIsSentOnlyForABodyThatWillBeRead) {
  start();
  Client c(port());
  // The client holds back its 4 bytes until it sees the interim 100, which carries no body and is
  // not the final answer. The second read then gets the real reply on the same connection.
  c.send("POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
  auto interim = c.read();
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->status, 100);
  c.send("abcd");
  auto r = c.read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "abcd");

  // 99 bytes exceed the route's 16, which is clear from the header alone. The first thing read
  // must therefore be the 413, with no 100 before it to invite a body that would be refused.
  c.send("POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 99\r\nExpect: 100-continue\r\n\r\n");
  expect_last_answer(c, c.read(), 413);
}

TEST_F(HttpServerTest, MalformedAndOversizedHeadersAreRefusedAndClosed) {
  HttpServerOptions opt;
  // Small enough that the 2000-byte header passes the limit, which gives 431, while the malformed
  // request line is well under it and gives 400.
  opt.max_header_bytes = 1024;
  start(opt);
  Client bad(port());
  expect_last_answer(bad, bad.request("NOT A REQUEST\r\n\r\n"), 400);
  Client big(port());
  expect_last_answer(big, big.request(get("/hello", "X-Big: " + std::string(2000, 'a') + "\r\n")),
                     431);
}

TEST_F(HttpServerTest, LiveConnectionsAreCappedAndRefusedPolitely) {
  HttpServerOptions opt;
  opt.max_connections = 2;
  start(opt);
  auto a = std::make_unique<Client>(port());
  Client b(port());
  // Each client completes a request first, which proves that the server has accepted it and counts
  // it as live. A bare connect could still be waiting in the listen queue when the third client
  // arrives.
  ASSERT_EQ(a->request(get("/hello"))->status, 200);
  ASSERT_EQ(b.request(get("/hello"))->status, 200);
  {
    Client over(port());
    expect_last_answer(over, over.request(get("/hello")), 503);
  }
  a.reset();
  // The server notices the closed socket on its own thread, so the count drops a little after
  // reset(). Connecting at once could still meet a full server and get 503.
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->live_connections() == 1; }));
  Client again(port());
  auto r = again.request(get("/hello"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(HttpServerTest, SlowClientsAreCutOffByTheReadTimeouts) {
  // Each timeout guards a different stage: waiting for a request to begin, waiting for its headers
  // to end, and waiting for its body. A client that has sent nothing is owed no answer, but one
  // that has begun a request gets 408.
  HttpServerOptions opt;
  opt.idle_timeout = 150ms;
  opt.header_timeout = 150ms;
  opt.body_timeout = 150ms;
  opt.linger_timeout = 50ms;
  start(opt);
  {
    Client idle(port());  // sends nothing: closed without an answer
    EXPECT_TRUE(idle.closed());
  }
  {
    Client half(port());  // headers never finished
    half.send("GET /hello HTTP/1.1\r\nHost: t\r\n");
    expect_last_answer(half, half.read(), 408);
  }
  {
    Client body(port());  // body never finished
    // 3 of the 10 promised bytes arrive, so the handler's body read is the part that runs out of
    // time.
    body.send("POST /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\nabc");
    expect_last_answer(body, body.read(), 408);
  }
  {
    Client kept(port());  // a finished request leaves the connection waiting, then idle-closed
    ASSERT_EQ(kept.request(get("/hello"))->status, 200);
    EXPECT_TRUE(kept.closed());
  }
  EXPECT_TRUE(qvtest::wait_for([&] { return server_->live_connections() == 0; }));
}

TEST_F(HttpServerTest, HandlerExceptionGives500AndALogLineAndServingGoesOn) {
  start();
  // Remembering the last log id limits the search to lines written during this test, since the log
  // book is shared by the whole process.
  auto before = qv::log_book().last_id();
  Client c(port());
  // The query string is there to show that the log line names only the path: the search below
  // expects "GET /throw: boom" without "?x=1".
  auto r = c.request(get("/throw?x=1"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  auto lines = qv::log_book().entries_after("error", before);
  bool logged = false;
  for (const auto& e : lines)
    logged |= e.source == "test" && e.message.find("GET /throw: boom") != std::string::npos;
  EXPECT_TRUE(logged);
  auto next = c.request(get("/hello"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "hello");
}

TEST_F(HttpServerTest, SlowRequestsDoNotHoldUpOthers) {
  start();
  std::vector<std::thread> slow;
  // Sized before the threads start, so each thread writes only its own slot and the vector does
  // not move. The slots are read after the joins, which makes a lock unnecessary.
  std::vector<std::optional<Reply>> answers(3);
  for (int i = 0; i < 3; ++i)
    slow.emplace_back([&, i] {
      Client c(port());
      answers[i] = c.request(get("/slow"));
    });
  // Only when all three handlers are held does the next request prove anything: /hello has to be
  // answered while they still occupy the server.
  ASSERT_TRUE(qvtest::wait_for([&] { return gate_.waiting() == 3; }));
  Client fast(port());
  auto r = fast.request(get("/hello"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello");
  // Still three, so the fast answer did not come from a slow request finishing early.
  EXPECT_EQ(gate_.waiting(), 3);
  gate_.open();
  for (auto& t : slow) t.join();
  for (auto& a : answers) {
    ASSERT_TRUE(a);
    EXPECT_EQ(a->body, "slow done");
  }
}

TEST_F(HttpServerTest, StopClosesListenerAndLiveConnectionsWhileARequestIsInFlight) {
  start();
  auto p = port();
  Client idle(p);
  // A finished request makes this a kept-alive connection that the server holds open, not one
  // still waiting to be accepted.
  ASSERT_EQ(idle.request(get("/hello"))->status, 200);
  Client busy(p);
  busy.send(get("/slow"));
  // The stop must come while the handler is running; the gate is not opened in this test, so only
  // the stop token can release it.
  ASSERT_TRUE(qvtest::wait_for([&] { return gate_.waiting() == 1; }));

  server_->stop();
  EXPECT_FALSE(server_->running());
  EXPECT_TRUE(idle.closed());
  EXPECT_FALSE(busy.read());  // closed without an answer
  EXPECT_FALSE(Client(p).connected());
  // The in-flight handler saw the stop request and its thread ended.
  EXPECT_TRUE(server_->wait_idle(10s));
}

TEST_F(HttpServerTest, AccountBindingNeverCarriesOverToTheNextRequest) {
  start();
  Client c(port());
  // The first request finds nothing bound in any case, but it leaves a binding behind. The second
  // and third are the ones that would answer "bound" if it carried over.
  for (int i = 0; i < 3; ++i) {
    auto r = c.request(get("/account"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "unbound") << "request " << i;
  }
}

// Walks the process's own descriptor list and reports false if any socket lacks FD_CLOEXEC. Such a
// socket would be inherited by a child program and keep the port or connection open after the
// server closed it.
bool all_sockets_close_on_exec() {
  DIR* d = ::opendir("/proc/self/fd");
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    int fd = std::atoi(e->d_name);
    // Skips the standard streams and the descriptor that this directory walk itself uses. The
    // entries "." and ".." turn into 0 through atoi and drop out here too.
    if (fd <= 2 || fd == ::dirfd(d)) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) && !(::fcntl(fd, F_GETFD) & FD_CLOEXEC))
      ok = false;
  }
  ::closedir(d);
  return ok;
}

TEST_F(HttpServerTest, ListenerAndConnectionSocketsAreCloseOnExec) {
  start();
  Client c(port());
  // The completed request guarantees that the accepted socket exists in this process before the
  // scan, next to the listener and the client's own socket.
  ASSERT_EQ(c.request(get("/hello"))->status, 200);
  EXPECT_TRUE(all_sockets_close_on_exec());
}

TEST_F(HttpServerTest, BindingATakenPortFailsAndStartingTwiceIsAnError) {
  start();
  HttpServerOptions opt;
  opt.port = port();
  HttpServer second([](HttpRequest&) { return HttpResponse(204); }, opt);
  // A port taken by another listener is a system failure, while starting a running server is a
  // misuse by the caller, so the two throw different types.
  EXPECT_THROW(second.start(), std::system_error);
  EXPECT_THROW(server_->start(), std::logic_error);
}

// ---------------------------------------------------------------- request helpers

TEST(HttpRequestTest, QueryParametersTakeTheFirstNonEmptyDecodedValue) {
  // An empty value counts as absent, so "connected=&connected=1" gives "1", and a name without "="
  // gives nothing. Names and values are both decoded: "+" becomes a space and %21 becomes "!", but
  // a broken escape such as %zz stays as written.
  struct Case {
    const char* target;
    const char* name;
    std::optional<std::string> want;
  } cases[] = {
      {"/p", "connected", std::nullopt},
      {"/p?connected=1", "connected", "1"},
      {"/p?connected=&connected=1", "connected", "1"},
      {"/p?connected=1&connected=0", "connected", "1"},
      {"/p?connected", "connected", std::nullopt},
      {"/p?a=x+y%21&b=%zz", "a", "x y!"},
      {"/p?a=x+y%21&b=%zz", "b", "%zz"},
      {"/p?acc%20id=7", "acc id", "7"},
  };
  for (const auto& tc : cases) {
    auto r = HttpRequest::make("GET", tc.target);
    EXPECT_EQ(r.query_param(tc.name), tc.want) << tc.target << " " << tc.name;
    EXPECT_EQ(r.path(), "/p");
  }
}

TEST(HttpRequestTest, CookiesAndClientAddress) {
  // A pair is split at its first "=", so c keeps "x=y", and the spaces around it are trimmed. A
  // name with no "=" counts as present with an empty value, which differs from nullopt for a
  // cookie that was not sent. Names are case-sensitive.
  auto r = HttpRequest::make("GET", "/", {{"cookie", "a=1; b=; c=x=y ;d"}}, {}, "10.1.2.3");
  EXPECT_EQ(r.cookie("a"), "1");
  EXPECT_EQ(r.cookie("b"), "");
  EXPECT_EQ(r.cookie("c"), "x=y");
  EXPECT_EQ(r.cookie("d"), "");
  EXPECT_EQ(r.cookie("A"), std::nullopt);
  EXPECT_EQ(r.cookie("e"), std::nullopt);
  EXPECT_EQ(HttpRequest::make("GET", "/").cookie("a"), std::nullopt);

  EXPECT_EQ(r.client_ip(), "10.1.2.3");
  // An empty header is treated as missing, so the peer address is used.
  EXPECT_EQ(HttpRequest::make("GET", "/", {{"CF-Connecting-IP", ""}}, {}, "1.1.1.1").client_ip(),
            "1.1.1.1");
  EXPECT_EQ(
      HttpRequest::make("GET", "/", {{"cf-connecting-ip", "2.2.2.2"}}, {}, "1.1.1.1").client_ip(),
      "2.2.2.2");
}

// Behind a proxy on this computer every peer is loopback: the visitor is the address
// the nearest proxy wrote last. From any other peer the headers prove nothing.
TEST(HttpRequestTest, TheClientBehindAProxyIsTheAddressItsNearestProxyWrote) {
  struct Case {
    qv::HttpHeaders headers;
    std::string peer;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{{"X-Forwarded-For", "203.0.113.5"}}, "127.0.0.1", "203.0.113.5"},
      {{{"X-Forwarded-For", "6.6.6.6, 203.0.113.5"}}, "127.0.0.1", "203.0.113.5"},
      {{{"X-Forwarded-For", "6.6.6.6"}, {"x-forwarded-for", " 7.7.7.7 , 203.0.113.6 "}},
       "::1",
       "203.0.113.6"},
      {{{"X-Forwarded-For", "203.0.113.7:5123"}}, "127.0.0.1", "203.0.113.7"},
      {{{"X-Forwarded-For", "203.0.113.5"}}, "192.168.1.9", "192.168.1.9"},
      {{{"Forwarded", "for=6.6.6.6, for=\"[2001:db8::17]:4711\";proto=https"}},
       "127.0.0.1",
       "2001:db8::17"},
      {{{"Forwarded", "proto=http;For=\"198.51.100.2:80\""}}, "127.0.0.1", "198.51.100.2"},
      {{{"X-Real-IP", "198.51.100.3"}}, "127.0.0.1", "198.51.100.3"},
      {{{"X-Forwarded-For", "<script>"}, {"X-Real-IP", "198.51.100.4"}},
       "127.0.0.1",
       "198.51.100.4"},
      {{{"X-Forwarded-For", "a b"}}, "127.0.0.1", "127.0.0.1"},
      {{{"X-Forwarded-For", std::string(80, '1')}}, "127.0.0.1", "127.0.0.1"},
      {{{"CF-Connecting-IP", "192.0.2.8"}, {"X-Forwarded-For", "203.0.113.5"}},
       "127.0.0.1",
       "192.0.2.8"},
      {{}, "127.0.0.1", "127.0.0.1"},
  };
  for (const auto& c : cases) {
    auto r = HttpRequest::make("GET", "/", c.headers, {}, c.peer);
    EXPECT_EQ(r.client_ip(), c.want) << "via " << c.peer << ", " << c.headers.size() << " headers";
  }
  EXPECT_FALSE(HttpRequest::make("GET", "/").proxied());
  for (const char* h : {"X-Forwarded-For", "forwarded", "X-Real-IP"})
    EXPECT_TRUE(HttpRequest::make("GET", "/", {{h, "1.2.3.4"}}).proxied()) << h;
}

TEST(HttpRouterTest, ExactRoutesThenPrefixesThenHeadFallsBackToGet) {
  HttpRouter router;
  auto answer = [](std::string s) {
    return [s](HttpRequest&) { return HttpResponse::text(200, s); };
  };
  // The prefix route is added before the exact one, so /media/special answering "special" shows
  // that exactness decides and not the order of adding. HEAD uses a GET route only where it has no
  // route of its own, as /h shows. A known path with the wrong method is a 404, and so is a
  // trailing slash.
  router.add("GET", "/media/*", answer("media"))
      .add("GET", "/media/special", answer("special"))
      .add("POST", "/x", answer("post x"))
      .add("HEAD", "/h", answer("own head"))
      .add("GET", "/h", answer("get h"));
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* body;
  } cases[] = {
      {"GET", "/media/a.png?v=1", 200, "media"}, {"GET", "/media/special", 200, "special"},
      {"HEAD", "/media/a.png", 200, "media"},    {"HEAD", "/h", 200, "own head"},
      {"GET", "/x", 404, "Not found"},           {"POST", "/x", 200, "post x"},
      {"POST", "/x/", 404, "Not found"},         {"GET", "/", 404, "Not found"},
  };
  for (const auto& tc : cases) {
    auto req = HttpRequest::make(tc.method, tc.target);
    auto r = router(req);
    EXPECT_EQ(r.status, tc.status) << tc.method << " " << tc.target;
    EXPECT_EQ(r.body, tc.body) << tc.method << " " << tc.target;
  }
}

TEST(HttpResponseTest, HeadersThatWouldSplitTheAnswerAreRejected) {
  HttpResponse r;
  // The line break inside the value would start a header of its own in the answer. The check sits
  // in header(), so the mistake surfaces where it is made and not when the reply is written.
  EXPECT_THROW(r.header("Set-Cookie", "a=1\r\nX-Evil: 1"), std::invalid_argument);
  EXPECT_THROW(r.header("Bad Name", "v"), std::invalid_argument);
  EXPECT_THROW(r.header("", "v"), std::invalid_argument);
  EXPECT_NO_THROW(r.header("X-Ok", "a; b=c"));
  EXPECT_EQ(r.find_header("x-ok"), "a; b=c");
}

}  // namespace

namespace {

// A socket connected by other means (one end of a socketpair) is served like an
// accepted connection: keep-alive, then the close it asks for.
TEST_F(HttpServerTest, AnAdoptedSocketIsServedLikeAnAcceptedOne) {
  start();
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  // The server takes over fds[1] and closes it when the connection ends; the test closes only its
  // own end.
  server_->adopt(fds[1]);
  const std::string req =
      "GET /hello HTTP/1.1\r\nHost: x\r\n\r\nGET /hello HTTP/1.1\r\nHost: x\r\nConnection: "
      "close\r\n\r\n";
  ASSERT_EQ(::send(fds[0], req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
  std::string got;
  char buf[4096];
  // Reads until the peer closes. The loop ends because the second request asks for a close; with
  // keep-alive alone it would block here.
  for (ssize_t n; (n = ::recv(fds[0], buf, sizeof buf, 0)) > 0;) got.append(buf, n);
  ::close(fds[0]);
  EXPECT_EQ(got.find("HTTP/1.1 200"), 0u) << got;
  // The search starts at 1 to step past the first status line, so a match means that a second
  // answer followed.
  EXPECT_NE(got.find("HTTP/1.1 200", 1), std::string::npos) << got;
  EXPECT_NE(got.find("Connection: close"), std::string::npos) << got;

  // This server was not started, so it has nothing to serve the socket with and refuses it.
  HttpServer stopped([](HttpRequest&) { return HttpResponse(200); });
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  EXPECT_THROW(stopped.adopt(fds[1]), std::logic_error);
  ::close(fds[0]);
}

}  // namespace
