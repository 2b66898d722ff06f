// The rule editor page on an account of 3,000 rules in chains eight levels deep:
// a refresh (tree walk and table) and the load of one rule into the form (with
// its parent list), each beside one snapshot of that document.
#include "gui/tabs/rules_tab.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <memory>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "engine/engine_manager.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window_probe.hpp"
#include "offscreen.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "support/accounts.hpp"
#include "support/test_support.hpp"
#include "targets.hpp"
#include "text/languages.hpp"

namespace {

using qv::Json;

constexpr int RULES = 3000, DEPTH = 8;

struct Install : qvbench::WindowInstall {
  Install() {
    qv::ACCOUNTS().get("a1")->db().tx([](Json& d) {
      d["settings"]["business_topic"] = "own";
      Json faqs = Json::array();
      for (int i = 0; i < RULES; ++i) {
        const std::string parent = i % DEPTH == 0 ? "" : "r" + std::to_string(i - 1);
        faqs.push_back({{"id", "r" + std::to_string(i)},
                        {"question", "Rule " + std::to_string(i)},
                        {"answer", "Answer"},
                        {"parent", parent},
                        {"source", i % 3 == 0 ? "get" : "text"},
                        {"target_url", i % 3 == 0 ? "https://h/{query}" : ""}});
      }
      d["faqs"] = std::move(faqs);
    });
    open_window();
    page()->refresh();
  }
  qv::RulesTab* page() { return dynamic_cast<qv::RulesTab*>(window_parts(ctrl->window).pages[4]); }
};

Install& install() {
  static Install* i = new Install();  // kept: worker threads may outlive main
  return *i;
}

void BM_Snapshot(benchmark::State& state) {
  install();
  for (auto _ : state) benchmark::DoNotOptimize(qv::DB().snapshot());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

void BM_RulesRefresh(benchmark::State& state) {
  Install& in = install();
  for (auto _ : state) in.page()->refresh();
}
BENCHMARK(BM_RulesRefresh)->Unit(benchmark::kMicrosecond);

void BM_RulesLoadSelected(benchmark::State& state) {
  Install& in = install();
  qv::RulesTab* p = in.page();
  p->refresh();
  // A rule half way down a chain: its branch is left out of the parent list.
  const int row = RULES / 2 + DEPTH / 2;
  p->table->setCurrentIndex(p->table->model()->index(row, 0));
  for (auto _ : state) p->load_selected();
}
BENCHMARK(BM_RulesLoadSelected)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return qvbench::run_offscreen(
      argc, argv, [] { install(); },
      [](const qvbench::Collector& c) {
        const double snap = qvbench::find(c.ns, "BM_Snapshot");
        const double refresh = qvbench::find(c.ns, "BM_RulesRefresh");
        const double load = qvbench::find(c.ns, "BM_RulesLoadSelected");
        if (snap > 0 && refresh > 0 && load > 0) {
          qvbench::print_target("Rules refresh / one snapshot (3,000 rules, 8 deep)",
                                refresh / snap, "<= 1", refresh / snap <= 1);
          qvbench::print_target("Rule load with parent list / one snapshot", load / snap, "<= 1",
                                load / snap <= 1);
        }
      });
}
