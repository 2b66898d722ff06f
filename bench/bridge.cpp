// The engine bridge under load: a fake engine posts "menu" messages over keep-alive
// connections to /internal/incoming, every message from a new customer, with 1, 8
// and 32 senders, on an account of 2,000 members and one of 20,000; messages per
// second and the 99th-percentile latency.
//
// Beside it, to tell the parts apart on the large account:
// - BM_BridgeOnly: the same requests answered by a stand-in bot for group chats
//   (no document work at all): what the server and the frame cost;
// - BM_DocumentSave: one transaction that reaches the members (as identity
//   resolution does for every message) and its save, with 1 and 8 writers;
// - BM_AppendLoop: one thread appending 1 KB records and syncing each, on the
//   same disk: the floor the targets printed at the end are measured against.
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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/accounts.hpp"
#include "targets.hpp"

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "bot/brain.hpp"
#include "core/paths.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;

struct World {
  std::unique_ptr<qv::EngineBridge> bridge;
  std::shared_ptr<qv::Account> small, large;  // 2,000 and 20,000 members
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
    qvtest::load_program_accounts(dir, {qv::register_engine_part, qv::register_bot_part});
    if (!qv::ACCOUNTS().add("Large").ok) std::abort();
    auto* out = new World;
    out->small = qv::ACCOUNTS().get("a1");
    out->large = qv::ACCOUNTS().get("a2");
    add_members(*out->small, 2000);
    add_members(*out->large, 20000);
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

// One sender: a keep-alive connection posting messages of new customers.
void run_sender(benchmark::State& state, const qv::Account& acc, const std::string& server) {
  int fd = connect_bridge();
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  std::string buf;
  std::vector<double> ms;
  ms.reserve(1 << 14);
  for (auto _ : state) {
    std::string jid = "9231" + std::to_string(10000000 + g_customer++) + server;
    std::string req = incoming_request(acc, jid);
    auto t0 = std::chrono::steady_clock::now();
    if (round_trip(fd, req, buf) != 200) {
      state.SkipWithError("request failed");
      break;
    }
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] =
        benchmark::Counter(ms[ms.size() * 99 / 100], benchmark::Counter::kAvgThreads);
  }
}

// 2,000 and 20,000 members, each with 1, 8 and 32 senders.
void members_and_senders(benchmark::internal::Benchmark* b) {
  b->ArgName("members")->Arg(2000)->Arg(20000)->Threads(1)->Threads(8)->Threads(32);
  b->UseRealTime()->MinTime(2.0);
}

void BM_MenuMessages(benchmark::State& state) {
  World& w = world();
  if (state.thread_index() == 0) qv::set_bridge_bot({});  // the accounts' own bot engines
  const qv::Account& acc = state.range(0) == 2000 ? *w.small : *w.large;
  run_sender(state, acc, "@s.whatsapp.net");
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

void BM_BridgeOnly(benchmark::State& state) {
  World& w = world();
  if (state.thread_index() == 0) install_fixed_bot();
  run_sender(state, *w.large, "@g.us");  // group ids skip identity resolution
}
BENCHMARK(BM_BridgeOnly)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(2.0);

// The bridge with its identity transaction, the bot left out.
void BM_BridgeWithIdentity(benchmark::State& state) {
  World& w = world();
  if (state.thread_index() == 0) install_fixed_bot();
  run_sender(state, state.range(0) == 2000 ? *w.small : *w.large, "@s.whatsapp.net");
}
BENCHMARK(BM_BridgeWithIdentity)->Apply(members_and_senders);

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
  auto rate = [&](const char* members, const char* threads) {
    return c.counter(c.name_with({"BM_MenuMessages/", members, threads}), "items_per_second");
  };
  auto p99 = [&](const char* members, const char* threads) {
    return c.counter(c.name_with({"BM_MenuMessages/", members, threads}), "p99_ms");
  };
  const double loop = c.counter("BM_AppendLoop", "items_per_second");
  const double large32 = rate("members:20000/", "threads:32"), large8 = rate("members:20000/", "threads:8");
  const double small32 = rate("members:2000/", "threads:32");
  const double append_ms = loop > 0 ? 1000.0 / loop : 0;
  std::printf("\nappend + sync loop: %.0f per second (%.3f ms each)\n", loop, append_ms);
  std::printf("messages per second, 32 senders: %.0f on 20,000 members, %.0f on 2,000; 8 senders on 20,000: %.0f\n",
              large32, small32, large8);
  if (large32 > 0 && small32 > 0)
    qvbench::print_target("20,000 / 2,000 members, 32 senders", large32 / small32, ">= 0.8",
                          large32 >= 0.8 * small32);
  if (large32 > 0 && large8 > 0)
    qvbench::print_target("20,000 members: 32 / 8 senders", large32 / large8, ">= 1",
                          large32 >= large8);
  if (large32 > 0 && loop > 0)
    qvbench::print_target("20,000 members, 32 senders / append loop", large32 / loop, ">= 0.3",
                          large32 >= 0.3 * loop);
  for (const char* members : {"members:2000/", "members:20000/"}) {
    const double p = p99(members, "threads:32");
    if (p > 0 && append_ms > 0) {
      std::string what = std::string("32-sender p99 / one append, ") + members;
      qvbench::print_target(what.c_str(), p / append_ms, "<= 150", p <= 150 * append_ms);
    }
  }
  benchmark::Shutdown();
  return 0;
}
