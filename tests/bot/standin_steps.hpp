#pragma once
// Small menu and cart steps the chain's own tests run on, so that they pin the
// chain and not its neighbours (the real steps have their own tests).
#include <string>

#include "bot/chain/neighbours.hpp"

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

}  // namespace qv
