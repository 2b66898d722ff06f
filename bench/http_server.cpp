// Requests per second of the HTTP server on loopback: keep-alive GETs and JSON POSTs
// with 1, 8 and 32 clients, and a new connection per request.
#include "core/http_server.hpp"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

qv::HttpServer& server() {
  static qv::HttpServer* s = [] {
    static qv::HttpRouter router;
    router
        .add("GET", "/ping",
             [](qv::HttpRequest&) {
               return qv::HttpResponse::json(qv::Json{{"ok", true}});
             })
        .add("POST", "/echo", [](qv::HttpRequest& r) {
          return qv::HttpResponse::json(qv::Json{{"ok", true}, {"got", r.body_json(200000)}});
        });
    qv::HttpServerOptions opt;
    opt.max_connections = 512;
    auto* srv = new qv::HttpServer([](qv::HttpRequest& r) { return router(r); }, opt);
    srv->start();
    return srv;
  }();
  return *s;
}

int connect_loopback(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends one request and reads its whole answer; false when the connection failed.
bool round_trip(int fd, const std::string& request, std::string& buf) {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return false;
  buf.clear();
  std::size_t need = std::string::npos;
  char tmp[16384];
  while (need == std::string::npos || buf.size() < need) {
    ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf.append(tmp, static_cast<std::size_t>(n));
    if (need == std::string::npos) {
      auto end = buf.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      auto cl = buf.find("Content-Length: ");
      if (cl == std::string::npos || cl > end) return false;
      need = end + 4 + std::stoul(buf.substr(cl + 16));
    }
  }
  return true;
}

void report(benchmark::State& state, std::vector<double>& micros) {
  state.SetItemsProcessed(state.iterations());
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p99_us"] =
      benchmark::Counter(micros[micros.size() * 99 / 100], benchmark::Counter::kAvgThreads);
}

void run_keep_alive(benchmark::State& state, const std::string& request) {
  int fd = connect_loopback(server().port());
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  std::string buf;
  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!round_trip(fd, request, buf)) {
      state.SkipWithError("request failed");
      break;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  ::close(fd);
  report(state, micros);
}

void BM_KeepAliveGet(benchmark::State& state) {
  run_keep_alive(state, "GET /ping HTTP/1.1\r\nHost: bench\r\n\r\n");
}
BENCHMARK(BM_KeepAliveGet)->Threads(1)->Threads(8)->Threads(32)->UseRealTime();

void BM_KeepAlivePostJson(benchmark::State& state) {
  std::string body = R"({"jid":"923001234567@s.whatsapp.net","text":")" + std::string(900, 'a') +
                     R"(","push_name":"Customer"})";
  run_keep_alive(state, "POST /echo HTTP/1.1\r\nHost: bench\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
}
BENCHMARK(BM_KeepAlivePostJson)->Threads(1)->Threads(8)->Threads(32)->UseRealTime();

// A thread is started for every connection: this is its cost.
void BM_ConnectionPerRequest(benchmark::State& state) {
  const std::string request = "GET /ping HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
  std::string buf;
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int fd = connect_loopback(server().port());
    bool ok = fd >= 0 && round_trip(fd, request, buf);
    if (fd >= 0) ::close(fd);
    if (!ok) {
      state.SkipWithError("request failed");
      break;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state, micros);
}
// Bounded so the closed connections do not use up the loopback's ephemeral ports.
BENCHMARK(BM_ConnectionPerRequest)->Threads(1)->Threads(8)->Iterations(2000)->UseRealTime();

}  // namespace
