// The account store on a busy shop's document after a year (store_document.hpp).
// Ends with the targets as ratios measured in this run, against the floor of a
// save on the same disk (1 KB appended and synced).
#include "store/database.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "base/json.hpp"
#include "records/faq_record.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "store/members.hpp"
#include "store_document.hpp"
#include "targets.hpp"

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

// The floor: 1 KB appended to a file and synced.
void BM_AppendAndSync(benchmark::State& state) {
  qvbench::append_and_sync_loop(state, bench_dir() / "append.log");
}
BENCHMARK(BM_AppendAndSync)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a message does to the store: one field of one member changed; every
// call returns after its save. With 8 threads each changes its own members.
void BM_OneFieldTx(benchmark::State& state) {
  qv::Database& db = shared_db();
  static std::atomic<long> n{0};
  for (auto _ : state) {
    long v = ++n;
    db.tx([&](Json& d) {
      Json* m = qv::member_of(d, "92300" + std::to_string(1000000 + v % 20000) + "@s.whatsapp.net");
      (*m)["credits"] = v;
    });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneFieldTx)->Unit(benchmark::kMicrosecond)->UseRealTime()->Threads(1)->Threads(8);

// The same on stores of 2,000, 20,000 (the busy document) and 100,000 members:
// what one member's change costs as the member list grows.
qv::Database& db_of(std::int64_t members) {
  if (members == 20000) return shared_db();
  static std::map<std::int64_t, qv::Database*> dbs;  // never destroyed
  auto& db = dbs[members];
  if (!db)
    db = new qv::Database(
        seeded_file("members" + std::to_string(members), busy_document(static_cast<int>(members))));
  return *db;
}

void BM_OneFieldTxAt(benchmark::State& state) {
  const std::int64_t members = state.range(0);
  qv::Database& db = db_of(members);
  long v = 0;
  for (auto _ : state) {
    ++v;
    db.tx([&](Json& d) {
      Json* m = qv::member_of(
          d, "92300" + std::to_string(1000000 + v * 7919 % members) + "@s.whatsapp.net");
      (*m)["credits"] = v;
    });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneFieldTxAt)
    ->ArgName("members")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1);

// The previous save: the whole document serialised, written and synced.
void BM_WholeSave(benchmark::State& state) {
  fs::path p = bench_dir() / "whole.json";
  for (auto _ : state) {
    std::string text = qv::to_json_text(document(), 4);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::size_t off = 0;
    while (off < text.size())
      off += static_cast<std::size_t>(::write(fd, text.data() + off, text.size() - off));
    ::fsync(fd);
    ::close(fd);
  }
}
BENCHMARK(BM_WholeSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// One serialisation of the document: what a transaction may wait during a fold.
void BM_Serialise(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qv::to_json_text(document(), 4));
}
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond)->UseRealTime();

