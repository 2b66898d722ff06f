// The engine bridge under load: a fake engine posts "menu" messages over keep-alive
// connections to /internal/incoming, every message from a new customer, answered
// by the accounts' real bot, with 8 and 32 senders, on accounts of 2,000, 20,000
// and 100,000 members; messages per second and percentiles pooled over every
// message of a run (not an average of each sender's own).
//
// Then the same traffic for QV_BENCH_SECONDS (45 by default) on a fresh 20,000-
// member account: every new customer leaves a pending verification, and the p99
// of the last 10 seconds is compared with the first 10.
//
// Beside it, to tell the parts apart (bot-free rows: a stand-in bot answers with
// a fixed text):
// - BM_BotFree_BridgeOnly: group ids, so no document work at all: what the
//   server and the frame cost;
// - BM_BotFree_WithIdentity: the bridge's identity transaction, the bot left out;
// - BM_DocumentSave: one transaction that reaches the members (as identity
//   resolution does for every message) and its save, with 1 and 8 writers;
// - BM_AppendLoop: one thread appending 1 KB records and syncing each, on the
//   same disk.
//
// And the bridge's p99 with 32 senders on the 20,000-member account while five
// admin panels (one of them in the background) poll its state as shell.js does,
// against the same traffic without them, in alternating phases.
#include "engine/bridge.hpp"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "panel_poll.hpp"
#include "support/accounts.hpp"
#include "support/raw_http.hpp"
#include "targets.hpp"
#include "web/admin/admin_api.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/website.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;

struct World {
  std::unique_ptr<qv::EngineBridge> bridge;
  std::shared_ptr<qv::Account> small, large, huge;  // 2,000, 20,000 and 100,000 members
  std::shared_ptr<qv::Account> growth;              // 20,000 members, for the long run only

  const qv::Account& of(std::int64_t members) const {
    return members == 2000 ? *small : members == 20000 ? *large : *huge;
  }
};

void add_members(qv::Account& acc, int n) {
  acc.db().tx([n](Json& d) {
    Json& users = d["registered_users"];
    for (int i = 0; i < n; ++i) {
      std::string phone = "9230" + std::to_string(10000000 + i);
      users.push_back({{"jid", phone + "@s.whatsapp.net"},
                       {"name", "Member " + std::to_string(i)},
                       {"mobile_number", phone},
                       {"credits", 100},
                       {"registered", "01/03/2025 10:00:00 AM"}});
    }
  });
}

