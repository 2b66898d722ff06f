// The WhatsApp admin panel on an account of 20,000 members and 600 rules: an
// admin on the members screen sends "find ali", "find 0300 1234567", "next" and
// a bare row number, each as a whole message through handle_incoming, the
// document save measured apart. Target: each at most 3x one plain pass over the
// members that reads every name and mobile number.
//
// Then the PIN: while one admin types PINs in a loop (the slow derivation runs
// before the message's transaction), the handling p99 of other customers' menu
// replies stays within 1.2x of its value without him.
//
// And the member screens: while one admin works them ("4", "find ali", "next",
// ...) ten messages a second, faster than anyone types, with the clock moving
// 20 s a message (so the repeat filter drops none), the p99 of other customers'
// whole message time (handling with its lock waits, and the save) stays within
// 1.2x of its value without him; customers come on a schedule and the runs with
// him and without take turns. The same with the admin sending nonstop is printed
// beside it without a target: he is then one more writer at full speed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bot/admin/wa_pin.hpp"
#include "bot/chain/chain.hpp"
#include "bot_account.hpp"
#include "collector.hpp"

namespace {

using namespace qvbench;
using Clock = std::chrono::steady_clock;

const std::string kAdmin = member_jid(0);
const std::string kPinAdmin = member_jid(1);

Env& admin_env() {
  static Env& env = []() -> Env& {
    Env& e = Env::get();
    e.acc->db().tx([](Json& d) {
      Json& users = d["registered_users"];
      for (std::size_t i = 0; i < users.size(); i += 100)
        users[i]["name"] = "Ali " + std::to_string(i);
      users[12345]["mobile_number"] = "+923001234567";
      d["wa_admins"] = Json::array(
          {{{"jid", kAdmin}, {"role", "master"}},
           {{"jid", kPinAdmin}, {"role", "master"}, {"pin", qv::make_pin_record("2468")}}});
    });
    return e;
  }();
  return env;
}

struct Timed {
  double handling_us = 0, save_us = 0;
};

Timed send(Env& env, const std::string& jid, const std::string& text) {
  TimedReply t = timed_message(env, jid, text, "Admin");
  return {t.handling_us, t.save_us};
}

void BM_PlainMemberPass(benchmark::State& state) {
  Env& env = admin_env();
  for (auto _ : state)
    env.acc->db().read([&](const Json& d) {
      std::size_t n = 0;
      for (const Json& m : d["registered_users"]) {
        n += m["name"].get_ref<const std::string&>().size();
        n += m["mobile_number"].get_ref<const std::string&>().size();
      }
      benchmark::DoNotOptimize(n);
    });
}
BENCHMARK(BM_PlainMemberPass)->Unit(benchmark::kMicrosecond);

// One admin command on the members screen; before it, `setup` puts the screen
// in the state the command needs (not timed).
void run_command(benchmark::State& state, const std::string& text,
                 const std::vector<std::string>& setup) {
  Env& env = admin_env();
  std::vector<double> handling, save;
  for (auto _ : state) {
    state.PauseTiming();
    env.brain->parts().admin->leave(kAdmin);
    for (const std::string& s : std::vector<std::string>{"admin", "4"}) {
      env.clock.advance(std::chrono::seconds(20));
      send(env, kAdmin, s);
    }
    for (const std::string& s : setup) {
      env.clock.advance(std::chrono::seconds(20));
      send(env, kAdmin, s);
    }
    env.clock.advance(std::chrono::seconds(20));
    state.ResumeTiming();
    Timed t = send(env, kAdmin, text);
    handling.push_back(t.handling_us);
    save.push_back(t.save_us);
    state.SetIterationTime(t.handling_us / 1e6);
  }
  state.counters["handle_median_us"] = percentile(handling, 0.5);
  state.counters["save_median_us"] = percentile(save, 0.5);
}

void BM_Admin_FindName(benchmark::State& s) { run_command(s, "find ali", {}); }
void BM_Admin_FindNumber(benchmark::State& s) { run_command(s, "find 0300 1234567", {}); }
void BM_Admin_Next(benchmark::State& s) { run_command(s, "next", {"find ali"}); }
void BM_Admin_RowNumber(benchmark::State& s) { run_command(s, "15", {}); }
BENCHMARK(BM_Admin_FindName)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Admin_FindNumber)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Admin_Next)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Admin_RowNumber)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

enum class Beside { nobody, pins, members, members_nonstop };
constexpr auto kAdminGap = std::chrono::milliseconds(100);  // between the paced admin's messages

