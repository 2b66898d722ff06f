// The Connection and Overview pages on an installation of 5 numbers, one of
// them holding 20,000 members: a Connection tick and an Overview refresh, each
// beside one snapshot of that number's document.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <memory>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "collector.hpp"
#include "engine/engine_manager.hpp"
#include "gui/tabs/connection_tab.hpp"
#include "gui/tabs/overview_tab.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window_probe.hpp"
#include "offscreen.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "support/accounts.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"
#include "targets.hpp"
#include "text/languages.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/website.hpp"

namespace {

using qv::Json;

struct Install : qvbench::WindowInstall {
  Install() {
    for (int i = 2; i <= 5; ++i) (void)qv::ACCOUNTS().add("Number " + std::to_string(i));
    for (const auto& a : qv::ACCOUNTS().all())
      a->db().tx([](Json& d) { d["settings"]["business_topic"] = "own"; });
    qv::ACCOUNTS().get("a1")->db().tx([](Json& d) {
      Json users = Json::array();
      for (int i = 0; i < 20000; ++i)
        users.push_back({{"mobile_number", "92300" + std::to_string(1000000 + i)},
                         {"name", "Member " + std::to_string(i)},
                         {"registered_at", "18/12/2026 09:00:00 AM"},
                         {"credits", i % 50}});
      d["registered_users"] = std::move(users);
    });
    open_window();
  }
  qv::ConnectionTab* conn() {
    return dynamic_cast<qv::ConnectionTab*>(window_parts(win()).pages[1]);
  }
  qv::OverviewTab* overview() {
    return dynamic_cast<qv::OverviewTab*>(window_parts(win()).pages[0]);
  }
};

Install& install() {
  static Install* i = new Install();  // kept: worker threads may outlive main
  return *i;
}

void BM_Snapshot(benchmark::State& state) {
  qv::ACCOUNTS().select("a1");
  for (auto _ : state) benchmark::DoNotOptimize(qv::DB().snapshot());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

void connection_tick(benchmark::State& state, const char* id) {
  qv::ACCOUNTS().select(id);
  Install& in = install();
  for (auto _ : state) in.conn()->tick(in.win()->status());
}
void BM_ConnectionTickBig(benchmark::State& state) { connection_tick(state, "a1"); }
void BM_ConnectionTickEmpty(benchmark::State& state) { connection_tick(state, "a2"); }
BENCHMARK(BM_ConnectionTickBig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConnectionTickEmpty)->Unit(benchmark::kMicrosecond);

void BM_OverviewRefreshBig(benchmark::State& state) {
  qv::ACCOUNTS().select("a1");
  Install& in = install();
  for (auto _ : state) in.overview()->refresh();
}
BENCHMARK(BM_OverviewRefreshBig)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qvbench::run_offscreen(
      argc, argv, [] { install(); },
      [](const qvbench::Collector& c) {
        const double snap = qvbench::find(c.ns, "BM_Snapshot");
        const double big = qvbench::find(c.ns, "BM_ConnectionTickBig");
        const double empty = qvbench::find(c.ns, "BM_ConnectionTickEmpty");
        const double refresh = qvbench::find(c.ns, "BM_OverviewRefreshBig");
        if (snap > 0 && big > 0 && empty > 0 && refresh > 0) {
          qvbench::print_target("Connection tick / one snapshot (20,000 members)", big / snap,
                                "<= 0.05", big / snap <= 0.05);
          // Both ticks read statuses only; 1.5 allows for timer noise on a shared machine.
          qvbench::print_target("Connection tick, big / empty number", big / empty,
                                "<= 1.5 (no slower)", big / empty <= 1.5);
          qvbench::print_target("Overview refresh / one snapshot (20,000 members)", refresh / snap,
                                "<= 1.5", refresh / snap <= 1.5);
        }
      });
}
