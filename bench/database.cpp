// The account store on a busy shop's document after a year: 20,000 members,
// 600 rules, 3,000 orders, 2,000 credit-log entries, 60 days of statistics and
// 5,000 alias keys. Ends with the targets as ratios measured in this run.
//
// The files go beside the executable (or to $QV_BENCH_DIR) so fsync reaches a
// real disk, not a memory file system.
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

#include "collector.hpp"
#include "core/faq_record.hpp"
#include "core/json.hpp"
#include "core/settings_lookup.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;

Json busy_document() {
  Json d = qv::default_db();
  Json& faqs = d["faqs"];
  faqs = Json::array();
  for (int i = 0; i < 600; ++i)
    faqs.push_back(qv::clean_faq_input(
        {{"question", "Question number " + std::to_string(i) + " about our shop"},
         {"answer", std::string(300, 'a') + " جواب " + std::to_string(i)},
         {"id", "r" + std::to_string(100000 + i)},
         {"parent", i % 10 ? "r" + std::to_string(100000 + i / 10 * 10) : ""},
         {"keywords", "price, rate, qeemat"}}));
  auto jid = [](int i) { return "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"; };
  Json& users = d["registered_users"];
  for (int i = 0; i < 20000; ++i)
    users.push_back({{"jid", jid(i)},
                     {"phone", "+92300" + std::to_string(1000000 + i)},
                     {"name", "Customer " + std::to_string(i + 1)},
                     {"wa_name", "Ali Khan " + std::to_string(i)},
                     {"registered_at", "03/03/2025 02:05:09 PM"},
                     {"credits", i % 50},
                     {"sub_until", 1760000000 + i},
                     {"verified", true}});
  Json& orders = d["orders"];
  for (int i = 0; i < 3000; ++i)
    orders.push_back(
        {{"id", "O-" + std::to_string(i)},
         {"jid", jid(i)},
         {"name", "Customer " + std::to_string(i)},
         {"items", Json::array({{{"name", "Zinger burger"}, {"qty", 2}, {"price", 650.5}},
                                {{"name", "Fries"}, {"qty", 1}, {"price", 250}}})},
         {"total", 1551.0},
         {"status", "pending"},
         {"note", "Ghar ke samne gate number 4"},
         {"created", "03/03/2025 02:05:09 PM"}});
  Json& credit = d["credit_log"];
  for (int i = 0; i < 2000; ++i)
    credit.push_back({{"jid", jid(i)},
                      {"delta", -1},
                      {"balance", 10},
                      {"reason", "rule lookup"},
                      {"time", "03/03/2025 02:05:09 PM"}});
  for (int i = 0; i < 60; ++i) {
    char day[16];
    std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + i / 28, 1 + i % 28);
    d["stats"][day] = {{"incoming", 500},     {"replies", 480},      {"spam", 3},
                       {"registrations", 20}, {"panel_messages", 1}, {"orders", 10}};
  }
  Json alias = Json::object();
  for (int i = 0; i < 5000; ++i) alias[std::to_string(170000000000000 + i) + "@lid"] = jid(i);
  d["jid_alias"] = std::move(alias);
  return d;
}

fs::path bench_dir() {
  static const fs::path* dir = [] {  // never destroyed: the exit handler reads it
    const char* env = std::getenv("QV_BENCH_DIR");
    fs::path base = env ? fs::path(env) : fs::read_symlink("/proc/self/exe").parent_path();
    std::string tmpl = (base / "bench-db-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    auto* p = new fs::path(tmpl);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(bench_dir(), ec);
    });
    return p;
  }();
  return *dir;
}

const Json& document() {
  static const Json d = busy_document();
  return d;
}

fs::path seeded_file(const std::string& name) {
  fs::path p = bench_dir() / name / "bot_data.json";
  fs::create_directories(p.parent_path());
  std::string text = qv::to_json_text(document(), 4);
  FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return p;
}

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
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  double tx = qvbench::find(c.ns, "BM_OneFieldTx/real_time/threads:1");
  double floor = qvbench::find(c.ns, "BM_WriteAndSync");
  double lookup = qvbench::find(c.ns, "BM_MemberLookup");
  double one = qvbench::find(c.per_second, "BM_OneFieldTx/real_time/threads:1");
  double eight = qvbench::find(c.per_second, "BM_OneFieldTx/real_time/threads:8");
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
