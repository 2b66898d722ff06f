// The neighbours every new BotBrain gets.
#include <mutex>

#include "bot/admin/wa_admin_chat.hpp"
#include "bot/answers/ai_routing.hpp"
#include "bot/answers/live_lookup.hpp"
#include "bot/cart/order_steps.hpp"
#include "bot/chain/brain.hpp"
#include "bot/chain/chain.hpp"
#include "bot/menu/menu_steps.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "shop/complaints.hpp"

namespace qv {

namespace {
// Guards g_send_all, which can be replaced at run time while a brain is using it.
std::mutex g_send_all_mu;
SendAllFn g_send_all;
}  // namespace

void set_send_all_starter(SendAllFn fn) {
  std::lock_guard lock(g_send_all_mu);
  g_send_all = std::move(fn);
}

BotParts default_bot_parts(BotBrain& brain) {
  BotParts p;
  p.menus = std::make_shared<BotMenuSteps>(brain);
  p.cart = std::make_shared<CartOrderSteps>(brain);
  p.admin = std::make_shared<WaAdminChat>();
  p.ai = std::make_shared<AccountAiRouter>();
  p.lookups = std::make_shared<BotLiveLookups>();
  // The starter is looked up at call time, so one set after the brain was built still takes
  // effect. It is copied under the lock and called outside it, so a slow start does not hold up
  // set_send_all_starter.
  p.send_all = [](const std::string& text) {
    SendAllFn start;
    {
      std::lock_guard lock(g_send_all_mu);
      start = g_send_all;
    }
    if (!start) return SvcResult{false, "Send to all is not available yet"};
    return start(text);
  };
  return p;
}

}  // namespace qv
