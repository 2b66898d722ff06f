#pragma once
// Bulk campaigns of the current account: creation, counts, staff actions, the
// daily and monthly limits, and the account's own named lists. Each service opens
// one transaction on the current account's store (DB()) and answers {ok, message}
// in the interface language. Arguments arrive loose from the window, the admin
// panel and WhatsApp admins: any JSON value is read as text, never trusted.
#include <cstdint>
#include <functional>
#include <string>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// The list keeps the newest campaigns first and no more than this many.
inline constexpr std::size_t CAMPAIGNS_KEPT = 80;

// ---- records and creation ------------------------------------------------------

// Records a campaign with its recipients; the sender queues its messages later.
// kind "broadcast": one message to the WhatsApp broadcast list whose jid is
// `target`; any other kind: a personal message to every member not blocked.
[[nodiscard]] SvcResult svc_create_campaign(const Json& name, const Json& target,
                                            const Json& message, const Json& kind);

// Whether WhatsApp is linked now, so a send made now goes out at once; true until
// the sender registers its probe (set_campaign_link_probe).
bool campaigns_linked();
void set_campaign_link_probe(std::function<bool()> probe);
// The state a campaign is shown in: its stored state ("running" when none), or
// "waiting" for a running one while WhatsApp is not linked.
std::string campaign_shown_state(const Json& camp, bool linked);

// Recipients by status: pending, queued, sent, delivered, seen, failed, skipped
// (always), other statuses in order of first occurrence, then total and reached.
Json campaign_counts(const Json& camp);

// ---- actions ---------------------------------------------------------------

// "pause", "resume", "cancel" or "delete" on the campaign with id `cid`.
[[nodiscard]] SvcResult svc_campaign_action(const Json& cid, const Json& action);

// ---- limits ------------------------------------------------------------------

// {today: send-to-all messages reported sent today, day_limit: 0 = no cap}.
Json sendall_usage(const Json& d);
// Minutes that `n` separate messages take under the document's stored delays
// and batch pauses; 0 for nobody.
std::int64_t send_all_minutes(std::int64_t n, const Json& d);
// {recipients: who a send to all reaches now, minutes: how long that takes}.
Json send_all_preview(const Json& d);
// {used: broadcasts stamped this month, quota: 0 = no limit, list_max}.
Json broadcast_quota(const Json& d);

// A whole-number setting read from the stored settings map itself: absent, null,
// false, 0, an empty text or a value that is no number give `fallback`.
std::int64_t stored_setting_int(const Json& d, std::string_view key, std::int64_t fallback);

// The machine-local month key of now, "%Y-%m".
std::string month_key();

// ---- the account's own lists -----------------------------------------------------

// Creates (empty or null list_id) or updates a named list of people; repeats are
// dropped, at most `bc_list_max` people.
[[nodiscard]] SvcResult svc_save_list(const Json& list_id, const Json& name, const Json& members);
[[nodiscard]] SvcResult svc_delete_list(const Json& list_id);

}  // namespace qv
