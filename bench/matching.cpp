// One customer message through the offline menu matcher (`understand`) and the
// offline rule chooser, on accounts of 100, 600 and 3,000 rules. Target: under
// 200 microseconds per typical 8-word message at 600 rules, linear in the rules.
#include "text/matching.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "targets.hpp"
#include "text/offline_assistant.hpp"
#include "text/understand.hpp"

namespace {

using qv::Json;

// Builds made-up rule accounts of several sizes and times the offline matcher and the rule chooser
// on them, together and apart, with a short message, a long one and single word pairs. Each
// account is built before the timed loop, so its cost is not counted. main collects the times and
// sets them against limits for 600 rules and for the growth from 600 to 3,000.
const char* const kWords[] = {
    "pizza",  "burger",   "shawarma", "biryani",  "karahi",  "deal",     "family", "small",
    "large",  "medium",   "chicken",  "beef",     "special", "combo",    "fries",  "drink",
    "price",  "list",     "delivery", "charges",  "timing",  "location", "branch", "offer",
    "weekly", "discount", "payment",  "jazzcash", "order",   "status",   "refund", "catering",
    "party",  "booking",  "menu",     "sauce",    "cheese",  "extra",    "spicy",  "platter"};

// The account's vocabulary: the words above and 360 made-up dish and place
// names, so that most rules bring words of their own (as real menus do).
std::vector<std::string> vocabulary() {
  // The common words must stay at the front: make_account treats every index below
  // std::size(kWords) as common and the rest as the long tail.
  std::vector<std::string> words(std::begin(kWords), std::end(kWords));
  const char* const head[] = {"ka",  "mu",  "sha", "bi", "ta", "pa", "ni", "ro", "dal",
                              "zee", "qor", "cha", "ha", "la", "ga", "fa", "ja", "ba"};
  const char* const tail[] = {"rahi", "tton", "mi",   "ryani", "kka",  "neer", "han",
                              "tiya", "lchi", "sham", "zana",  "bab",  "rfi",  "pora",
                              "ndi",  "gat",  "mosa", "waan",  "khan", "tira"};
  for (const char* h : head)
    for (const char* t : tail) words.push_back(std::string(h) + t);
  return words;
}

// A rule tree: 12 top-level rules, the rest spread below them; questions of 2 to 4
// words, and a keyword or two on every third rule.
Json make_account(int rules) {
  static const std::vector<std::string> vocab = vocabulary();
  // The fixed seed starts the same number sequence on every call, so benchmarks with equal rule
  // counts work on equal accounts.
  std::mt19937 rng(7);
  auto word = [&] {
    // Common words half of the time, the long tail otherwise.
    std::size_t common = std::size(kWords);
    // A given common word comes up with a chance of 1/2 x 1/40 = 1/80, a given made-up one with
    // 1/2 x 1/360 = 1/720.
    return rng() % 2 ? vocab[rng() % common] : vocab[common + rng() % (vocab.size() - common)];
  };
  Json faqs = Json::array();
  for (int i = 0; i < rules; ++i) {
    std::string q = word();
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) q += " " + word();
    // Subtracting 32 makes a capital only of a lower-case ASCII letter, which every vocabulary
    // word starts with: 'p' (112) becomes 'P' (80).
    q[0] = static_cast<char>(q[0] - 32);
    std::string kw = i % 3 == 0 ? word() + ", " + word() + " " + word() : "";
    char id[16];
    // Ids count from 1 in eight hex digits: i = 0 gives 00000001 and i = 11 gives 0000000c.
    std::snprintf(id, sizeof id, "%08x", i + 1);
    char parent[16] = "";
    // Parents are drawn from ids 1 to 12, the top-level rules, so the tree is two levels deep. The
    // first 12 rules keep the empty parent that Account looks for.
    if (i >= 12) std::snprintf(parent, sizeof parent, "%08x", 1 + static_cast<int>(rng() % 12));
    faqs.push_back({{"id", id}, {"question", q}, {"keywords", kw}, {"parent", parent}});
  }
  return {{"faqs", faqs}};
}

