// Staff services on the store benchmark's document (store_document.hpp): the
// dashboard against one snapshot, a settings save with every key of the form
// and a staff message against a one-field transaction. Ends with each figure
// beside its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/context.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "in_turns.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "services/maintenance.hpp"
#include "services/member_tools.hpp"
#include "services/settings_save.hpp"
#include "shop/hours.hpp"
#include "store_document.hpp"
#include "support/accounts.hpp"
#include "text/strings.hpp"

namespace {

using namespace qvbench;

qv::Account& account() {
  static qv::Account* acc =
      [] {
        qvtest::load_program_accounts(bench_dir() / "program",
                                      {qv::register_engine_part, qv::register_bot_part});
        auto a = qv::ACCOUNTS().get("a1");
        a->db().replace_all(document());
        return new std::shared_ptr<qv::Account>(a);  // never destroyed
      }()
          ->get();
  return *acc;
}

// A form with every key the save reads, at the stored values.
Json full_form() {
  Json form = Json::object();
  for (const auto& step : qv::setting_rules()) {
    const std::string key(step.key);
    if (qv::DEFAULT_SETTINGS.contains(key)) form[key] = qv::DEFAULT_SETTINGS[key];
  }
  for (auto key : qv::DIALOG_KEYS) form[std::string(key)] = qv::DEFAULT_SETTINGS[std::string(key)];
  for (auto kind : qv::HOURS_KINDS)
    for (auto part : qv::HOURS_PARTS) {
      const std::string key = std::string(kind) + std::string(part);
      form[key] = qv::DEFAULT_SETTINGS[key];
    }
  for (const char* key : {"seen_delay_min", "seen_delay_max", "auto_lock_minutes",
                          "minimize_to_tray", "lock_on_start", "ui_language", "time_zone"})
    form[key] =
        qv::APP_CFG().get(key).is_null() ? qv::DEFAULT_SETTINGS[key] : qv::APP_CFG().get(key);
  form["gemini_key_clear"] = false;
  form["mysql_password_clear"] = false;
  return form;
}

void BM_Snapshot(benchmark::State& state) {
  qv::using_account bound(&account());
  for (auto _ : state) benchmark::DoNotOptimize(qv::DB().snapshot());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Dashboard(benchmark::State& state) {
  qv::using_account bound(&account());
  for (auto _ : state) benchmark::DoNotOptimize(qv::svc_dashboard());
}
BENCHMARK(BM_Dashboard)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_OneFieldTx(benchmark::State& state) {
  qv::using_account bound(&account());
  long n = 0;
  for (auto _ : state) qv::DB().tx([&](Json& d) { qv::bump_stat(d, "incoming", ++n % 3 + 1); });
}
BENCHMARK(BM_OneFieldTx)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(3);

// One setting changed in a transaction: what a settings save of one value costs.
void BM_OneSettingTx(benchmark::State& state) {
  qv::using_account bound(&account());
  long n = 0;
  for (auto _ : state)
    qv::DB().tx([&](Json& d) { d["settings"]["welcome_msg"] = "Welcome " + std::to_string(++n); });
}
BENCHMARK(BM_OneSettingTx)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(3);

void BM_SaveSettings(benchmark::State& state) {
  qv::using_account bound(&account());
  Json form = full_form();
  long n = 0;
  for (auto _ : state) {
    // Something changes in each half, so both transactions write.
    form["welcome_msg"] = "Welcome " + std::to_string(++n);
    form["bot_name"] = "Shop " + std::to_string(n);
    auto r = qv::svc_save_settings(5, 15, form);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
}
BENCHMARK(BM_SaveSettings)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(3);

// A save of every setting, then a save of one value, in turns.
void BM_SaveSettingsInTurns(benchmark::State& state) {
  qv::using_account bound(&account());
  Json form = full_form();
  long n = 0;
  in_turns(
      state,
      [&](long) {
        form["welcome_msg"] = "Welcome " + std::to_string(++n);
        form["bot_name"] = "Shop " + std::to_string(n);
        auto r = qv::svc_save_settings(5, 15, form);
        if (!r.ok) state.SkipWithError(r.message.c_str());
      },
      [&](long) {
        qv::DB().tx(
            [&](Json& d) { d["settings"]["welcome_msg"] = "Welcome " + std::to_string(++n); });
      },
      [](long) {});
}
BENCHMARK(BM_SaveSettingsInTurns)->Iterations(5000)->Unit(benchmark::kMillisecond);

// The engine's poll while it is connected takes the queue, at most 20 messages a
// poll, so the queue stays short as it does for users.
void engine_takes() {
  qv::DB().tx([](Json& d) {
    Json& q = d["pending_outgoing_messages"];
    if (q.is_array() && !q.empty())
      q.erase(q.begin(),
              q.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(20, q.size())));
  });
}

const std::string& staff_jid() {
  static const std::string jid = document()["registered_users"][12345]["jid"];
  return jid;
}

void send_staff_message(benchmark::State& state) {
  auto r = qv::svc_send_message(staff_jid(), "Your order is ready");
  if (!r.ok) state.SkipWithError(r.message.c_str());
}

// A staff message while the engine is connected; the poll's taking is outside the timing.
void BM_SendMessage(benchmark::State& state) {
  qv::using_account bound(&account());
  engine_takes();
  long n = 0;
  for (auto _ : state) {
    send_staff_message(state);
    if (++n % 20 == 0) {
      state.PauseTiming();
      engine_takes();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_SendMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(3);

// A staff message, then a one-field transaction; a first window warms up (the
// member index is learnt at the first message), so it is left out.
void BM_StaffMessageInTurns(benchmark::State& state) {
  qv::using_account bound(&account());
  engine_takes();
  for (int i = 0; i < 500; ++i) {
    send_staff_message(state);
    if (i % 20 == 19) engine_takes();
  }
  long n = 0;
  in_turns(
      state, [&](long) { send_staff_message(state); },
      [&](long) { qv::DB().tx([&](Json& d) { qv::bump_stat(d, "incoming", ++n % 3 + 1); }); },
      [](long t) {
        if (t % 20 == 19) engine_takes();
      });
}
BENCHMARK(BM_StaffMessageInTurns)->Iterations(6000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qv::init_texts();
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
  const double snap = find_median(c.ns, "BM_Snapshot"), dash = find_median(c.ns, "BM_Dashboard");
  const double tx = find_median(c.ns, "BM_OneFieldTx"), save = find_median(c.ns, "BM_SaveSettings");
  const double send = find_median(c.ns, "BM_SendMessage");
  if (snap > 0 && dash > 0)
    std::printf("dashboard / one snapshot: %.3f (target <= 0.05): %s\n", dash / snap,
                verdict(dash <= 0.05 * snap));
  // Processor time decides, the two operations taken in turns (the median window);
  // the separate runs' processor time and wall clock beside it. The disk of a
  // shared machine makes the wall-clock figures of single saves too noisy.
  const double tx_cpu = find_median(c.cpu_ns, "BM_OneFieldTx");
  const double save_cpu = find_median(c.cpu_ns, "BM_SaveSettings");
  const double send_cpu = find_median(c.cpu_ns, "BM_SendMessage");
  const double one = find_median(c.ns, "BM_OneSettingTx");
  const double one_cpu = find_median(c.cpu_ns, "BM_OneSettingTx");
  auto in_turns_line = [&](const char* what, const char* bench, double target, double sep_cpu,
                           double sep_wall) {
    const double r = c.counter(bench, "ratio");
    if (r <= 0) return;
    std::printf(
        "%s, processor time in turns: %.2f (target <= %.1f): %s  (%.1f us / %.1f us; "
        "separate runs: processor time %.2f, wall clock %.2f)\n",
        what, r, target, verdict(r <= target), c.counter(bench, "a_us"), c.counter(bench, "b_us"),
        sep_cpu, sep_wall);
  };
  if (one_cpu > 0 && save_cpu > 0)
    in_turns_line("save every setting / one setting saved", "BM_SaveSettingsInTurns", 3,
                  save_cpu / one_cpu, save / one);
  if (tx_cpu > 0 && save_cpu > 0)
    std::printf(
        "  (save every setting / one-field transaction on the day statistics, processor "
        "time: %.2f, wall clock %.2f)\n",
        save_cpu / tx_cpu, save / tx);
  if (tx_cpu > 0 && send_cpu > 0)
    in_turns_line("staff message / one-field transaction", "BM_StaffMessageInTurns", 1.5,
                  send_cpu / tx_cpu, send / tx);
  benchmark::Shutdown();
  return 0;
}
