#pragma once
// Simple stand-ins for the chain's neighbours that are not built yet: menus, rule
// answers and member verification; the cart and order steps; the WhatsApp admin
// chat; MySQL lookups and live API answers. Each keeps to what the chain relies
// on and no more; the real code replaces it in bot/parts.cpp.
//
// HTTP lookups are the real HttpRuleClient.
#include <mutex>
#include <string>
#include <unordered_map>

#include "bot/neighbours.hpp"

namespace qv {

class StandInMenus : public MenuSteps {
 public:
  explicit StandInMenus(BotBrain& brain) : brain_(brain) {}
  std::string ctx(const Json& d, const std::string& jid) override;
  void set_ctx(const std::string& jid, const std::string& pid,
               const std::string& shown = "menu") override;
  Actions menu_actions(Json& d, const std::string& jid, std::int64_t delay) override;
  Actions level_menu_actions(Json& d, const std::string& jid, const std::string& pid,
                             std::int64_t delay) override;
  std::string options_list(const Json& d, const std::vector<Json>& entries,
                           const std::string& level, const std::string& jid) override;
  OpenResult open_rule(Json& d, const std::string& jid, const Json& f, std::int64_t delay,
                       const std::string& channel) override;
  Actions answer_actions(const std::string& jid, const Json& faq, const std::string& answer,
                         std::int64_t delay) override;
  // Asks for the phone number; the code exchange comes with the real verification.
  ReplyResult otp_flow(Json& d, const std::string& jid, const std::string& text,
                       const std::string& push_name, std::int64_t delay) override;
  // No footer yet.
  ReplyResult with_nav(const Json& d, const std::string& jid, ReplyResult result) override;

 private:
  BotBrain& brain_;
};

class StandInCart : public CartSteps {
 public:
  explicit StandInCart(BotBrain& brain) : brain_(brain) {}
  std::optional<Actions> order_step(Json& d, const std::string& jid, const OrderWait& ow,
                                    const std::string& text, std::int64_t delay) override;
  std::vector<CartItem> cart_add(Json& d, const std::string& jid, const Json& faq,
                                 const std::string& channel, std::int64_t qty) override;
  std::vector<CartItem> cart_items(const std::string& jid) override;
  Actions extra_token(Json& d, const std::string& jid, const std::string& token, std::int64_t delay,
                      const std::string& channel) override;
  Actions order_offer(const Json& d, const std::string& jid, const Json& faq, Actions actions,
                      const std::string& channel) override;

 private:
  BotBrain& brain_;
};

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
