#pragma once
// The AI router here is the real fallback path (the offline rule chooser); the
// outside AI service joins it later.
#include <mutex>
#include <string>
#include <unordered_map>

#include "bot/neighbours.hpp"

namespace qv {

// The AI router's offline path: the setting `ai_enabled` and the offline rule
// chooser over the account's rules.
class OfflineAiRouter : public AiRouter {
 public:
  bool enabled(const Json& d) override;
  AiDecision decide(const Json& snapshot, const std::string& text) override;
};

}  // namespace qv
