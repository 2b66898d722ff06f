// Settings maps are read on every message: compare key lookups in the JSON types.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

// Times find() for the last key inserted into documents of 16, 256 and 4,096 keys: ordered_json
// scans its members in insertion order, so this is its slowest hit, while json searches a map
// sorted by key.
static void BM_OrderedJsonLookup(benchmark::State& state) {
  nlohmann::ordered_json doc;
  for (int i = 0; i < state.range(0); ++i) doc["key_" + std::to_string(i)] = i;
  const std::string probe = "key_" + std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(doc.find(probe));
}
BENCHMARK(BM_OrderedJsonLookup)->Arg(16)->Arg(256)->Arg(4096);

static void BM_JsonLookup(benchmark::State& state) {
  nlohmann::json doc;
  for (int i = 0; i < state.range(0); ++i) doc["key_" + std::to_string(i)] = i;
  const std::string probe = "key_" + std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(doc.find(probe));
}
BENCHMARK(BM_JsonLookup)->Arg(16)->Arg(256)->Arg(4096);
