// Customers' real first questions (tests/bot/data/topic_questions.tsv) through the
// whole bot, each as a new customer's first message with the AI off, on the
// example rules of every business topic built in each set language. Prints per
// language the share of question x topic pairs that opened the entry asked for,
// asked with it listed, or opened something else (wrong). Target: 90 % hits or
// asks-with-entry per language, no wrong answer.
//
//   build/bin/bench_topic_questions            all topics
//   QV_TOPICS=pizza,grocery QV_SHOW=wrong ...  some topics; print each wrong reply
#include "support/topic_questions.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "bot/chain/brain.hpp"
#include "rules/topics.hpp"
#include "support/accounts.hpp"
#include "text/bot_msgs.hpp"
#include "text/languages.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using namespace qvtest;

std::vector<std::string> wanted_topics() {
  std::vector<std::string> out;
  const char* env = std::getenv("QV_TOPICS");
  std::string list = env ? env : "";
  if (list.empty()) {
    for (const auto& t : qv::TOPICS()) out.push_back(t.key);
    return out;
  }
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t c = list.find(',', pos);
    if (c == std::string::npos) c = list.size();
    if (c > pos) out.push_back(list.substr(pos, c - pos));
    pos = c + 1;
  }
  return out;
}

void BM_TopicQuestions(benchmark::State& state) {
  const char* corpus_env = std::getenv("QV_CORPUS");
  const std::string corpus =
      corpus_env ? corpus_env : std::string(QV_SOURCE_DIR) + "/tests/bot/data/topic_questions.tsv";
  const std::vector<TopicQuestion> questions = read_topic_questions(corpus);
  if (questions.empty()) {
    state.SkipWithError("no questions read");
    return;
  }
  const char* show_env = std::getenv("QV_SHOW");
  const std::string show = show_env ? show_env : "";
  // Journal syncs are cheap in memory; the corpus sends some 200,000 messages.
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  char tmpl[256];
  std::snprintf(tmpl, sizeof tmpl, "%s/qvtopicq-XXXXXX", base.c_str());
  const fs::path dir = mkdtemp(tmpl);
  qv::Account* acc = open_bot_account(dir);
  qv::using_account bind(acc);
  qv::BotBrain& brain = qv::BRAIN();
  qv::PinnedClock clock{qv::make_utc(2025, 3, 3, 10, 0, 0)};
  const std::vector<std::string> topics = wanted_topics();

  for (auto _ : state) {
    std::map<std::string, Tally> tallies;
    long serial = 0;
    for (const char* lang : {"en", "ro", "ur", "hi", "ar"}) {
      qv::set_current_lang(lang);
      acc->db().tx([&](Json& d) {
        qv::apply_lang_messages(d, lang);
        // The number check before the first answer is no part of what is measured.
        d["settings"]["otp_enabled"] = false;
      });
      for (const std::string& key : topics) {
        Json faqs;
        acc->db().tx([&](Json& d) {
          d["faqs"] = qv::build_topic_rules(d, key);
          d["settings"]["business_topic"] = key;
          d["registered_users"] = Json::array();
          faqs = d["faqs"];
        });
        const Json d = acc->db().snapshot();
        for (const TopicQuestion& q : questions) {
          if (q.lang != lang) continue;
          char jid[48];
          std::snprintf(jid, sizeof jid, "9230%08ld@s.whatsapp.net", serial++);
          clock.advance(std::chrono::seconds(30));
          qv::ReplyResult r = brain.handle_incoming(jid, q.text, "Customer", "whatsapp", "", 0);
          std::string seen;
          Outcome o = judge_reply(d, faqs, q, r, &seen);
          tallies[lang].add(o);
          if (!show.empty() && show.find(outcome_name(o)) != std::string::npos) {
            std::printf("[%s] %s %s | %s | %s\n", outcome_name(o), lang, key.c_str(),
                        q.kind.c_str(), q.text.c_str());
            // The whole reply on one line, cut at a character's start.
            std::size_t cut = std::min<std::size_t>(seen.size(), 600);
            while (cut < seen.size() && (static_cast<unsigned char>(seen[cut]) & 0xC0) == 0x80)
              ++cut;
            std::string line = seen.substr(0, cut);
            for (char& ch : line)
              if (ch == '\n') ch = ' ';
            std::printf("    -> %s\n", line.c_str());
          }
        }
      }
    }
    for (const char* lang : {"en", "ro", "ur", "hi", "ar"})
      std::printf("%s\n", tally_line(lang, tallies[lang]).c_str());
    std::fflush(stdout);
    for (const auto& [lang, t] : tallies) {
      auto it = t.n.find(Outcome::hit);
      state.counters[lang + "_hit_pct"] =
          t.total ? 100.0 * static_cast<double>(it == t.n.end() ? 0 : it->second) /
                        static_cast<double>(t.total)
                  : 0.0;
      auto w = t.n.find(Outcome::wrong);
      state.counters[lang + "_wrong"] = static_cast<double>(w == t.n.end() ? 0 : w->second);
    }
  }
  qv::set_current_lang("en");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_TopicQuestions)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
