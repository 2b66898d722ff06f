// The website chat under load: one account of 1,000 logged-in customers, each holding
// /api/poll on a keep-alive connection and polling again when answered, while bot
// messages are stored for random customers at 20 a second and 16 clients send plain
// requests (their own /api/history and /theme.css). Measured with and without the
// polls at the same plain stream and store rate.
#include "web/chat/web_chat.hpp"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "bot/chain/brain.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "loopback.hpp"
#include "net/http_server.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_sessions.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/website.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using qv::Json;

constexpr int kCustomers = 1000;
constexpr int kPlainClients = 16;
constexpr double kStoresPerSecond = 20;
constexpr auto kPhase = std::chrono::seconds(8);

double us_since(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

int connect_loopback(std::uint16_t port) { return qvbench::connect_loopback(port, 30); }

// The length of a whole answer at the start of `buf` (headers and body), or 0 while
// it is incomplete.
std::size_t answer_length(const std::string& buf) {
  auto end = buf.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  std::size_t len = 0;
  auto cl = buf.find("Content-Length: ");
  if (cl != std::string::npos && cl < end) len = std::stoul(buf.substr(cl + 16));
  return buf.size() >= end + 4 + len ? end + 4 + len : 0;
}

// A blocking keep-alive request; false when the connection failed.
bool round_trip(int fd, const std::string& req, std::string& buf) {
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
    return false;
  buf.clear();
  char tmp[65536];
  while (answer_length(buf) == 0) {
    ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf.append(tmp, static_cast<std::size_t>(n));
  }
  return buf.compare(9, 3, "200") == 0;
}

struct Setup {
  std::shared_ptr<qv::Account> acc;
  std::uint16_t port = 0;
  std::vector<std::string> tokens, jids;
};

Setup make_account(const std::filesystem::path& dir) {
  Setup s;
  qv::init_program_paths(dir / "quelvane");
  qv::init_texts();
  qv::register_website_part();
  qv::register_engine_part();
  qv::register_hub_part();
  qv::register_bot_part();
  qv::init_app_cfg(qv::paths().APP_CFG_FILE);
  qv::set_app_setting_reader(
      [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
  qv::init_accounts();
  qv::ACCOUNTS().load();
  s.acc = qv::ACCOUNTS().get("a1");
  qv::web_chat_register();
  qv::using_account bind(s.acc.get());
  qv::ENGINE().update_status(Json{{"state", "connected"}});
  for (int i = 0; i < kCustomers; ++i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "92300%07d", i);
    s.jids.push_back(std::string(digits) + "@s.whatsapp.net");
    std::string tok = std::string(43 - std::to_string(i).size(), 'k') + std::to_string(i);
    s.tokens.push_back(tok);
  }
  s.acc->db().tx([&](Json& d) {
    d["settings"]["web_enabled"] = true;
    d["settings"]["web_port"] = 0;
    Json users = Json::array();
    Json sessions = Json::object();
    const double expires = static_cast<double>(qv::now_ms()) / 1000 + 400 * 86400.0;
    for (int i = 0; i < kCustomers; ++i) {
      users.push_back(Json{{"jid", s.jids[i]},
                           {"mobile_number", "+" + s.jids[i].substr(0, 12)},
                           {"name", "C" + std::to_string(i)}});
      sessions[qv::web_token_hash(s.tokens[i])] = Json{
          {"jid", s.jids[i]}, {"phone", ""}, {"expires", expires}, {"created", ""}, {"ip", ""}};
    }
    d["registered_users"] = users;
    d["web_sessions"] = sessions;
  });
  auto& site = static_cast<qv::WebsitePart&>(*s.acc->part(qv::AccountPart::website)).site;
  site.start();
  s.port = static_cast<std::uint16_t>(site.port());
  return s;
}

// 16 clients alternating their own history and the theme style sheet until `stop`.
std::vector<double> plain_stream(const Setup& s, std::atomic<bool>& stop,
                                 std::atomic<int>& failed) {
  std::mutex mu;
  std::vector<double> lat;
  std::vector<std::thread> clients;
  for (int c = 0; c < kPlainClients; ++c)
    clients.emplace_back([&, c] {
      int fd = connect_loopback(s.port);
      const std::string hist =
          "GET /api/history HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: qel_web=" + s.tokens[c] +
          "\r\n\r\n";
      const std::string css = "GET /theme.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      std::string buf;
      std::vector<double> mine;
      for (int i = 0; !stop.load(); ++i) {
        auto t0 = Clock::now();
        if (fd < 0 || !round_trip(fd, i % 2 ? css : hist, buf)) {
          ++failed;
          if (fd >= 0) ::close(fd);
          fd = connect_loopback(s.port);
          continue;
        }
        mine.push_back(us_since(t0));
      }
      if (fd >= 0) ::close(fd);
      std::lock_guard lk(mu);
      lat.insert(lat.end(), mine.begin(), mine.end());
    });
  for (auto& t : clients) t.join();
  return lat;
}

// Stores bot messages for random customers at the store rate until `stop`; each
// stored id with its time.
void store_stream(const Setup& s, std::atomic<bool>& stop,
                  std::map<std::string, std::pair<std::string, Clock::time_point>>& stored,
                  std::vector<double>& store_us, std::mutex& mu) {
  qv::using_account bind(s.acc.get());
  std::mt19937 rng(7);
  auto next = Clock::now();
  const auto gap = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1 / kStoresPerSecond));
  while (!stop.load()) {
    std::this_thread::sleep_until(next);
    next += gap;
    const std::string& jid = s.jids[rng() % kCustomers];
    auto t0 = Clock::now();
    Json m = qv::web_store_message(jid, "bot", "hello");
    std::lock_guard lk(mu);
    stored[m["id"].get<std::string>()] = {jid, t0};
    store_us.push_back(us_since(t0));
  }
}

