#pragma once
// WhatsApp ids and members: the several ids of one person (phone-number id,
// linked id, device and older server forms) resolve to the one `jid` of the
// person's member record, remembered in the document's `jid_alias` map.
//
// The rules about ids and single records only: finding members in a document,
// which asks the store's index, is in store/members.hpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/regex.hpp"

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

// The ids of a message: its own id first, then its alternatives, bare and
// without repeats.
std::vector<std::string> message_ids(std::string_view jid, const std::vector<std::string>& alts);

// A member record's `jid` when it is a text, else "".
std::string member_jid(const Json& u);

}  // namespace qv
