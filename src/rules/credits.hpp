#pragma once
// Member credits: a whole balance per member that never goes below 0, changed
// only through credit_change, which also writes the account's credit log
// (newest first, at most 2000 entries).
//
// All functions take the account document `d` and run inside the caller's
// transaction (or on a snapshot for the readers). The staff services that answer
// users (svc_credit_adjust, svc_credit_set) live in rules/members_service.hpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// Balances and amounts are held within this bound (a 64-bit count that a browser
// still reads exactly); larger amounts are refused by the services.
inline constexpr std::int64_t MAX_CREDITS = 1'000'000'000'000'000;  // 10^15
inline constexpr std::int64_t MAX_START_CREDITS = 100'000'000;
inline constexpr std::size_t CREDIT_LOG_MAX = 2000;
inline constexpr std::size_t CREDIT_REASON_MAX = 200;  // characters

// The setting `credits_enabled`, loosely true.
bool credits_on(const Json& d);
// The unit name: `credit_word` stripped, "Credit" when that leaves nothing.
std::string credit_label(const Json& d);
// The balance of member `jid`: 0 for no member or an unreadable value; held
// within 0..MAX_CREDITS.
std::int64_t member_credits(const Json& d, std::string_view jid);
// The balance a new member starts with: `credit_start` held to 0..100,000,000.
std::int64_t new_member_credits(const Json& d);

// An amount typed or sent for a change: a whole number (a fraction cut toward
// zero, a text holding only digits) within -MAX_CREDITS..MAX_CREDITS; nullopt for
// anything else ("abc", "1.5", absurd sizes).
std::optional<std::int64_t> credit_amount(const Json& v);

// Adds `delta` to member `jid`'s balance (held within 0..MAX_CREDITS) and logs it.
// Returns the new balance, or nullopt (nothing changed) when there is no member.
std::optional<std::int64_t> credit_change(Json& d, std::string_view jid, std::int64_t delta,
                                          std::string_view reason);
// The same on a member record already at hand (an item of d's registered_users).
std::int64_t credit_change_member(Json& d, Json& member, std::int64_t delta,
                                  std::string_view reason);

// Note: when `d` has no credit_log yet, adding it moves the values of `d`, so a
// reference into `d` taken before (a member record) must be looked up again
// afterwards. Documents get the list at creation and repair; writers that keep a
// member reference across a change create it first (ensure_credit_log).
void ensure_credit_log(Json& d);

// Inserts one credit-log entry at the front of d["credit_log"] (made when missing)
// and keeps the newest 2000: time (business clock), jid, name (the member's name,
// else its mobile_number), delta, balance, reason (cut to 200 characters).
void add_credit_log(Json& d, const Json& member, std::string_view jid, std::int64_t delta,
                    std::int64_t balance, std::string_view reason);

}  // namespace qv
