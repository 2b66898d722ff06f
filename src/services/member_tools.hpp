#pragma once
// Staff tools on one chat id of the current account: a message from the
// business, blocking, unblocking, deleting a member and resetting a
// verification. Each answers {ok, message} in the interface language.
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

inline constexpr std::size_t STAFF_MESSAGE_MAX_CHARS = 4000;

// Queues a WhatsApp text to `jid` with its history entry ("queued"), counts it
// in today's panel_messages and logs "Message queued to <to>". Both values are
// trimmed; empty -> m_msg_empty, over 4000 characters -> m_msg_long, and then
// nothing is written. The answer says whether the engine is connected.
[[nodiscard]] SvcResult svc_send_message(const Json& jid, const Json& message);
// Adds `jid` to blocked_users (once) and drops its pending verification; the
// bot forgets what it holds for the chat.
[[nodiscard]] SvcResult svc_block(std::string_view jid);
// Removes every entry equal to `jid` from blocked_users.
[[nodiscard]] SvcResult svc_unblock(std::string_view jid);
// Removes the member records of `jid` with its verification, website chat and
// website logins. m_member_missing when no record had that chat id (the rest is
// removed all the same).
[[nodiscard]] SvcResult svc_delete_member(std::string_view jid);
// Drops the pending verification of `jid`.
[[nodiscard]] SvcResult svc_clear_pending(std::string_view jid);

}  // namespace qv
