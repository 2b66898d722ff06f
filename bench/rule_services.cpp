// Rule services and topic example texts on the store benchmark's document
// (store_document.hpp): a saved rule against a one-field transaction, the import
// of 3,000 and 6,000 rules, and an example text with and without a topic. Ends
// with each figure beside its target.
#include "rules/rule_services.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/context.hpp"
#include "in_turns.hpp"
#include "records/settings_lookup.hpp"
#include "rules/topic_examples.hpp"
#include "rules/topics.hpp"
#include "store_document.hpp"
#include "text/strings.hpp"

namespace {

using namespace qvbench;

class BenchAccount : public qv::AccountCore {
 public:
  explicit BenchAccount(const std::string& name) : db_(seeded_file(name)) {}
  const std::string& id() const override { return id_; }
  std::string name() const override { return "Bench"; }
  qv::Database& db() override { return db_; }
  std::filesystem::path folder() const override { return db_.path().parent_path(); }

 private:
  std::string id_ = "a1";
  qv::Database db_;
};

BenchAccount& account() {
  static auto* acc = new BenchAccount("rules");  // never destroyed
  return *acc;
}

void BM_OneFieldTx(benchmark::State& state) {
  qv::using_account bound(&account());
  long n = 0;
  for (auto _ : state) qv::DB().tx([&](Json& d) { qv::bump_stat(d, "incoming", ++n % 3 + 1); });
}
BENCHMARK(BM_OneFieldTx)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(3);

// One field of one rule changed in a transaction: the rule list is written again.
void BM_OneRuleFieldTx(benchmark::State& state) {
  qv::using_account bound(&account());
  long n = 0;
  for (auto _ : state)
    qv::DB().tx([&](Json& d) { d["faqs"][15]["answer"] = "Answer " + std::to_string(++n); });
}
BENCHMARK(BM_OneRuleFieldTx)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(3);

// An edit of one rule: repair, parent check, duplicate search and the save.
void BM_SaveFaq(benchmark::State& state) {
  qv::using_account bound(&account());
  Json rule = document()["faqs"][15];
  long n = 0;
  for (auto _ : state) {
    rule["answer"] = "Answer " + std::to_string(++n);
    auto r = qv::svc_save_faq(rule, 15);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
}
BENCHMARK(BM_SaveFaq)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(3);

// The same edit, then a one-field transaction on a rule, in turns.
void BM_SaveFaqInTurns(benchmark::State& state) {
  qv::using_account bound(&account());
  Json rule = document()["faqs"][15];
  long n = 0;
  in_turns(
      state,
      [&](long) {
        rule["answer"] = "Answer " + std::to_string(++n);
        auto r = qv::svc_save_faq(rule, 15);
        if (!r.ok) state.SkipWithError(r.message.c_str());
      },
      [&](long) {
        qv::DB().tx([&](Json& d) { d["faqs"][15]["answer"] = "Answer " + std::to_string(++n); });
      },
      [](long) {});
}
BENCHMARK(BM_SaveFaqInTurns)->Iterations(6000)->Unit(benchmark::kMillisecond);

// Imports N new rules (a third of them into menus of the file itself) into the
// document's 600; the rules go back to those 600 between runs, off the clock.
void BM_Import(benchmark::State& state) {
  qv::using_account bound(&account());
  const int n = static_cast<int>(state.range(0));
  Json items = Json::array();
  for (int i = 0; i < n; ++i)
    items.push_back({{"question", "Imported question " + std::to_string(i) + " کی قیمت"},
                     {"answer", "Answer " + std::to_string(i)},
                     {"id", "imp" + std::to_string(i)},
                     {"parent", i % 3 ? "imp" + std::to_string(i / 3 * 3) : ""}});
  const Json base = document()["faqs"];
  for (auto _ : state) {
    state.PauseTiming();
    qv::DB().tx([&](Json& d) { d["faqs"] = base; });
    state.ResumeTiming();
    auto r = qv::svc_import_faqs(items);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
}
BENCHMARK(BM_Import)
    ->Arg(3000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void set_topic(const char* key) {
  qv::DB().tx([&](Json& d) { d["settings"]["business_topic"] = key; });
}

void BM_ExampleTextNoTopic(benchmark::State& state) {
  qv::using_account bound(&account());
  set_topic("");
  for (auto _ : state) benchmark::DoNotOptimize(qv::tr("ex_voice"));
}
BENCHMARK(BM_ExampleTextNoTopic);

void BM_ExampleTextWithTopic(benchmark::State& state) {
  qv::using_account bound(&account());
  set_topic("fast_food");
  benchmark::DoNotOptimize(qv::tr("ex_voice"));  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(qv::tr("ex_voice"));
  set_topic("");
}
BENCHMARK(BM_ExampleTextWithTopic);

}  // namespace

int main(int argc, char** argv) {
  qv::init_texts();
  qv::init_topics();
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
  // The save's own work, on the processor, the two taken in turns (the median
  // window); the separate runs beside it. The disk of a shared machine makes the
  // wall-clock figures of single saves too noisy.
  double tx = find_median(c.cpu_ns, "BM_OneRuleFieldTx"),
         save = find_median(c.cpu_ns, "BM_SaveFaq");
  double stat_tx = find_median(c.cpu_ns, "BM_OneFieldTx");
  double i3 = find(c.ns, "BM_Import/3000"), i6 = find(c.ns, "BM_Import/6000");
  double plain = find(c.ns, "BM_ExampleTextNoTopic"), topic = find(c.ns, "BM_ExampleTextWithTopic");
  if (const double r = c.counter("BM_SaveFaqInTurns", "ratio"); r > 0)
    std::printf(
        "save a rule / one-field transaction on a rule, processor time in turns: %.2f "
        "(target <= 1.5): %s  (%.1f us / %.1f us; separate runs: %.2f)\n",
        r, verdict(r <= 1.5), c.counter("BM_SaveFaqInTurns", "a_us"),
        c.counter("BM_SaveFaqInTurns", "b_us"), tx > 0 ? save / tx : 0.0);
  if (stat_tx > 0 && save > 0)
    std::printf(
        "  (save a rule / one-field transaction on the day statistics, processor time: %.2f, "
        "wall clock: %.2f)\n",
        save / stat_tx, find_median(c.ns, "BM_SaveFaq") / find_median(c.ns, "BM_OneFieldTx"));
  if (i3 > 0 && i6 > 0)
    std::printf("import 6,000 / import 3,000 rules: %.2f (target <= 2.5): %s\n", i6 / i3,
                verdict(i6 <= 2.5 * i3));
  if (plain > 0 && topic > 0)
    std::printf("example text with a topic / without: %.2f (target <= 3): %s\n", topic / plain,
                verdict(topic <= 3 * plain));
  benchmark::Shutdown();
  return 0;
}
