#pragma once
// Saving and removing the WhatsApp admins of the current account (its
// document's `wa_admins`). Each change happens in one transaction of the
// account's store; the bot finds the records with wa_admin_of.
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// Saves the admin `jid` (a member of the current account) with cleaned `perms`
// and role "employee". `pin`: null keeps the stored PIN; otherwise its digits
// (the first 8) become the new PIN, and a value without digits removes it.
// With an empty `jid`, a typed `number` is added as a contact first and its
// phone id is used. `role` is only written into the activity line. Throws
// std::invalid_argument for `perms` that are not a map (nothing is changed).
[[nodiscard]] SvcResult svc_wa_admin_save(std::string_view jid, std::string_view role,
                                          const Json& perms, const Json& pin = nullptr,
                                          std::string_view number = {});

// Removes every record of `jid`; succeeds when there was none.
[[nodiscard]] SvcResult svc_wa_admin_remove(std::string_view jid);

}  // namespace qv
