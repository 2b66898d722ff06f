#include "rules/rule_tree.hpp"

#include <algorithm>
#include <unordered_map>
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

std::string rule_field(const Json& faq, std::string_view key) {
  if (!faq.is_object()) return {};
  auto it = faq.find(key);
  return it == faq.end() ? std::string() : text_of(*it);
}

std::string rule_source(const Json& faq) {
  if (!faq.is_object() || faq.empty()) return "text";
  std::string src = rule_field(faq, "source");
  if (src.empty()) src = rule_field(faq, "target_url").empty() ? "text" : "api";
  static constexpr std::array<std::string_view, 5> kSources = {"text", "api", "mysql", "get",
                                                               "post"};
  return std::find(kSources.begin(), kSources.end(), src) != kSources.end() ? src : "text";
}

bool rule_asks(const Json& faq) {
  std::string src = rule_source(faq);
  if (src == "mysql") return true;
  if (src != "api" && src != "get" && src != "post") return false;
  constexpr std::string_view kQuery = "{query}";
  for (const char* key : {"target_url", "http_body", "http_custom_headers"})
    if (rule_field(faq, key).find(kQuery) != std::string::npos) return true;
  auto it = faq.find("http_headers");
  if (it != faq.end() && it->is_object())
    for (const Json& v : *it)
      if (text_of(v).find(kQuery) != std::string::npos) return true;
  return false;
}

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

std::vector<std::string> rule_ancestors(const Json& faqs, std::string_view rid) {
  std::unordered_map<std::string, const Json*> by_id;
  if (faqs.is_array())
    for (const Json& f : faqs)
      if (f.is_object()) by_id[rule_field(f, "id")] = &f;  // a later duplicate wins
  std::vector<std::string> out;
  std::string cur(rid);
  while (!cur.empty()) {
    auto it = by_id.find(cur);
    if (it == by_id.end() || std::find(out.begin(), out.end(), cur) != out.end()) break;
    out.push_back(cur);
    cur = rule_field(*it->second, "parent");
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
