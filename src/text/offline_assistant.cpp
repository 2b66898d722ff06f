#include "text/offline_assistant.hpp"

#include <algorithm>
#include <utility>

#include "text/match_chars.hpp"
#include "text/matching.hpp"
#include "text/per_thread.hpp"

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

// A rule text's normalised words: the same texts come with every message. One
// cache per field, so that 3,000 rules' questions and keywords fit side by side.
template <int Field>
const std::vector<std::string>& norm_words_of(std::string_view text) {
  return per_thread<std::vector<std::string>>(text, [](std::string_view t) {
    std::string buf;
    std::vector<std::string_view> words;
    offline::norm_split_into(t, buf, words);
    return std::vector<std::string>(words.begin(), words.end());
  });
}

// What one distinct normalised content word is worth against the message, worked
// out once per call: its concepts, its best likeness as a rule word (rule word
// first, with the concept credit) and each message word's likeness to it (message
// word first, in Scorer::from_message_).
struct WordWorth {
  ConceptSet concepts = 0;
  double as_rule_word = 0.0;
};

class Scorer {
 public:
  Scorer(const std::vector<Token>& msg, ConceptSet msg_concepts)
      : msg_(msg), msg_concepts_(msg_concepts) {}

  double score(const Json& faq) {
    if (msg_.empty()) return 0.0;
    worths_.clear();
    static constexpr std::array<std::string_view, 2> kFields{"question", "keywords"};
    const auto [question, keywords] = matchchars::field_views(faq, kFields, scratch_);
    add_words<0>(question);
    add_words<1>(keywords);
    return score_collected();
  }

 private:
  template <int Field>
  void add_words(std::string_view text) {
    for (std::string_view w : norm_words_of<Field>(text)) {
      bool fresh = false;
      WordIds::Entry& e = ids_.entry(w, fresh);
      if (fresh) e.note = add(w) ? 1 : 0;
      if (e.note && std::find(worths_.begin(), worths_.end(), e.id) == worths_.end())
        worths_.push_back(e.id);
    }
  }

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

  // Works out a new word (the next number); true for a content word.
  bool add(std::string_view word) {
    WordWorth& worth = worth_.emplace_back();
    from_message_.resize(from_message_.size() + msg_.size(), 0.0);
    const bool content = !offline::is_stop(word) &&
                         (matchchars::char_len(word) >= 2 || matchchars::all_digit_chars(word));
    if (!content) return false;
    // A word's token depends on the word alone: worked out once per thread.
    const Token& t =
        per_thread<Token>(word, [](std::string_view w) { return offline::make_token(w); });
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
    return true;
  }

  const std::vector<Token>& msg_;
  ConceptSet msg_concepts_;
  WordIds ids_;                        // notes: 1 for a content word
  std::vector<WordWorth> worth_;       // per word number
  std::vector<double> from_message_;   // per word number, one per message word
  std::vector<std::uint32_t> worths_;  // the rule's content words, first occurrences
  std::vector<double> best_;           // scratch of score_collected()
  std::array<std::string, 2> scratch_;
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
