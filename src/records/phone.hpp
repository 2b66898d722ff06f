#pragma once
// Phone numbers as owners and customers type them. No state, no locks.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The international digits of a typed phone number (country code first, no "+"),
// 10 to 15 of them, or nullopt when the text is no acceptable number. Allowed
// characters: "+", digits, blanks, "-", "(", ")", "."; a letter anywhere refuses.
// Digits of other scripts (Urdu, Arabic-Indic, Devanagari, ...) are taken as their
// ASCII digits, so the result is always 0-9 only and can form a WhatsApp id.
// "+..." is kept as typed; "00..." loses the "00"; "0..." gets `default_cc` in
// place of the "0" when `default_cc` is not empty. Digits without any prefix
// that begin with `default_cc` and form a valid number that way stay as they
// are; otherwise digits that form a valid national number of `default_cc`'s
// country get it put first, even when they also read as a number abroad: the
// shop's own country comes first. Anything else is taken as international
// already. A single trunk 0 written after the country code ("+44 (0)20 ...") is
// dropped when the rest is a valid number of that country and the whole is not.
// `default_cc` may be written "+92", "0092" or in other digits.
// Every number a person types goes through here: the bot's verification, the
// website login, contacts added by staff and WhatsApp admins saved by number.
// Only for numbers people type: ids from WhatsApp never come this way.
std::optional<std::string> normalize_phone(std::string_view text, std::string_view default_cc);

}  // namespace qv