// Folding the journal in, with transactions going on meanwhile: the fold's time,
// and the longest a transaction waited while one ran.
void BM_Fold(benchmark::State& state) {
  qv::Database& db = shared_db();
  double worst_ms = 0;
  long n = 0;
  for (auto _ : state) {
    db.tx([&](Json& d) {
      d["registered_users"][static_cast<std::size_t>(++n % 20000)]["credits"] = n;
    });
    std::atomic<bool> done{false};
    std::thread side([&] {
      while (!done) {
        auto t0 = std::chrono::steady_clock::now();
        db.tx([&](Json& d) { d["registered_users"][7]["credits"] = ++n; });
        worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - t0)
                                          .count());
      }
    });
    auto t0 = std::chrono::steady_clock::now();
    db.fold();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    done = true;
    side.join();
  }
  state.counters["tx_wait_ms"] = worst_ms;
}
BENCHMARK(BM_Fold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_Snapshot(benchmark::State& state) {
  qv::Database& db = shared_db();
  for (auto _ : state) benchmark::DoNotOptimize(db.snapshot());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

// A member found by one of its ids (the jid, the linked id, the phone-number
// id), as every incoming message does, on the live document of a store of
// 20,000 members and of one of 100.
void BM_MemberLookup(benchmark::State& state) {
  static qv::Database* small = [] {
    fs::path p = bench_dir() / "small" / "bot_data.json";
    auto* db = new qv::Database(p);
    Json d = document();
    d["registered_users"].erase(d["registered_users"].begin() + 100, d["registered_users"].end());
    db->replace_all(d);
    return db;
  }();
  qv::Database& db = state.range(0) == 100 ? *small : shared_db();
  const auto members = static_cast<std::size_t>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    std::size_t k = (i++ * 7919) % members;
    db.read([&](const Json& d) {
      switch (k % 3) {
        case 0:
          benchmark::DoNotOptimize(
              qv::member_of(d, "92300" + std::to_string(1000000 + k) + "@s.whatsapp.net"));
          break;
        case 1:
          benchmark::DoNotOptimize(
              qv::member_position(d, std::to_string(170000000000000 + k) + "@lid", false));
          break;
        default:
          benchmark::DoNotOptimize(qv::member_position(
              d, "92300" + std::to_string(1000000 + k) + "@s.whatsapp.net", false));
      }
    });
  }
}
BENCHMARK(BM_MemberLookup)->ArgName("members")->Arg(100)->Arg(20000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  const double append = c.time("BM_AppendAndSync");
  const double tx = c.time("BM_OneFieldTx/real_time/threads:1");
  const double small = c.time("BM_MemberLookup/members:100");
  const double large = c.time("BM_MemberLookup/members:20000");
  const double whole = c.time("BM_WholeSave");
  const double serialise = c.time("BM_Serialise");
  const double fold = c.time("BM_Fold");
  const double wait = c.counter("BM_Fold", "tx_wait_ms") * 1e6;
  std::printf("\n1 KB append + fdatasync: %.3f ms\n", append / 1e6);
  if (tx > 0 && append > 0)
    qvbench::print_target("one-field member transaction / 1 KB append+sync", tx / append, "<= 3",
                          tx <= 3 * append);
  const double at2k = c.time("BM_OneFieldTxAt/members:2000/");
  const double at20k = c.time("BM_OneFieldTxAt/members:20000/");
  const double at100k = c.time("BM_OneFieldTxAt/members:100000/");
  std::printf(
      "one-field member transaction: %.3f ms at 2,000 members, %.3f ms at 20,000, %.3f "
      "ms at 100,000\n",
      at2k / 1e6, at20k / 1e6, at100k / 1e6);
  if (append > 0) {
    if (at20k > 0)
      qvbench::print_target("one-field member change, 20,000 members / 1 KB append+sync",
                            at20k / append, "<= 3", at20k <= 3 * append);
    if (at100k > 0)
      qvbench::print_target("one-field member change, 100,000 members / 1 KB append+sync",
                            at100k / append, "<= 3", at100k <= 3 * append);
  }
  if (at2k > 0 && at100k > 0)
    qvbench::print_target("one-field member change, 100,000 / 2,000 members", at100k / at2k,
                          "<= 1.5", at100k <= 1.5 * at2k);
  const double rate1 = c.counter("BM_OneFieldTx/real_time/threads:1", "items_per_second");
  const double rate8 = c.counter("BM_OneFieldTx/real_time/threads:8", "items_per_second");
  if (rate1 > 0 && rate8 > 0)
    std::printf("member transactions per second: %.0f with 1 thread, %.0f with 8\n", rate1, rate8);
  if (small > 0 && large > 0)
    qvbench::print_target("member lookup by any id, 20,000 / 100 members", large / small, "<= 2",
                          large <= 2 * small);
  if (fold > 0 && whole > 0)
    qvbench::print_target("fold / one whole save as before", fold / whole, "<= 1", fold <= whole);
  if (wait > 0 && serialise > 0)
    qvbench::print_target("longest transaction during a fold / one serialisation", wait / serialise,
                          "<= 1", wait <= serialise);
  benchmark::Shutdown();
  return 0;
}
