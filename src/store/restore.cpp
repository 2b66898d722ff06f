// Putting the live document back to an earlier saved state after a failed change
// or save: only what differs is read back from the saved text.
#include <string>
#include <vector>

#include "base/json.hpp"
#include "store/saved_tree.hpp"
#include "store/tracking.hpp"

namespace qv {

using namespace store;

void Database::restore_locked(const StatePtr& target, std::string& ops) {
  // What the trimming saw is no longer what the document holds.
  clean_scan_ = CleanScan{};
  // Maps read back stand where saved ones stood and often take their freed
  // addresses: they are listed as changed, so no saved text is reused for them.
  // (A revert after a failed save runs outside any transaction.)
  JsonChangeLog* const outer = json_marks::log;
  if (outer != &log_) {
    log_.generation = ++g_generation;
    log_.maps.clear();
    json_marks::log = &log_;
  }
  struct Back {
    JsonChangeLog* log;
    ~Back() { json_marks::log = log; }
  } back{outer};
  if (!data_.is_object()) {
    // The block left something that is no document: it is read back whole.
    Json doc = Json::object();
    for (const auto& te : *target) doc[te->key] = Json::parse(entry_value_text(*te));
    data_ = std::move(doc);
    sync_locked(ops);
    return;
  }
  sync_locked(ops);
  if (head_ == target) return;
  auto& root = data_.get_ref<Json::object_t&>();
  auto head_entry = [&](const std::string& key) -> const Entry* {
    for (const auto& e : *head_)
      if (e->key == key) return e.get();
    return nullptr;
  };
  auto parse = [](const std::string& text) { return Json::parse(text); };
  for (const auto& te : *target) {
    const Entry* he = head_entry(te->key);
    if (he == te.get()) continue;
    Json& live = root[te->key];
    if (he && he->kind == te->kind && he->count == te->count && te->kind == 'a' &&
        live.is_array() && live.size() == te->count) {
      // Only the items that differ are read back: the others stay as they are.
      for (std::size_t i = 0; i < te->count; ++i)
        if (!he->item(i).same(te->item(i))) live[i] = parse(*te->item(i).value_text());
      continue;
    }
    if (he && he->kind == 'o' && te->kind == 'o' && he->count == te->count && live.is_object() &&
        live.size() == te->count) {
      bool keys_same = true;
      for (std::size_t i = 0; keys_same && i < te->count; ++i)
        keys_same = he->item(i).key == te->item(i).key;
      if (keys_same) {
        for (std::size_t i = 0; i < te->count; ++i)
          if (!he->item(i).same(te->item(i)))
            live[te->item(i).key] = parse(*te->item(i).value_text());
        continue;
      }
    }
    live = parse(entry_value_text(*te));
  }
  std::vector<std::string> extra;
  for (const auto& [key, _] : root.entries()) {
    bool known = false;
    for (const auto& te : *target) known = known || te->key == key;
    if (!known) extra.push_back(key);
  }
  for (const auto& key : extra) root.erase(key);
  bool order_ok = root.size() == target->size();
  for (std::size_t i = 0; order_ok && i < target->size(); ++i)
    order_ok = root.entries()[i].first == (*target)[i]->key;
  if (!order_ok) {
    Json doc = Json::object();
    for (const auto& te : *target) doc[te->key] = std::move(root[te->key]);
    data_ = std::move(doc);
  }
  sync_locked(ops);
}

}  // namespace qv
