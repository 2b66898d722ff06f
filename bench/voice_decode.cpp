// Decoding voice notes: our decoder against Debian's ffmpeg command on the same
// 300 s Opus note, and the peak memory of a 10-hour silent note against a 60 s
// one under the default limit. Prints each figure beside its target.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "bot/voice/voice_audio.hpp"
#include "targets.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
  double ours = 0, ffmpeg = 0;
  double peak60 = 0, peak10h = 0;
} g;

fs::path dir() {
  static fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("qv-voice-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return d;
}

fs::path note(const std::string& name, const std::string& source, double secs) {
  fs::path p = dir() / name;
  if (!fs::exists(p)) {
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"" + source +
                      ":duration=" + std::to_string(secs) + "\" -ac 1 -c:a libopus -b:a 24k '" +
                      p.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  return p;
}

fs::path speech300() { return note("n300.ogg", "sine=frequency=330:sample_rate=48000", 300); }

double seconds_of(const std::function<void()>& fn) {
  auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_DecodeOurs(benchmark::State& state) {
  fs::path p = speech300();
  double best = 1e9;
  for (auto _ : state) {
    double s = seconds_of([&] { benchmark::DoNotOptimize(qv::decode_voice(p.string())); });
    best = std::min(best, s);
  }
  g.ours = best;
}
BENCHMARK(BM_DecodeOurs)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_DecodeFfmpegCommand(benchmark::State& state) {
  fs::path p = speech300();
  std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i '" + p.string() +
                    "' -ac 1 -ar 16000 -f s16le -y /dev/null";
  double best = 1e9;
  for (auto _ : state) {
    double s = seconds_of([&] {
      if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    });
    best = std::min(best, s);
  }
  g.ffmpeg = best;
}
BENCHMARK(BM_DecodeFfmpegCommand)->Iterations(5)->Unit(benchmark::kMillisecond);

long hwm_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The rise of the peak resident size while one note is decoded under the
// default limit (60 s kept), measured in a child so notes do not share a peak.
double peak_mb(const fs::path& p) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // peak := now
    long before = hwm_kb();
    auto n = qv::decode_voice(p.string(), qv::voice_keep_samples(60));
    long rise = hwm_kb() - before;
    if (!n) rise = -1;
    (void)!write(fds[1], &rise, sizeof rise);
    ::_exit(0);
  }
  close(fds[1]);
  long rise = -1;
  (void)!read(fds[0], &rise, sizeof rise);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return rise / 1024.0;
}

void BM_PeakMemory(benchmark::State& state) {
  fs::path n60 = note("n60.ogg", "anullsrc=r=48000:cl=mono", 60);
  fs::path n10h = note("n10h.ogg", "anullsrc=r=48000:cl=mono", 36000);
  for (auto _ : state) {
    g.peak60 = peak_mb(n60);
    g.peak10h = peak_mb(n10h);
  }
  state.counters["peak60_MB"] = g.peak60;
  state.counters["peak10h_MB"] = g.peak10h;
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Targets(benchmark::State& state) {
  for (auto _ : state) {
  }
  double ratio = g.ffmpeg > 0 ? g.ours / g.ffmpeg : 0;
  std::printf("\n");
  qvbench::print_target("decode of a 300 s Opus note, ours / ffmpeg command", ratio, "<= 1.5",
                        ratio > 0 && ratio <= 1.5);
  qvbench::print_target("peak memory of a 10-hour silent note minus a 60 s note, MB",
                        g.peak10h - g.peak60, "<= 10",
                        g.peak10h >= 0 && g.peak10h - g.peak60 <= 10);
  std::error_code ec;
  fs::remove_all(dir(), ec);
}
BENCHMARK(BM_Targets)->Iterations(1);

}  // namespace