// A data folder in /tmp with two accounts and a bridge; built once, never torn down
// (the bridge's threads may still be finishing when the program ends).
World& world() {
  static World* w = [] {
    char tmpl[] = "/tmp/qvbench-bridge-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    fs::path dir = tmpl;
    ::setenv("QEL_KEY_DIR", (dir / "keys").c_str(), 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    qvtest::load_program_accounts(
        dir, {qv::register_engine_part, qv::register_bot_part, qv::register_website_part});
    for (const char* name : {"Large", "Huge", "Growth"})
      if (!qv::ACCOUNTS().add(name).ok) std::abort();
    auto* out = new World;
    out->small = qv::ACCOUNTS().get("a1");
    out->large = qv::ACCOUNTS().get("a2");
    out->huge = qv::ACCOUNTS().get("a3");
    out->growth = qv::ACCOUNTS().get("a4");
    add_members(*out->small, 2000);
    add_members(*out->large, 20000);
    add_members(*out->huge, 100000);
    add_members(*out->growth, 20000);
    auto opt = qv::bridge_server_options();
    opt.max_connections = 512;
    out->bridge = std::make_unique<qv::EngineBridge>(opt);
    out->bridge->start();
    return out;
  }();
  return *w;
}

int connect_bridge() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval tv{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(world().bridge->port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends one request and reads its whole answer; the status, or 0 when the connection failed.
int round_trip(int fd, const std::string& request, std::string& buf) {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return 0;
  buf.clear();
  std::size_t need = std::string::npos;
  char tmp[16384];
  while (need == std::string::npos || buf.size() < need) {
    ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0) return 0;
    buf.append(tmp, static_cast<std::size_t>(n));
    if (need == std::string::npos) {
      auto end = buf.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      auto cl = buf.find("Content-Length: ");
      if (cl == std::string::npos || cl > end) return 0;
      need = end + 4 + std::stoul(buf.substr(cl + 16));
    }
  }
  return std::stoi(buf.substr(9, 3));
}

std::atomic<long> g_customer{0};

std::string incoming_request(const qv::Account& acc, const std::string& jid) {
  std::string body = Json{{"jid", jid}, {"text", "menu"}, {"push_name", "Customer"}}.dump();
  return "POST /internal/incoming HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Engine-Token: " + acc.token() +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string new_customer(const std::string& server) {
  return "9231" + std::to_string(10000000 + g_customer++) + server;
}

// Every message's time of one run, pooled over its senders. The library runs a
// benchmark several times while it sizes the run; only the largest is kept.
struct Pool {
  std::mutex mu;
  std::map<std::string, std::pair<std::int64_t, std::vector<double>>> runs;

  void add(const std::string& key, std::int64_t round, const std::vector<double>& ms) {
    std::lock_guard lock(mu);
    auto& r = runs[key];
    if (round > r.first) {
      r.first = round;
      r.second.clear();
    }
    if (round == r.first) r.second.insert(r.second.end(), ms.begin(), ms.end());
  }
  // The p-th percentile (0..1) of the run `key`, ms; 0 when there is none.
  double percentile(const std::string& key, double p) {
    std::lock_guard lock(mu);
    auto it = runs.find(key);
    if (it == runs.end() || it->second.second.empty()) return 0;
    std::vector<double>& v = it->second.second;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
  }
};
Pool g_pool;

std::string run_key(const char* what, std::int64_t members, int threads) {
  return std::string(what) + "/" + std::to_string(members) + "/" + std::to_string(threads);
}

// One sender: a keep-alive connection posting messages of new customers.
void run_sender(benchmark::State& state, const qv::Account& acc, const std::string& server,
                const std::string& key) {
  int fd = connect_bridge();
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  std::string buf;
  std::vector<double> ms;
  ms.reserve(1 << 14);
  for (auto _ : state) {
    std::string req = incoming_request(acc, new_customer(server));
    auto t0 = std::chrono::steady_clock::now();
    if (const int status = round_trip(fd, req, buf); status != 200) {
      const std::string why = "request failed: status " + std::to_string(status) + " " +
                              buf.substr(0, std::min<std::size_t>(buf.size(), 300));
      state.SkipWithError(why.c_str());
      break;
    }
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
  g_pool.add(key, static_cast<std::int64_t>(state.max_iterations), ms);
}

// 2,000, 20,000 and 100,000 members, each with 8 and 32 senders.
void members_and_senders(benchmark::internal::Benchmark* b) {
  b->ArgName("members")->Arg(2000)->Arg(20000)->Arg(100000)->Threads(8)->Threads(32);
  b->UseRealTime()->MinTime(2.0);
}

void BM_MenuMessages(benchmark::State& state) {
  World& w = world();
  if (state.thread_index() == 0) qv::set_bridge_bot({});  // the accounts' own bot engines
  run_sender(state, w.of(state.range(0)), "@s.whatsapp.net",
             run_key("menu", state.range(0), state.threads()));
}
BENCHMARK(BM_MenuMessages)->Apply(members_and_senders);

// Answers every message with one fixed text, touching no document.
void install_fixed_bot() {
  qv::BridgeBot bot;
  bot.handle_incoming = [](const std::string& jid, const std::string&, const std::string&,
                           const std::string&, double) {
    Json a = {{"type", "send"}, {"jid", jid}, {"text", "Menu"}, {"typing", 1}};
    return Json{{"mark_read", true}, {"actions", Json::array({a})}};
  };
  qv::set_bridge_bot(bot);
}

void BM_BotFree_BridgeOnly(benchmark::State& state) {
  World& w = world();
  if (state.thread_index() == 0) install_fixed_bot();
  run_sender(state, *w.large, "@g.us",
             run_key("bridge-only", 20000, state.threads()));  // group ids skip identity resolution
}
BENCHMARK(BM_BotFree_BridgeOnly)->Threads(32)->UseRealTime()->MinTime(2.0);

// The bridge with its identity transaction, the bot left out.
void BM_BotFree_WithIdentity(benchmark::State& state) {
  World& w = world();
  if (state.thread_index() == 0) install_fixed_bot();
  run_sender(state, w.of(state.range(0)), "@s.whatsapp.net",
             run_key("identity", state.range(0), state.threads()));
}
BENCHMARK(BM_BotFree_WithIdentity)
    ->ArgName("members")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->Threads(32)
    ->UseRealTime()
    ->MinTime(2.0);

// 32 senders of new customers' messages to `acc` until `end`, each on a
// keep-alive connection of its own: every message's (seconds after `start` it was
// sent, ms it took) goes to seen[sender]. The threads join the caller's.
using Clock = std::chrono::steady_clock;
void start_senders(const qv::Account& acc, Clock::time_point start, Clock::time_point end,
                   std::vector<std::vector<std::pair<double, double>>>& seen,
                   std::atomic<bool>& failed, std::vector<std::thread>& threads) {
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t, start, end] {
      int fd = connect_bridge();
      if (fd < 0) {
        failed = true;
        return;
      }
      std::string buf;
      while (Clock::now() < end) {
        std::string req = incoming_request(acc, new_customer("@s.whatsapp.net"));
        const auto t0 = Clock::now();
        if (round_trip(fd, req, buf) != 200) {
          failed = true;
          break;
        }
        const auto t1 = Clock::now();
        seen[t].emplace_back(std::chrono::duration<double>(t0 - start).count(),
                             std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      ::close(fd);
    });
}

// The p-th percentile (0..1) of `v`; 0 for none.
double percentile_of(std::vector<double>& v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// New customers for a while on a fresh account, with the real bot: the p99 and
// rate of the first and the last 10 seconds.
struct Growth {
  double seconds = 0, first_p99 = 0, last_p99 = 0, first_rate = 0, last_rate = 0;
  long messages = 0;
};
Growth g_growth;

void BM_NewCustomersOverTime(benchmark::State& state) {
  World& w = world();
  qv::set_bridge_bot({});
  const char* env = std::getenv("QV_BENCH_SECONDS");
  const double seconds = env && std::atof(env) >= 20 ? std::atof(env) : 45;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::vector<std::pair<double, double>>> seen(32);  // (second sent, ms)
    std::atomic<bool> failed{false};
    std::vector<std::thread> senders;
    start_senders(*w.growth, start, end, seen, failed, senders);
    for (auto& s : senders) s.join();
    if (failed) {
      state.SkipWithError("request failed");
      break;
    }
    std::vector<double> first, last;
    long all = 0;
    for (const auto& v : seen)
      for (const auto& [at, ms] : v) {
        ++all;
        if (at < 10) first.push_back(ms);
        if (at >= seconds - 10) last.push_back(ms);
      }
    g_growth = {seconds,
                percentile_of(first, 0.99),
                percentile_of(last, 0.99),
                static_cast<double>(first.size()) / 10,
                static_cast<double>(last.size()) / 10,
                all};
    state.counters["messages"] = static_cast<double>(all);
  }
}
BENCHMARK(BM_NewCustomersOverTime)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// ---- five admin panels open while customers write ------------------------------

// The 20,000-member account's website with its admin panel, and five signed-in
// sessions.
struct PanelSite {
  std::uint16_t port = 0;
  std::vector<std::string> cookies;
};

PanelSite& panel_site() {
  static PanelSite* p = [] {
    World& w = world();
    auto* out = new PanelSite;
    qvbench::open_admin_panel();
    w.large->db().tx([](Json& d) {
      d["settings"]["web_enabled"] = true;
      d["settings"]["web_admin_enabled"] = true;
      d["settings"]["web_port"] = 0;
    });
    auto& site = static_cast<qv::WebsitePart&>(*w.large->part(qv::AccountPart::website)).site;
    (void)site.start();
    out->port = static_cast<std::uint16_t>(site.port());
    for (int i = 0; i < 5; ++i)
      out->cookies.push_back("qel_admin=" + qvbench::admin_sign_in(out->port).first);
    return out;
  }();
  return *p;
}

// One poll of panel `k`; false when it failed.
bool panel_poll(std::size_t k, qvbench::Held& held) {
  PanelSite& site = panel_site();
  qvtest::RawHttpClient c(site.port);
  auto r =
      c.request("GET /admin/api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + site.cookies[k] +
                "\r\n" + held.header() + "Accept-Encoding: gzip\r\n\r\n");
  if (!r || r->status != 200) return false;
  return held.take(r->header("Content-Encoding") ? qvbench::inflated(r->body) : r->body);
}

struct PanelLoad {
  double seconds = 0, without_p99 = 0, with_p99 = 0, without_p50 = 0, with_p50 = 0;
  long without_n = 0, with_n = 0, polls = 0;
  bool failed = false;
};
PanelLoad g_panels;

// Eight phases of 10 s, twice without, with, with, without the panels, so the
// account's growth through the run weighs on both sides alike and one slow spell
// of the machine does not decide a p99; each message a new customer's.
void BM_MenuMessagesWithPanels(benchmark::State& state) {
  World& w = world();
  qv::set_bridge_bot({});
  PanelSite& site = panel_site();
  const char* env = std::getenv("QV_BENCH_PANEL_SECONDS");
  const double phase = env && std::atof(env) >= 8 ? std::atof(env) / 8 : 10;
  for (auto _ : state) {
    std::vector<double> without, with;
    std::atomic<bool> failed{false};
    std::atomic<long> polls{0};
    std::vector<qvbench::Held> held(site.cookies.size());
    for (int ph = 0; ph < 8; ++ph) {
      const bool panels = ph % 4 == 1 || ph % 4 == 2;
      // The panels' pages are open before the phase: their first whole state is in.
      if (panels)
        for (std::size_t k = 0; k < held.size(); ++k)
          if (!panel_poll(k, held[k])) failed = true;
      const auto start = Clock::now();
      const auto end =
          start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(phase));
      std::vector<std::vector<std::pair<double, double>>> seen(32);
      std::vector<std::thread> threads;
      start_senders(*w.large, start, end, seen, failed, threads);
      if (panels)
        for (std::size_t k = 0; k < held.size(); ++k)
          threads.emplace_back([&, k] {
            // Every 3 s; the one in the background once a minute (every 20th), as
            // shell.js asks while the page is hidden.
            for (int tick = 1;; ++tick) {
              std::this_thread::sleep_until(start + std::chrono::milliseconds(3000 * tick));
              if (Clock::now() >= end) break;
              if (k == 0 && tick % 20 != 0) continue;
              if (!panel_poll(k, held[k])) failed = true;
              ++polls;
            }
          });
      for (auto& t : threads) t.join();
      for (const auto& v : seen)
        for (const auto& [at, ms] : v) (panels ? with : without).push_back(ms);
    }
    g_panels = {phase * 8,
                percentile_of(without, 0.99),
                percentile_of(with, 0.99),
                percentile_of(without, 0.5),
                percentile_of(with, 0.5),
                static_cast<long>(without.size()),
                static_cast<long>(with.size()),
                polls.load(),
                failed.load()};
    if (failed) state.SkipWithError("a request failed");
  }
}
BENCHMARK(BM_MenuMessagesWithPanels)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_DocumentSave(benchmark::State& state) {
  World& w = world();
  qv::Account& acc = state.range(0) == 2000 ? *w.small : *w.large;
  for (auto _ : state) {
    acc.db().tx([](Json& d) {
      auto users = d.find("registered_users");  // reached for writing, as identity does
      benchmark::DoNotOptimize(users->size());
    });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DocumentSave)
    ->ArgName("members")
    ->Arg(2000)
    ->Arg(20000)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

void BM_AppendLoop(benchmark::State& state) {
  qvbench::append_and_sync_loop(state, world().large->db().path().parent_path() / "append.log");
}
BENCHMARK(BM_AppendLoop)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  auto rate = [&](const char* bench, std::int64_t members, int threads) {
    const std::string m = "members:" + std::to_string(members) + "/";
    const std::string t = "threads:" + std::to_string(threads);
    return c.counter(c.name_with({bench, m, t}), "items_per_second");
  };
  const double loop = c.counter("BM_AppendLoop", "items_per_second");
  const double append_ms = loop > 0 ? 1000.0 / loop : 0;
  std::printf("\nappend + sync loop: %.0f per second (%.3f ms each)\n", loop, append_ms);
  std::printf("\nThe real bot, new customer per message (percentiles pooled over all messages):\n");
  for (std::int64_t members : {2000, 20000, 100000})
    for (int threads : {8, 32}) {
      const std::string key = run_key("menu", members, threads);
      std::printf("  %6lld members, %2d senders: %6.0f msg/s, p50 %.1f ms, p99 %.1f ms\n",
                  static_cast<long long>(members), threads,
                  rate("BM_MenuMessages/", members, threads), g_pool.percentile(key, 0.5),
                  g_pool.percentile(key, 0.99));
    }
  std::printf("Bot-free rows (a stand-in bot answers with a fixed text), 32 senders:\n");
  std::printf("  bridge only (group ids, no document): %.0f msg/s, p99 %.1f ms\n",
              c.counter(c.name_with({"BM_BotFree_BridgeOnly/", "threads:32"}), "items_per_second"),
              g_pool.percentile(run_key("bridge-only", 20000, 32), 0.99));
  for (std::int64_t members : {2000, 20000, 100000})
    std::printf("  with identity, %6lld members: %.0f msg/s, p99 %.1f ms\n",
                static_cast<long long>(members), rate("BM_BotFree_WithIdentity/", members, 32),
                g_pool.percentile(run_key("identity", members, 32), 0.99));
  std::printf("\n");
  for (std::int64_t members : {20000, 100000}) {
    const double r = rate("BM_MenuMessages/", members, 32);
    const double p = g_pool.percentile(run_key("menu", members, 32), 0.99);
    const std::string m = std::to_string(members);
    if (r > 0)
      qvbench::print_target(("real bot, 32 senders, " + m + " members: msg/s").c_str(), r,
                            ">= 1000", r >= 1000);
    if (p > 0)
      qvbench::print_target(("real bot, 32 senders, " + m + " members: pooled p99 ms").c_str(), p,
                            "< 50", p < 50);
  }
  const double p_small = g_pool.percentile(run_key("menu", 2000, 32), 0.99);
  const double p_huge = g_pool.percentile(run_key("menu", 100000, 32), 0.99);
  if (p_small > 0 && p_huge > 0)
    qvbench::print_target("real bot, 32 senders: p99 100,000 / 2,000 members", p_huge / p_small,
                          "<= 1.5", p_huge <= 1.5 * p_small);
  if (g_growth.messages > 0) {
    std::printf(
        "%.0f s of new customers on a fresh 20,000-member account, 32 senders: %ld "
        "messages; first 10 s %.0f msg/s p99 %.1f ms, last 10 s %.0f msg/s p99 %.1f ms\n",
        g_growth.seconds, g_growth.messages, g_growth.first_rate, g_growth.first_p99,
        g_growth.last_rate, g_growth.last_p99);
    if (g_growth.first_p99 > 0)
      qvbench::print_target("p99 of the last 10 s / the first 10 s",
                            g_growth.last_p99 / g_growth.first_p99, "<= 1.3",
                            g_growth.last_p99 <= 1.3 * g_growth.first_p99);
  }
  if (g_panels.without_n > 0 && g_panels.with_n > 0) {
    std::printf(
        "%.0f s of new customers on the 20,000-member account, 32 senders, in eight "
        "phases: without panels %ld messages p50 %.1f ms p99 %.1f ms; with five panels "
        "(%ld polls) %ld messages p50 %.1f ms p99 %.1f ms\n",
        g_panels.seconds, g_panels.without_n, g_panels.without_p50, g_panels.without_p99,
        g_panels.polls, g_panels.with_n, g_panels.with_p50, g_panels.with_p99);
    if (g_panels.without_p99 > 0)
      qvbench::print_target("p99 with five panels polling / without",
                            g_panels.with_p99 / g_panels.without_p99, "<= 1.2",
                            g_panels.with_p99 <= 1.2 * g_panels.without_p99);
  }
  // The earlier targets, kept for comparison.
  const double large32 = rate("BM_MenuMessages/", 20000, 32);
  const double large8 = rate("BM_MenuMessages/", 20000, 8);
  const double small32 = rate("BM_MenuMessages/", 2000, 32);
  if (large32 > 0 && small32 > 0)
    qvbench::print_target("20,000 / 2,000 members, 32 senders", large32 / small32, ">= 0.8",
                          large32 >= 0.8 * small32);
  if (large32 > 0 && large8 > 0)
    qvbench::print_target("20,000 members: 32 / 8 senders", large32 / large8, ">= 1",
                          large32 >= large8);
  benchmark::Shutdown();
  return 0;
}
