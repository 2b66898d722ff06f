// Bringing a saved map up to the live one: from the keys a transaction reached when
// the map marks them, else entry by entry.
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/sync_pass.hpp"

namespace qv {

using namespace store;

const Database::KeyPos& Database::key_pos(const Entry& e) {
  KeyPos& kp = key_pos_[e.key];
  if (kp.entry != &e) {
    kp.pos.clear();
    kp.pos.reserve(e.count);
    std::size_t i = 0;
    for (const auto& block : e.blocks)
      for (const auto& item : *block) kp.pos.emplace(item.key, i++);
    kp.entry = &e;
  }
  return kp;
}

// A map at `level` brought up from its saved entry `optr`; `top` for the maps
// right under the root, whose key positions the store keeps between saves.
Database::EntryPtr Database::SyncPass::map(Json::object_t& live_map, const EntryPtr& optr,
                                           int level, const OpPath& path, std::string& ops,
                                           bool top) {
  const Entry* o = optr.get();
  JsonMapTouches* marks = live_map.touches();
  const bool incremental = o->container == &live_map && marks && !marks->all;
  if (!marks) live_map.track_touches(true);
  if (level > 1) db.marked_.push_back(&live_map);
  if (incremental && marks->keys.empty()) return optr;
  auto e = std::make_shared<Entry>();
  e->kind = 'o';
  e->level = level;
  e->container = &live_map;
  const auto& live = live_map.entries();
  const std::size_t m = live.size();

  // Where each key of the saved entry stands.
  std::unordered_map<std::string_view, std::size_t> local;
  auto old_pos = [&](const std::string& k) -> std::size_t {
    if (top) {
      const KeyPos& kp = db.key_pos(*o);
      auto it = kp.pos.find(k);
      return it == kp.pos.end() ? kNone : it->second;
    }
    if (o->count <= 16) {
      for (std::size_t i = 0; i < o->count; ++i)
        if (o->item(i).key == k) return i;
      return kNone;
    }
    if (local.empty())
      for (std::size_t i = 0; i < o->count; ++i) local.emplace(o->item(i).key, i);
    auto it = local.find(k);
    return it == local.end() ? kNone : it->second;
  };

  if (incremental) {
    // New keys (and keys removed and added again) stand at the end, after every
    // key that stayed: the tail of reached keys is saved as removed and set.
    std::size_t t = m;
    while (t > 0 && marks->touched(live[t - 1].first)) --t;
    // Unless a key went, reached keys of that tail still standing where they
    // stood are in place (a key taken out and put back there changed no order).
    bool gone = false;
    for (const auto& k : marks->keys)
      if (std::as_const(live_map).find(k) == live_map.cend() && old_pos(k) != kNone) {
        gone = true;
        break;
      }
    if (!gone)
      while (t < m && t < o->count && o->item(t).key == live[t].first) ++t;
    std::vector<std::string> drops;
    std::vector<std::pair<std::size_t, std::size_t>> in_place;  // old position, live position
    bool ok = true;
    for (const auto& k : marks->keys) {
      auto at = std::as_const(live_map).find(k);
      const std::size_t was = old_pos(k);
      const bool in_old = was != kNone;
      if (at == live_map.cend()) {
        if (in_old) drops.push_back(k);
        continue;
      }
      auto lp = static_cast<std::size_t>(at - live_map.cbegin());
      if (lp >= t) {
        if (in_old) drops.push_back(k);
        continue;
      }
      if (!in_old) {
        ok = false;
        break;
      }
      in_place.emplace_back(was, lp);
    }
    if (ok && o->count - drops.size() == t) {
      std::string sets, inner;
      auto add_set = [&](const std::string& k, const std::string& text) {
        sets += sets.empty() ? "" : ",";
        sets += json_quoted(k) + ":" + text;
      };
      std::unordered_map<std::size_t, Item> replaced;  // old position -> new item
      for (auto [op, lp] : in_place) {
        Change how = Change::none;
        TextPtr text;
        std::string sub_ops;
        Item item = follow(o->item(op), const_cast<Json&>(live[lp].second), level + 1,
                           path.at(std::string_view(live[lp].first)), sub_ops, how, &text);
        if (how == Change::none) continue;
        if (how == Change::nested)
          append_ops(inner, sub_ops);
        else
          add_set(live[lp].first, *text);
        replaced[op] = std::move(item);
      }
      std::vector<Item> tail;
      for (std::size_t i = t; i < m; ++i) {
        TextPtr text;
        tail.push_back(made(live[i].first, live[i].second, level + 1, &text));
        add_set(live[i].first, *text);
      }
      if (drops.empty() && replaced.empty() && tail.empty()) return optr;
      if (!drops.empty()) {
        op_start(ops, path);
        ops += ",\"drop\":[";
        for (std::size_t i = 0; i < drops.size(); ++i)
          ops += (i ? "," : "") + json_quoted(drops[i]);
        ops += "]}";
      }
      if (!sets.empty()) {
        op_start(ops, path);
        ops += ",\"set\":{" + sets + "}}";
      }
      append_ops(ops, inner);
      if (drops.empty()) {
        // Copy on write: only the blocks that changed are new.
        e->blocks = o->blocks;
        for (auto& [op, item] : replaced) {
          auto& block = e->blocks[op / kBlock];
          auto copy = std::make_shared<Block>(*block);
          (*copy)[op % kBlock] = std::move(item);
          block = std::move(copy);
        }
        std::size_t count = o->count;
        for (auto& item : tail) {
          if (count % kBlock == 0) {
            e->blocks.push_back(std::make_shared<Block>());
          } else if (!o->blocks.empty() && e->blocks.back() == o->blocks.back()) {
            e->blocks.back() = std::make_shared<Block>(*e->blocks.back());
          }
          std::const_pointer_cast<Block>(e->blocks.back())->push_back(std::move(item));
          ++count;
        }
        e->count = count;
        if (top) {
          KeyPos& kp2 = db.key_pos_[o->key];
          if (kp2.entry == o) {
            for (std::size_t i = 0; i < tail.size(); ++i)
              kp2.pos.emplace(live[t + i].first, o->count + i);
            kp2.entry = e.get();
          }
        }
      } else {
        std::unordered_set<std::string_view> gone(drops.begin(), drops.end());
        Filler items(*e);
        for (std::size_t i = 0; i < o->count; ++i) {
          const Item& item = o->item(i);
          if (gone.count(item.key)) continue;
          auto r = replaced.find(i);
          items.push(r == replaced.end() ? item : std::move(r->second));
        }
        for (auto& item : tail) items.push(std::move(item));
        items.finish();
      }
      return e;
    }
  }

  // The map itself is new or was replaced whole: every entry written again.
  bool same = o->count == m;
  Filler items(*e);
  for (std::size_t i = 0; i < m; ++i) {
    Item item = made(live[i].first, live[i].second, level + 1, nullptr);
    const std::size_t was = old_pos(item.key);
    if (was != kNone && item.text && o->item(was).text && *o->item(was).text == *item.text)
      item.text = o->item(was).text;
    same = same && was == i && item.same(o->item(i));
    items.push(std::move(item));
  }
  items.finish();
  if (!same) op_whole(ops, path, *e);
  return e;
}

}  // namespace qv