// Customers' message times and what the admin beside them did, pooled over runs.
struct Pool {
  std::vector<double> handling, whole;
  long admin_messages = 0;
  std::vector<double> admin_in_tx;  // the admin's handling under the store's lock
};
Pool g_alone, g_alone_short, g_pins, g_members, g_members_nonstop;
constexpr benchmark::IterationCount kPinRun = 300;  // customers' messages beside the PIN typist

// What the admin types on the member screens, over and over.
const char* const kMemberScreens[] = {"admin", "4",    "find ali",          "next", "next", "prev",
                                      "list",  "next", "find 0300 1234567", "15",   "0"};

// Customers' menu replies (each from a member of its own, so none is a repeat),
// one for each call `customers` makes of the function it is given; meanwhile
// another thread keeps an admin typing PINs, or working the member screens with
// a moving clock. Returns the run's own samples (added to `pool` too).
template <class Loop>
Pool run_customers(Beside beside, Pool& pool, Loop&& customers) {
  Env& env = admin_env();
  std::atomic<bool> stop{false};
  std::atomic<long> admin_messages{0};
  std::thread admin;
  if (beside == Beside::pins)
    admin = std::thread([&] {
      qv::using_account bound(env.acc);
      const char* const texts[] = {"admin", "pin 2468", "menu",           "admin panel", "2468 ok",
                                   "exit",  "#a",       "my pin 2-4-6-8", "hi"};
      for (std::size_t i = 0; !stop; ++i, ++admin_messages)
        env.brain->handle_incoming(kPinAdmin, texts[i % 9], "Admin", "whatsapp");
    });
  Pool run;  // its admin_in_tx is read after the admin's thread ends
  if (beside == Beside::members || beside == Beside::members_nonstop)
    admin = std::thread([&] {
      qv::using_account bound(env.acc);
      auto next_at = Clock::now();
      static std::size_t screen = 0;  // where he is goes on from one run to the next
      for (std::size_t& i = screen; !stop; ++i, ++admin_messages) {
        if (beside == Beside::members) {
          next_at += kAdminGap;
          while (!stop && Clock::now() < next_at)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (stop) break;
        }
        const std::size_t k = i % std::size(kMemberScreens);
        if (k == 0) env.brain->parts().admin->leave(kAdmin);
        env.clock.advance(std::chrono::seconds(20));
        qv::chain_timing().reset();
        env.brain->handle_incoming(kAdmin, kMemberScreens[k], "Admin", "whatsapp");
        run.admin_in_tx.push_back(static_cast<double>(qv::chain_timing().block_ns) / 1000.0);
      }
    });
  static int next = 100;  // members after the admins, fresh in each run
  // `due`: when the customer's message arrived, for customers who come on a
  // schedule; his whole time then counts from it, waiting behind others too.
  customers([&](std::optional<Clock::time_point> due = std::nullopt) {
    const int i = next++ % kMembers;
    Timed t = send(env, member_jid(i < 2 ? i + 2 : i), std::to_string(1 + i % 10));
    run.handling.push_back(t.handling_us);
    run.whole.push_back(due ? std::chrono::duration<double, std::micro>(Clock::now() - *due).count()
                            : t.handling_us + t.save_us);
    return t;
  });
  stop = true;
  if (admin.joinable()) admin.join();
  run.admin_messages = admin_messages;
  pool.handling.insert(pool.handling.end(), run.handling.begin(), run.handling.end());
  pool.whole.insert(pool.whole.end(), run.whole.begin(), run.whole.end());
  pool.admin_in_tx.insert(pool.admin_in_tx.end(), run.admin_in_tx.begin(), run.admin_in_tx.end());
  pool.admin_messages += run.admin_messages;
  return run;
}

// One benchmark run of customers' messages beside `beside`, into `pool`.
void customers_run(benchmark::State& state, Beside beside, Pool& pool) {
  Pool run = run_customers(beside, pool, [&](auto one) {
    for (auto _ : state) {
      Timed t = one();
      state.SetIterationTime((t.handling_us + t.save_us) / 1e6);
    }
  });
  state.counters["handle_p99_us"] = percentile(run.handling, 0.99);
  state.counters["whole_p99_us"] = percentile(run.whole, 0.99);
  state.counters["admin_messages"] = static_cast<double>(run.admin_messages);
}

