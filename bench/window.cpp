// The desktop window over a busy shop's account (store_document.hpp: 20,000
// members, 600 rules, 3,000 orders), the Overview page current, offscreen:
// building and first showing the window, and its one-second tick without and
// with the Overview refresh, each against one snapshot of the same document.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "collector.hpp"
#include "engine/engine_manager.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window_probe.hpp"
#include "records/settings_lookup.hpp"
#include "store_document.hpp"
#include "support/accounts.hpp"
#include "targets.hpp"

namespace {

using namespace qvbench;

qv::AppController* g_ctrl = nullptr;
qv::PasswordVault* g_vault = nullptr;

void setup_program() {
  static bool done = false;
  if (done) return;
  done = true;
  const fs::path root = bench_dir() / "app";
  setenv("QEL_KEY_DIR", (root / "keys").c_str(), 1);
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
  qv::set_app_setting_reader(
      [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
  qvtest::load_program_accounts(root, {qv::register_engine_part, qv::register_bot_part});
  qv::ACCOUNTS().get("a1")->db().replace_all(document());
  (void)qv::ACCOUNTS().add("Empty");
  qv::PasswordVault::set_iter(1000);
  g_vault = new qv::PasswordVault();
  qv::set_vault(g_vault);
  (void)g_vault->setup_master("boss", "secret12", "secret12");
  qv::window_hooks().tray_available = [] { return false; };
  g_ctrl = new qv::AppController(qApp);
  g_ctrl->locked = false;
  qv::CURRENT_USER().set(*g_vault->get("boss"));
}

void close_window() {
  if (g_ctrl->window) g_ctrl->window->dispose();
  g_ctrl->window = nullptr;
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Snapshot(benchmark::State& state) {
  setup_program();
  qv::Database& db = qv::ACCOUNTS().get("a1")->db();
  for (auto _ : state) benchmark::DoNotOptimize(db.snapshot());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building and first showing the window; arg 1: the busy account, 0: the empty one.
void BM_BuildWindow(benchmark::State& state) {
  setup_program();
  qv::ACCOUNTS().select(state.range(0) ? "a1" : "a2");
  for (auto _ : state) {
    qv::MainWindow* w = g_ctrl->show_window();
    QApplication::processEvents();
    benchmark::DoNotOptimize(w);
    state.PauseTiming();
    close_window();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tick of the busy account's window; arg 1: only ticks with the Overview
// refresh (every 4th), 0: only the others.
void BM_Tick(benchmark::State& state) {
  setup_program();
  qv::ACCOUNTS().select("a1");
  qv::MainWindow* w = g_ctrl->show_window();
  window_parts(w).tabs->setCurrentIndex(0);
  const bool with_refresh = state.range(0) != 0;
  for (auto _ : state) {
    double took = 0;
    for (;;) {
      QElapsedTimer t;
      t.start();
      w->tick();
      took = static_cast<double>(t.nsecsElapsed()) / 1e9;
      if ((window_parts(w).ticks % 4 == 0) == with_refresh) break;
    }
    state.SetIterationTime(took);
  }
  close_window();
}
BENCHMARK(BM_Tick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  const double snap = c.time("BM_Snapshot");
  const double empty = c.time("BM_BuildWindow/0");
  const double busy = c.time("BM_BuildWindow/1");
  const double plain = c.time("BM_Tick/0");
  const double overview = c.time("BM_Tick/1");
  if (snap > 0) {
    std::printf("snapshot of the busy document: %.2f ms\n", snap / 1e6);
    qvbench::print_target("window build+show, busy minus empty account, in snapshots",
                          (busy - empty) / snap, "<= 2", busy - empty <= 2 * snap);
    qvbench::print_target("tick without the Overview refresh, in snapshots", plain / snap,
                          "<= 0.05", plain <= snap / 20);
    qvbench::print_target("tick with the Overview refresh, in snapshots", overview / snap, "<= 2",
                          overview <= 2 * snap);
  }
  benchmark::Shutdown();
  std::fflush(stdout);
  std::_Exit(0);  // account threads may still run
}
