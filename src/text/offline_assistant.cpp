#include "text/offline_assistant.hpp"

#include <algorithm>
#include <utility>

#include "text/match_chars.hpp"

namespace qv {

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

// What one distinct normalised word is worth against the message, worked out once
// per call: whether it is a content word, its best likeness as a rule word (rule
// word first, with the concept credit) and each message word's likeness to it
// (message word first).
struct WordWorth {
  bool content = false;
  ConceptSet concepts = 0;
  double as_rule_word = 0.0;
  std::vector<double> from_message;  // one per message word, in message order
};

class Scorer {
 public:
  Scorer(const std::vector<Token>& msg, ConceptSet msg_concepts)
      : msg_(msg), msg_concepts_(msg_concepts) {}

  double score(const Json& faq) {
    if (msg_.empty()) return 0.0;
    worths_.clear();
    add_words(matchchars::field_view(faq, "question", scratch_));
    add_words(matchchars::field_view(faq, "keywords", scratch_));
    return score_collected();
  }

 private:
  void add_words(std::string_view text) {
    offline::norm_text_into(text, buf_);
    std::string_view norm = buf_;
    for (std::size_t start = 0; start < norm.size();) {
      std::size_t sp = norm.find(' ', start);
      if (sp == std::string_view::npos) sp = norm.size();
      const WordWorth& w = of(norm.substr(start, sp - start));
      start = sp + 1;
      if (w.content) add_unique(w);
    }
  }
  void add_unique(const WordWorth& w) {
    if (std::find(worths_.begin(), worths_.end(), &w) == worths_.end()) worths_.push_back(&w);
  }

  double score_collected() const {
    if (worths_.empty()) return 0.0;
    ConceptSet rule_concepts = 0;
    double hit_sum = 0.0;
    for (const WordWorth* w : worths_) {
      rule_concepts |= w->concepts;
      hit_sum += w->as_rule_word;
    }
    double cover_sum = 0.0;
    for (std::size_t j = 0; j < msg_.size(); ++j) {
      double best = 0.0;
      for (const WordWorth* w : worths_) best = std::max(best, w->from_message[j]);
      if (best == 0.0 && (msg_[j].concepts & rule_concepts)) best = 0.75;
      cover_sum += best;
    }
    double precision = hit_sum / static_cast<double>(worths_.size());
    double recall = cover_sum / static_cast<double>(msg_.size());
    if (precision + recall == 0.0) return 0.0;
    return 2 * precision * recall / (precision + recall);
  }

  const WordWorth& of(std::string_view word) {
    return memo_.get(word, [&](std::string_view w) { return worth(w); });
  }

  WordWorth worth(std::string_view word) const {
    WordWorth worth;
    worth.content = !offline::is_stop(word) &&
                    (matchchars::char_len(word) >= 2 || matchchars::all_digit_chars(word));
    if (!worth.content) return worth;
    Token t = offline::make_token(word);
    worth.concepts = t.concepts;
    worth.from_message.reserve(msg_.size());
    double best = 0.0;
    for (const Token& m : msg_) {
      auto [rule_first, message_first] = offline::word_match_both(t, m);
      best = std::max(best, rule_first);
      worth.from_message.push_back(message_first);
    }
    if (best == 0.0 && (t.concepts & msg_concepts_)) best = 0.75;
    worth.as_rule_word = best;
    return worth;
  }

  const std::vector<Token>& msg_;
  ConceptSet msg_concepts_;
  matchchars::WordMemo<WordWorth> memo_;
  std::vector<const WordWorth*> worths_;
  std::string buf_, scratch_;
};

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
  return Scorer(msg, msg_concepts).score(faq);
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
    Scorer scorer(toks, concepts);
    scores.reserve(faqs.size());
    for (const Json& f : faqs) scores.push_back(scorer.score(f));
  }
  return choose(scores, toks.size(), concepts, complaints_on);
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
