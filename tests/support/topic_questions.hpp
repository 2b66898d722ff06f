#pragma once
// Customers' first questions through the whole bot, on the example rules of a
// business topic: the corpus of tests/bot/data/topic_questions.tsv, the entry
// each kind of question asks for, and what a reply did with it. The benchmark
// bench_topic_questions runs all of it over every topic; the bot tests a slice.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/json.hpp"
#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "records/settings_lookup.hpp"
#include "rules/topics.hpp"
#include "store/database.hpp"
#include "text/bot_msgs.hpp"
#include "text/languages.hpp"
#include "text/match_chars.hpp"
#include "text/strings.hpp"

namespace qvtest {

struct TopicQuestion {
  std::string lang, kind, text;
};

inline std::vector<TopicQuestion> read_topic_questions(const std::string& path) {
  std::vector<TopicQuestion> out;
  std::ifstream in(path);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (header) {
      header = false;
      continue;
    }
    std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return out;
}

// The information entry (its question key) a kind of question asks for; "" for
// the kinds answered otherwise (the main menu, the complaint prompt).
inline std::string entry_of_kind(const std::string& kind) {
  static const std::map<std::string, std::string> m{{"hours", "ti_hours"},
                                                    {"address", "ti_address"},
                                                    {"delivery", "ti_delivery"},
                                                    {"delivery_time", "ti_time"},
                                                    {"delivery_charges", "ti_delivery"},
                                                    {"cash", "ti_cash"},
                                                    {"bank", "ti_bank"},
                                                    {"wallet", "ti_wallet"},
                                                    {"contact", "ti_phone"},
                                                    {"person", "ti_talk"},
                                                    {"how_order", "ti_how"},
                                                    {"cancel", "ti_cancel"},
                                                    {"complaint", "ti_talk"}};
  auto it = m.find(kind);
  return it == m.end() ? std::string() : it->second;
}

// The entry a kind asks for and the entries that answer it as well: the map pin
// and the branch list answer "where are you" as the address does.
inline std::vector<std::string> entries_of_kind(const std::string& kind) {
  std::vector<std::string> out{entry_of_kind(kind)};
  if (out.front().empty()) return {};
  if (kind == "address") out.insert(out.end(), {"ti_map", "ti_branches"});
  return out;
}

// What a reply did for the question asked.
enum class Outcome { hit, ask_listed, ask_unnumbered, ask_other, none, main_menu, named, wrong };
inline const char* outcome_name(Outcome o) {
  switch (o) {
    case Outcome::hit:
      return "hit";
    case Outcome::ask_listed:
      return "ask-with-entry";
    case Outcome::ask_unnumbered:
      return "ask-unnumbered";
    case Outcome::ask_other:
      return "ask-without-entry";
    case Outcome::none:
      return "didn't-understand";
    case Outcome::main_menu:
      return "main-menu";
    case Outcome::named:
      return "item-named";
    case Outcome::wrong:
      return "wrong";
  }
  return "?";
}

// The reply's texts, joined.
inline std::string reply_text(const qv::ReplyResult& r) {
  std::string out;
  for (const qv::Json& a : r.actions) {
    if (!out.empty()) out += "\n";
    out += qv::text_of(a.value("text", a.value("caption", qv::Json())));
  }
  return out;
}

// The rule a reply opened: the sub-menu it shows, else the rule whose answer it
// holds (the longest such answer); nullptr when it opened none.
inline const qv::Json* opened_rule(const qv::Json& faqs, const qv::ReplyResult& r,
                                   const std::string& text) {
  for (const qv::Json& a : r.actions) {
    std::string level = qv::text_of(a.value("menu_level", qv::Json()));
    if (level.empty()) continue;
    for (const qv::Json& f : faqs)
      if (qv::text_of(f["id"]) == level) return &f;
  }
  const qv::Json* best = nullptr;
  std::size_t best_len = 0;
  for (const qv::Json& f : faqs) {
    const std::string ans = qv::text_of(f["answer"]);
    if (ans.size() > best_len && text.find(ans) != std::string::npos) {
      best = &f;
      best_len = ans.size();
    }
  }
  return best;
}

// Reads one reply to question `q` on rules `faqs` built in q.lang; `d` is the
// account document (its message settings).
inline Outcome judge_reply(const qv::Json& d, const qv::Json& faqs, const TopicQuestion& q,
                           const qv::ReplyResult& r, std::string* seen = nullptr) {
  const std::string text = reply_text(r);
  if (seen) *seen = text;
  std::vector<std::string> want_q, want_a;
  for (const std::string& entry : entries_of_kind(q.kind)) {
    want_q.push_back(qv::tr(entry));
    want_a.push_back(qv::tr("ta" + entry.substr(2)));
  }
  auto wanted = [](const std::vector<std::string>& texts, auto&& fits) {
    return std::any_of(texts.begin(), texts.end(), fits);
  };
  if (q.kind == "complaint") {
    const std::string prompt = qv::text_of(qv::setting(d, "complaint_prompt_msg"));
    if (!prompt.empty() && text.find(prompt) != std::string::npos) return Outcome::hit;
  }
  bool main_menu = false;
  for (const qv::Json& a : r.actions)
    if (qv::truthy(a.value("menu", qv::Json())) &&
        qv::text_of(a.value("menu_level", qv::Json())).empty())
      main_menu = true;
  if (const qv::Json* f = opened_rule(faqs, r, text)) {
    const std::string answer = qv::text_of((*f)["answer"]);
    if (wanted(want_a, [&](const std::string& a) { return a == answer; })) return Outcome::hit;
    // A shop's own item the message names in full ("home delivery milegi" and a
    // grocery's "Home Delivery") is what was asked for too.
    const std::string kws = qv::text_of(f->value("keywords", qv::Json()));
    const std::string low = " " + qv::matchchars::lower_text(q.text) + " ";
    if (!kws.empty() && kws.find(',') == std::string::npos && low.find(kws) != std::string::npos)
      return Outcome::named;
    return Outcome::wrong;
  }
  if (main_menu) return q.kind == "menu" ? Outcome::hit : Outcome::main_menu;
  const std::string pick = qv::text_of(qv::setting(d, "pick_option_msg"));
  const std::string head = pick.substr(0, pick.find("{options}"));
  if (!head.empty() && text.find(head) != std::string::npos) {
    // Every option line must carry its number for the digit to answer it.
    std::istringstream lines(text.substr(text.find(head) + head.size()));
    std::string line;
    bool listed = false, numbered = true;
    while (std::getline(lines, line)) {
      if (line.empty()) break;
      if (wanted(want_q, [&](const std::string& t) { return line.find(t) != std::string::npos; }))
        listed = true;
      if (!(line.starts_with("*") && line.find(".*") != std::string::npos)) numbered = false;
    }
    if (!listed) return Outcome::ask_other;
    return numbered ? Outcome::ask_listed : Outcome::ask_unnumbered;
  }
  return Outcome::none;
}

// Tallies per language.
struct Tally {
  std::map<Outcome, long> n;
  long total = 0;
  void add(Outcome o) {
    ++n[o];
    ++total;
  }
};

inline std::string tally_line(const std::string& lang, const Tally& t) {
  auto pct = [&](Outcome o) {
    auto it = t.n.find(o);
    long v = it == t.n.end() ? 0 : it->second;
    return t.total ? 100.0 * static_cast<double>(v) / static_cast<double>(t.total) : 0.0;
  };
  auto cnt = [&](Outcome o) {
    auto it = t.n.find(o);
    return it == t.n.end() ? 0L : it->second;
  };
  char buf[400];
  std::snprintf(
      buf, sizeof buf,
      "%-3s pairs %7ld  hits %5.1f%%  asks-with-entry %5.1f%%  (unnumbered %4.1f%%)  "
      "ask-without %4.1f%%  didn't-understand %4.1f%%  main-menu %4.1f%%  item-named %4.1f%%  "
      "wrong %6ld (%4.1f%%)",
      lang.c_str(), t.total, pct(Outcome::hit), pct(Outcome::ask_listed),
      pct(Outcome::ask_unnumbered), pct(Outcome::ask_other), pct(Outcome::none),
      pct(Outcome::main_menu), pct(Outcome::named), cnt(Outcome::wrong), pct(Outcome::wrong));
  return buf;
}

}  // namespace qvtest
