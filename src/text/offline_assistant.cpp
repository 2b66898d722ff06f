#include "text/offline_assistant.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "text/match_chars.hpp"
#include "text/matching.hpp"

namespace qv {

using matchchars::WordIds;
using offline::ConceptSet;
using offline::Token;

namespace {

std::vector<Token> prepare(const std::vector<std::string>& words) {
  std::vector<Token> out;
  out.reserve(words.size());
  for (const std::string& w : words) out.push_back(offline::make_token(w));
  return out;
}

// The rule's content words (question, then keywords), first occurrences only.
// A "," of the keywords normalises to a blank anyway.
std::vector<std::string> unique_rule_tokens(const Json& faq) {
  std::string scratch;
  std::vector<std::string> out = offline::tokens(matchchars::field_view(faq, "question", scratch));
  for (std::string& w : offline::tokens(matchchars::field_view(faq, "keywords", scratch)))
    out.push_back(std::move(w));
  std::vector<std::string> unique;
  for (std::string& w : out)
    if (std::find(unique.begin(), unique.end(), w) == unique.end()) unique.push_back(std::move(w));
  return unique;
}

// This thread's content words of rule texts, each numbered once with its token
// (what the chooser needs of the word alone).
struct ThreadWords {
  WordIds ids;
  std::vector<Token> tokens;         // per number
  std::vector<std::uint32_t> marks;  // per number: the last fill that took it
  std::uint32_t fills = 0;
  std::uint64_t generation = 0;  // moves on when the table is emptied

  std::uint32_t number(std::string_view w) {
    bool fresh = false;
    const std::uint32_t id = ids.id(w, fresh);
    if (fresh) {
      tokens.push_back(offline::make_token(w));
      marks.push_back(0);
    }
    return id;
  }
  // Rules edited over a long run leave words no rule has: start afresh now and
  // then, between messages only (a message's numbers must hold while it runs).
  void trim() {
    if (tokens.size() < (1u << 17)) return;
    const std::uint64_t next = generation + 1;
    *this = ThreadWords{};
    generation = next;
  }
};

ThreadWords& thread_words() {
  thread_local ThreadWords words;
  return words;
}

// One rule's distinct content words (question, then keywords; first occurrences)
// as numbers of this thread's table, beside the texts they came from: a rule
// list met again costs a comparison of its texts, not their hashing and
// splitting.
struct RuleWords {
  std::string question;
  std::string keywords;
  std::uint64_t generation = ~std::uint64_t{0};
  std::vector<std::uint32_t> words;
};

void add_rule_words(std::string_view text, ThreadWords& tw, RuleWords& out, std::string& buf,
                    std::vector<std::string_view>& split) {
  offline::tokens_into(text, buf, split);
  for (std::string_view w : split) {
    const std::uint32_t id = tw.number(w);
    if (tw.marks[id] == tw.fills) continue;
    tw.marks[id] = tw.fills;
    out.words.push_back(id);
  }
}

// `r` for the rule `faq`, worked out again when the rule's texts changed.
const RuleWords& fill(RuleWords& r, const Json& faq) {
  static constexpr std::array<std::string_view, 2> kFields{"question", "keywords"};
  thread_local std::array<std::string, 2> scratch;
  const auto [question, keywords] = matchchars::field_views(faq, kFields, scratch);
  ThreadWords& tw = thread_words();
  if (r.generation == tw.generation && r.question == question && r.keywords == keywords) return r;
  r.question.assign(question);
  r.keywords.assign(keywords);
  r.generation = tw.generation;
  r.words.clear();
  ++tw.fills;
  thread_local std::string buf;
  thread_local std::vector<std::string_view> split;
  add_rule_words(question, tw, r, buf, split);
  add_rule_words(keywords, tw, r, buf, split);
  return r;
}

// The rule lists this thread met last. A list is known by its address; a list
// copied elsewhere is known by its length and checked rule by rule anyway.
std::vector<RuleWords>& list_words(const Json& faqs) {
  struct List {
    const Json* list = nullptr;
    std::vector<RuleWords> rules;
  };
  thread_local std::array<List, 4> lists;
  thread_local std::size_t next = 0;
  List* pick = nullptr;
  for (List& l : lists)
    if (l.list == &faqs) pick = &l;
  if (!pick)
    for (List& l : lists)
      if (!pick && l.list && l.rules.size() == faqs.size()) pick = &l;
  if (!pick) {
    pick = &lists[next];
    next = (next + 1) % lists.size();
    pick->rules.clear();
  }
  pick->list = &faqs;
  pick->rules.resize(faqs.size());
  return pick->rules;
}

// What one distinct content word is worth against the message, worked out once
// per call: its concepts, its best likeness as a rule word (rule word first, with
// the concept credit) and each message word's likeness to it (message word
// first, in Scorer::from_message_).
struct WordWorth {
  ConceptSet concepts = 0;
  double as_rule_word = 0.0;
};

class Scorer {
 public:
  Scorer(const std::vector<Token>& msg, ConceptSet msg_concepts)
      : msg_(msg), msg_concepts_(msg_concepts) {}

