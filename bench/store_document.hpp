#pragma once
// The store benchmarks' document and helpers: a busy shop's document after a
// year (20,000 members, 600 rules, 3,000 orders, 2,000 credit-log entries, 60
// days of statistics, 5,000 alias keys), files for it, and a reporter that keeps
// each figure so a benchmark can print its targets at the end.
//
// The files go beside the executable (or to $QV_BENCH_DIR) so fsync reaches a
// real disk, not a memory file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "collector.hpp"
#include "records/faq_record.hpp"
#include "store/database.hpp"

namespace qvbench {

namespace fs = std::filesystem;
using qv::Json;

// `members` sets the member count (20,000 in the busy shop).
inline Json busy_document(int members = 20000) {
  Json d = qv::default_db();
  Json& faqs = d["faqs"];
  faqs = Json::array();
  for (int i = 0; i < 600; ++i)
    faqs.push_back(qv::clean_faq_input(
        {{"question", "Question number " + std::to_string(i) + " about our shop"},
         {"answer", std::string(300, 'a') + " جواب " + std::to_string(i)},
         {"id", "r" + std::to_string(100000 + i)},
         {"parent", i % 10 ? "r" + std::to_string(100000 + i / 10 * 10) : ""},
         {"keywords", "price, rate, qeemat"}}));
  auto jid = [](int i) { return "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"; };
  Json& users = d["registered_users"];
  for (int i = 0; i < members; ++i)
    users.push_back({{"jid", jid(i)},
                     {"lid", std::to_string(170000000000000 + i) + "@lid"},
                     {"phone", "+92300" + std::to_string(1000000 + i)},
                     {"name", "Customer " + std::to_string(i + 1)},
                     {"wa_name", "Ali Khan " + std::to_string(i)},
                     {"registered_at", "03/03/2025 02:05:09 PM"},
                     {"credits", i % 50},
                     {"sub_until", 1760000000 + i},
                     {"verified", true}});
  Json& orders = d["orders"];
  for (int i = 0; i < 3000; ++i)
    orders.push_back(
        {{"id", "O-" + std::to_string(i)},
         {"jid", jid(i)},
         {"name", "Customer " + std::to_string(i)},
         {"items", Json::array({{{"name", "Zinger burger"}, {"qty", 2}, {"price", 650.5}},
                                {{"name", "Fries"}, {"qty", 1}, {"price", 250}}})},
         {"total", 1551.0},
         {"status", "pending"},
         {"note", "Ghar ke samne gate number 4"},
         {"created", "03/03/2025 02:05:09 PM"}});
  Json& credit = d["credit_log"];
  for (int i = 0; i < 2000; ++i)
    credit.push_back({{"jid", jid(i)},
                      {"delta", -1},
                      {"balance", 10},
                      {"reason", "rule lookup"},
                      {"time", "03/03/2025 02:05:09 PM"}});
  for (int i = 0; i < 60; ++i) {
    char day[16];
    std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + i / 28, 1 + i % 28);
    d["stats"][day] = {{"incoming", 500},     {"replies", 480},      {"spam", 3},
                       {"registrations", 20}, {"panel_messages", 1}, {"orders", 10}};
  }
  Json alias = Json::object();
  for (int i = 0; i < 5000; ++i) alias[std::to_string(170000000000000 + i) + "@lid"] = jid(i);
  d["jid_alias"] = std::move(alias);
  return d;
}

inline fs::path bench_dir() {
  static const fs::path* dir = [] {  // never destroyed: the exit handler reads it
    const char* env = std::getenv("QV_BENCH_DIR");
    fs::path base = env ? fs::path(env) : fs::read_symlink("/proc/self/exe").parent_path();
    std::string tmpl = (base / "bench-db-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    auto* p = new fs::path(tmpl);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(bench_dir(), ec);
    });
    return p;
  }();
  return *dir;
}

inline const Json& document() {
  static const Json d = busy_document();
  return d;
}

// `doc` written as the account file <bench_dir>/<name>/bot_data.json.
inline fs::path seeded_file(const std::string& name, const Json& doc) {
  fs::path p = bench_dir() / name / "bot_data.json";
  fs::create_directories(p.parent_path());
  std::string text = qv::to_json_text(doc, 4);
  FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return p;
}

inline fs::path seeded_file(const std::string& name) { return seeded_file(name, document()); }

}  // namespace qvbench
