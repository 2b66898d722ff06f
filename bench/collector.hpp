#pragma once
// Collects benchmark results so a program can print its targets at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qvbench {

// Collects results to print the targets at the end.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      // Of repeated runs, the median is kept under its own name ("..._median").
      if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median") continue;
      ns[r.benchmark_name()] = r.GetAdjustedRealTime() * unit_ns(r.time_unit);
      cpu_ns[r.benchmark_name()] = r.GetAdjustedCPUTime() * unit_ns(r.time_unit);
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) per_second[r.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static double unit_ns(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
  std::map<std::string, double> ns, cpu_ns, per_second;
};

// The median of repeated runs of the benchmark named `prefix`, else its one run.
inline double find_median(const std::map<std::string, double>& m, const std::string& prefix) {
  for (const auto& [k, v] : m)
    if (k.rfind(prefix, 0) == 0 && k.ends_with("_median")) return v;
  for (const auto& [k, v] : m)
    if (k.rfind(prefix, 0) == 0) return v;
  return 0;
}

inline double find(const std::map<std::string, double>& m, const std::string& prefix) {
  for (const auto& [k, v] : m)
    if (k.rfind(prefix, 0) == 0) return v;
  return 0;
}

}  // namespace qvbench
