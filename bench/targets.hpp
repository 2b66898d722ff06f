#pragma once
// What the benchmarks print at the end: each figure measured in this run beside
// its target (the runs are collected by collector.hpp's Collector).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "collector.hpp"

namespace qvbench {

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
