#pragma once
// The rule record (FaqRule): its fields, the one cleaning every stored rule
// passes, and the ids and parent links that make the rules a tree.
//
// A cleaned rule is a JSON object with exactly the FAQ_FIELDS keys in that order,
// each present and of its type, so readers need no checks.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/json.hpp"
#include "base/values.hpp"

namespace qv {

inline constexpr std::array<std::string_view, 41> FAQ_FIELDS{"emoji",
                                                             "question",
                                                             "answer",
                                                             "target_url",
                                                             "json_key",
                                                             "keywords",
                                                             "image",
                                                             "source",
                                                             "mysql_db",
                                                             "mysql_table",
                                                             "mysql_column",
                                                             "mysql_match",
                                                             "mysql_show",
                                                             "mysql_skip",
                                                             "mysql_limit",
                                                             "mysql_counter",
                                                             "mysql_counter_text",
                                                             "sticky",
                                                             "credit_on",
                                                             "credit_cost",
                                                             "credit_match",
                                                             "http_headers",
                                                             "http_custom_headers",
                                                             "http_body",
                                                             "http_body_type",
                                                             "http_mode",
                                                             "http_match",
                                                             "id",
                                                             "parent",
                                                             "submenu_stay",
                                                             "orderable",
                                                             "order_hours_on",
                                                             "order_hours_from",
                                                             "order_hours_to",
                                                             "order_hours_days",
                                                             "order_hours_tz",
                                                             "price_on",
                                                             "price",
                                                             "currency",
                                                             "qty_ask",
                                                             "qty_max"};

// Where a rule's answer comes from.
inline constexpr std::array<std::string_view, 5> RULE_SOURCES{"text", "api", "mysql", "get",
                                                              "post"};

// The fixed request headers a GET/POST rule may set: key in `http_headers`, and
// the header name sent.
struct HttpHeaderField {
  std::string_view key;
  std::string_view header;
};
inline constexpr std::array<HttpHeaderField, 6> HTTP_HEADER_FIELDS{{
    {"cookie", "Cookie"},
    {"user_agent", "User-Agent"},
    {"authorization", "Authorization"},
    {"content_type", "Content-Type"},
    {"accept", "Accept"},
    {"referer", "Referer"},
}};

// One field of a rule as text: missing or null is empty, text as stored, any
// other value by its text form. A non-object rule has only empty fields.
std::string rule_field(const Json& faq, std::string_view key);

// Several fields of one rule, each as rule_field gives it, read in one pass over
// the rule's members (for walks over every rule of a list).
template <std::size_t N>
std::array<std::string, N> rule_fields(const Json& faq,
                                       const std::array<std::string_view, N>& keys) {
  std::array<std::string, N> out;
  if (!faq.is_object()) return out;
  for (const auto& [k, v] : faq.get_ref<const Json::object_t&>().entries())
    for (std::size_t i = 0; i < N; ++i)
      if (k == keys[i]) out[i] = text_of(v);
  return out;
}

// "text", "api", "mysql", "get" or "post". A null or empty rule gives "text".
std::string rule_source(const Json& faq);

// Whether opening the rule first asks the customer for a value ("{query}").
bool rule_asks(const Json& faq);

// The rules of a list by their id text (a later duplicate wins); the pointers
// are into `faqs`, valid while it is not resized.
using RulesById = std::unordered_map<std::string, const Json*>;
RulesById rules_by_id(const Json& faqs);

// `rid` and then its parents upwards, nearest first; stops at an empty parent,
// an unknown id or an id already listed (a stored cycle).
std::vector<std::string> rule_ancestors(const RulesById& by_id, std::string_view rid);
std::vector<std::string> rule_ancestors(const Json& faqs, std::string_view rid);

// For every rule of `faqs`, in stored order, what a menu list shows of it:
// its `id`, `depth`, the size of rule_ancestors of its parent, and `under`, whether `id`
// is among rule_ancestors of its own id (never for an empty `id`). One pass over
// the list, where a walk per rule would cost the rules times the depth.
struct RuleLevels {
  std::vector<std::string> id;  // rule_field(rule, "id")
  std::vector<std::size_t> depth;
  std::vector<char> under;
};
RuleLevels rule_levels(const Json& faqs, std::string_view id);

// A complete, normalised rule from any object (form, import item, stored rule).
// Never refuses: bad values become defaults, long texts are cut, unknown keys go.
// Makes no new ids. A non-object input counts as an empty object.
Json clean_faq_input(const Json& data);

// The longest keywords text a rule keeps, in characters: a ready rule's words
// in the set's own script, Roman Urdu and English together need about this much
// (the talk entry's, the longest, past 16000), with room for more.
inline constexpr std::size_t KEYWORDS_MAX = 20000;

// A fresh id (8 lower-case hex characters from the system's random source) that
// no rule of `faqs` has. Store it in the same transaction.
std::string new_rule_id(const Json& faqs);
// The same against a set of taken ids the caller keeps (many new ids in one pass).
std::string new_rule_id(const std::unordered_set<std::string>& taken);
// The same against any test of whether an id is taken.
std::string new_rule_id_unless(const std::function<bool(const std::string&)>& taken);

// A rule's question trimmed and lower-cased: two rules of one menu with the same
// key are the same question.
std::string rule_question_key(const Json& faq);

// What the checks of a rule save read of each rule of a list, one record per
// place, so they can be kept between saves and a rule read again only when it
// changed.
struct RuleFacts {
  struct Rule {
    bool object = false;
    bool well_formed = false;  // a text id (not empty), a text parent and submenu_stay
    std::string id, parent;    // as rule_field reads them
    std::string question;      // rule_question_key
    bool same_links(const Rule& o) const {
      return object == o.object && well_formed == o.well_formed && id == o.id && parent == o.parent;
    }
  };
  std::vector<Rule> rules;
  std::unordered_map<std::string, std::size_t> by_id;  // objects by id (a later duplicate wins)
  bool sound = false;                                  // ensure_rule_ids would change nothing

  static Rule read(const Json& f);
  // A fresh id that no rule of the list has.
  std::string fresh_id() const;
  // Brings by_id and sound up to the rules, after any of their links changed.
  void settle();
  // Whether following the parents up from `from` meets `id` (`from` included).
  bool reaches(std::string_view from, std::string_view id) const;
};
// The facts of every rule of `faqs` (read without marking anything).
RuleFacts rule_facts(const Json& faqs);

// Repairs d["faqs"] in place: every rule gets a unique non-empty id, `parent` and
// `submenu_stay`; a parent that is missing, the rule itself or part of a loop is
// cleared (the rule moves to the main menu). Order is kept and no rule is
// removed. True when anything changed.
bool ensure_rule_ids(Json& d);

}  // namespace qv
