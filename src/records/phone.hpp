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
// place of the "0" when `default_cc` is not empty; digits that are a valid
// national number of `default_cc`'s country but no valid international number
// get `default_cc` put first; anything else is taken as international already.
// Only for numbers people type: ids from WhatsApp never come this way.
std::optional<std::string> normalize_phone(std::string_view text, std::string_view default_cc);

}  // namespace qv