  double score(const RuleWords& rule) {
    if (msg_.empty()) return 0.0;
    const ThreadWords& tw = thread_words();
    worths_.clear();
    for (std::uint32_t word : rule.words) {
      if (word >= local_.size()) local_.resize(tw.tokens.size(), WordIds::kNone);
      std::uint32_t& local = local_[word];
      if (local == WordIds::kNone) local = add(tw.tokens[word]);
      worths_.push_back(local);
    }
    return score_collected();
  }

 private:
  double score_collected() {
    if (worths_.empty()) return 0.0;
    ConceptSet rule_concepts = 0;
    double hit_sum = 0.0;
    // Each message word's best likeness to a rule word, one rule word's run of
    // likenesses at a time.
    best_.assign(msg_.size(), 0.0);
    for (std::uint32_t id : worths_) {
      rule_concepts |= worth_[id].concepts;
      hit_sum += worth_[id].as_rule_word;
      const double* from_message = from_message_.data() + id * msg_.size();
      for (std::size_t j = 0; j < msg_.size(); ++j) best_[j] = std::max(best_[j], from_message[j]);
    }
    double cover_sum = 0.0;
    for (std::size_t j = 0; j < msg_.size(); ++j) {
      double best = best_[j];
      if (best == 0.0 && (msg_[j].concepts & rule_concepts)) best = 0.75;
      cover_sum += best;
    }
    double precision = hit_sum / static_cast<double>(worths_.size());
    double recall = cover_sum / static_cast<double>(msg_.size());
    if (precision + recall == 0.0) return 0.0;
    return 2 * precision * recall / (precision + recall);
  }

  // Works out a content word met first in this call; its number in this call.
  std::uint32_t add(const Token& t) {
    const auto id = static_cast<std::uint32_t>(worth_.size());
    WordWorth& worth = worth_.emplace_back();
    from_message_.resize(from_message_.size() + msg_.size(), 0.0);
    worth.concepts = t.concepts;
    double* from_message = from_message_.data() + from_message_.size() - msg_.size();
    double best = 0.0;
    for (std::size_t j = 0; j < msg_.size(); ++j) {
      auto [rule_first, message_first] = offline::word_match_both(t, msg_[j]);
      best = std::max(best, rule_first);
      from_message[j] = message_first;
    }
    if (best == 0.0 && (t.concepts & msg_concepts_)) best = 0.75;
    worth.as_rule_word = best;
    return id;
  }

