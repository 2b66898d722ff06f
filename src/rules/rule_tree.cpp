#include "rules/rule_tree.hpp"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/faq_record.hpp"
#include "core/values.hpp"

namespace qv {

namespace {

const Json& faq_list(const Json& d) {
  static const Json empty = Json::array();
  if (!d.is_object()) return empty;
  auto it = d.find("faqs");
  return (it != d.end() && it->is_array()) ? *it : empty;
}

Json* faq_list(Json& d) {
  if (!d.is_object()) return nullptr;
  auto it = d.find("faqs");
  return (it != d.end() && it->is_array()) ? &*it : nullptr;
}

// A rule field as text without copying stored text; other values by their text
// form, kept alive in `spill`. The chain asks for a level on every message, so
// this stays free of a copy per rule.
std::string_view field_view(const Json& f, std::string_view key, std::deque<std::string>& spill) {
  const Json& v = member_or_null(f, key);
  if (v.is_string()) return v.get_ref<const std::string&>();
  if (v.is_null()) return {};
  return spill.emplace_back(text_of(v));
}

template <class J>
std::vector<J*> level_of(J* faqs, std::string_view parent) {
  std::vector<J*> out;
  if (!faqs) return out;
  std::deque<std::string> spill;
  if (!parent.empty()) {
    bool known = false;
    for (J& f : *faqs) {
      if (!f.is_object()) continue;
      if (!known && field_view(f, "id", spill) == parent) known = true;
      if (field_view(f, "parent", spill) == parent) out.push_back(&f);
    }
    if (!known) out.clear();  // an unknown id is an empty level
    return out;
  }
  std::unordered_set<std::string_view> ids;
  ids.reserve(faqs->size());
  for (const Json& f : *faqs)
    if (f.is_object()) ids.insert(field_view(f, "id", spill));
  for (J& f : *faqs) {
    if (!f.is_object()) continue;
    std::string_view p = field_view(f, "parent", spill);
    if (p.empty() || !ids.count(p)) out.push_back(&f);
  }
  return out;
}

template <class J>
J* find_rule(J* faqs, std::string_view rid) {
  if (rid.empty() || !faqs) return nullptr;
  for (J& f : *faqs)
    if (f.is_object() && rule_field(f, "id") == rid) return &f;
  return nullptr;
}

}  // namespace

const Json* faq_by_id(const Json& d, std::string_view rid) { return find_rule(&faq_list(d), rid); }
Json* faq_by_id(Json& d, std::string_view rid) { return find_rule(faq_list(d), rid); }

std::vector<const Json*> level_faqs(const Json& d, std::string_view parent) {
  return level_of(&faq_list(d), parent);
}
std::vector<Json*> level_faqs(Json& d, std::string_view parent) {
  return level_of(faq_list(d), parent);
}

bool has_children(const Json& d, std::string_view rid) {
  if (rid.empty()) return false;
  std::deque<std::string> spill;
  for (const Json& f : faq_list(d))
    if (f.is_object() && field_view(f, "parent", spill) == rid) return true;
  return false;
}

std::unordered_set<std::string> rule_parents(const Json& d) {
  std::unordered_set<std::string> out;
  std::deque<std::string> spill;
  for (const Json& f : faq_list(d)) {
    if (!f.is_object()) continue;
    std::string_view p = field_view(f, "parent", spill);
    if (!p.empty()) out.emplace(p);
  }
  return out;
}

std::string rule_path(const Json& d, const Json& f) {
  std::vector<std::string> chain = rule_ancestors(faq_list(d), rule_field(f, "parent"));
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Json* r = faq_by_id(d, *it);
    path += r ? rule_field(*r, "question") : std::string();
    path += " \u203a ";
  }
  return path + rule_field(f, "question");
}

}  // namespace qv
