// Staff logins on a store of 200 users: 8 threads log in (right, wrong and
// unknown names, max_fails raised so nobody is banned) while one thread asks
// has_users, get and gui_level in a loop; then the owner's sign-in alone and
// while 8 threads make bogus ones. Prints each figure beside its target.
//
// The store and its key go to a temp folder beside the executable (or under
// $QV_BENCH_DIR) so the saves' fsync reaches a real disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accounts/password_vault.hpp"
#include "base/digest.hpp"
#include "base/paths.hpp"
#include "base/random.hpp"
#include "base/seal.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using Clock = std::chrono::steady_clock;

double secs(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Figures {
  double derivation = 0, save = 0, success = 0, wrong = 0, unknown = 0, reader_p99 = 0;
  double owner_alone = 0, owner_loaded = 0;  // medians of the owner's sign-ins
  int owner_runs = 0;
  bool done = false;
} g;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The owner's sign-in alone, then while 8 threads keep making bogus ones (wrong
// passwords for other users, unknown names): a sign-in must not wait for
// another's derivation.
void owner_under_load(qv::PasswordVault& v) {
  const int runs = 9;
  std::vector<double> alone, loaded;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    (void)v.authenticate("u0", "right-password");
    alone.push_back(secs(Clock::now() - t0));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> bogus{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        (void)(i % 2 ? v.authenticate("u" + std::to_string(1 + (t * 13 + i) % 199), "bogus")
                     : v.authenticate("nobody" + std::to_string(t), "bogus"));
        ++bogus;
      }
    });
  for (int i = 0; i < runs; ++i) {
    // Each sign-in of the owner comes in among 8 more bogus ones, as an
    // attacker's stream would have them.
    for (const int target = bogus + 8; bogus < target;) std::this_thread::yield();
    auto t0 = Clock::now();
    (void)v.authenticate("u0", "right-password");
    loaded.push_back(secs(Clock::now() - t0));
  }
  stop = true;
  for (auto& t : ts) t.join();
  g.owner_alone = median(alone);
  g.owner_loaded = median(loaded);
  g.owner_runs = runs;
}

fs::path bench_dir() {
  const char* dir = std::getenv("QV_BENCH_DIR");
  fs::path base = dir && *dir ? fs::path(dir) : fs::read_symlink("/proc/self/exe").parent_path();
  fs::path d = base / ("vault-bench-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

// The mean time of one call, over `logins` calls spread over 8 threads that
// run side by side.
double phase(qv::PasswordVault& v, int logins, const std::function<void(int)>& one) {
  (void)v;
  std::atomic<int> next{0};
  std::mutex mu;
  double total = 0;
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      double mine = 0;
      for (int i; (i = next++) < logins;) {
        auto t0 = Clock::now();
        one(i);
        mine += secs(Clock::now() - t0);
      }
      std::lock_guard lk(mu);
      total += mine;
    });
  for (auto& t : ts) t.join();
  return total / logins;
}

void BM_StaffLogins(benchmark::State& state) {
  fs::path dir = bench_dir();
  ::setenv("QEL_KEY_DIR", (dir / "keys").c_str(), 1);
  ::unsetenv("APPDATA");
  qv::init_program_paths(dir / "app" / "quelvane");
  if (const char* it = std::getenv("QV_BENCH_ITER")) qv::PasswordVault::set_iter(std::atoll(it));
  for (auto _ : state) {
    const std::int64_t iter = qv::PasswordVault::ITER();
    const std::string salt = qv::random_hex(16);
    auto t0 = Clock::now();
    const std::string hash = qv::PasswordVault::hash_password("right-password", salt, iter);
    g.derivation = secs(Clock::now() - t0);

    qv::PasswordVault v;
    qv::set_vault(&v);
    {
      std::lock_guard lk(v.lock);
      Json users = Json::array();
      for (int i = 0; i < 200; ++i) {
        Json u = qv::PasswordVault::new_user_record(
            "u" + std::to_string(i), "", i ? "employee" : "master", Json{{"members", 2}});
        u["salt"] = salt;
        u["iter"] = iter;
        u["hash"] = hash;
        users.push_back(std::move(u));
      }
      v.data["users"] = std::move(users);
      v.data["cfg"] = {{"max_fails", 20}, {"ban_minutes", 1}};
      auto s0 = Clock::now();
      for (int i = 0; i < 5; ++i) v.save_vault();
      g.save = secs(Clock::now() - s0) / 5;
    }
    qv::CURRENT_USER().set(*v.get("u7"));

    std::atomic<bool> stop{false};
    // Reader latencies in whole microseconds, up to one second.
    std::vector<std::uint64_t> hist(1000001);
    std::uint64_t reads = 0;
    std::thread reader([&] {
      while (!stop) {
        auto r0 = Clock::now();
        benchmark::DoNotOptimize(v.has_users());
        benchmark::DoNotOptimize(v.get("u150"));
        benchmark::DoNotOptimize(qv::gui_level("members"));
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - r0).count();
        ++hist[std::min<std::int64_t>(us, 1000000)];
        ++reads;
      }
    });
    const int n = 24;
    g.success = phase(v, n, [&](int i) {
      (void)v.authenticate("u" + std::to_string(i * 7 % 200), "right-password");
    });
    g.wrong = phase(v, n, [&](int i) {
      (void)v.authenticate("u" + std::to_string(i * 7 % 200), "wrong-password");
    });
    g.unknown =
        phase(v, n, [&](int i) { (void)v.authenticate("nobody" + std::to_string(i), "x"); });
    stop = true;
    reader.join();
    owner_under_load(v);
    std::uint64_t seen = 0;
    for (std::size_t us = 0; us < hist.size(); ++us)
      if ((seen += hist[us]) * 100 >= reads * 99) {
        g.reader_p99 = static_cast<double>(us + 1) / 1e6;  // the bucket's upper edge
        break;
      }
    qv::CURRENT_USER().clear();
    qv::set_vault(nullptr);
    g.done = true;
  }
  state.counters["derivation_ms"] = g.derivation * 1000;
  state.counters["login_ms"] = g.success * 1000;
  fs::remove_all(dir);
}
BENCHMARK(BM_StaffLogins)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g.done) {
    auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
    double budget = 1.2 * g.derivation + g.save;
    std::printf("one derivation at %lld iterations: %.1f ms; one save: %.1f ms\n",
                static_cast<long long>(qv::PasswordVault::ITER()), g.derivation * 1e3,
                g.save * 1e3);
    std::printf("successful login: %.1f ms (target <= 1.2 x derivation + save = %.1f ms): %s\n",
                g.success * 1e3, budget * 1e3, verdict(g.success <= budget));
    double ratio = g.unknown / g.wrong;
    std::printf("unknown name / wrong password: %.2f (target 0.8 .. 1.25): %s\n", ratio,
                verdict(ratio >= 0.8 && ratio <= 1.25));
    const double load = g.owner_loaded / g.owner_alone;
    std::printf(
        "owner's sign-in, median of %d: alone %.1f ms, while 8 threads make bogus ones "
        "%.1f ms = %.2f x (target <= 1.5 x): %s\n",
        g.owner_runs, g.owner_alone * 1e3, g.owner_loaded * 1e3, load, verdict(load <= 1.5));
    std::printf("readers' p99: %.3f ms = %.3f%% of a derivation (target < 1%%): %s\n",
                g.reader_p99 * 1e3, 100 * g.reader_p99 / g.derivation,
                verdict(g.reader_p99 < 0.01 * g.derivation));
  }
  benchmark::Shutdown();
  return 0;
}
