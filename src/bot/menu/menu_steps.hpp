/*
 * Declares the object that joins the chain's MenuSteps calls to one BotBrain and one OTP verifier,
 * both kept from call to call.
 */
#pragma once
// The menus, rule answers, navigation footer and member verification as the
// handling chain asks for them (MenuSteps): one object per brain.
#include <string>
#include <vector>

#include "bot/chain/neighbours.hpp"
#include "bot/chain/verification.hpp"

namespace qv {

class BotMenuSteps : public MenuSteps {
 public:
  // The default limits let default_bot_parts() build it from the brain alone.
  explicit BotMenuSteps(BotBrain& brain, OtpLimits otp_limits = {});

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
  ReplyResult otp_flow(Json& d, const std::string& jid, const std::string& text,
                       const std::string& push_name, std::int64_t delay) override;
  ReplyResult with_nav(const Json& d, const std::string& jid, ReplyResult result) override;

  // Hands out the member itself, not a copy, so what a caller does to it acts on the verifier this
  // object holds. The reference is good only as long as this object lives.
  OtpVerifier& verifier() { return otp_; }

 private:
  // Held by reference, so the brain must outlive this object.
  BotBrain& brain_;
  OtpVerifier otp_;
};

}  // namespace qv
