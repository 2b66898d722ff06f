// The campaign sender, send results, receipts, campaign creation and the saving
// of lists on a busy shop's document that also holds a running send-to-all
// campaign of 50,000 recipients (half of them sent), 79 finished campaigns of 500
// recipients and 1,000 blocked ids. Ends with each figure beside its target, as a
// ratio to a one-field transaction on the same document in this run.
#include "services/campaigns.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/context.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "records/settings_lookup.hpp"
#include "services/campaign_runner.hpp"
#include "store_document.hpp"
#include "support/accounts.hpp"

namespace {

using qv::Json;
using qvbench::Collector;
using qvbench::find;

std::string member_jid(int i) { return "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"; }

Json campaign_document() {
  Json d = qvbench::busy_document();
  for (int i = 0; i < 1000; ++i) d["blocked_users"].push_back(member_jid(19000 + i));
  Json& camps = d["campaigns"];
  Json running = {{"id", "run0000000"},
                  {"kind", "send_all"},
                  {"name", "Big"},
                  {"target", "All members"},
                  {"message", "Hello {name}, our sale is on!"},
                  {"created", "01/12/2026 10:00:00 AM"},
                  {"month", qv::month_key()},
                  {"state", "running"},
                  {"sent", 25000},
                  {"failed", 0}};
  Json rs = Json::array();
  for (int i = 0; i < 50000; ++i) {
    Json r = {{"jid", member_jid(i % 20000) + (i >= 20000 ? std::to_string(i) : "")}};
    if (i < 25000) {
      r["status"] = "sent";
      r["msg_id"] = "bc-" + std::to_string(100000000000 + i);
      r["wa_id"] = "WAID" + std::to_string(i);
      r["time"] = "01/12/2026 10:00:00 AM";
    } else {
      r["status"] = "pending";
    }
    rs.push_back(std::move(r));
  }
  running["recipients"] = std::move(rs);
  camps.push_back(std::move(running));
  for (int c = 0; c < 79; ++c) {
    Json old = {{"id", "old" + std::to_string(1000000 + c)},
                {"kind", "send_all"},
                {"name", "Old " + std::to_string(c)},
                {"target", "All members"},
                {"message", "Old offer {name}"},
                {"created", "01/11/2026 10:00:00 AM"},
                {"month", "2026-11"},
                {"state", "done"},
                {"sent", 500},
                {"failed", 0},
                {"finished", "01/11/2026 11:00:00 AM"}};
    Json ors = Json::array();
    for (int i = 0; i < 500; ++i)
      ors.push_back({{"jid", member_jid(i)},
                     {"status", "seen"},
                     {"msg_id", "bc-" + std::to_string(200000000000 + c * 1000 + i)},
                     {"wa_id", "OLD" + std::to_string(c * 1000 + i)},
                     {"time", "01/11/2026 10:00:00 AM"}});
    old["recipients"] = std::move(ors);
    camps.push_back(std::move(old));
  }
  d["settings"]["bc_batch_size"] = 0;
  d["settings"]["bc_daily_limit"] = 0;  // the runs send far more than a day's cap
  return d;
}

qvtest::StoreAccount& account() {
  static auto* acc = new qvtest::StoreAccount(
      std::make_unique<qv::Database>(qvbench::seeded_file("campaigns", campaign_document())),
      "Bench");
  return *acc;
}

std::shared_ptr<qv::EngineManager> engine() {
  static auto* e =
      new std::shared_ptr<qv::EngineManager>(std::make_shared<qv::EngineManager>(nullptr, nullptr));
  return *e;
}

void BM_EngineStatus(benchmark::State& state) {
  auto e = engine();
  for (auto _ : state) benchmark::DoNotOptimize(e->status().state);
}
BENCHMARK(BM_EngineStatus);

// The engine is not connected: the step ends at its first gate.
void BM_IdleStepDisconnected(benchmark::State& state) {
  qv::CampaignRunner runner(account().db(), engine());
  for (auto _ : state) runner.send_step();
}
BENCHMARK(BM_IdleStepDisconnected);

// Connected, but the gap after the last message has not passed.
void BM_IdleStepBeforeNextAt(benchmark::State& state) {
  auto e = engine();
  qv::CampaignRunner runner(account().db(), [e] {
    (void)e->status();
    return std::string("connected");
  });
  runner.send_step();  // queues one message and sets a real gap
  for (auto _ : state) runner.send_step();
}
BENCHMARK(BM_IdleStepBeforeNextAt);

void BM_OneFieldTx(benchmark::State& state) {
  qv::Database& db = account().db();
  long n = 0;
  for (auto _ : state) db.tx([&](Json& d) { qv::bump_stat(d, "incoming", ++n % 3 + 1); });
}
BENCHMARK(BM_OneFieldTx)->Unit(benchmark::kMillisecond)->UseRealTime();

// One field of the running campaign changed: the least any change of a campaign
// costs while the store writes the campaign list as one entry.
void BM_CampaignFieldTx(benchmark::State& state) {
  qv::Database& db = account().db();
  long n = 0;
  for (auto _ : state) db.tx([&](Json& d) { d["campaigns"][0]["failed"] = ++n % 2; });
}
BENCHMARK(BM_CampaignFieldTx)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine took whatever an earlier run left queued (a new runner waits for it).
void engine_takes_queue() {
  account().db().tx([](Json& d) { d["pending_outgoing_messages"] = Json::array(); });
}

// A step that queues the next recipient's message.
void BM_QueueStep(benchmark::State& state) {
  engine_takes_queue();
  qv::CampaignRunner runner(account().db(), [] { return std::string("connected"); });
  runner.set_uniform([](double, double) { return -1e9; });  // next_at always passed
  for (auto _ : state) runner.send_step();
  account().db().tx([](Json& d) { d["pending_outgoing_messages"] = Json::array(); });
}
BENCHMARK(BM_QueueStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// A send result for a queued recipient, as the bridge applies it.
void BM_SendResult(benchmark::State& state) {
  qv::Database& db = account().db();
  std::vector<std::string> ids = db.read([](const Json& d) {
    std::vector<std::string> out;
    for (const Json& r : d["campaigns"][0]["recipients"])
      if (r.value("status", "") == "queued") out.push_back(r.value("msg_id", ""));
    return out;
  });
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& id = ids[i++ % ids.size()];
    db.tx([&](Json& d) { qv::CampaignRunner::on_result(d, id, true, "R" + id, std::nullopt); });
  }
}
BENCHMARK(BM_SendResult)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// A delivery receipt for a sent campaign recipient.
void BM_Receipt(benchmark::State& state) {
  qv::using_account bind(&account());
  long i = 0;
  for (auto _ : state) {
    qv::apply_receipt({{"wa_id", "WAID" + std::to_string(i * 37 % 25000)}, {"status", 3 + i % 2}});
    ++i;
  }
}
BENCHMARK(BM_Receipt)->Unit(benchmark::kMillisecond)->UseRealTime();

std::uintmax_t file_size_or_0(const std::filesystem::path& p) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(p, ec);
  return ec ? 0 : n;
}