  const std::vector<Token>& msg_;
  ConceptSet msg_concepts_;
  std::vector<std::uint32_t> local_;   // per thread word number: this call's, or kNone
  std::vector<WordWorth> worth_;       // per number of this call
  std::vector<double> from_message_;   // per number of this call, one per message word
  std::vector<std::uint32_t> worths_;  // the rule's content words
  std::vector<double> best_;           // scratch of score_collected()
};

// Some message word is one word with a word of the rule (same_word), or means
// the same ("rate" and "price" share a concept).
bool shares_a_word(const std::vector<Token>& msg, const Json& faq) {
  const std::vector<std::string> rule = unique_rule_tokens(faq);
  for (const std::string& q : rule) {
    const ConceptSet concepts = offline::make_token(q).concepts;
    for (const Token& t : msg)
      if ((t.concepts & concepts) || same_word(t.word.text, q)) return true;
  }
  return false;
}

AiDecision action(std::string name) {
  AiDecision d;
  d.action = std::move(name);
  return d;
}

AiDecision complaint(bool details) {
  AiDecision d = action("complaint");
  d.details = details;
  return d;
}

}  // namespace

Json AiDecision::to_json() const {
  Json j = Json::object();
  j["action"] = action;
  if (action == "rule") j["index"] = index;
  if (action == "suggest") j["indexes"] = indexes;
  if (action == "complaint") j["details"] = details;
  return j;
}

std::vector<std::string> OfflineAssistant::rule_tokens(const Json& faq) const {
  return unique_rule_tokens(faq);
}

double OfflineAssistant::score(const std::vector<std::string>& msg_tokens, ConceptSet msg_concepts,
                               const Json& faq) const {
  const std::vector<Token> msg = prepare(msg_tokens);
  thread_words().trim();
  RuleWords words;
  return Scorer(msg, msg_concepts).score(fill(words, faq));
}

AiDecision OfflineAssistant::decide(std::string_view text, const Json& faqs,
                                    bool complaints_on) const {
  const std::vector<Token> toks = prepare(offline::tokens(text));
  ConceptSet concepts = 0;
  bool strong = false;
  for (const Token& t : toks) {
    concepts |= t.concepts;
    strong = strong || offline::is_strong_complaint(t.word.text);
  }
  if (complaints_on && strong) return complaint(toks.size() > 3);

  std::vector<double> scores;
  if (faqs.is_array()) {
    thread_words().trim();
    std::vector<RuleWords>& words = list_words(faqs);
    Scorer scorer(toks, concepts);
    scores.reserve(faqs.size());
    std::size_t i = 0;
    for (const Json& f : faqs) scores.push_back(scorer.score(fill(words[i++], f)));
  }
  AiDecision d = choose(scores, toks.size(), concepts, complaints_on);
  // A rule met only through likeness ("adres" and "orders") is offered, not
  // opened: it may be what a misspelling means, or nothing. Urdu and Devanagari
  // words read in Latin letters are outlines already.
  if (d.action == "rule" && matchchars::is_ascii(text) &&
      !shares_a_word(toks, faqs[static_cast<std::size_t>(d.index)])) {
    d.action = "suggest";
    d.indexes = {d.index};
  }
  return d;
}

AiDecision OfflineAssistant::choose(const std::vector<double>& scores, std::size_t token_count,
                                    ConceptSet msg_concepts, bool complaints_on) {
  // Best first; of equal scores the later rule first.
  std::vector<std::pair<double, int>> ranked;
  ranked.reserve(scores.size());
  for (std::size_t i = 0; i < scores.size(); ++i)
    ranked.emplace_back(scores[i], static_cast<int>(i));
  // Only the first three places are ever read.
  auto top = ranked.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, ranked.size()));
  std::partial_sort(ranked.begin(), top, ranked.end(),
                    [](const auto& a, const auto& b) { return a > b; });

  const std::pair<double, int> best = ranked.empty() ? std::pair{0.0, -1} : ranked[0];
  const double second = ranked.size() < 2 ? 0.0 : ranked[1].first;
  if (best.first >= 0.5 && best.first - second >= 0.12) {
    AiDecision d = action("rule");
    d.index = best.second;
    return d;
  }

  AiDecision suggest = action("suggest");
  for (const auto& [s, i] : ranked) {
    if (suggest.indexes.size() == 3) break;
    if (s >= 0.3) suggest.indexes.push_back(i);
  }
  if (!suggest.indexes.empty()) return suggest;

  if (complaints_on && (msg_concepts & offline::concept_bit("complaint")))
    return complaint(token_count > 4);
  if ((msg_concepts & (offline::concept_bit("menu") | offline::concept_bit("greeting"))) ||
      token_count == 0)
    return action("menu");
  if (msg_concepts & offline::concept_bit("thanks")) return action("thanks");
  return action("none");
}

const OfflineAssistant& OFFLINE_AI() {
  static const auto* assistant = new OfflineAssistant();  // used by detached threads
  return *assistant;
}

}  // namespace qv