// Long polls of the first `n` customers (all 1,000 by default) on one epoll thread:
// each answered poll is read, its messages noted with their arrival time, and the
// next poll sent at once.
class Polls {
 public:
  Polls(const Setup& s, std::int64_t after, int n = kCustomers) : s_(s) {
    ep_ = ::epoll_create1(EPOLL_CLOEXEC);
    conns_.resize(n);
    for (int i = 0; i < n; ++i) {
      auto& c = conns_[i];
      c.fd = connect_loopback(s.port);
      c.after = after;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = static_cast<std::uint32_t>(i);
      ::epoll_ctl(ep_, EPOLL_CTL_ADD, c.fd, &ev);
      send_poll(i);
    }
    thread_ = std::thread([this] { run(); });
  }
  ~Polls() {
    stop_ = true;
    thread_.join();
    for (auto& c : conns_) ::close(c.fd);
    ::close(ep_);
  }
  // Message id -> (customer, arrival times).
  std::map<std::string, std::pair<std::string, std::vector<Clock::time_point>>> got() {
    std::lock_guard lk(mu_);
    return got_;
  }
  int failures() const { return failures_.load(); }

 private:
  struct Conn {
    int fd = -1;
    std::int64_t after = 0;
    std::string buf;
  };
  void send_poll(int i) {
    auto& c = conns_[i];
    std::string req = "GET /api/poll?after=" + std::to_string(c.after) +
                      "&typing=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: qel_web=" + s_.tokens[i] +
                      "\r\n\r\n";
    if (::send(c.fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
      ++failures_;
  }
  void run() {
    epoll_event evs[256];
    char tmp[65536];
    while (!stop_) {
      int n = ::epoll_wait(ep_, evs, 256, 100);
      for (int k = 0; k < n; ++k) {
        int i = static_cast<int>(evs[k].data.u32);
        auto& c = conns_[i];
        ssize_t r = ::recv(c.fd, tmp, sizeof tmp, MSG_DONTWAIT);
        if (r <= 0) {
          if (r == 0) {
            ++failures_;
            ::epoll_ctl(ep_, EPOLL_CTL_DEL, c.fd, nullptr);
          }
          continue;
        }
        c.buf.append(tmp, static_cast<std::size_t>(r));
        std::size_t len = answer_length(c.buf);
        if (len == 0) continue;
        auto now = Clock::now();
        std::string answer = c.buf.substr(0, len);
        c.buf.erase(0, len);
        if (answer.compare(9, 3, "200") != 0) ++failures_;
        Json j = Json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
        if (j.is_object() && j.contains("messages")) {
          std::lock_guard lk(mu_);
          for (const auto& m : j["messages"]) {
            auto& e = got_[m.value("id", "")];
            e.first = s_.jids[i];
            e.second.push_back(now);
            c.after = std::max(c.after, m.value("ts", std::int64_t{0}));
          }
        }
        send_poll(i);
      }
    }
  }

  const Setup& s_;
  int ep_ = -1;
  std::vector<Conn> conns_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> failures_{0};
  std::mutex mu_;
  std::map<std::string, std::pair<std::string, std::vector<Clock::time_point>>> got_;
};

// 32 senders posting "menu" messages of new customers to the engine bridge until
// `stop`; the latencies, and the count of requests not answered 200.
std::vector<double> bridge_stream(const Setup& s, std::uint16_t port, std::atomic<bool>& stop,
                                  std::atomic<int>& failed) {
  std::mutex mu;
  std::vector<double> lat;
  std::vector<std::thread> senders;
  std::atomic<long> customer{0};
  for (int c = 0; c < 32; ++c)
    senders.emplace_back([&] {
      int fd = connect_loopback(port);
      std::string buf;
      std::vector<double> mine;
      while (!stop.load()) {
        const std::string jid = "9231" + std::to_string(10000000 + customer++) + "@s.whatsapp.net";
        const std::string body = Json{{"jid", jid}, {"text", "menu"}, {"push_name", "C"}}.dump();
        const std::string req =
            "POST /internal/incoming HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Engine-Token: " +
            s.acc->token() +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        auto t0 = Clock::now();
        if (fd < 0 || !round_trip(fd, req, buf)) {
          ++failed;
          if (fd >= 0) ::close(fd);
          fd = connect_loopback(port);
          continue;
        }
        mine.push_back(us_since(t0));
      }
      if (fd >= 0) ::close(fd);
      std::lock_guard lk(mu);
      lat.insert(lat.end(), mine.begin(), mine.end());
    });
  for (auto& t : senders) t.join();
  return lat;
}

struct PhaseResult {
  std::vector<double> plain, bridge, store;
  int failed = 0, bridge_failed = 0;
  std::map<std::string, std::pair<std::string, Clock::time_point>> stored;
};

// `bridge_port` 0: no bridge senders.
PhaseResult phase(const Setup& s, std::uint16_t bridge_port = 0) {
  PhaseResult r;
  std::atomic<bool> stop{false};
  std::atomic<int> failed{0}, bridge_failed{0};
  std::mutex mu;
  std::thread storer([&] { store_stream(s, stop, r.stored, r.store, mu); });
  std::thread plain([&] { r.plain = plain_stream(s, stop, failed); });
  std::thread bridge;
  if (bridge_port)
    bridge = std::thread([&] { r.bridge = bridge_stream(s, bridge_port, stop, bridge_failed); });
  std::this_thread::sleep_for(kPhase);
  stop = true;
  storer.join();
  plain.join();
  if (bridge.joinable()) bridge.join();
  r.failed = failed.load();
  r.bridge_failed = bridge_failed.load();
  return r;
}

struct Delivery {
  std::vector<double> us;
  std::vector<double> after_store;  // the same, less the store's own time
  int missing = 0, duplicated = 0, misdirected = 0;
  bool ok() const { return missing + duplicated + misdirected == 0; }
};

Delivery check_delivery(
    const PhaseResult& r,
    const std::map<std::string, std::pair<std::string, std::vector<Clock::time_point>>>& got) {
  Delivery d;
  for (const auto& [id, st] : r.stored) {
    auto it = got.find(id);
    if (it == got.end()) {
      ++d.missing;
      continue;
    }
    if (it->second.second.size() != 1) ++d.duplicated;
    if (it->second.first != st.first) ++d.misdirected;
    d.us.push_back(
        std::chrono::duration<double, std::micro>(it->second.second.front() - st.second).count());
  }
  // The stores ran in this order, so the n-th store time belongs to the n-th stored id by time.
  std::vector<std::pair<Clock::time_point, std::string>> order;
  for (const auto& [id, st] : r.stored) order.emplace_back(st.second, id);
  std::sort(order.begin(), order.end());
  for (std::size_t i = 0; i < order.size() && i < r.store.size(); ++i) {
    auto it = got.find(order[i].second);
    if (it == got.end()) continue;
    const double total =
        std::chrono::duration<double, std::micro>(it->second.second.front() - order[i].first)
            .count();
    d.after_store.push_back(std::max(0.0, total - r.store[i]));
  }
  return d;
}

std::filesystem::path bench_dir() {
  return std::filesystem::temp_directory_path() / ("qvbench-chat-" + std::to_string(::getpid()));
}

// The one account of the run, made by the first benchmark that needs it.
Setup& the_account() {
  static Setup s = make_account(bench_dir());
  return s;
}

// Waits up to `limit` for `pred`.
template <class Pred>
bool wait_until(Pred pred, std::chrono::seconds limit) {
  for (auto end = Clock::now() + limit; Clock::now() < end;) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

// The process's threads 30 s after parking 10 customers' polls, and again 30 s after
// parking 1,000; then one plain request on a new connection while 5,000 connections
// that never send a byte are open beside the 1,000 polls.
void BM_WebChatParkedThreadsAndSilentConnections(benchmark::State& state) {
  constexpr auto kSettle = std::chrono::seconds(30);
  constexpr int kSilent = 5000;
  for (auto _ : state) {
    qv::raise_open_file_limit();  // 5,000 silent connections hold two descriptors each here
    Setup& s = the_account();
    auto* server =
        static_cast<qv::WebsitePart&>(*s.acc->part(qv::AccountPart::website)).site.server();
    auto count_after = [&](int n) {
      auto polls = std::make_unique<Polls>(s, qv::now_ms(), n);
      const bool parked =
          wait_until([&] { return server->parked_requests() >= static_cast<std::size_t>(n); },
                     std::chrono::seconds(30));
      std::this_thread::sleep_for(kSettle);
      const int threads = qv::process_thread_count();
      const std::size_t still = server->parked_requests();
      return std::tuple{std::move(polls), threads, parked, still};
    };
    auto [ten, threads_ten, parked_ten, still_ten] = count_after(10);
    ten.reset();
    wait_until([&] { return server->parked_requests() == 0; }, std::chrono::seconds(10));
    auto [polls, threads_1000, parked_1000, still_1000] = count_after(kCustomers);

    std::vector<int> silent;
    silent.reserve(kSilent);
    for (int i = 0; i < kSilent; ++i) {
      int fd = connect_loopback(s.port);
      if (fd >= 0) silent.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server takes them all in
    auto t0 = Clock::now();
    int fd = qvbench::connect_loopback(s.port, 10);
    std::string buf;
    const bool answered =
        fd >= 0 && round_trip(fd, "GET /theme.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", buf);
    const double ms = us_since(t0) / 1000;
    if (fd >= 0) ::close(fd);
    const std::size_t parked_beside = server->parked_requests();
    for (int f : silent) ::close(f);
    const int poll_failures = polls->failures();
    polls.reset();

    state.counters["threads_10_parked"] = threads_ten;
    state.counters["threads_1000_parked"] = threads_1000;
    state.counters["silent_request_ms"] = ms;
    std::printf(
        "\nprocess threads 30 s after parking: %d with 10 polls (%s, %zu still parked), %d with "
        "1,000 (%s, %zu still parked): %d more (target <= 4): %s\n",
        threads_ten, parked_ten ? "all parked" : "NOT ALL PARKED", still_ten, threads_1000,
        parked_1000 ? "all parked" : "NOT ALL PARKED", still_1000, threads_1000 - threads_ten,
        threads_1000 - threads_ten <= 4 && parked_ten && parked_1000 ? "met" : "MISSED");
    std::printf(
        "a plain request while %zu silent connections are open beside %zu parked polls: %s "
        "in %.1f ms; poll failures %d (target: answered 200, polls untouched): %s\n",
        silent.size(), parked_beside, answered ? "answered 200" : "NOT ANSWERED", ms, poll_failures,
        answered && poll_failures == 0 ? "met" : "MISSED");
  }
}
BENCHMARK(BM_WebChatParkedThreadsAndSilentConnections)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_WebChatPollsUnderLoad(benchmark::State& state) {
  namespace fs = std::filesystem;
  for (auto _ : state) {
    const fs::path dir = bench_dir();
    Setup& s = the_account();
    auto* server =
        static_cast<qv::WebsitePart&>(*s.acc->part(qv::AccountPart::website)).site.server();

    PhaseResult without = phase(s);
    const double p99_without = percentile(without.plain, 0.99);

    const int threads_before = qv::process_thread_count();
    auto polls = std::make_unique<Polls>(s, qv::now_ms());
    for (int i = 0; i < 200 && server->parked_requests() < kCustomers; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::size_t parked = server->parked_requests();
    const int threads_total = qv::process_thread_count();
    // The client side adds its one epoll thread.
    const int threads_waiting = threads_total - threads_before - 1;

    PhaseResult with = phase(s);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the last stores reach their polls
    Delivery dw = check_delivery(with, polls->got());
    const double p99_with = percentile(with.plain, 0.99);
    const double d50 = percentile(dw.us, 0.5), d99 = percentile(dw.us, 0.99);

    // The same again with the engine bridge busy beside it.
    auto opt = qv::bridge_server_options();
    opt.max_connections = 512;
    qv::EngineBridge bridge(opt);
    bridge.start();
    PhaseResult busy = phase(s, static_cast<std::uint16_t>(bridge.port()));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    Delivery db = check_delivery(busy, polls->got());
    const int poll_failures = polls->failures();
    polls.reset();
    bridge.stop();

    static_cast<qv::WebsitePart&>(*s.acc->part(qv::AccountPart::website)).site.stop();
    state.counters["plain_p99_us_without"] = p99_without;
    state.counters["plain_p99_us_with"] = p99_with;
    state.counters["threads_waiting"] = threads_total;
    state.counters["delivery_p50_us"] = d50;
    state.counters["delivery_p99_us"] = d99;

    std::printf(
        "\n%zu polls parked; plain requests: %zu without polls, %zu with; failures %d / %d; "
        "poll failures %d\n",
        parked, without.plain.size(), with.plain.size(), without.failed, with.failed,
        poll_failures);
    std::printf("plain p99: %.0f us with 1,000 polls, %.0f us without: %.2fx (target <= 2x): %s\n",
                p99_with, p99_without, p99_with / p99_without,
                p99_with <= 2 * p99_without ? "met" : "MISSED");
    std::printf(
        "process threads while 1,000 polls wait: %d (%d added by them), %.2f per 10 polls "
        "(target <= 1): %s\n",
        threads_total, threads_waiting, threads_total / 100.0,
        threads_total <= 100 ? "met" : "MISSED");
    std::printf(
        "store to poll answer: p50 %.0f us, p99 %.0f us; %.2fx the plain p99 without "
        "polls (target <= 10x): %s\n",
        d50, d99, d99 / p99_without, d99 <= 10 * p99_without ? "met" : "MISSED");
    std::printf(
        "  of which the store itself (its document save): p50 %.0f us, p99 %.0f us; from "
        "the store's end to the answer: p50 %.0f us, p99 %.0f us\n",
        percentile(with.store, 0.5), percentile(with.store, 0.99), percentile(dw.after_store, 0.5),
        percentile(dw.after_store, 0.99));
    std::printf(
        "%zu messages stored: %d missing, %d more than once, %d to the wrong customer "
        "(target: each exactly once to its customer): %s\n",
        with.stored.size(), dw.missing, dw.duplicated, dw.misdirected, dw.ok() ? "met" : "MISSED");
    std::printf(
        "with 32 bridge senders: %zu bridge requests (p99 %.0f us), %zu plain (p99 %.0f "
        "us); unanswered or refused: bridge %d, plain %d, polls %d; %zu stored: %d "
        "missing, %d more than once, %d misdirected, p99 %.0f us (target: every request answered, "
        "none refused or "
        "timed out): %s\n",
        busy.bridge.size(), percentile(busy.bridge, 0.99), busy.plain.size(),
        percentile(busy.plain, 0.99), busy.bridge_failed, busy.failed, poll_failures,
        busy.stored.size(), db.missing, db.duplicated, db.misdirected, percentile(db.us, 0.99),
        busy.bridge_failed + busy.failed + poll_failures == 0 && db.ok() ? "met" : "MISSED");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}
BENCHMARK(BM_WebChatPollsUnderLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
