#include "rules/rule_tree.hpp"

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

template <class J>
std::vector<J*> level_of(J* faqs, std::string_view parent) {
  std::vector<J*> out;
  if (!faqs) return out;
  std::unordered_set<std::string> ids;
  for (const Json& f : *faqs)
    if (f.is_object()) ids.insert(rule_field(f, "id"));
  if (parent.empty()) {
    for (J& f : *faqs) {
      if (!f.is_object()) continue;
      std::string p = rule_field(f, "parent");
      if (p.empty() || !ids.count(p)) out.push_back(&f);
    }
  } else if (ids.count(std::string(parent))) {  // an unknown id is an empty level
    for (J& f : *faqs)
      if (f.is_object() && rule_field(f, "parent") == parent) out.push_back(&f);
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
  for (const Json& f : faq_list(d))
    if (rule_field(f, "parent") == rid) return true;
  return false;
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
