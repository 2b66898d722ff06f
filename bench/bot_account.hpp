#pragma once
// The benchmark account of the bot programs: 20,000 members (QV_BENCH_MEMBERS
// overrides) and 600 rules in a temporary data folder, built once per run.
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
#include "support/accounts.hpp"

namespace qvbench {

namespace fs = std::filesystem;
using qv::Json;

// QV_BENCH_MEMBERS overrides the member count (to see what the save's size does).
inline const int kMembers = [] {
  const char* v = std::getenv("QV_BENCH_MEMBERS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 20000;
}();
inline constexpr int kRules = 600;

inline const char* const kWords[] = {
    "pizza",  "burger",   "shawarma", "biryani",  "karahi",  "deal",     "family", "small",
    "large",  "medium",   "chicken",  "beef",     "special", "combo",    "fries",  "drink",
    "price",  "list",     "delivery", "charges",  "timing",  "location", "branch", "offer",
    "weekly", "discount", "payment",  "jazzcash", "order",   "status",   "refund", "catering",
    "party",  "booking",  "menu",     "sauce",    "cheese",  "extra",    "spicy",  "platter"};

inline std::string member_jid(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "92300%07d@s.whatsapp.net", i);
  return buf;
}

// 60 top-level rules (the first ten answer with text, the others open sub-menus)
// and 540 rules below them; questions of two to four words.
inline Json make_rules() {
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

inline Json make_members() {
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
    acc = qvtest::open_bot_account(dir);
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

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  return v[at];
}

// One message through handle_incoming, its time split into the handling (the
// chain, with its lock waits), the part inside the transaction and the save.
struct TimedReply {
  qv::ReplyResult reply;
  double handling_us = 0, in_tx_us = 0, save_us = 0;
};
inline TimedReply timed_message(Env& env, const std::string& jid, const std::string& text,
                                const std::string& name) {
  qv::chain_timing().reset();
  const auto t0 = std::chrono::steady_clock::now();
  TimedReply t;
  t.reply = env.brain->handle_incoming(jid, text, name, "whatsapp");
  const double total =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  benchmark::DoNotOptimize(t.reply);
  const qv::ChainTiming& ct = qv::chain_timing();
  t.save_us = static_cast<double>(ct.tx_ns - ct.block_ns) / 1000.0;
  t.in_tx_us = static_cast<double>(ct.block_ns) / 1000.0;
  t.handling_us = total - t.save_us;
  return t;
}

}  // namespace qvbench
