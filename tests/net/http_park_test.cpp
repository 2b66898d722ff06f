// Parked requests: answered later without a thread each.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/process.hpp"
#include "net/http_server.hpp"
#include "support/raw_http.hpp"
#include "support/test_support.hpp"

namespace {

using namespace std::chrono_literals;
using qv::HttpRequest;
using qv::HttpResponse;
using qv::HttpServer;
using qv::HttpServerOptions;
using qv::HttpWake;
using Client = qvtest::RawHttpClient;
using SteadyClock = std::chrono::steady_clock;

std::string get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: t\r\n\r\n"; }

// /park?ms=N waits for a wake or N ms; /again parks twice; /hello answers at once.
class ParkTest : public ::testing::Test {
 protected:
  void start(HttpServerOptions opt = {}) {
    opt.worker_idle = 50ms;
    server_ = std::make_unique<HttpServer>(
        [this](HttpRequest& r) -> HttpResponse {
          if (r.path() == "/hello") return HttpResponse::text(200, "hello");
          if (r.path() == "/big") return HttpResponse::text(200, std::string(64 << 20, 'b'));
          auto ms = std::stoi(r.query_param("ms").value_or("20000"));
          auto wake = HttpWake::make();
          {
            std::lock_guard lock(mu_);
            wakes_.push_back(wake);
          }
          if (r.query_param("early")) wake.fire();
          bool again = r.path() == "/again";
          return HttpResponse::park(
              SteadyClock::now() + std::chrono::milliseconds(ms), wake,
              [this, wake, again, ms](HttpRequest&) -> HttpResponse {
                ++continuations_;
                if (!again) return HttpResponse::text(200, wake.fired() ? "woken" : "deadline");
                auto second = HttpWake::make();
                second.fire();
                return HttpResponse::park(
                    SteadyClock::now() + std::chrono::milliseconds(ms), second,
                    [](HttpRequest&) { return HttpResponse::text(200, "twice"); });
              });
        },
        opt);
    server_->start();
  }
  void fire_all() {
    std::lock_guard lock(mu_);
    for (auto& w : wakes_) w.fire();
  }
  std::size_t wakes() {
    std::lock_guard lock(mu_);
    return wakes_.size();
  }

  std::mutex mu_;
  std::vector<HttpWake> wakes_;
  std::atomic<int> continuations_{0};
  std::unique_ptr<HttpServer> server_;
};

TEST_F(ParkTest, EachParkedRequestIsAnsweredOnItsWakeOrAtItsDeadline) {
  start();
  auto p = server_->port();
  Client woken(p), deadline(p), early(p), again(p);
  woken.send(get("/park"));
  deadline.send(get("/park?ms=100"));
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->parked_requests() == 2; }));
  auto r = deadline.read();  // the deadline passes first: the wake above has not fired
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "deadline");
  fire_all();
  r = woken.read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "woken");
  // A wake fired before the handler returned, and a continuation that parks again.
  EXPECT_EQ(early.request(get("/park?early=1"))->body, "woken");
  EXPECT_EQ(again.request(get("/again?ms=50"))->body, "twice");
  // The connections go on with their next requests.
  EXPECT_EQ(woken.request(get("/hello"))->body, "hello");
  EXPECT_EQ(deadline.request(get("/hello"))->body, "hello");
  // Firing after the request ended does nothing.
  fire_all();
  EXPECT_EQ(server_->parked_requests(), 0u);
}

TEST_F(ParkTest, AClientThatLeavesWhileParkedFreesItsConnection) {
  start();
  {
    Client c(server_->port());
    c.send(get("/park"));
    ASSERT_TRUE(qvtest::wait_for([&] { return server_->parked_requests() == 1; }));
  }
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->live_connections() == 0; }));
  EXPECT_EQ(server_->parked_requests(), 0u);
  fire_all();
  EXPECT_EQ(continuations_.load(), 0);
}

TEST_F(ParkTest, AThousandParkedRequestsAndIdleConnectionsHoldNoThreads) {
  qv::raise_open_file_limit();  // 2,400 descriptors and more
  HttpServerOptions opt;
  opt.max_connections = 4096;
  start(opt);
  auto p = server_->port();
  auto park = [&](std::vector<std::unique_ptr<Client>>& into, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      into.push_back(std::make_unique<Client>(p));
      ASSERT_TRUE(into.back()->send(get("/park")));
    }
  };
  std::vector<std::unique_ptr<Client>> clients;
  park(clients, 10);
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->parked_requests() == 10; }));
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->worker_threads() == 0; }));
  std::this_thread::sleep_for(50ms);  // ended workers leave the thread list
  int with_ten = qv::process_thread_count();

  park(clients, 990);
  std::vector<std::unique_ptr<Client>> idle;  // kept-alive connections between requests
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<Client>(p));
    ASSERT_EQ(idle.back()->request(get("/hello"))->status, 200);
  }
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->parked_requests() == 1000; }, 30s));
  // The workers that parked them go once idle; the requests stay parked.
  EXPECT_TRUE(qvtest::wait_for([&] { return qv::process_thread_count() <= with_ten; }))
      << qv::process_thread_count() << " threads, " << with_ten << " with ten parked";

  fire_all();
  for (auto& c : clients) {
    auto r = c->read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "woken");
  }
}

TEST_F(ParkTest, StopEndsEveryParkedRequestAtOnce) {
  start();
  auto p = server_->port();
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 100; ++i) {
    clients.push_back(std::make_unique<Client>(p));
    clients.back()->send(get("/park"));
  }
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->parked_requests() == 100; }));
  auto t0 = SteadyClock::now();
  server_->stop();
  EXPECT_TRUE(server_->wait_idle(5s));
  EXPECT_LT(SteadyClock::now() - t0, 5s);
  for (auto& c : clients) EXPECT_FALSE(c->read());
  EXPECT_EQ(server_->parked_requests(), 0u);
  fire_all();
  EXPECT_EQ(continuations_.load(), 0);
}

