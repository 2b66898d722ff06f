#pragma once
// WhatsApp ids and members: the several ids of one person (phone-number id,
// linked id, device and older server forms) resolve to the one `jid` of the
// person's member record, remembered in the document's `jid_alias` map.
//
// Functions taking the document `d` run inside the caller's transaction (or on a
// snapshot for the readers); none opens a transaction itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/regex.hpp"

namespace qv {

// WhatsApp's server parts.
inline constexpr std::string_view PN_SERVER = "s.whatsapp.net";  // phone-number ids
inline constexpr std::string_view OLD_PN_SERVER = "c.us";        // older form of the same
inline constexpr std::string_view LID_SERVER = "lid";            // linked ids

inline constexpr std::size_t MAX_ALTS = 8;           // alternative ids looked at per message
inline constexpr std::size_t MAX_ALT_CHARS = 80;     // longer alternative ids are dropped
inline constexpr std::size_t ALIAS_CAP = 20000;      // jid_alias never holds more keys
inline constexpr std::size_t ALIAS_TRIM = 2000;      // oldest keys dropped past the cap
inline constexpr std::size_t MIN_NUMBER_DIGITS = 8;  // a mobile_number gives an id from here

// The pattern of a valid alternative id: 3-40 of A-Z a-z 0-9 . _ -, an optional
// device part ":" and digits 0-9, "@" and one of the three servers. Use it with
// full_match; matches_jid_re does that.
const Regex& JID_RE();
bool matches_jid_re(std::string_view id);

// The bare id: blanks stripped, device part dropped, the older server rewritten
// to the phone-number server; "" when the text holds no "@". For JSON values:
// null and other false values count as "", anything else as its text.
std::string bare_jid(std::string_view j);
std::string bare_jid(const Json& j);
inline std::string bare_jid(const char* j) { return bare_jid(std::string_view(j ? j : "")); }
inline std::string bare_jid(const std::string& j) { return bare_jid(std::string_view(j)); }

// The phone-number id of international digits ("923001234567@s.whatsapp.net").
std::string phone_jid(std::string_view digits);
// The ASCII digits of a text (digits of any script folded to 0-9, all else dropped).
std::string digits_of(std::string_view text);
// Whether a bare id is a phone-number id / a linked id.
bool is_phone_jid(std::string_view bare);
bool is_lid_jid(std::string_view bare);

// All bare ids of a member record: its jid, lid and pn_jid, and the phone-number
// id of its mobile_number when that has at least 8 digits. No duplicates, no "",
// in that order.
std::vector<std::string> member_ids(const Json& u);

// Fills the member's empty `lid` / `pn_jid` from its jid, the `extra` ids (in
// order) and its mobile_number; never replaces a value already set and touches no
// other key. True when it changed `u`.
bool fill_member_ids(Json& u, const std::vector<std::string>& extra = {});

// The valid alternative ids among the first 8 items of `alts` (stripped, at most
// 80 characters, matching the id pattern), in the order given, not made bare.
// Anything but a list gives an empty list.
std::vector<std::string> clean_alts(const Json& alts);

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

}  // namespace qv
