#pragma once
// Finding a chat id among the account's WhatsApp admins (`wa_admins`). The admin
// records and their services belong to the accounts layer; the bot only asks
// whether a sender is one of them.
#include <string_view>

#include "base/json.hpp"

namespace qv {

// The first record of d's `wa_admins` whose `jid` equals `jid`; nullptr for an
// empty id, a missing list or no match.
const Json* wa_admin_of(const Json& d, std::string_view jid);

// Whether a lower-cased text asks an admin's panel to open.
bool admin_door_word(std::string_view low);

}  // namespace qv
