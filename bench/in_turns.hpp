#pragma once
// Two operations timed in turns, each one's processor time on its own.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace qvbench {

inline double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The processor time of `a` against `b`, the two taken in turns so that both meet
// the same machine: separate runs a second apart differed by a third on this disk's
// flushes alone. Each window of 500 turns gives the ratio of its sums; the median
// window decides. Counters: "ratio", and each one's mean in microseconds.
// `between` runs after each turn, outside both sums.
template <class A, class B, class Between>
inline void in_turns(benchmark::State& state, A a, B b, Between between) {
  constexpr int kWindow = 500;
  std::vector<double> ratios;
  double sum_a = 0, sum_b = 0, all_a = 0, all_b = 0;
  int k = 0;
  long turns = 0;
  for (auto _ : state) {
    const double t0 = thread_cpu_us();
    a(turns);
    const double t1 = thread_cpu_us();
    b(turns);
    const double t2 = thread_cpu_us();
    sum_a += t1 - t0;
    sum_b += t2 - t1;
    between(turns++);
    if (++k == kWindow) {
      if (sum_b > 0) ratios.push_back(sum_a / sum_b);
      all_a += sum_a;
      all_b += sum_b;
      sum_a = sum_b = 0;
      k = 0;
    }
  }
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  const double windows = static_cast<double>(ratios.size()) * kWindow;
  state.counters["ratio"] = ratios[ratios.size() / 2];
  state.counters["a_us"] = all_a / windows;
  state.counters["b_us"] = all_b / windows;
}

}  // namespace qvbench
