#pragma once
// Member subscriptions: each member may hold a last moment (`sub_until`, whole
// epoch seconds; 0 = none). While the feature is on, the menus show the end, paid
// rules are refused once it has passed, and (with `subs_zero_credits`) the sweep
// zeroes the member's credits once per end (`sub_zeroed` remembers which end).
//
// Functions take the account document `d`: the sweep changes it inside the
// caller's transaction; the others only read. "Now" comes from the business
// clock's source (clock_now), so tests pin it. The staff services and the status
// text (`sub_text`, which needs the interface texts) are in rules/members_service.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

inline constexpr std::int64_t SUB_MAX_START_DAYS = 3650;
inline constexpr std::int64_t DAY_SECONDS = 86400;

// The setting `subs_enabled`, loosely true.
bool subs_on(const Json& d);
// The member's stored end as whole seconds; 0 for no member or no readable end.
std::int64_t member_sub_until(const Json& d, std::string_view jid);
// Whether the member's end is later than now.
bool sub_active(const Json& d, std::string_view jid);
// Whole days left until `until` (a part of a day counts as one), never below 0.
std::int64_t sub_days_left(std::int64_t until);
// The day of epoch second `ts` in the business zone, "%d/%m/%Y". Ends outside
// the years 1..9999 are written as the nearest writable day.
std::string fmt_day(std::int64_t ts);
// Whether an end can be stored: its day in the business zone falls in the years
// 1..9999 (so fmt_day writes it as it is).
bool sub_end_writable(std::int64_t ts);
// The end of a member created now: now + subs_start_days days (whole seconds)
// when the feature is on and the days are not 0; else 0.
std::int64_t new_member_sub(const Json& d);

// Zeroes the credits of members whose subscription has ended and was not handled
// yet (both switches on); for the one record `m` (an item of d's registered_users)
// or, when null, for every member. Each end is handled once.
void sub_sweep(Json& d, Json* m = nullptr);
// From when (milliseconds) the sweep has this member's credits to zero: its end
// has passed and was not handled yet (sub_zeroed holds the end handled); INT64_MAX
// for never.
std::int64_t sub_zero_from_ms(const Json& member);
// Whether the sweep does anything in `d` (both switches on).
bool sub_sweep_on(const Json& d);
// The sweep for the members of these jids only (found through the index).
void sub_sweep_of(Json& d, const std::vector<std::string>& jids);

// The balance line(s) shown with the menus: the credits line (credits on), then
// the subscription line (subscriptions on), each from its template and trimmed,
// blank lines left out; "" for an empty jid or no member.
std::string credit_line(const Json& d, std::string_view jid);

// The text to send instead of a paid rule (`faq` with credit_on) while the
// sender's subscription is not running and subscriptions are on; nullopt when the
// rule may be answered.
std::optional<std::string> subs_block(const Json& d, std::string_view jid, const Json* faq);

// The end that a typed day "YYYY-M-D" (blanks around allowed, digits of any
// script) stands for: 23:59:59 of that day in the business zone (the machine's
// local time for "auto"), as epoch seconds. nullopt when the text has another
// form, is no real day, or gives an end sub_end_writable refuses.
std::optional<std::int64_t> parse_sub_day(std::string_view date_text);

}  // namespace qv
