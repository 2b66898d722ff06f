#pragma once
// The offline rule chooser: without any outside service, decides what to do with
// a message the menu matcher could not place (open a rule, suggest up to three,
// take a complaint, show the menu, answer thanks, or give up). Stateless.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "text/offline_model.hpp"

namespace qv {

// A decision of the chooser (and of the AI router, which returns the same shape).
struct AiDecision {
  std::string action = "none";  // "rule", "suggest", "complaint", "menu", "thanks", "none"
  int index = -1;               // "rule": position in the rule list given
  std::vector<int> indexes;     // "suggest": 1 to 3 positions, best first
  bool details = false;         // "complaint": the message already explains it
  double confidence = 0.0;      // "rule": how sure the engine is (0 to 1)

  // {"action": ...} plus only the key its action carries.
  Json to_json() const;
};

class OfflineAssistant {
 public:
  // The content words of a rule's question, then of its keywords; first
  // occurrences only.
  std::vector<std::string> rule_tokens(const Json& faq) const;

  // How well a rule fits a message (0.0 to 1.0), from the message's content
  // words (repeats kept) and the union of their concepts.
  double score(const std::vector<std::string>& msg_tokens, offline::ConceptSet msg_concepts,
               const Json& faq) const;

  // The decision for one message over the account's rules (`faqs`, stored order;
  // positions in the answer refer to this list).
  AiDecision decide(std::string_view text, const Json& faqs, bool complaints_on) const;

  // The decision from the rule scores (in list order) once no strong complaint
  // word has decided: the rule, suggestions, complaint, menu, thanks or none.
  static AiDecision choose(const std::vector<double>& scores, std::size_t token_count,
                           offline::ConceptSet msg_concepts, bool complaints_on);
};

// The one shared chooser of the program (made on first use, never destroyed).
const OfflineAssistant& OFFLINE_AI();

}  // namespace qv
