#pragma once
// The frame of the window benchmarks: an offscreen Qt application, `setup`
// before the runs, `report` with the collected times after them.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <functional>

#include "collector.hpp"

namespace qvbench {

inline int run_offscreen(int argc, char** argv, const std::function<void()>& setup,
                         const std::function<void(const Collector&)>& report) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  setup();
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  report(c);
  benchmark::Shutdown();
  std::fflush(stdout);
  _exit(0);  // the window and the engines' threads are left to the process end
}

}  // namespace qvbench
