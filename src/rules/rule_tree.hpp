#pragma once
// Walking the rule tree of an account document (its list "faqs", linked by
// "parent" ids) and classifying a rule's answer source. Read-only: nothing here
// changes the document, locks anything or fails on missing fields.
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace qv {

// One field of a rule as text: missing or null is empty, text as stored, any
// other value by its text form. A non-object rule has only empty fields.
std::string rule_field(const Json& faq, std::string_view key);

// "text", "api", "mysql", "get" or "post". A null or empty rule gives "text".
std::string rule_source(const Json& faq);

// Whether opening the rule first asks the customer for a value ("{query}").
bool rule_asks(const Json& faq);

// The first rule whose id is `rid`; nullptr for the empty id or no match.
// The result points into the document.
const Json* faq_by_id(const Json& d, std::string_view rid);
Json* faq_by_id(Json& d, std::string_view rid);

// The rules of one menu level in list order; the empty id is the top level
// (orphans included). The elements are the stored records themselves.
std::vector<const Json*> level_faqs(const Json& d, std::string_view parent = {});
std::vector<Json*> level_faqs(Json& d, std::string_view parent = {});

// Whether some rule's parent is `rid` (never for the empty id).
bool has_children(const Json& d, std::string_view rid);

// `rid` and then its parents upwards, nearest first; stops at an empty parent,
// an unknown id or an id already listed (a stored cycle).
std::vector<std::string> rule_ancestors(const Json& faqs, std::string_view rid);

// The breadcrumb "Top › Middle › Rule" of a rule.
std::string rule_path(const Json& d, const Json& f);

}  // namespace qv