TEST_F(ParkTest, NearTheCapSocketsWithoutAHeaderMakeRoomForNewRequests) {
  HttpServerOptions opt;
  opt.max_connections = 20;
  opt.crowded_header_timeout = 200ms;
  start(opt);
  auto p = server_->port();
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < 25; ++i) silent.push_back(std::make_unique<Client>(p));
  // A real client retries as the 503 asks, and gets through once the silent ones
  // have passed the short deadline.
  std::optional<qvtest::RawReply> r;
  ASSERT_TRUE(qvtest::wait_for(
      [&] {
        Client c(p);
        r = c.request(get("/hello"));
        return r && r->status == 200;
      },
      10s));
  EXPECT_EQ(r->body, "hello");
}

// Long polls look at their chat again every few moments, all at about the same time:
// the bursts of short continuations must not keep a crowd of workers alive.
TEST(ParkSteps, WorkersEndWhileParkedRequestsLookAgainInBursts) {
  qv::raise_open_file_limit();
  std::atomic<bool> done{false};
  std::atomic<long> looks{0};
  std::function<HttpResponse(HttpRequest&)> step = [&](HttpRequest&) -> HttpResponse {
    ++looks;
    if (done) return HttpResponse::text(200, "done");
    return HttpResponse::park(SteadyClock::now() + 50ms, HttpWake::make(), step);
  };
  HttpServerOptions opt;
  opt.max_connections = 1024;
  opt.worker_idle = 300ms;  // longer than the gap between two looks
  HttpServer server([&](HttpRequest& r) { return step(r); }, opt);
  server.start();
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 400; ++i) {
    clients.push_back(std::make_unique<Client>(server.port()));
    ASSERT_TRUE(clients.back()->send(get("/poll")));
  }
  ASSERT_TRUE(qvtest::wait_for([&] { return server.parked_requests() == 400; }));
  const long before = looks;
  std::size_t most = 0;
  // Each request looks again some twenty times while the count settles.
  const bool settled = qvtest::wait_for(
      [&] {
        most = std::max(most, server.worker_threads());
        return looks - before > 400 * 20 && server.worker_threads() <= 3;
      },
      10s);
  EXPECT_TRUE(settled) << server.worker_threads() << " workers (at most " << most << ") after "
                       << looks - before << " looks";
  done = true;
  for (auto& c : clients) {
    auto r = c->read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "done");
  }
}

// Connections that never send a byte cannot lock a real request out: at the cap, and
// when the process has no descriptor left, the longest waiting of them give way.
TEST(ParkCap, SilentConnectionsOverTheCapGiveWayToARealRequest) {
  qv::raise_open_file_limit();
  HttpServerOptions opt;
  opt.max_connections = 100;
  opt.header_timeout = 60s;
  opt.crowded_header_timeout = 60s;  // the early close near the cap does not step in
  HttpServer server([](HttpRequest&) { return HttpResponse::text(200, "hello"); }, opt);
  server.start();
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < 300; ++i) silent.push_back(std::make_unique<Client>(server.port()));
  ASSERT_TRUE(qvtest::wait_for([&] { return server.live_connections() == 100; }));
  for (int round = 0; round < 3; ++round) {
    Client real(server.port());
    auto r = real.request(get("/hello"));
    ASSERT_TRUE(r) << "round " << round;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
  }
  EXPECT_LE(server.live_connections(), 100u);
}

TEST(ParkCap, OutOfDescriptorsTheLongestWaitingConnectionsGiveWay) {
  qv::raise_open_file_limit();
  HttpServerOptions opt;
  opt.max_connections = 4096;
  opt.header_timeout = 60s;
  HttpServer server([](HttpRequest&) { return HttpResponse::text(200, "hello"); }, opt);
  server.start();
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < 300; ++i) silent.push_back(std::make_unique<Client>(server.port()));
  ASSERT_TRUE(qvtest::wait_for([&] { return server.live_connections() == 300; }));
  // The real client's socket exists before the limit; it connects after.
  int real = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(real, 0);
  timeval tv{5, 0};
  ::setsockopt(real, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // From here no new descriptor can be opened: the lowest free one is past the limit.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  int probe = ::dup(0);
  ASSERT_GE(probe, 0);
  ::close(probe);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(probe);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(server.port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(real, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = get("/hello");
    ::send(real, req.data(), req.size(), MSG_NOSIGNAL);
    char buf[4096];
    for (ssize_t n;
         answer.find("hello") == std::string::npos && (n = ::recv(real, buf, sizeof buf, 0)) > 0;)
      answer.append(buf, static_cast<std::size_t>(n));
  }
  ::setrlimit(RLIMIT_NOFILE, &old);
  ::close(real);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << "no answer while out of descriptors";
  EXPECT_NE(answer.find("hello"), std::string::npos);
  EXPECT_LT(server.live_connections(), 300u);
}

TEST_F(ParkTest, AClientThatDoesNotReadItsAnswerHoldsNoWorker) {
  HttpServerOptions opt;
  opt.max_workers = 1;
  start(opt);
  Client slow(server_->port());
  slow.send(get("/big"));  // 64 MB that it never reads
  ASSERT_TRUE(qvtest::wait_for([&] { return server_->worker_threads() == 0; }));
  Client other(server_->port());
  auto r = other.request(get("/hello"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello");
}

}  // namespace
