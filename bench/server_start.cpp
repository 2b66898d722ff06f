// Server start to the engine's start, for an account with a saved session and
// no optional component installable (the plug-in index refuses, Node.js and the
// engine packages are in place): the real program in server mode, the engine
// script on the real Node.js with the stand-in WhatsApp library.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/process.hpp"
#include "support/engine_stand_in.hpp"
#include "support/test_support.hpp"
#include "targets.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<double> g_engine_ms, g_socket_ms;

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

void BM_ServerStartToEngineStart(benchmark::State& state) {
  qvtest::TempDir tmp;
  const fs::path base = tmp / "app";
  fs::create_directories(base);
  fs::copy_file(QV_EXE, base / "quelvane");
  fs::permissions(base / "quelvane", fs::perms::owner_all);
  if (std::string e = qvtest::install_engine_runtime(base); !e.empty()) {
    state.SkipWithError(e.c_str());
    return;
  }
  const fs::path acc = qvtest::write_one_account(base);
  qvtest::write_file(acc / "auth_info" / "creds.json", "{}");
  qvtest::StandIn stand_in(tmp / "stand-in");
  qvtest::EngineReaper engines{stand_in, base / "whatsapp_bot.js"};
  fs::create_directories(tmp / "bin");
  qv::SpawnOptions opt;
  opt.env_add = {{"STAND_IN_CONTROL", stand_in.dir().string()},
                 {"PATH", (tmp / "bin").string()},
                 {"QV_NODE_DIST_URL", "http://127.0.0.1:9/dist/"},
                 {"QV_PLUGIN_INDEX_URL", "http://127.0.0.1:9/simple/"},
                 {"QEL_KEY_DIR", (tmp / "keys").string()}};
  const std::string started = "Saved session found, auto-starting bot...";
  for (auto _ : state) {
    const std::size_t lines_before =
        count_of(qvtest::read_file(base / "logs" / "system.log"), started);
    std::size_t sockets_before = 0;
    for (const qv::Json& e : stand_in.events()) sockets_before += e.value("ev", "") == "socket";
    const auto t0 = Clock::now();
    auto server = qv::spawn_process({(base / "quelvane").string(), "--server"}, opt);
    if (!server) {
      state.SkipWithError("the server did not start");
      break;
    }
    double engine_ms = -1, socket_ms = -1;
    qvtest::wait_for(
        [&] {
          auto ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          if (engine_ms < 0 &&
              count_of(qvtest::read_file(base / "logs" / "system.log"), started) > lines_before)
            engine_ms = ms;
          std::size_t sockets = 0;
          for (const qv::Json& e : stand_in.events()) sockets += e.value("ev", "") == "socket";
          if (socket_ms < 0 && sockets > sockets_before) socket_ms = ms;
          return engine_ms >= 0 && socket_ms >= 0;
        },
        std::chrono::seconds(20));
    ::kill(server->pid, SIGTERM);
    qv::wait_child(server->pid);
    stand_in.kill_engines(base / "whatsapp_bot.js");
    if (engine_ms < 0 || socket_ms < 0) {
      state.SkipWithError("no engine start (is another copy holding the instance port?)");
      break;
    }
    g_engine_ms.push_back(engine_ms);
    g_socket_ms.push_back(socket_ms);
    state.SetIterationTime(engine_ms / 1000.0);
  }
}
BENCHMARK(BM_ServerStartToEngineStart)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  if (!g_engine_ms.empty()) {
    std::printf(
        "\nserver start to the engine's start (%zu starts): p50 %.0f ms, p90 %.0f ms, max %.0f "
        "ms\n",
        g_engine_ms.size(), percentile(g_engine_ms, 0.5), percentile(g_engine_ms, 0.9),
        percentile(g_engine_ms, 1.0));
    std::printf("server start to the engine's socket on the library: p50 %.0f ms, p90 %.0f ms\n",
                percentile(g_socket_ms, 0.5), percentile(g_socket_ms, 0.9));
    const double p90 = percentile(g_engine_ms, 0.9) / 1000.0;
    qvbench::print_target("server start to engine start, p90 (s, small document)", p90,
                          "< 0.5 + the document's load", p90 < 0.5);
  }
  benchmark::Shutdown();
  return 0;
}
