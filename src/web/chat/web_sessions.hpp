#pragma once
// Customer sessions of an account's website: a random token in the browser's
// qel_web cookie, and in the account document only the token's hash with the member
// it belongs to (web_sessions). All operations work on the current account.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

inline constexpr long long WEB_SESSION_DAYS = 400;
inline constexpr long long WEB_SESSION_SECONDS = WEB_SESSION_DAYS * 86400;
// Logins past this many drop the customer's oldest session.
inline constexpr std::size_t WEB_SESSIONS_PER_CUSTOMER = 20;

// Lower-case hex SHA-256 of "qel-web|" + token; also keys the admin sessions.
std::string web_token_hash(std::string_view token);

// The valid session of a token: a copy of the record plus `hash`; none when the
// token is empty, unknown or expired. Never writes.
std::optional<Json> web_session_get(std::string_view token);
// A new session for the member; returns its 43-character token.
std::string web_session_create(const std::string& jid, const std::string& phone,
                               const std::string& ip);
// Slides the expiry of the session under hash `h`, writing at most once a day.
void web_session_touch(const std::string& h);
// Ends the session of a token; an empty token opens no transaction.
void web_session_drop(std::string_view token);

// Removes every session of the customer from the document (inside a transaction).
void web_sessions_drop_customer(Json& d, std::string_view jid);

}  // namespace qv
