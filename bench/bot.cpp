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
#include "bot/brain.hpp"
#include "bot/chain.hpp"
#include "core/clock.hpp"
#include "core/context.hpp"
#include "core/identity.hpp"
#include "core/paths.hpp"
#include "rules/menus.hpp"
#include "rules/rule_tree.hpp"
#include "text/understand.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using Clock = std::chrono::steady_clock;

// QV_BENCH_MEMBERS overrides the member count (to see what the save's size does).
const int kMembers = [] {
  const char* v = std::getenv("QV_BENCH_MEMBERS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 20000;
}();
constexpr int kRules = 600;

const char* const kWords[] = {
    "pizza",  "burger",   "shawarma", "biryani",  "karahi",  "deal",     "family", "small",
    "large",  "medium",   "chicken",  "beef",     "special", "combo",    "fries",  "drink",
    "price",  "list",     "delivery", "charges",  "timing",  "location", "branch", "offer",
    "weekly", "discount", "payment",  "jazzcash", "order",   "status",   "refund", "catering",
    "party",  "booking",  "menu",     "sauce",    "cheese",  "extra",    "spicy",  "platter"};

std::string member_jid(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "92300%07d@s.whatsapp.net", i);
  return buf;
}

// 60 top-level rules (the first ten answer with text, the others open sub-menus)
// and 540 rules below them; questions of two to four words.
Json make_rules() {
  std::mt19937 rng(11);
  auto word = [&] { return std::string(kWords[rng() % std::size(kWords)]); };
  Json faqs = Json::array();
  for (int i = 0; i < kRules; ++i) {
    char id[16], parent[16] = "";
    std::snprintf(id, sizeof id, "%08x", i + 1);
    if (i >= 60) std::snprintf(parent, sizeof parent, "%08x", 11 + (i % 50));
    std::string q = word() + " " + word();
    if (rng() % 2) q += " " + word();
    faqs.push_back({{"id", id},
                    {"parent", parent},
                    {"question", q},
                    {"answer", "Answer of " + q + ": details, prices and timings."},
                    {"keywords", i % 3 == 0 ? word() + ", " + word() : ""},
                    {"emoji", ""},
                    {"source", "text"}});
  }
  return faqs;
}

Json make_members() {
  Json users = Json::array();
  for (int i = 0; i < kMembers; ++i) {
    std::string n = std::to_string(i);
    users.push_back({{"jid", member_jid(i)},
                     {"lid", ""},
                     {"pn_jid", member_jid(i)},
                     {"mobile_number", "+92300" + n},
                     {"registered_at", "01/03/2025 10:00:00 AM"},
                     {"name", "Customer " + n},
                     {"wa_name", "Customer " + n},
                     {"source", "otp"},
                     {"credits", 10},
                     {"sub_until", 0},
                     {"last_seen", ""}});
  }
  return users;
}

// The account, built once for the whole run.
struct Env {
  fs::path dir;
  qv::Account* acc = nullptr;
  qv::BotBrain* brain = nullptr;
  std::unique_ptr<qv::using_account> bind;
  // Each message a second later: a member's next copy of a text is no repeat.
  qv::PinnedClock clock{qv::make_utc(2025, 3, 3, 10, 0, 0)};

  Env() {
    char tmpl[] = "/tmp/qvbench-XXXXXX";
    dir = mkdtemp(tmpl);
    qv::init_program_paths(dir / "quelvane");
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::register_bot_part();
    qv::init_accounts();
    qv::ACCOUNTS().load();
    acc = &qv::ACCOUNTS().selected();
    bind = std::make_unique<qv::using_account>(acc);
    brain = &qv::BRAIN();
    acc->db().tx([](Json& d) {
      d["faqs"] = make_rules();
      d["registered_users"] = make_members();
    });
  }
  ~Env() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static Env& get() {
    static Env env;
    return env;
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  return v[at];
}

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
    qv::chain_timing().reset();
    const auto t0 = Clock::now();
    qv::ReplyResult r = env.brain->handle_incoming(jid, msg, "Customer", "whatsapp");
    const double total = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(r);
    const qv::ChainTiming& ct = qv::chain_timing();
    const double saved = static_cast<double>(ct.tx_ns - ct.block_ns) / 1000.0;
    handling.push_back(total - saved);
    block.push_back(static_cast<double>(ct.block_ns) / 1000.0);
    save.push_back(saved);
    state.SetIterationTime((total - saved) / 1e6);
    if (r.actions.empty()) state.SkipWithError("no reply");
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