const std::string kMessage = "bhai family deal ka price aur delivery charges batao";  // 8 words

// level points into this object's own d, so the faqs array must not change once it is filled, and
// a copied Account would still point into the source's array.
struct Account {
  Json d;
  std::vector<const Json*> level;
  qv::MenuView menu;
  explicit Account(int rules) : d(make_account(rules)) {
    for (const Json& f : d["faqs"])
      if (f["parent"] == "") {
        // level and menu.tokens grow in step, so the token at an index names the rule at that
        // index; "#c" follows as the one token without a rule.
        level.push_back(&f);
        menu.tokens.push_back("#r:" + f["id"].get<std::string>());
      }
    menu.tokens.push_back("#c");
    menu.complaints_on = true;
  }
};

void BM_UnderstandAndChooser(benchmark::State& state) {
  Account acc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::understand(acc.d, kMessage, acc.level, acc.menu));
    benchmark::DoNotOptimize(qv::OFFLINE_AI().decide(kMessage, acc.d["faqs"], true));
  }
  // One iteration handles one message, so the items per second are messages per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnderstandAndChooser)->Arg(100)->Arg(600)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_Understand(benchmark::State& state) {
  Account acc(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::understand(acc.d, kMessage, acc.level, acc.menu));
}
BENCHMARK(BM_Understand)->Arg(600)->Unit(benchmark::kMicrosecond);

void BM_Chooser(benchmark::State& state) {
  Account acc(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(qv::OFFLINE_AI().decide(kMessage, acc.d["faqs"], true));
}
BENCHMARK(BM_Chooser)->Arg(600)->Unit(benchmark::kMicrosecond);

void BM_LongMessage(benchmark::State& state) {
  Account acc(600);
  // size() counts bytes, not characters, and whole phrases are added, so the text ends a little
  // past 10,000 bytes and no UTF-8 sequence is cut.
  std::string text;
  while (text.size() < 10000) text += "pizza delivery kab tak ayegi 😀 ڈیلیوری ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::understand(acc.d, text, acc.level, acc.menu));
    benchmark::DoNotOptimize(qv::OFFLINE_AI().decide(text, acc.d["faqs"], true));
  }
}
BENCHMARK(BM_LongMessage)->Unit(benchmark::kMillisecond);

// Each pair differs in one letter; the reported time covers both comparisons.
void BM_MatchRatioWords(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::match_ratio("delivery", "dilivery"));
    benchmark::DoNotOptimize(qv::match_ratio("shikayat", "shikayet"));
  }
}
BENCHMARK(BM_MatchRatioWords);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  // Collected times are in nanoseconds whatever unit a benchmark prints in, hence the division to
  // microseconds.
  const double matcher = c.time("BM_Understand/600") / 1e3;
  const double both = c.time("BM_UnderstandAndChooser/600") / 1e3;
  const double both_3000 = c.time("BM_UnderstandAndChooser/3000") / 1e3;
  std::printf("\n");
  // A time of zero or less counts as no result, and its target line is left out.
  if (matcher > 0)
    qvbench::print_target("matcher, 8-word message at 600 rules (us)", matcher, "<= 200",
                          matcher <= 200);
  if (both > 0)
    qvbench::print_target("matcher and chooser, the same message at 600 rules (us)", both, "<= 200",
                          both <= 200);
  // Five times the rules may cost at most five times the time: 100 us at 600 and 450 us at 3,000
  // gives 4.5 and passes, while quadratic growth would tend towards 25.
  if (both > 0 && both_3000 > 0)
    qvbench::print_target("matcher and chooser at 3,000 rules / at 600", both_3000 / both,
                          "<= 5, linear", both_3000 / both <= 5);
  benchmark::Shutdown();
}
