#pragma once
// The services through which the rule editor and the admin panel change the
// current account's rules: import, save (add, update or merge), delete and move.
// Each checks its input before it opens the account's transaction, runs its work
// in one transaction on DB() and answers {ok, message} in the interface language.
// Rules are addressed by their position in the flat list "faqs".
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// Merges a parsed rule file into the rules: an array of rules, or an object whose
// "faqs" is one. Items with the same question (Unicode lower case, blanks around
// the stored one ignored) and parent as a rule update it in place; the others are
// added. Any other shape is refused and changes nothing.
[[nodiscard]] SvcResult svc_import_faqs(const Json& data);

// Saves one rule form. `index` edits the rule at that position when it is a JSON
// integer inside the list; any other value (null, text, a fraction, out of range)
// adds a rule, or merges it into the rule of the same menu with the same question.
// With `expected_id`, an edit is refused (m_rule_changed) when the rule at
// `index` no longer has that id: the list changed since the caller read it.
[[nodiscard]] SvcResult svc_save_faq(const Json& data, const Json& index = nullptr,
                                     std::string_view expected_id = {});

// Removes the rule at `index`; its direct sub-rules move up into its menu.
// `index` is read as a whole number ("3" and 3.7 read 3); anything unreadable or
// outside the list is refused with "?".
// `expected_id` as for svc_save_faq.
[[nodiscard]] SvcResult svc_delete_faq(const Json& index, std::string_view expected_id = {});

// Swaps the rule at `index` with its next (direction > 0) or previous sibling
// (direction 0 or less) in its own menu. A direction that is no number reads as
// a whole number, and as down when it cannot be read. The message is always empty.
// `expected_id` as for svc_save_faq (then the message is m_rule_changed).
[[nodiscard]] SvcResult svc_move_faq(const Json& index, const Json& direction,
                                     std::string_view expected_id = {});

}  // namespace qv
