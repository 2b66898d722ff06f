#pragma once
// Finding members in an account document, and the member an incoming message
// names. Apart from the id rules of records/identity.hpp because these read the
// document: on a store's live document (under its lock) the store's member
// index answers, on any other document a walk of the list.
//
// Functions taking the document `d` run inside the caller's transaction (or on a
// snapshot for the readers); none opens a transaction itself.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "records/identity.hpp"

namespace qv {

// The member id for an incoming id and its alternative ids, recording aliases in
// d["jid_alias"]. A member whose ids meet the message's ids wins (the first in
// registered_users), and its empty lid/pn_jid are filled; otherwise the first of
// the message's ids (the message id first, then the alternatives in order) that
// is an alias gives the target; otherwise `jid` exactly as given. Every other id
// of the message then points at the result; the map is cut back by its 2000
// oldest keys when it passes 20,000. Nothing is written when no id has an "@".
std::string resolve_identity(Json& d, std::string_view jid, const std::vector<std::string>& alts);
// What resolve_identity would return when it would change nothing in `d` (no id
// to fill in a member, no alias to record, the map present and within its cap);
// nullopt when it would write. Lets a caller skip the transaction (and the save)
// for a sender already known as it is.
std::optional<std::string> resolve_identity_unchanged(const Json& d, std::string_view jid,
                                                      const std::vector<std::string>& alts);

// The position in d's registered_users of the first record whose `jid` is
// exactly `id` (exact) or whose ids (member_ids) include the bare id `id`; -1
// when none. On a store's live document (under its lock) an index answers.
std::ptrdiff_t member_position(const Json& d, std::string_view id, bool exact);

// The member record whose `jid` equals `jid` exactly (first in list order), or
// nullptr. The live item of `d`: change it only inside the transaction.
Json* member_of(Json& d, std::string_view jid);
const Json* member_of(const Json& d, std::string_view jid);
// The record at `at` of d's registered_users, handed out for a change as
// member_of hands it out; nullptr when the list has none there.
Json* member_at(Json& d, std::size_t at);

}  // namespace qv
