#pragma once
// AI routing of customer messages the built-in matching could not place: the
// account's switch, and the choice between the AI service and the offline rule
// chooser. A failure of the service never reaches the customer: it is logged
// once and the offline chooser answers.
#include <optional>
#include <string>

#include "base/json.hpp"
#include "bot/chain/neighbours.hpp"
#include "text/offline_assistant.hpp"

namespace qv {

// The account wants AI routing (any true `ai_enabled`).
bool ai_enabled(const Json& d);

// The account's plain AI key, or none when none is stored or the stored one
// cannot be opened (its key file lost or from another computer): then nothing
// may be sent, and one line per spell says so, naming the setting.
std::optional<std::string> ai_key(const Json& d);

// The decision for `text` over the rules of `d` (a snapshot; positions refer to
// its `faqs`). Blocks up to the service's time-out: never call it under the
// account's data lock. Does not look at `ai_enabled`.
AiDecision ai_decide(const Json& d, const std::string& text);

// What a decision over the rules of `d` would do, in the interface language
// (the try-it boxes' answer).
std::string ai_verdict(const Json& d, const AiDecision& decision);

// The bot chain's router.
class AccountAiRouter : public AiRouter {
 public:
  bool enabled(const Json& d) override { return ai_enabled(d); }
  AiDecision decide(const Json& view, const std::string& text) override {
    return ai_decide(view, text);
  }
};

}  // namespace qv
