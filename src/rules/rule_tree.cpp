#include "rules/rule_tree.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/values.hpp"
#include "records/faq_record.hpp"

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

// A rule value as text without copying stored text; other values by their text
// form, kept alive in `spill`. The chain asks for a level on every message, so
// this stays free of a copy per rule.
std::string_view text_view(const Json& v, std::deque<std::string>& spill) {
  if (v.is_string()) return v.get_ref<const std::string&>();
  if (v.is_null()) return {};
  return spill.emplace_back(text_of(v));
}

// A rule's place in the tree, read without copies.
template <class J>
struct Link {
  J* f;
  std::string_view id, parent;
};

// The id and parent of every rule record, in list order. Right after the save of a
// large document the records are out of the cache, and a walk that reads them one
// after another waits on each load in turn; loading them in stages (the records,
// then their entries, then the texts) lets the loads of many records overlap.
template <class J>
std::vector<Link<J>> links_of(J& faqs, std::deque<std::string>& spill) {
  std::vector<Link<J>> out;
  out.reserve(faqs.size());
  for (J& f : faqs) {
    if (!f.is_object()) continue;
    out.push_back({&f, {}, {}});
    // The map's bookkeeping spans two lines: its entry list, then its index.
    const char* map = reinterpret_cast<const char*>(f.template get_ptr<const Json::object_t*>());
    __builtin_prefetch(map);
    __builtin_prefetch(map + 64);
  }
  // A small record keeps its entries together at the front of one block; a full
  // rule record is larger and found through its map's own index.
  constexpr std::size_t kSmall = 8;
  for (const Link<J>& l : out) {
    const auto& entries = l.f->template get_ref<const Json::object_t&>().entries();
    if (entries.empty()) continue;
    const char* first = reinterpret_cast<const char*>(&entries.front());
    const std::size_t bytes = std::min(entries.size(), kSmall) * sizeof(entries.front());
    for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(first + b);
  }
  static const Json none;
  std::vector<std::pair<const Json*, const Json*>> values;
  values.reserve(out.size());
  for (const Link<J>& l : out) {
    const auto& entries = l.f->template get_ref<const Json::object_t&>().entries();
    const Json* id = nullptr;
    const Json* parent = nullptr;
    if (entries.size() <= kSmall) {
      // One walk for both keys (the first entry of a key, as find gives).
      for (const auto& [key, value] : entries) {
        const std::string_view k = key;  // lengths first: most keys differ in length
        if (!id && k == std::string_view("id"))
          id = &value;
        else if (!parent && k == std::string_view("parent"))
          parent = &value;
        if (id && parent) break;
      }
    } else {
      id = &member_or_null(*l.f, "id");
      parent = &member_or_null(*l.f, "parent");
    }
    for (const Json* v : {id, parent})
      if (v && v->is_string()) __builtin_prefetch(v->template get_ptr<const std::string*>());
    values.emplace_back(id ? id : &none, parent ? parent : &none);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].id = text_view(*values[i].first, spill);
    out[i].parent = text_view(*values[i].second, spill);
  }
  return out;
}

// The non-empty ids of one walk: open addressing over views, one allocation in
// all (a node set or a sorted list costs more than the walk itself).
class IdSet {
 public:
  explicit IdSet(std::size_t n) {
    std::size_t cap = 16;
    while (cap < 2 * n) cap <<= 1;
    slots_.resize(cap);
  }
  void insert(std::string_view id) {
    if (id.empty()) return;
    std::size_t s = slot_of(id);
    if (slots_[s].empty()) slots_[s] = id;
  }
  bool contains(std::string_view id) const { return !id.empty() && slots_[slot_of(id)] == id; }

 private:
  // The slot holding `id`, or the empty one where it would go.
  std::size_t slot_of(std::string_view id) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = std::hash<std::string_view>{}(id)&mask;
    while (!slots_[s].empty() && slots_[s] != id) s = (s + 1) & mask;
    return s;
  }
  std::vector<std::string_view> slots_;
};

template <class J>
std::vector<J*> level_of(J* faqs, std::string_view parent) {
  std::vector<J*> out;
  if (!faqs) return out;
  std::deque<std::string> spill;
  const std::vector<Link<J>> links = links_of(*faqs, spill);
  if (!parent.empty()) {
    bool known = false;
    for (const Link<J>& l : links) {
      if (l.id == parent) known = true;
      if (l.parent == parent) out.push_back(l.f);
    }
    if (!known) out.clear();  // an unknown id is an empty level
    return out;
  }
  IdSet ids(links.size());
  for (const Link<J>& l : links) ids.insert(l.id);
  for (const Link<J>& l : links)
    if (l.parent.empty() || !ids.contains(l.parent)) out.push_back(l.f);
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
  for (const Link<const Json>& l : links_of(faq_list(d), spill))
    if (l.parent == rid) return true;
  return false;
}

std::unordered_set<std::string> rule_parents(const Json& d) {
  std::unordered_set<std::string> out;
  std::deque<std::string> spill;
  for (const Link<const Json>& l : links_of(faq_list(d), spill))
    if (!l.parent.empty()) out.emplace(l.parent);
  return out;
}

std::string rule_path(const Json& d, const Json& f) {
  // The ancestors as rule_ancestors finds them (each id's last record gives the
  // next parent), read from one walk instead of a map of every rule per call.
  std::deque<std::string> spill;
  const std::vector<Link<const Json>> links = links_of(faq_list(d), spill);
  auto last_with = [&](std::string_view id) -> const Link<const Json>* {
    for (auto it = links.rbegin(); it != links.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  };
  auto first_with = [&](std::string_view id) -> const Json* {
    for (const Link<const Json>& l : links)
      if (l.id == id) return l.f;
    return nullptr;
  };
  const std::string parent = rule_field(f, "parent");
  std::vector<std::string_view> chain;
  std::unordered_set<std::string_view> listed;  // a long chain stays linear
  for (std::string_view cur = parent; !cur.empty();) {
    const Link<const Json>* l = last_with(cur);
    if (!l || !listed.insert(cur).second) break;
    chain.push_back(cur);
    cur = l->parent;
  }
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Json* r = first_with(*it);
    path += r ? rule_field(*r, "question") : std::string();
    path += " \u203a ";
  }
  return path + rule_field(f, "question");
}

}  // namespace qv