void BM_Customers_Alone(benchmark::State& s) { customers_run(s, Beside::nobody, g_alone_short); }
void BM_Customers_WhileAdminTypesPins(benchmark::State& s) {
  customers_run(s, Beside::pins, g_pins);
}
BENCHMARK(BM_Customers_Alone)->UseManualTime()->Iterations(kPinRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Customers_WhileAdminTypesPins)
    ->UseManualTime()
    ->Iterations(kPinRun)
    ->Unit(benchmark::kMicrosecond);

// Customers alone, beside the paced admin and beside the nonstop one, in turns
// of 1,000 messages (two seconds each), six rounds after one turn of each to warm
// up, the order turning each round: the three share the disk's good and bad
// moments, and each pools 6,000 messages. The customers come on a schedule, one
// every 2 ms, as real ones do whether or not the shop is busy, and each one's
// time counts from his arrival: one held up makes those behind him wait too, so
// a long hold of the store shows in every message it delays.
void BM_Customers_AdminBrowsingInTurns(benchmark::State& state) {
  constexpr int kRounds = 6, kTurn = 1000;
  constexpr auto kArrival = std::chrono::milliseconds(2);
  const std::pair<Beside, Pool*> kinds[] = {{Beside::nobody, &g_alone},
                                            {Beside::members, &g_members},
                                            {Beside::members_nonstop, &g_members_nonstop}};
  auto turn = [&](Beside beside, Pool& pool) {
    run_customers(beside, pool, [&](auto one) {
      auto due = Clock::now();
      for (int i = 0; i < kTurn; ++i, due += kArrival) {
        std::this_thread::sleep_until(due);
        one(due);
      }
    });
  };
  for (auto _ : state) {
    Pool warm;
    for (auto [beside, pool] : kinds) turn(beside, warm);  // first screens, first folds
    for (int r = 0; r < kRounds; ++r)
      for (int k = 0; k < 3; ++k) turn(kinds[(r + k) % 3].first, *kinds[(r + k) % 3].second);
  }
}
BENCHMARK(BM_Customers_AdminBrowsingInTurns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  auto ns = [&](const char* name) { return c.ns.count(name) ? c.ns[name] : 0.0; };
  const double pass = ns("BM_PlainMemberPass");
  std::printf("\nPlain pass over the members: %.0f us\n", pass / 1000);
  for (const char* name :
       {"BM_Admin_FindName/iterations:20/manual_time",
        "BM_Admin_FindNumber/iterations:20/manual_time", "BM_Admin_Next/iterations:20/manual_time",
        "BM_Admin_RowNumber/iterations:20/manual_time"}) {
    const double v = ns(name);
    std::printf("%-46s %8.0f us = %.2fx the pass (target <= 3x)%s\n", name, v / 1000,
                pass > 0 ? v / pass : 0, pass > 0 && v <= 3 * pass ? "" : "  MISSED");
  }
  const double alone_handling = percentile(g_alone_short.handling, 0.99);
  const double pins_handling = percentile(g_pins.handling, 0.99);
  const double alone = percentile(g_alone.whole, 0.99), paced = percentile(g_members.whole, 0.99);
  const double nonstop = percentile(g_members_nonstop.whole, 0.99);
  std::printf(
      "Customers' handling p99: %.0f us alone, %.0f us while an admin types PINs = "
      "%.2fx (target <= 1.2x)%s\n",
      alone_handling, pins_handling, alone_handling > 0 ? pins_handling / alone_handling : 0,
      alone_handling > 0 && pins_handling <= 1.2 * alone_handling ? "" : "  MISSED");
  std::printf(
      "Customers' whole message p99 (handling, lock waits, save): %.0f us alone, %.0f us "
      "while an admin works the member screens ten messages a second (%ld admin "
      "messages; 6,000 customers' messages each, one every 2 ms, in turns) = %.2fx "
      "(target <= 1.2x)%s\n",
      alone, paced, g_members.admin_messages, alone > 0 ? paced / alone : 0,
      alone > 0 && paced <= 1.2 * alone ? "" : "  MISSED");
  std::printf(
      "  (the same with the admin sending nonstop, %ld admin messages: %.0f us = %.2fx, "
      "no target)\n",
      g_members_nonstop.admin_messages, nonstop, alone > 0 ? nonstop / alone : 0);
  std::printf(
      "The admin's handling inside the message's transaction (the store's lock held) on "
      "the member screens: p50 %.0f us, p99 %.0f us (no target)\n",
      percentile(g_members.admin_in_tx, 0.5), percentile(g_members.admin_in_tx, 0.99));
  benchmark::Shutdown();
  return 0;
}
