// One customer message through BotBrain::handle_incoming on an account of 20,000
// members and 600 rules: a menu reply (a number) and a free-text message. The
// time is split into the handling (the chain, with its lock waits) and the save
// (the journal append of what the message changed, synced, which group commit
// shares between concurrent messages). Targets for the handling: median under 300 us, p99 under
// 2 ms. The pieces below show where the handling's time goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/chain.hpp"
#include "bot_account.hpp"
#include "records/identity.hpp"
#include "rules/menus.hpp"
#include "rules/rule_tree.hpp"
#include "store/members.hpp"
#include "text/understand.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using Clock = std::chrono::steady_clock;

using namespace qvbench;

// Sends `text(i)` from member i for each iteration; reports handling and save apart.
template <class TextFn>
void run_messages(benchmark::State& state, TextFn text) {
  Env& env = Env::get();
  std::vector<double> handling, save, block;
  int i = 0;
  for (auto _ : state) {
    const std::string jid = member_jid(i % kMembers);
    const std::string msg = text(i);
    ++i;
    env.clock.advance(std::chrono::seconds(1));
    TimedReply t = timed_message(env, jid, msg, "Customer");
    handling.push_back(t.handling_us);
    block.push_back(t.in_tx_us);
    save.push_back(t.save_us);
    state.SetIterationTime(t.handling_us / 1e6);
    if (t.reply.actions.empty()) state.SkipWithError("no reply");
  }
  state.counters["handle_median_us"] = percentile(handling, 0.5);
  state.counters["handle_p99_us"] = percentile(handling, 0.99);
  state.counters["in_tx_median_us"] = percentile(block, 0.5);
  state.counters["save_median_us"] = percentile(save, 0.5);
  state.counters["save_p99_us"] = percentile(save, 0.99);
}

void BM_MenuReply(benchmark::State& state) {
  run_messages(state, [](int i) { return std::to_string(1 + i % 10); });
}
BENCHMARK(BM_MenuReply)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_FreeText(benchmark::State& state) {
  static const char* const kTexts[] = {"do you have a family pizza deal with extra cheese",
                                       "what is the delivery charges for my order status",
                                       "kya aap ke paas chicken karahi ka special combo hai",
                                       "i want to know the refund payment by jazzcash",
                                       "branch location and timing on weekly offer please"};
  run_messages(state, [](int i) { return std::string(kTexts[i % 5]); });
}
BENCHMARK(BM_FreeText)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// ---- where the handling's time goes ------------------------------------------

void BM_Piece_MemberLookup(benchmark::State& state) {
  Env& env = Env::get();
  const std::string jid = member_jid(kMembers - 1);  // the last one: a full scan
  for (auto _ : state)
    env.acc->db().read([&](const Json& d) { benchmark::DoNotOptimize(qv::member_of(d, jid)); });
}
BENCHMARK(BM_Piece_MemberLookup)->Unit(benchmark::kMicrosecond);

void BM_Piece_MenuItems(benchmark::State& state) {
  Env& env = Env::get();
  const std::string jid = member_jid(1);
  for (auto _ : state)
    env.acc->db().read(
        [&](const Json& d) { benchmark::DoNotOptimize(qv::menu_items(d, "", jid)); });
}
BENCHMARK(BM_Piece_MenuItems)->Unit(benchmark::kMicrosecond);

void BM_Piece_UnderstandFreeText(benchmark::State& state) {
  Env& env = Env::get();
  const std::string jid = member_jid(1);
  for (auto _ : state)
    env.acc->db().read([&](const Json& d) {
      auto level = qv::level_faqs(d, "");
      benchmark::DoNotOptimize(qv::understand_for(
          d, "do you have a family pizza deal with extra cheese", level, "", jid, 0));
    });
}
BENCHMARK(BM_Piece_UnderstandFreeText)->Unit(benchmark::kMicrosecond);

void BM_Piece_LevelFaqs(benchmark::State& state) {
  Env& env = Env::get();
  for (auto _ : state)
    env.acc->db().read([&](const Json& d) { benchmark::DoNotOptimize(qv::level_faqs(d, "")); });
}
BENCHMARK(BM_Piece_LevelFaqs)->Unit(benchmark::kMicrosecond);

// The same right after the caches were flushed, as after the save of a message.
void BM_Piece_LevelFaqsCold(benchmark::State& state) {
  Env& env = Env::get();
  std::vector<char> flush(64u << 20, 1);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < flush.size(); i += 64) flush[i] = static_cast<char>(flush[i] + 1);
    benchmark::DoNotOptimize(flush.data());
    state.ResumeTiming();
    env.acc->db().read([&](const Json& d) { benchmark::DoNotOptimize(qv::level_faqs(d, "")); });
  }
}
BENCHMARK(BM_Piece_LevelFaqsCold)->Unit(benchmark::kMicrosecond);

void BM_Piece_EmptyTransaction(benchmark::State& state) {
  Env& env = Env::get();
  for (auto _ : state) env.acc->db().tx([](Json& d) { qv::bump_stat(d, "incoming"); });
}
BENCHMARK(BM_Piece_EmptyTransaction)->Unit(benchmark::kMicrosecond);

void BM_Piece_MemberTouchTransaction(benchmark::State& state) {
  // What the store saves per message: the one member record whose `last_seen`
  // changed, appended to the journal.
  Env& env = Env::get();
  int i = 0;
  for (auto _ : state)
    env.acc->db().tx([&](Json& d) {
      d["registered_users"][static_cast<std::size_t>(i++ % kMembers)]["last_seen"] = "x";
    });
}
BENCHMARK(BM_Piece_MemberTouchTransaction)->Unit(benchmark::kMicrosecond);

}  // namespace
