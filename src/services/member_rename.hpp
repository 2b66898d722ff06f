#pragma once
// Renaming a member from the window or the admin panel. The new name also goes
// to the engine's queue of contact saves, whatever `sync_contacts` says.
#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// The longest member name kept (longer names are cut, not refused).
inline constexpr std::size_t MEMBER_NAME_CHARS = 60;

// Renames the member whose stored jid is `jid` to `name` (stripped, cut).
[[nodiscard]] SvcResult svc_rename_member(const Json& jid, const Json& name);

}  // namespace qv
