// The resource monitor on a busy machine: 21 live processes (this program and 20
// stand-in children) and 100,000 files over the seven measured folders.
#include "components/resources.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/paths.hpp"
#include "collector.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

struct Machine {
  qvtest::TempDir tmp;
  std::vector<pid_t> pids{getpid()};
  std::vector<fs::path> folders;

  Machine() {
    qv::init_program_paths(tmp.path() / "quelvane");
    const auto& p = qv::paths();
    folders = {p.ACCOUNTS_DIR,        p.NODE_MODULES, p.RUNTIME_NODE_DIR.parent_path(),
               p.BASE_DIR / "models", p.LOG_DIR,      p.BACKUP_DIR,
               p.BASE_DIR / "bin"};
    for (int i = 0; i < 100000; ++i) {
      fs::path dir = folders[static_cast<std::size_t>(i % 7)] / ("d" + std::to_string(i / 7 / 200));
      if (i / 7 % 200 == 0) fs::create_directories(dir);
      int fd = ::open((dir / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0600);
      if (fd >= 0) {
        // A short write only makes a file smaller: the cost measured is the walk over them.
        [[maybe_unused]] auto n = ::write(fd, "0123456789", static_cast<std::size_t>(i % 11));
        ::close(fd);
      }
    }
    for (int i = 0; i < 20; ++i) {
      pid_t c = fork();
      if (c == 0) {
        for (;;) pause();
      }
      pids.push_back(c);
    }
  }
  ~Machine() {
    for (std::size_t i = 1; i < pids.size(); ++i) {
      kill(pids[i], SIGKILL);
      waitpid(pids[i], nullptr, 0);
    }
  }
};

Machine& machine() {
  static Machine* m = new Machine();
  return *m;
}

// A monitor over the 21 processes whose wall clock moves only when asked.
struct Bench {
  double wall = 1e9;
  qv::ResourceMonitor mon;
  static qv::ResourceSystem sys(Bench* b) {
    auto s = qv::ResourceSystem::real();
    s.wall_seconds = [b] { return b->wall; };
    s.pids = [] { return machine().pids; };
    s.cleanups = [] {};
    return s;
  }
  Bench() : mon(sys(this)) { mon.sample(); }
};

void BM_StatFilesDirectly(benchmark::State& state) {
  auto& m = machine();
  char buf[1024];
  for (auto _ : state)
    for (pid_t pid : m.pids) {
      int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
      benchmark::DoNotOptimize(::read(fd, buf, sizeof buf));
      ::close(fd);
    }
}
BENCHMARK(BM_StatFilesDirectly)->Unit(benchmark::kMicrosecond);

void BM_SampleWithoutDisk(benchmark::State& state) {
  Bench b;
  for (auto _ : state) b.mon.sample();
  state.counters["engines"] = b.mon.snapshot().engines;
}
BENCHMARK(BM_SampleWithoutDisk)->Unit(benchmark::kMicrosecond);

void BM_PlainWalk(benchmark::State& state) {
  auto& m = machine();
  for (auto _ : state) {
    std::uintmax_t total = 0;
    for (const auto& f : m.folders)
      for (const auto& e : fs::recursive_directory_iterator(f)) {
        struct stat st {};
        if (::stat(e.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) total += st.st_size;
      }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond);

void BM_SampleWithDisk(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.wall += 61;
    b.mon.sample();
  }
}
BENCHMARK(BM_SampleWithDisk)->Unit(benchmark::kMillisecond);

void BM_SnapshotIdle(benchmark::State& state) {
  Bench b;
  for (auto _ : state) benchmark::DoNotOptimize(b.mon.snapshot());
}
BENCHMARK(BM_SnapshotIdle)->Unit(benchmark::kNanosecond);

void BM_SnapshotDuringWalk(benchmark::State& state) {
  Bench b;
  std::atomic<bool> stop{false};
  std::thread walker([&] {
    double wall = b.wall;
    while (!stop) {
      wall += 61;
      b.wall = wall;
      b.mon.sample();
    }
  });
  for (auto _ : state) benchmark::DoNotOptimize(b.mon.snapshot());
  stop = true;
  walker.join();
}
BENCHMARK(BM_SnapshotDuringWalk)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  machine();
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  auto ratio = [&](const char* what, const char* a, const char* b, double target) {
    double x = qvbench::find(c.ns, a), y = qvbench::find(c.ns, b);
    if (x <= 0 || y <= 0) return;
    std::printf("%s: %.3g / %.3g ns = %.2f (target <= %.1f): %s\n", what, x, y, x / y, target,
                x / y <= target ? "met" : "MISSED");
  };
  ratio("sample without the disk walk / 21 stat files read directly", "BM_SampleWithoutDisk",
        "BM_StatFilesDirectly", 2.0);
  ratio("sample with the disk walk / plain walk with stat", "BM_SampleWithDisk", "BM_PlainWalk",
        1.5);
  ratio("snapshot during a walk / snapshot while idle", "BM_SnapshotDuringWalk", "BM_SnapshotIdle",
        1.5);
  benchmark::Shutdown();
  return 0;
}
