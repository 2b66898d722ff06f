// MySQL rule lookups against a loopback MariaDB server of the benchmark's own
// (started in a temporary folder), on a 10,000-row table with an indexed key
// column. Ends with the targets as ratios measured in this run:
//   one lookup (column list and SELECT, each on a fresh connection) at most 2.5x
//   one bare connect, SELECT 1 and close;
//   8 threads give at least 5x the lookups per second of one thread.
#include <mysql.h>

#include <atomic>
#include <cstdio>

#include "base/json.hpp"
#include "collector.hpp"
#include "rules/mysql_service.hpp"
#include "support/mariadb_server.hpp"

namespace {

using qv::Json;

constexpr int kRows = 10000;

struct World {
  qv::MySqlConfig cfg;
  Json rule;
  World() {
    const qvtest::MariaDb& db = qvtest::test_mariadb();
    qvtest::MariaDbRoot(db.socket())
        .sql(
            "CREATE TABLE shop.big (id INT PRIMARY KEY, phone VARCHAR(20), name VARCHAR(50), "
            "status VARCHAR(20), total DECIMAL(10,2), KEY (phone)) DEFAULT CHARSET=utf8mb4;"
            "INSERT INTO shop.big SELECT seq, CONCAT('03', LPAD(seq, 9, '0')), "
            "CONCAT('Customer ', seq), IF(seq % 3 = 0, 'shipped', 'pending'), seq / 7 "
            "FROM shop.seq_1_to_" +
            std::to_string(kRows));
    cfg = {"127.0.0.1", db.port, "shop", qvtest::kShopPassword};
    rule = {{"mysql_db", "shop"},
            {"mysql_table", "big"},
            {"mysql_column", "phone"},
            {"mysql_match", "exact"},
            {"mysql_show", "name, status, total"},
            {"mysql_limit", 5}};
  }
};

World& world() {
  static World* w = [] {
    qv::MYSQL();  // the client library, before any benchmark thread
    return new World();
  }();
  return *w;
}

std::atomic<int> g_next{0};

void BM_BareConnectSelect1(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    qv::MySqlConnection c = qv::MYSQL().connect(w.cfg);
    if (mysql_query(c.get(), "SELECT 1") != 0) {
      state.SkipWithError(mysql_error(c.get()));
      break;
    }
    MYSQL_RES* r = mysql_store_result(c.get());
    benchmark::DoNotOptimize(mysql_fetch_row(r));
    mysql_free_result(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareConnectSelect1)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

void BM_RuleLookup(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    const int id = 1 + (g_next.fetch_add(7919) % kRows + kRows) % kRows;
    char phone[16];
    std::snprintf(phone, sizeof phone, "03%09d", id);
    auto rows = qv::MYSQL().lookup(w.cfg, w.rule, phone);
    if (rows.size() != 1) {
      state.SkipWithError("no row");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RuleLookup)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  world();
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  const double bare =
      qvbench::find(c.ns, "BM_BareConnectSelect1/min_time:2.000/real_time/threads:1");
  const double bare_one =
      qvbench::find(c.per_second, "BM_BareConnectSelect1/min_time:2.000/real_time/threads:1");
  const double bare_eight =
      qvbench::find(c.per_second, "BM_BareConnectSelect1/min_time:2.000/real_time/threads:8");
  const double lookup = qvbench::find(c.ns, "BM_RuleLookup/min_time:2.000/real_time/threads:1");
  const double one =
      qvbench::find(c.per_second, "BM_RuleLookup/min_time:2.000/real_time/threads:1");
  const double eight =
      qvbench::find(c.per_second, "BM_RuleLookup/min_time:2.000/real_time/threads:8");
  auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
  if (bare > 0 && lookup > 0)
    std::printf("one lookup / bare connect + SELECT 1 + close: %.2f (target <= 2.5): %s\n",
                lookup / bare, verdict(lookup <= 2.5 * bare));
  if (one > 0 && eight > 0)
    std::printf("8 threads / 1 thread, lookups per second: %.1f (target >= 5): %s\n", eight / one,
                verdict(eight >= 5 * one));
  // What the server and the machine allow at all, for reading the figure above.
  if (bare_one > 0 && bare_eight > 0)
    std::printf("for reference, 8 threads / 1 thread, bare connects per second: %.1f\n",
                bare_eight / bare_one);
  benchmark::Shutdown();
  return 0;
}
