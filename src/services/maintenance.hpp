#pragma once
#include <cstdint>
#include <optional>
// The spam list, clearing the program's logs, and the dashboard summary of the
// current account.
#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// Copies of the stored spam entries (newest first), each with `is_blocked`
// telling whether its sender is on the block list. Rewrites the document, so
// entries past 24 hours are trimmed after the copy was taken.
Json svc_spam_logs();
// Empties the spam list and logs "Spam log cleared".
SvcResult svc_clear_spam();
// Empties one log ("activity", "error" or "system"): its ring, count and current
// file (backups stay), then notes it in the system log. Any other kind gives
// (false, "?") and changes nothing.
SvcResult svc_clear_log(const Json& kind);

// members, rules, spam_24h, pending, blocked, today, week (7 days, oldest
// first, the last "Today"), recent (the six newest members, newest first). Days
// by the machine's local date. Read under the store lock in one short look;
// `members`, when given, is that count already made (the panel keeps it), so the
// look walks no member list.
Json svc_dashboard(std::optional<std::int64_t> members = std::nullopt);

}  // namespace qv
