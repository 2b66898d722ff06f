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
// 1.2x of its value without him. The same with the admin sending nonstop is
// printed beside it without a target: he is then one more writer at full speed,
// and the disk's flushes do not overlap.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bot/chain.hpp"
#include "bot/wa_pin.hpp"
#include "bot_account.hpp"
#include "collector.hpp"

namespace {

using namespace qvbench;
using Clock = std::chrono::steady_clock;

const std::string kAdmin = member_jid(0);
const std::string kPinAdmin = member_jid(1);

Env& admin_env() {
  static Env& env = [] () -> Env& {
    Env& e = Env::get();
    e.acc->db().tx([](Json& d) {
      Json& users = d["registered_users"];
      for (std::size_t i = 0; i < users.size(); i += 100)
        users[i]["name"] = "Ali " + std::to_string(i);
      users[12345]["mobile_number"] = "+923001234567";
      d["wa_admins"] = Json::array({{{"jid", kAdmin}, {"role", "master"}},
                                    {{"jid", kPinAdmin}, {"role", "master"},
                                     {"pin", qv::make_pin_record("2468")}}});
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
struct Figures {
  double handling_p99 = 0, whole_p99 = 0;
  long admin_messages = 0;
  double admin_in_tx_p50 = 0, admin_in_tx_p99 = 0;  // the admin's handling under the store's lock
};
Figures g_alone, g_alone_short, g_pins, g_members, g_members_nonstop;
constexpr benchmark::IterationCount kPinRun = 300;  // customers' messages beside the PIN typist

// What the admin types on the member screens, over and over.
const char* const kMemberScreens[] = {"admin", "4", "find ali", "next", "next", "prev",
                                      "list", "next", "find 0300 1234567", "15", "0"};

// Customers' menu replies (each from a member of its own, so none is a repeat);
// meanwhile another thread keeps an admin typing PINs, or working the member
// screens with a moving clock.
void run_customers(benchmark::State& state, Beside beside) {
  Env& env = admin_env();
  std::atomic<bool> stop{false};
  std::atomic<long> admin_messages{0};
  std::thread admin;
  if (beside == Beside::pins)
    admin = std::thread([&] {
      qv::using_account bound(env.acc);
      const char* const texts[] = {"admin", "pin 2468", "menu", "admin panel", "2468 ok",
                                   "exit", "#a", "my pin 2-4-6-8", "hi"};
      for (std::size_t i = 0; !stop; ++i, ++admin_messages)
        env.brain->handle_incoming(kPinAdmin, texts[i % 9], "Admin", "whatsapp");
    });
  std::vector<double> admin_in_tx;  // read after the admin's thread ends
  if (beside == Beside::members || beside == Beside::members_nonstop)
    admin = std::thread([&] {
      qv::using_account bound(env.acc);
      auto next_at = Clock::now();
      for (std::size_t i = 0; !stop; ++i, ++admin_messages) {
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
        admin_in_tx.push_back(static_cast<double>(qv::chain_timing().block_ns) / 1000.0);
      }
    });
  std::vector<double> handling, whole;
  static int next = 100;  // members after the admins, fresh in each run
  for (auto _ : state) {
    const int i = next++ % kMembers;
    Timed t = send(env, member_jid(i < 2 ? i + 2 : i), std::to_string(1 + i % 10));
    handling.push_back(t.handling_us);
    whole.push_back(t.handling_us + t.save_us);
    state.SetIterationTime((t.handling_us + t.save_us) / 1e6);
  }
  stop = true;
  if (admin.joinable()) admin.join();
  Figures f{percentile(handling, 0.99), percentile(whole, 0.99), admin_messages,
            percentile(admin_in_tx, 0.5), percentile(admin_in_tx, 0.99)};
  state.counters["handle_p99_us"] = f.handling_p99;
  state.counters["whole_p99_us"] = f.whole_p99;
  state.counters["admin_messages"] = static_cast<double>(f.admin_messages);
  const bool short_run = state.max_iterations <= kPinRun;
  (beside == Beside::pins              ? g_pins
   : beside == Beside::members         ? g_members
   : beside == Beside::members_nonstop ? g_members_nonstop
   : short_run                         ? g_alone_short
                                       : g_alone) = f;
}

void BM_Customers_Alone(benchmark::State& s) { run_customers(s, Beside::nobody); }
void BM_Customers_WhileAdminTypesPins(benchmark::State& s) { run_customers(s, Beside::pins); }
void BM_Customers_WhileAdminBrowsesMembers(benchmark::State& s) {
  run_customers(s, Beside::members);
}
void BM_Customers_WhileAdminBrowsesMembersNonstop(benchmark::State& s) {
  run_customers(s, Beside::members_nonstop);
}
BENCHMARK(BM_Customers_Alone)->UseManualTime()->Iterations(kPinRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Customers_WhileAdminTypesPins)
    ->UseManualTime()
    ->Iterations(kPinRun)
    ->Unit(benchmark::kMicrosecond);
// 3,000 customers' messages: about two seconds, so the paced admin sends some
// fifteen in that time.
BENCHMARK(BM_Customers_Alone)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Customers_WhileAdminBrowsesMembers)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Customers_WhileAdminBrowsesMembersNonstop)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  auto ns = [&](const char* name) { return c.ns.count(name) ? c.ns[name] : 0.0; };
  const double pass = ns("BM_PlainMemberPass");
  std::printf("\nPlain pass over the members: %.0f us\n", pass / 1000);
  for (const char* name : {"BM_Admin_FindName/iterations:20/manual_time", "BM_Admin_FindNumber/iterations:20/manual_time",
                           "BM_Admin_Next/iterations:20/manual_time", "BM_Admin_RowNumber/iterations:20/manual_time"}) {
    const double v = ns(name);
    std::printf("%-46s %8.0f us = %.2fx the pass (target <= 3x)%s\n", name, v / 1000,
                pass > 0 ? v / pass : 0, pass > 0 && v <= 3 * pass ? "" : "  MISSED");
  }
  std::printf("Customers' handling p99: %.0f us alone, %.0f us while an admin types PINs = "
              "%.2fx (target <= 1.2x)%s\n",
              g_alone_short.handling_p99, g_pins.handling_p99,
              g_alone_short.handling_p99 > 0 ? g_pins.handling_p99 / g_alone_short.handling_p99 : 0,
              g_alone_short.handling_p99 > 0 &&
                      g_pins.handling_p99 <= 1.2 * g_alone_short.handling_p99
                  ? ""
                  : "  MISSED");
  std::printf("Customers' whole message p99 (handling, lock waits, save): %.0f us alone, %.0f us "
              "while an admin works the member screens ten messages a second (%ld admin "
              "messages) = %.2fx (target <= 1.2x)%s\n",
              g_alone.whole_p99, g_members.whole_p99, g_members.admin_messages,
              g_alone.whole_p99 > 0 ? g_members.whole_p99 / g_alone.whole_p99 : 0,
              g_alone.whole_p99 > 0 && g_members.whole_p99 <= 1.2 * g_alone.whole_p99
                  ? ""
                  : "  MISSED");
  std::printf("  (the same with the admin sending nonstop, %ld admin messages: %.0f us = %.2fx, "
              "no target)\n",
              g_members_nonstop.admin_messages, g_members_nonstop.whole_p99,
              g_alone.whole_p99 > 0 ? g_members_nonstop.whole_p99 / g_alone.whole_p99 : 0);
  std::printf("The admin's handling inside the message's transaction (the store's lock held) on "
              "the member screens: p50 %.0f us, p99 %.0f us (no target)\n",
              g_members.admin_in_tx_p50, g_members.admin_in_tx_p99);
  benchmark::Shutdown();
  return 0;
}
