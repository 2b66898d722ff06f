#pragma once
// Walking the rule tree of an account document (its list "faqs", linked by
// "parent" ids) and classifying a rule's answer source. Read-only: nothing here
// changes the document, locks anything or fails on missing fields.
// rule_field, rule_source, rule_asks and rule_ancestors live with the rule
// record in core, which cleans rules with them.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/json.hpp"
#include "records/faq_record.hpp"

namespace qv {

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
// Every id that some rule names as its parent: has_children for many rules in one
// pass over the list.
std::unordered_set<std::string> rule_parents(const Json& d);

// The breadcrumb "Top › Middle › Rule" of a rule.
std::string rule_path(const Json& d, const Json& f);

}  // namespace qv
