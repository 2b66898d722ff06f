// Requests per second of the HTTP server on loopback: keep-alive GETs and JSON POSTs
// with 1, 8 and 32 clients, and a new connection per request; plain GETs beside 1,000
// parked requests (long polls); a website's guarded /theme.css beside the bare /ping.
#include "net/http_server.hpp"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "loopback.hpp"
#include "records/settings_lookup.hpp"
#include "web/sites/website.hpp"

namespace {

// The first call builds and starts one server for the whole run, and later calls return the same
// one. Benchmark threads that arrive together wait on the static's initialiser, so a single start
// happens. The object is never deleted, so no destructor stops it at exit.
qv::HttpServer& server() {
  static qv::HttpServer* s = [] {
    // Static, because the handler below names it without capturing it and runs long after this
    // initialiser has returned.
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

int connect_loopback(std::uint16_t port) { return qvbench::connect_loopback(port, 10); }

// Sends one request and reads its whole answer; false when the connection failed.
bool round_trip(int fd, const std::string& request, std::string& buf) {
  // A short send counts as a failure and is not resumed, which suits requests of about 1 KB.
  // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a SIGPIPE
  // that would end the process.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return false;
  buf.clear();
  // Total length of the answer, unknown until the blank line after the head has arrived; npos
  // keeps the loop reading until then.
  std::size_t need = std::string::npos;
  char tmp[16384];
  while (need == std::string::npos || buf.size() < need) {
    ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf.append(tmp, static_cast<std::size_t>(n));
    if (need == std::string::npos) {
      auto end = buf.find("\r\n\r\n");
      // The search starts again from the front after the next read, since the blank line may be
      // split between two reads.
      if (end == std::string::npos) continue;
      auto cl = buf.find("Content-Length: ");
      // A match beyond the head would be body text. An answer without this header, spelled exactly
      // so, is treated as failed because its end could not be found.
      if (cl == std::string::npos || cl > end) return false;
      // The 4 is the blank line's "\r\n\r\n" and the 16 skips "Content-Length: ". With the head
      // ending at 80 and a length of 11, need is 80 + 4 + 11 = 95 bytes; stoul stops at the "\r"
      // after the digits.
      need = end + 4 + std::stoul(buf.substr(cl + 16));
    }
  }
  return true;
}

// Sorts the caller's samples in place and takes the 99th percentile: of 2,000 samples, index 1980.
// Each thread reports its own, and kAvgThreads divides their sum by the thread count, so the
// figure is the mean of the threads' p99s, not the p99 of all samples together.
void report(benchmark::State& state, std::vector<double>& micros) {
  state.SetItemsProcessed(state.iterations());
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p99_us"] =
      benchmark::Counter(micros[micros.size() * 99 / 100], benchmark::Counter::kAvgThreads);
}

// Runs once in each benchmark thread, so every client has its own socket. Connecting comes before
// the timed loop and is left out of the figures.
void run_keep_alive(benchmark::State& state, const std::string& request) {
  int fd = connect_loopback(server().port());
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  std::string buf;
  std::vector<double> micros;
  // Room for 65,536 samples, so that growing the vector does not disturb the earlier iterations.
  micros.reserve(1 << 16);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!round_trip(fd, request, buf)) {
      state.SkipWithError("request failed");
      // SkipWithError only marks the run; a range-for loop has to be left explicitly.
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
  // The pieces join into one JSON object of 970 bytes, built before the loop so that only sending
  // and answering are timed.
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
    // The clock starts before the connect and is read again after the close, so a sample covers
    // the connection's whole life on the client's side.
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

// ---------------------------------------------------------------- parked requests

// A server whose /park waits for a wake or 25 s, beside /ping.
struct ParkServer {
  // Guards wakes, which the server's handlers append to while the benchmark's own thread walks it.
  std::mutex mu;
  std::vector<qv::HttpWake> wakes;
  // Declared last so that it is destroyed first: its handler uses mu and wakes through this.
  std::unique_ptr<qv::HttpServer> srv;

  ParkServer() {
    qv::HttpServerOptions opt;
    // Must exceed the 1,000 parked connections plus the 8 clients that send plain GETs beside
    // them.
    opt.max_connections = 4096;
    // Kept short because the benchmark waits for worker_threads() to reach 0 before it counts
    // threads.
    opt.worker_idle = std::chrono::milliseconds(100);
    srv = std::make_unique<qv::HttpServer>(
        [this](qv::HttpRequest& r) -> qv::HttpResponse {
          if (r.path() == "/ping") return qv::HttpResponse::json(qv::Json{{"ok", true}});
          // One copy is kept in wakes for the benchmark to fire, the other goes with the parked
          // answer. Every path but /ping ends up here.
          auto wake = qv::HttpWake::make();
          {
            std::lock_guard lock(mu);
            wakes.push_back(wake);
          }
          return qv::HttpResponse::park(std::chrono::steady_clock::now() + std::chrono::seconds(25),
                                        wake, [](qv::HttpRequest&) {
                                          return qv::HttpResponse::json(qv::Json{{"ok", true}});
                                        });
        },
        opt);
    srv->start();
  }
  std::size_t parked() {
    std::lock_guard lock(mu);
    return wakes.size();
  }
};

// Polls every 5 ms and gives up after 30 s without telling the caller, so a condition that never
// holds delays the run but does not hang it.
void wait_until(const std::function<bool()>& pred) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pred() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// `clients` keep-alive clients send `each` requests; latencies in microseconds.
std::vector<double> plain_gets(std::uint16_t port, const std::string& request, int clients,
                               int each, double* seconds = nullptr) {
  // One vector per client, all made before the threads start, so each thread appends to its own
  // without a lock.
  std::vector<std::vector<double>> per(static_cast<std::size_t>(clients));
  std::vector<std::thread> ts;
  auto t0 = std::chrono::steady_clock::now();
  for (int c = 0; c < clients; ++c)
    ts.emplace_back([&, c] {
      int fd = connect_loopback(port);
      std::string buf;
      // A client that cannot connect or loses a request stops early, so the result may hold fewer
      // than clients * each samples; its size is the number answered.
      for (int i = 0; i < each && fd >= 0; ++i) {
        auto a = std::chrono::steady_clock::now();
        if (!round_trip(fd, request, buf)) break;
        per[static_cast<std::size_t>(c)].push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a)
                .count());
      }
      if (fd >= 0) ::close(fd);
    });
  for (auto& t : ts) t.join();
  // Taken before the merge and sort, but it does include starting the threads and connecting.
  if (seconds)
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::vector<double> all;
  for (auto& v : per) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  return all;
}

// Expects sorted input, as plain_gets returns it.
double p99(const std::vector<double>& v) { return v.empty() ? 0 : v[v.size() * 99 / 100]; }

// The lowest p99 of three runs, each after a warm-up: the machine's other load
// shows as single slow runs, not as the server's cost.
double steady_p99(std::uint16_t port, const std::string& request) {
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    plain_gets(port, request, 8, 300);
    double v = p99(plain_gets(port, request, 8, 2000));
    // The first round has to set best, as no latency would be below its starting 0.
    if (round == 0 || v < best) best = v;
  }
  return best;
}

void BM_GetsBesideParkedRequests(benchmark::State& state) {
  const std::string ping = "GET /ping HTTP/1.1\r\nHost: bench\r\n\r\n";
  for (auto _ : state) {
    ParkServer ps;
    auto port = ps.srv->port();
    double idle_p99 = steady_p99(port, ping);

    std::vector<int> fds;
    // Adds n parked requests to those already open: fds keeps growing, so park(10) and then
    // park(990) make 1,000. The wait therefore compares with fds.size(), not n.
    auto park = [&](std::size_t n) {
      const std::string req = "GET /park HTTP/1.1\r\nHost: bench\r\n\r\n";
      for (std::size_t i = 0; i < n; ++i) {
        int fd = connect_loopback(port);
        ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        fds.push_back(fd);
      }
      wait_until([&] { return ps.srv->parked_requests() == fds.size(); });
      // Workers left over from the burst of new requests would otherwise be counted as the cost of
      // parking.
      wait_until([&] { return ps.srv->worker_threads() == 0; });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    park(10);
    int threads_10 = qv::process_thread_count();
    park(990);
    int threads_1000 = qv::process_thread_count();
    // Measured on the same server as idle_p99 and before any wake is fired, so the parked requests
    // are the difference between the two.
    double parked_p99 = steady_p99(port, ping);

    double plain_1000_s = 0;
    // 8 clients with 125 requests each make 1,000, the number of answers the wake has to deliver.
    plain_gets(port, ping, 8, 125, &plain_1000_s);
    auto t0 = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(ps.mu);
      for (auto& w : ps.wakes) w.fire();
    }
    // Eight readers, as the plain figure has eight clients.
    std::vector<std::thread> readers;
    for (std::size_t r = 0; r < 8; ++r)
      readers.emplace_back([&fds, r] {
        char tmp[4096];
        // Reader r takes every eighth socket, so reader 3 reads 3, 11, 19 and so on, and no two
        // share one.
        for (std::size_t i = r; i < fds.size(); i += 8) {
          while (true) {  // each answer is small: one read of its whole head and body
            ssize_t n = ::recv(fds[i], tmp, sizeof tmp, 0);
            if (n <= 0 || std::string_view(tmp, static_cast<std::size_t>(n)).find("\r\n\r\n") !=
                              std::string_view::npos)
              break;
          }
        }
      });
    for (auto& t : readers) t.join();
    double wake_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (int fd : fds) ::close(fd);

    state.counters["idle_p99_us"] = idle_p99;
    state.counters["parked_p99_us"] = parked_p99;
    state.counters["threads_10"] = threads_10;
    state.counters["threads_1000"] = threads_1000;
    state.counters["wake_all_ms"] = wake_s * 1000;
    state.counters["plain_1000_ms"] = plain_1000_s * 1000;
    // The targets are only printed; missing one does not fail the run.
    std::printf(
        "p99 of plain GETs: %.0f us with 1,000 parked, %.0f us idle: %.2fx (target <= 1.5x)\n",
        parked_p99, idle_p99, parked_p99 / idle_p99);
    std::printf("threads: %d with 1,000 parked, %d with 10 (target: no more with 1,000)\n",
                threads_1000, threads_10);
    std::printf(
        "one wake answering 1,000 parked: %.1f ms; 1,000 plain requests from 8 clients: "
        "%.1f ms (target: wake within the plain time)\n",
        wake_s * 1000, plain_1000_s * 1000);
  }
}
BENCHMARK(BM_GetsBesideParkedRequests)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the website

void BM_WebsiteThemeCssBesidePing(benchmark::State& state) {
  namespace fs = std::filesystem;
  for (auto _ : state) {
    fs::path dir = fs::temp_directory_path() / ("qvbench-" + std::to_string(::getpid()));
    // Comes first because the configuration path below is read from paths(). The process id in dir
    // keeps simultaneous runs apart.
    qv::init_program_paths(dir / "quelvane");
    qv::register_website_part();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::set_app_setting_reader(
        [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
    qv::init_accounts();
    qv::ACCOUNTS().load();
    auto acc = qv::ACCOUNTS().get("a1");
    acc->db().tx([](qv::Json& d) {
      d["settings"]["web_enabled"] = true;
      // Port 0 lets the system pick a free port, so the real one is read from site.port() after
      // start().
      d["settings"]["web_port"] = 0;
    });
    auto& site = static_cast<qv::WebsitePart&>(*acc->part(qv::AccountPart::website)).site;
    site.start();
    auto port = static_cast<std::uint16_t>(site.port());
    const std::string css = "GET /theme.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string ping = "GET /ping HTTP/1.1\r\nHost: bench\r\n\r\n";
    // Untimed warm-up of 1,600 requests to each server. If this benchmark runs alone, the shared
    // server also starts here, outside the measured part.
    plain_gets(port, css, 8, 200);
    plain_gets(server().port(), ping, 8, 200);
    double css_s = 0, ping_s = 0;
    // The rate uses the answers received, not the 24,000 requests asked for, so requests lost to a
    // failed client do not raise it.
    auto n_css = plain_gets(port, css, 8, 3000, &css_s).size();
    auto n_ping = plain_gets(server().port(), ping, 8, 3000, &ping_s).size();
    double css_rps = static_cast<double>(n_css) / css_s;
    double ping_rps = static_cast<double>(n_ping) / ping_s;
    site.stop();
    state.counters["theme_css_rps"] = css_rps;
    state.counters["ping_rps"] = ping_rps;
    std::printf(
        "website /theme.css: %.0f requests/s; bare /ping: %.0f requests/s: %.2f of it "
        "(target >= 0.5)\n",
        css_rps, ping_rps, css_rps / ping_rps);
    // With an error code remove_all reports failure without throwing, so leftover files do not end
    // the run.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}
BENCHMARK(BM_WebsiteThemeCssBesidePing)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
