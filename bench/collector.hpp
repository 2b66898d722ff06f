#pragma once
// Collects benchmark results so a program can print its targets at the end.
#include <benchmark/benchmark.h>

#include <initializer_list>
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
      for (const auto& [name, c] : r.counters) counters[r.benchmark_name()][name] = c.value;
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
  // Time per iteration (ns) of the first run whose name starts with `prefix`; 0 if none.
  double time(const std::string& prefix) const {
    for (const auto& [k, v] : ns)
      if (k.rfind(prefix, 0) == 0) return v;
    return 0;
  }
  // The first run whose name holds every one of `parts`.
  std::string name_with(std::initializer_list<std::string> parts) const {
    for (const auto& [k, v] : ns) {
      bool all = true;
      for (const auto& p : parts) all = all && k.find(p) != std::string::npos;
      if (all) return k;
    }
    return "~";
  }
  // A counter of the first run whose name starts with `prefix`; 0 if none.
  double counter(const std::string& prefix, const std::string& name) const {
    for (const auto& [k, v] : counters)
      if (k.rfind(prefix, 0) == 0) {
        auto it = v.find(name);
        return it == v.end() ? 0 : it->second;
      }
    return 0;
  }

  std::map<std::string, double> ns, cpu_ns, per_second;
  std::map<std::string, std::map<std::string, double>> counters;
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
