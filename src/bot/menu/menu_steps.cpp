/*
 * Connects the chain to the menu code: each method passes its call to a free function, or to the
 * verifier for one-time codes, adding the brain where the callee needs it. The object keeps no
 * menu state of its own, as the customer's level lives in the brain's trackers. The verifier is
 * held here, so its counts of codes and wrong guesses last as long as this object.
 */
#include "bot/menu/menu_steps.hpp"

#include <utility>

#include "bot/answers/rule_answers.hpp"
#include "bot/menu/menu_footer.hpp"
#include "bot/menu/menu_nav.hpp"

namespace qv {

// The chain hands the live document as Json&; the builders only read it, so it
// goes on as const (reads through a const view never mark the store's entries
// as changed).

BotMenuSteps::BotMenuSteps(BotBrain& brain, OtpLimits otp_limits)
    : brain_(brain), otp_(otp_limits) {}

std::string BotMenuSteps::ctx(const Json& d, const std::string& jid) {
  return menu_ctx_level(brain_, d, jid);
}

void BotMenuSteps::set_ctx(const std::string& jid, const std::string& pid,
                           const std::string& shown) {
  set_menu_ctx(brain_, jid, pid, shown);
}

Actions BotMenuSteps::menu_actions(Json& d, const std::string& jid, std::int64_t delay) {
  // The qv:: prefix is needed because the member of the same name hides the free function inside
  // the class.
  return qv::menu_actions(brain_, static_cast<const Json&>(d), jid, delay);
}

Actions BotMenuSteps::level_menu_actions(Json& d, const std::string& jid, const std::string& pid,
                                         std::int64_t delay) {
  return qv::level_menu_actions(brain_, static_cast<const Json&>(d), jid, pid, delay);
}

std::string BotMenuSteps::options_list(const Json& d, const std::vector<Json>& entries,
                                       const std::string& level, const std::string& jid) {
  return qv::options_list(d, entries, level, jid);
}

OpenResult BotMenuSteps::open_rule(Json& d, const std::string& jid, const Json& f,
                                   std::int64_t delay, const std::string& channel) {
  return qv::open_rule(brain_, static_cast<const Json&>(d), jid, f, delay, channel);
}

Actions BotMenuSteps::answer_actions(const std::string& jid, const Json& faq,
                                     const std::string& answer, std::int64_t delay) {
  return qv::answer_actions(jid, faq, answer, delay);
}

ReplyResult BotMenuSteps::otp_flow(Json& d, const std::string& jid, const std::string& text,
                                   const std::string& push_name, std::int64_t delay) {
  // The document stays mutable here, unlike in the menu calls, because verification changes
  // pending entries and, on success, the members.
  return otp_.otp_flow(d, jid, text, push_name, delay);
}

ReplyResult BotMenuSteps::with_nav(const Json& d, const std::string& jid, ReplyResult result) {
  // Moved on, since the footer edits the reply's actions and hands the same reply back.
  return qv::with_nav(brain_, d, jid, std::move(result));
}

}  // namespace qv
