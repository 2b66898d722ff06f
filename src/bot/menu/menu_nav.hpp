#pragma once
// Moving through the rule tree one menu level at a time: the customer's current
// level (kept in the brain's memory for 30 minutes after its last write), the
// main menu, a rule's sub-menu, the answer of a rule without child rules, and
// the option lines that list rules when the bot must ask which one was meant.
//
// Functions taking `d` read the account document (live inside the chain's
// transaction); the only state they change is the brain's trackers, each time
// under its tracker lock and only briefly.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "bot/chain/neighbours.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

class BotBrain;

// Longest sub-menu text that goes as a caption under the rule's picture.
inline constexpr std::size_t SUBMENU_CAPTION_CHARS = 1000;

// ---- menu context ---------------------------------------------------------

// Stores the customer's level {pid, since now, shown}; an empty pid removes it.
void set_menu_ctx(BotBrain& brain, const std::string& jid, const std::string& pid,
                  const std::string& shown = "menu");

// Whether a stored level still counts at `now_s` (epoch seconds): younger than
// MENU_TIMEOUT, its rule exists and still has child rules.
bool menu_ctx_valid(const MenuContext& ctx, const Json& d, double now_s);

// The customer's current level: the stored rule id while valid, else "" (the main
// menu). A lapsed record is left in place.
std::string menu_ctx_level(BotBrain& brain, const Json& d, const std::string& jid);

// ---- menu levels ------------------------------------------------------------

// The main menu: tap polls when `menu_poll` is on (falling back to the text menu
// with one warning when they cannot be built), else the logo with the menu as
// caption, else the text. Resets the customer's level.
Actions menu_actions(BotBrain& brain, const Json& d, const std::string& jid, std::int64_t delay);

// The sub-menu of rule `f`; sets the customer's level to it.
Actions submenu_actions(BotBrain& brain, const Json& d, const std::string& jid, const Json& f,
                        std::int64_t delay);

// The sub-menu of `pid` when that rule exists and has child rules, else the main menu.
Actions level_menu_actions(BotBrain& brain, const Json& d, const std::string& jid,
                           const std::string& pid, std::int64_t delay);

// What choosing rule `f` shows: its sub-menu, the subscription notice, or its
// answer with the order offer (a "lookup" result when a live lookup must answer).
OpenResult open_rule(BotBrain& brain, const Json& d, const std::string& jid, const Json& f,
                     std::int64_t delay, const std::string& channel = "whatsapp");

// One line per entry: a rule of `level` (or the text "complaint" at a level that
// lists the complaint entry) as "*N.* emoji question", a rule of another level as
// "• emoji Path › To › Rule"; joined with "\n".
std::string options_list(const Json& d, const std::vector<Json>& entries, const std::string& level,
                         const std::string& jid);

// The owner's pick_option_msg with `listed` (options_list's lines) as its
// options. When no line carries a menu number, the text after the options (the
// request to write a number) is left out: there is no number to write.
std::string pick_option_text(const Json& d, const std::string& listed);

}  // namespace qv
