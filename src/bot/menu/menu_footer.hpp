#pragma once
// The navigation footer: a way on after an answer. Inside a sub-menu the last
// message gets the short navigation text; then the website gets buttons (back,
// main menu, my orders) and WhatsApp with tap menus on gets a navigation poll.
// Menus, polls, notices of closure and hours, the admin chat and ignored repeats
// are left alone, and so are unverified senders while verification is on.
#include <string>

#include "base/json.hpp"
#include "bot/chain/reply.hpp"

namespace qv {

class BotBrain;

// Adds the footer to `result` and returns it. `d` is the account document (read
// only); the channel comes from cur_channel(). Takes the tracker lock once.
ReplyResult with_nav(BotBrain& brain, const Json& d, const std::string& jid, ReplyResult result);

}  // namespace qv
