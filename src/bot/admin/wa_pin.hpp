#pragma once
// PINs of WhatsApp admins. A PIN is the decimal digits of what was typed, of any
// script and kept as typed (Arabic-Indic digits match only Arabic-Indic ones).
// Stored as `pin` = {salt, iter, hash}: PBKDF2-HMAC-SHA256 of the digits' UTF-8
// bytes with the salt's bytes. A `pin` without `iter` is the older form (SHA-256
// of the salt text followed by the digits) and is still accepted.
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

inline constexpr std::size_t PIN_MAX_DIGITS = 8;

// Every decimal digit of `text`, in order, as typed.
std::string pin_digits(std::string_view text);

// A new `pin` object for typed text: its first PIN_MAX_DIGITS digits. Null when
// the text holds no digit.
Json make_pin_record(std::string_view typed);

// Whether the typed text (all its digits, none cut off) is the stored PIN.
// A text without digits, or a record without salt or hash, never matches.
bool pin_matches(const Json& pin, std::string_view typed);

// True for a stored PIN of the older form, which a right PIN should replace.
bool pin_is_old_form(const Json& pin);

}  // namespace qv
