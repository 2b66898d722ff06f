// A restore of a busy shop's document (store_document.hpp): how long it holds
// the store's lock (before-restore copy written, document replaced), against
// one save of the same document in the same run.
#include "services/backups.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "base/json.hpp"
#include "base/paths.hpp"
#include "collector.hpp"
#include "store/database.hpp"
#include "store_document.hpp"

namespace {

using namespace qvbench;

qv::Database& shared_db() {
  static qv::Database* db = [] {
    qv::init_program_paths(bench_dir() / "app" / "quelvane");
    return new qv::Database(seeded_file("restore"));
  }();
  return *db;
}

// One save of the whole document (a change of the whole members list).
void BM_Save(benchmark::State& state) {
  qv::Database& db = shared_db();
  long n = 0;
  for (auto _ : state) db.tx([&](qv::Json& d) { d["registered_users"][0]["credits"] = ++n; });
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

// One whole-document save: the same document replaced.
void BM_ReplaceAll(benchmark::State& state) {
  qv::Database& db = shared_db();
  for (auto _ : state) {
    state.PauseTiming();
    qv::Json doc = document();
    state.ResumeTiming();
    db.replace_all(std::move(doc));
  }
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The restore's locked part; the file's reading and parsing happen before it.
void BM_RestoreLockHeld(benchmark::State& state) {
  qv::Database& db = shared_db();
  for (auto _ : state) {
    state.PauseTiming();
    qv::Json doc = document();
    state.ResumeTiming();
    qv::replace_keeping_copy(db, std::move(doc));
    state.PauseTiming();
    std::error_code ec;
    for (auto& e : fs::directory_iterator(qv::paths().BACKUP_DIR, ec)) fs::remove(e.path(), ec);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestoreLockHeld)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  double whole = qvbench::find(c.ns, "BM_ReplaceAll");
  double one = qvbench::find(c.ns, "BM_Save");
  double held = qvbench::find(c.ns, "BM_RestoreLockHeld");
  auto line = [&](const char* what, double save) {
    if (save > 0 && held > 0)
      std::printf("restore lock held %.1f ms / %s %.1f ms: %.2f (target <= 3): %s\n", held / 1e6,
                  what, save / 1e6, held / save, held <= 3 * save ? "met" : "MISSED");
  };
  line("save of the replaced document", whole);
  if (one > 0 && held > 0)
    std::printf("  (restore lock held / save after a one-field change %.1f ms: %.0f, no target)\n",
                one / 1e6, held / one);
  benchmark::Shutdown();
  return 0;
}
