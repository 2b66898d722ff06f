// The account store on a busy shop's document after a year (store_document.hpp).
// Ends with the targets as ratios measured in this run.
#include "core/database.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/faq_record.hpp"
#include "core/json.hpp"
#include "core/settings_lookup.hpp"
#include "store_document.hpp"

namespace {

using namespace qvbench;

void BM_Load(benchmark::State& state) {
  fs::path p = seeded_file("load");
  for (auto _ : state) {
    qv::Database db(p);  // read, repair, first save
    benchmark::DoNotOptimize(&db);
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor a save cannot beat: the same bytes written and synced once.
void BM_WriteAndSync(benchmark::State& state) {
  std::string text = qv::to_json_text(document(), 4);
  fs::path p = bench_dir() / "plain.json";
  for (auto _ : state) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t off = 0;
    while (off < text.size())
      off += static_cast<std::size_t>(::write(fd, text.data() + off, text.size() - off));
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();

qv::Database& shared_db() {
  static qv::Database* db = new qv::Database(seeded_file("tx"));
  return *db;
}

// One field changed per transaction; every call returns after its save.
void BM_OneFieldTx(benchmark::State& state) {
  qv::Database& db = shared_db();
  static std::atomic<long> n{0};
  for (auto _ : state) {
    long v = ++n;
    db.tx([&](Json& d) { qv::bump_stat(d, "incoming", v % 3 + 1); });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneFieldTx)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

// A transaction on the members (a new member registers): the members entry is
// written again, the rest reused.
void BM_MemberTx(benchmark::State& state) {
  qv::Database& db = shared_db();
  long n = 0;
  for (auto _ : state)
    db.tx([&](Json& d) {
      d["registered_users"][static_cast<std::size_t>(n++ % 20000)]["credits"] = n;
    });
}
BENCHMARK(BM_MemberTx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Snapshot(benchmark::State& state) {
  qv::Database& db = shared_db();
  for (auto _ : state) benchmark::DoNotOptimize(db.snapshot());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

// A member found by key: an alias id to the member's id (5,000 keys).
void BM_MemberLookup(benchmark::State& state) {
  const Json& alias = document()["jid_alias"];
  std::size_t i = 0;
  for (auto _ : state) {
    std::string key = std::to_string(170000000000000 + (i++ * 7919) % 5000) + "@lid";
    benchmark::DoNotOptimize(alias.find(key));
  }
}
BENCHMARK(BM_MemberLookup);

// The same map as nlohmann's ordered_json keeps it (linear search), for comparison.
void BM_MemberLookupOrderedJson(benchmark::State& state) {
  static const nlohmann::ordered_json alias = [] {
    nlohmann::ordered_json a = nlohmann::ordered_json::object();
    for (const auto& [k, v] : document()["jid_alias"].items()) a[k] = v.get<std::string>();
    return a;
  }();
  std::size_t i = 0;
  for (auto _ : state) {
    std::string key = std::to_string(170000000000000 + (i++ * 7919) % 5000) + "@lid";
    benchmark::DoNotOptimize(alias.find(key));
  }
}
BENCHMARK(BM_MemberLookupOrderedJson);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  double tx = find(c.ns, "BM_OneFieldTx/real_time/threads:1");
  double floor = find(c.ns, "BM_WriteAndSync");
  double lookup = find(c.ns, "BM_MemberLookup");
  double one = find(c.per_second, "BM_OneFieldTx/real_time/threads:1");
  double eight = find(c.per_second, "BM_OneFieldTx/real_time/threads:8");
  auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
  if (tx > 0 && floor > 0)
    std::printf("one-field tx / write+fsync of the same bytes: %.2f (target <= 2): %s\n",
                tx / floor, verdict(tx <= 2 * floor));
  if (lookup > 0)
    std::printf("member lookup by key: %.3f us (target < 1 us): %s\n", lookup / 1000,
                verdict(lookup < 1000));
  if (one > 0 && eight > 0)
    std::printf("8 threads / 1 thread, transactions per second: %.1f (target >= 5): %s\n",
                eight / one, verdict(eight >= 5 * one));
  benchmark::Shutdown();
  return 0;
}
