#pragma once
// Simple stand-ins for the chain's neighbours that are not built yet: the
// WhatsApp admin chat; MySQL lookups and live API answers. Each keeps to what the
// chain relies on and no more; the real code replaces it in bot/parts.cpp.
//
// The AI router here is the real fallback path (the offline rule chooser); the
// outside AI service joins it later. HTTP lookups are the real HttpRuleClient.
#include <mutex>
#include <string>
#include <unordered_map>

#include "bot/neighbours.hpp"

namespace qv {

// Sessions of the admin chat, guarded by their own lock.
class StandInAdminChat : public AdminChat {
 public:
  static constexpr double SESSION = 1800;  // seconds a session lasts after its last message
  bool active(const std::string& jid) override;
  std::optional<std::string> open(Json& d, const std::string& jid) override;
  std::optional<std::string> handle(Json& d, const std::string& jid,
                                    const std::string& text) override;
  std::optional<AfterTask> take_after(const std::string& jid) override;
  void leave(const std::string& jid) override;

 private:
  struct Session {
    double since = 0.0;
    std::optional<AfterTask> after;
  };
  std::mutex mu_;
  std::unordered_map<std::string, Session> sessions_;
};

// The AI router's offline path: the setting `ai_enabled` and the offline rule
// chooser over the account's rules.
class OfflineAiRouter : public AiRouter {
 public:
  bool enabled(const Json& d) override;
  AiDecision decide(const Json& snapshot, const std::string& text) override;
};

// HTTP through HTTP_RULES; MySQL and plain API answers report the lookup as
// unavailable with the account's error texts until their services exist.
class StandInLookups : public LiveLookups {
 public:
  RuleLookup mysql(const Json& snapshot, const Json& faq,
                   const std::optional<std::string>& value) override;
  RuleLookup http(const Json& snapshot, const Json& faq,
                  const std::optional<std::string>& value) override;
  std::string api_reply(const Json& faq, const std::optional<std::string>& query,
                        const std::string& api_error_msg) override;
};

}  // namespace qv
