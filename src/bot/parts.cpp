// The neighbours every new BotBrain gets. When a neighbour's real code lands,
// it replaces its stand-in here; the handling chain does not change.
#include "bot/ai_routing.hpp"
#include "bot/brain.hpp"
#include "bot/chain.hpp"
#include "bot/live_lookup.hpp"
#include "bot/menu_steps.hpp"
#include "bot/order_steps.hpp"
#include "bot/standins.hpp"
#include "core/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "shop/complaints.hpp"

namespace qv {

RuleLookup StandInLookups::mysql(const Json& snapshot, const Json&,
                                 const std::optional<std::string>&) {
  RuleLookup r;
  r.reply = setting_text(snapshot, "mysql_error_msg");
  r.found = false;
  r.raw = r.reply;
  return r;
}

RuleLookup StandInLookups::http(const Json& snapshot, const Json& faq,
                                const std::optional<std::string>& value) {
  return HTTP_RULES().rule_result(snapshot, faq, value);
}

std::string StandInLookups::api_reply(const Json& faq, const std::optional<std::string>&,
                                      const std::string& api_error_msg) {
  return rule_field(faq, "answer") + "\n\n" + api_error_msg;
}

BotParts default_bot_parts(BotBrain& brain) {
  BotParts p;
  p.menus = std::make_shared<BotMenuSteps>(brain);
  p.cart = std::make_shared<CartOrderSteps>(brain);
  p.admin = std::make_shared<StandInAdminChat>();
  p.ai = std::make_shared<AccountAiRouter>();
  // Live API and HTTP lookups are real; MySQL answers with its error text until
  // the program has a MySQL service.
  p.lookups = std::make_shared<BotLiveLookups>(std::make_shared<StandInLookups>());
  p.send_all = [](const std::string&) {
    return SvcResult{false, "Send to all is not available yet"};
  };
  return p;
}

}  // namespace qv