// One whole step of the running campaign as users meet it: the next message
// queued, the engine's send result for it and its delivery receipt. The bytes
// the journal grew by are read from its file (a fold empties it: then its size
// after the step counts).
void BM_CampaignStep(benchmark::State& state) {
  qv::using_account bind(&account());
  qv::Database& db = account().db();
  engine_takes_queue();
  qv::CampaignRunner runner(db, [] { return std::string("connected"); });
  runner.set_uniform([](double, double) { return -1e9; });  // next_at always passed
  const std::filesystem::path journal = db.journal_path();
  double bytes = 0;
  long folds = 0;
  for (auto _ : state) {
    const std::uintmax_t before = file_size_or_0(journal);
    runner.send_step();
    const std::string id = db.read([](const Json& d) {
      const Json& q = d["pending_outgoing_messages"];
      return q.empty() ? std::string() : q.back().value("id", "");
    });
    if (id.empty()) {
      state.SkipWithError("nothing was queued");
      break;
    }
    db.tx([&](Json& d) { qv::CampaignRunner::on_result(d, id, true, "WS" + id, std::nullopt); });
    qv::apply_receipt({{"wa_id", "WS" + id}, {"status", 3}});
    const std::uintmax_t after = file_size_or_0(journal);
    if (after >= before) {
      bytes += static_cast<double>(after - before);
    } else {
      bytes += static_cast<double>(after);
      ++folds;
    }
  }
  engine_takes_queue();
  state.counters["journal_bytes_per_step"] =
      state.iterations() ? bytes / static_cast<double>(state.iterations()) : 0;
  state.counters["folds"] = static_cast<double>(folds);
}
BENCHMARK(BM_CampaignStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

// A send-to-all over the 20,000 members (500 ids repeated, 1,000 blocked); the new
// campaign is deleted again outside the timing.
void BM_CreateSendAll(benchmark::State& state) {
  qv::using_account bind(&account());
  account().db().tx([](Json& d) {
    for (int i = 0; i < 500; ++i) d["registered_users"].push_back({{"jid", member_jid(i * 7)}});
  });
  for (auto _ : state) {
    auto r = qv::svc_create_campaign("", "all", "Hi {name}", "send_all");
    if (!r.ok) state.SkipWithError(r.message.c_str());
    state.PauseTiming();
    account().db().tx([](Json& d) { d["campaigns"].erase(d["campaigns"].begin()); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateSendAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// A list of 5,000 people saved from 6,000 entries (1,000 repeats).
void BM_SaveList(benchmark::State& state) {
  qv::using_account bind(&account());
  account().db().tx([](Json& d) { d["settings"]["bc_list_max"] = 5000; });
  Json members = Json::array();
  for (int i = 0; i < 6000; ++i) members.push_back(member_jid(i % 5000));
  (void)qv::svc_save_list("", "Bench list", members);
  const std::string id = account().db().read(
      [](const Json& d) { return d["broadcast_lists"].back().value("id", ""); });
  long n = 0;
  for (auto _ : state) {
    // Another name each time, so every save has a change to write.
    auto r = qv::svc_save_list(id, "Bench list " + std::to_string(++n), members);
    if (!r.ok) state.SkipWithError(r.message.c_str());
  }
}
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  const double tx = find(c.ns, "BM_OneFieldTx");
  const double status = find(c.ns, "BM_EngineStatus");
  auto line = [](const char* what, double v, double base, double target) {
    if (v <= 0 || base <= 0) return;
    std::printf("%s: %.2fx (target <= %.1fx): %s\n", what, v / base, target,
                v <= target * base ? "met" : "MISSED");
  };
  line("idle step, engine not connected / engine status", find(c.ns, "BM_IdleStepDisconnected"),
       status, 2);
  line("idle step, before next_at / engine status", find(c.ns, "BM_IdleStepBeforeNextAt"), status,
       2);
  line("step that queues / one-field tx", find(c.ns, "BM_QueueStep"), tx, 1.5);
  const double camp_tx = find(c.ns, "BM_CampaignFieldTx");
  if (camp_tx > 0 && tx > 0)
    std::printf(
        "(floor today: one campaign field / one-field tx: %.2fx; the step / that floor: "
        "%.2fx)\n",
        camp_tx / tx, find(c.ns, "BM_QueueStep") / camp_tx);
  line("send result / one-field tx", find(c.ns, "BM_SendResult"), tx, 1.5);
  line("receipt / one-field tx", find(c.ns, "BM_Receipt"), tx, 1.5);
  // Each step is a save of its own, at its own moment: the queueing, the send result
  // and the receipt each against one one-field change, and a whole cycle of the
  // three against three.
  const double step = find(c.ns, "BM_CampaignStep");
  const double worst =
      std::max({find(c.ns, "BM_QueueStep"), find(c.ns, "BM_SendResult"), find(c.ns, "BM_Receipt")});
  line(
      "campaign step, 50,000 recipients: the costliest of queue, send result, receipt / "
      "one-field tx",
      worst, tx, 2);
  line("campaign step, 50,000 recipients: a cycle of the three / three one-field tx", step, 3 * tx,
       2);
  if (step > 0 && tx > 0)
    std::printf("(a cycle of the three / one one-field tx: %.2fx, no target)\n", step / tx);
  const double step_bytes = c.counter("BM_CampaignStep", "journal_bytes_per_step");
  if (step > 0)
    std::printf(
        "journal per campaign step: %.0f bytes (target < 4096): %s  (%.0f folds in the "
        "run)\n",
        step_bytes, step_bytes < 4096 ? "met" : "MISSED", c.counter("BM_CampaignStep", "folds"));
  line("send-to-all creation / one-field tx", find(c.ns, "BM_CreateSendAll"), tx, 2);
  line("list of 5,000 saved / one-field tx", find(c.ns, "BM_SaveList"), tx, 1.2);
  benchmark::Shutdown();
  return 0;
}
