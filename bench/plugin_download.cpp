// A plug-in package download from the loopback stand-in index, hashed while it
// is written to disk, against fetching the same bytes into memory and hashing
// them. Prints the ratio beside its target.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "base/digest.hpp"
#include "collector.hpp"
#include "components/pylib_installer.hpp"
#include "net/http_download.hpp"
#include "support/file_site.hpp"
#include "targets.hpp"

namespace fs = std::filesystem;

namespace {

// Serves 256 MiB of pseudo-random bytes from a local site and times two ways to fetch and hash
// them: whole into memory and then hashed, or through the installer to disk. Both use one Site,
// built at its first use ahead of the timed loop, and main compares their times.
constexpr std::size_t SIZE = 256u << 20;

struct Site {
  qvtest::FileSite site;
  std::string digest;
  Site() {
    std::string body(SIZE, '\0');
    std::mt19937_64 rng(1);
    // SIZE is a multiple of 8, so the steps of 8 bytes fill the body to its end.
    for (std::size_t i = 0; i + 8 <= body.size(); i += 8) {
      auto v = rng();
      std::memcpy(&body[i], &v, 8);
    }
    // The digest has to be taken before the move below gives the body away.
    digest = qv::sha256_hex(body);
    site.put("/files/big-1.0-py3-none-any.whl", std::move(body));
  }
};

Site& site() {
  static Site* s = new Site();
  return *s;
}

void BM_FetchIntoMemoryAndHash(benchmark::State& state) {
  auto& s = site();
  for (auto _ : state) {
    std::string body = qv::http_fetch(s.site.url("/files/big-1.0-py3-none-any.whl"), SIZE + 1);
    if (qv::sha256_hex(body) != s.digest) state.SkipWithError("digest differs");
  }
}
// Real time is measured because a download mostly waits, which CPU time would not show.
BENCHMARK(BM_FetchIntoMemoryAndHash)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadHashingWhileWriting(benchmark::State& state) {
  auto& s = site();
  // The process id keeps two runs at once out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("qv-bench-dl-" + std::to_string(::getpid()));
  qv::PyLibInstaller p;
  p.download_dir = dir / "qel-pylib";
  for (auto _ : state) {
    auto f = std::make_shared<qv::IndexFile>();
    f->filename = "big-1.0-py3-none-any.whl";
    f->url = s.site.url("/files/big-1.0-py3-none-any.whl");
    f->sha256 = s.digest;
    p.download_wheel(f);
    state.PauseTiming();
    // download_wheel fills in path. The file is deleted with the clock stopped, so each iteration
    // writes a new one and the removal is not counted.
    fs::remove(f->path);
    state.ResumeTiming();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_DownloadHashingWhileWriting)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  double memory = c.time("BM_FetchIntoMemoryAndHash"),
         disk = c.time("BM_DownloadHashingWhileWriting");
  if (memory > 0 && disk > 0) {
    std::printf(
        "256 MiB download hashed while written: %.0f ms; into memory then hashed: %.0f ms\n",
        disk / 1e6, memory / 1e6);
    // If the in-memory way takes 400 ms, the download may take up to 600 ms.
    qvbench::print_target("download / in-memory fetch", disk / memory, "<= 1.5",
                          disk <= 1.5 * memory);
  }
  benchmark::Shutdown();
  return 0;
}
