#pragma once
// What the benchmarks print at the end: each figure measured in this run beside
// its target. Collects the runs as the console reporter prints them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qvbench {

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      ns[r.benchmark_name()] = r.GetAdjustedRealTime() * unit_ns(r.time_unit);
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
  double time(const std::string& prefix) const { return first(ns, prefix); }
  // The first run whose name holds every one of `parts`.
  std::string name_with(std::initializer_list<std::string> parts) const {
    for (const auto& [k, v] : ns) {
      bool all = true;
      for (const auto& p : parts) all = all && k.find(p) != std::string::npos;
      if (all) return k;
    }
    return "~";
  }
  double counter(const std::string& prefix, const std::string& name) const {
    for (const auto& [k, v] : counters)
      if (k.rfind(prefix, 0) == 0) {
        auto it = v.find(name);
        return it == v.end() ? 0 : it->second;
      }
    return 0;
  }

 private:
  static double first(const std::map<std::string, double>& m, const std::string& prefix) {
    for (const auto& [k, v] : m)
      if (k.rfind(prefix, 0) == 0) return v;
    return 0;
  }
  std::map<std::string, double> ns;
  std::map<std::string, std::map<std::string, double>> counters;
};

// One line: the figure, its target, and whether it was met.
inline void print_target(const char* what, double value, const char* target, bool met) {
  std::printf("%s: %.3f (target %s): %s\n", what, value, target, met ? "met" : "MISSED");
}

// The floor of a save on this disk: 1 KB appended to a file and synced, in a loop.
inline void append_and_sync_loop(benchmark::State& state, const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  const std::string record(1024, 'x');
  for (auto _ : state) {
    if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) ||
        ::fdatasync(fd) != 0) {
      state.SkipWithError("append failed");
      break;
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace qvbench
