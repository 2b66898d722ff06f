#pragma once
// Secret settings (the AI key, the MySQL password, the website-name token) are
// stored as "enc:" + Base64 of a sealed string, so a copied data folder does not
// give them away. Every writer stores through hide_secret and every reader reads
// through reveal_secret.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

inline constexpr std::string_view SECRET_PREFIX = "enc:";
inline constexpr std::array<std::string_view, 3> SECRET_SETTINGS = {"gemini_key", "mysql_password",
                                                                    "web_sub_token"};

// The stored form of a secret. Missing, null, false and empty values give "";
// a value already starting with "enc:" is returned unchanged. Throws when
// sealing fails (the caller then stores nothing).
std::string hide_secret(const Json& value);

// The plain secret of a stored value: a value without the prefix as it stands,
// "" when a hidden value cannot be opened. Never throws.
std::string reveal_secret(const Json& value);

// The sealed form of a stored value still in plain form (a non-empty string or
// number without the prefix); nothing for any other value. Throws when sealing
// fails.
std::optional<std::string> seal_if_plain(const Json& stored);

// Hides every secret of `settings` still stored in plain form (a hand-edited or
// older document). A secret that cannot be sealed stays as it is, with one
// warning that does not show it. Returns whether anything changed.
bool hide_plain_secrets(Json& settings);

// Set once the start-up has told the owner that the key file is missing or
// changed: lines about single secrets that cannot be opened then say nothing new.
void set_lost_key_announced();
bool lost_key_announced();

}  // namespace qv
