// Change tracking: the saved text of every entry, list item and map entry, brought
// up to the live document after each change as journal operations, and put back
// after a failed change or save. Apart from the saving, which only writes what
// this hands over.
#include "store/tracking.hpp"

#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/json.hpp"
#include "store/document.hpp"
#include "store/member_index.hpp"

namespace qv {
namespace store {

TextPtr make_text(const Json& v, int level) {
  auto t = std::make_shared<std::string>();
  write_json(*t, v, 4, level, kMaxDepth);
  return t;
}

std::string json_quoted(std::string_view s) {
  std::string out = "\"";
  append_json_string_inside(out, s);
  out += '"';
  return out;
}

namespace {

const std::string kItemFirst = "\n        ", kItemNext = ",\n        ";

// The value of one entry as JSON text (level 1), into `out` or as pieces.
template <class Sink>
void entry_value(const Database::Entry& e, Sink&& sink) {
  if (e.kind == 'v') {
    sink(*e.text, false);
    return;
  }
  static const std::string open_a = "[", close_a = "\n    ]", empty_a = "[]";
  static const std::string open_o = "{", close_o = "\n    }", empty_o = "{}";
  const bool list = e.kind == 'a';
  if (e.count == 0) {
    sink(list ? empty_a : empty_o, false);
    return;
  }
  sink(list ? open_a : open_o, false);
  std::size_t i = 0;
  for (const auto& block : e.blocks)
    for (const auto& item : *block) {
      sink(i++ ? kItemNext : kItemFirst, false);
      if (!list) sink(json_quoted(item.key) + ": ", true);
      sink(*item.text, false);
    }
  sink(list ? close_a : close_o, false);
}

}  // namespace

std::string entry_value_text(const Database::Entry& e) {
  std::string out;
  entry_value(e, [&](const std::string& s, bool) { out += s; });
  return out;
}

Pieces pieces_of(const Database::State& state) {
  static const std::string open = "{\n", sep = ",\n", close = "\n}", empty = "{}";
  Pieces p;
  if (state.empty()) {
    p.add(empty);
    return p;
  }
  p.add(open);
  for (std::size_t i = 0; i < state.size(); ++i) {
    if (i) p.add(sep);
    p.own("    " + json_quoted(state[i]->key) + ": ");
    entry_value(*state[i], [&](const std::string& s, bool temp) {
      if (temp)
        p.own(s);
      else
        p.add(s);
    });
  }
  p.add(close);
  return p;
}

}  // namespace store

using namespace store;

const Database::Item& Database::Entry::item(std::size_t i) const {
  return (*blocks[i / kBlock])[i % kBlock];
}

// ---- bringing the saved text up to the document ------------------------------
//
// The operations of a record, as JSON (values as the document's own text):
//   {"k": key, "v": value}               the whole entry
//   {"k": key, "i": n, "v": value}       list item n (n = length: appended)
//   {"k": key, "at": a, "del": d, "ins": [values]}   list items a..a+d replaced
//   {"k": key, "drop": [keys]}           map entries removed
//   {"k": key, "set": {key: value}}      map entries set (new ones at the end)
//   {"order": [keys]}                    the top-level keys, in order

namespace {

void op_start(std::string& ops, std::string_view key) {
  if (!ops.empty()) ops += ',';
  ops += "{\"k\":";
  ops += json_quoted(key);
}

void op_whole(std::string& ops, const Database::Entry& e) {
  op_start(ops, e.key);
  ops += ",\"v\":";
  entry_value(e, [&](const std::string& s, bool) { ops += s; });
  ops += '}';
}

}  // namespace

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


bool Database::sync_locked(std::string& ops) {
  if (!data_.is_object()) throw std::runtime_error("the account document must stay a JSON object");
  auto& root = data_.get_ref<Json::object_t&>();
  const bool fresh = !head_ || &root != tracked_root_ || !root.touches() || root.touches()->all;
  if (&root != tracked_root_ || !root.touches()) {
    root.track_touches(true);
    root.touches()->owner = this;
    tracked_root_ = &root;
  }
  const JsonMapTouches& reached = *root.touches();
  if (!fresh && reached.keys.empty()) return false;

  const DirtySet dirty(log_.maps);
  const State* old = head_.get();
  auto next = std::make_shared<State>();
  const auto& entries = root.entries();
  next->reserve(entries.size());
  bool changed = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& key = entries[i].first;
    const EntryPtr* prev = nullptr;
    if (old) {
      if (i < old->size() && (*old)[i]->key == key) {
        prev = &(*old)[i];
      } else {
        for (const auto& e : *old)
          if (e->key == key) {
            prev = &e;
            break;
          }
      }
    }
    if (prev && !fresh && !reached.touched(key)) {
      next->push_back(*prev);
      continue;
    }
    EntryPtr e = sync_entry(key, const_cast<Json&>(entries[i].second), prev, dirty, ops);
    if (!prev || e != *prev) changed = true;
    next->push_back(std::move(e));
  }
  bool same_keys = old && old->size() == next->size();
  for (std::size_t i = 0; same_keys && i < next->size(); ++i)
    same_keys = (*old)[i]->key == (*next)[i]->key;
  if (!same_keys) {
    if (!ops.empty()) ops += ',';
    ops += "{\"order\":[";
    for (std::size_t i = 0; i < next->size(); ++i) {
      if (i) ops += ',';
      ops += json_quoted((*next)[i]->key);
    }
    ops += "]}";
    changed = true;
  }
  if (!changed) return false;
  if (members_) {
    const EntryPtr* was = nullptr;
    const EntryPtr* now = nullptr;
    if (old)
      for (const auto& e : *old)
        if (e->key == "registered_users") was = &e;
    for (const auto& e : *next)
      if (e->key == "registered_users") now = &e;
    if (!now || (*now)->kind != 'a') {
      members_.reset();
    } else if (!was || *was != *now) {
      auto it = std::as_const(root).find("registered_users");
      mend_members(was ? was->get() : nullptr, **now, it->second);
    }
  }
  head_ = std::move(next);
  return true;
}

Database::EntryPtr Database::sync_entry(const std::string& key, Json& value, const EntryPtr* prev,
                                        const DirtySet& dirty, std::string& ops) {
  const Entry* old = prev ? prev->get() : nullptr;
  auto e = std::make_shared<Entry>();
  e->key = key;

  if (value.is_array()) {
    // List items that are maps keep their saved text while the map is the same
    // one and nobody reached it for writing; the rest is written again.
    const auto& arr = value.get_ref<const Json::array_t&>();
    const Entry* o = old && old->kind == 'a' ? old : nullptr;
    const std::size_t n = arr.size(), c = o ? o->count : 0;
    e->kind = 'a';
    e->count = n;
    e->blocks.reserve((n + kBlock - 1) / kBlock);
    std::unordered_map<const void*, std::size_t> moved;
    bool moved_built = false;
    std::vector<std::size_t> changed;
    bool new_ids = false;  // same texts, other maps: the entry must learn them
    for (std::size_t b = 0; b * kBlock < n; ++b) {
      const std::size_t from = b * kBlock, to = std::min(n, from + kBlock);
      if (o && b < o->blocks.size() && o->blocks[b]->size() == to - from) {
        const Block& ob = *o->blocks[b];
        bool same = true;
        for (std::size_t i = from; same && i < to; ++i) {
          const void* id = map_id(arr[i]);
          same = id && id == ob[i - from].id && !dirty.has(id);
        }
        if (same) {
          e->blocks.push_back(o->blocks[b]);
          continue;
        }
      }
      auto block = std::make_shared<Block>();
      block->reserve(to - from);
      for (std::size_t i = from; i < to; ++i) {
        const void* id = map_id(arr[i]);
        const Item* reuse = nullptr;
        if (o && id && !dirty.has(id)) {
          if (i < c && o->item(i).id == id) {
            reuse = &o->item(i);
          } else {
            if (!moved_built) {
              moved_built = true;
              for (std::size_t j = 0; j < c; ++j)
                if (o->item(j).id) moved.emplace(o->item(j).id, j);
            }
            if (auto it = moved.find(id); it != moved.end()) reuse = &o->item(it->second);
          }
        }
        Item item;
        if (reuse) {
          item = *reuse;
        } else {
          item.id = id;
          item.text = make_text(arr[i], kItemLevel);
          if (o && i < c && *o->item(i).text == *item.text) item.text = o->item(i).text;
        }
        if (!o || i >= c || item.text != o->item(i).text)
          changed.push_back(i);
        else if (item.id != o->item(i).id)
          new_ids = true;
        block->push_back(std::move(item));
      }
      e->blocks.push_back(std::move(block));
    }
    if (!o) {
      op_whole(ops, *e);
      return e;
    }
    if (n == c) {
      if (changed.empty()) return new_ids ? e : *prev;
      if (changed.size() > kMaxItemOps) {
        op_whole(ops, *e);
        return e;
      }
      for (std::size_t i : changed) {
        op_start(ops, key);
        ops += ",\"i\":" + std::to_string(i) + ",\"v\":";
        ops += *e->item(i).text;
        ops += '}';
      }
      return e;
    }
    // Items added or removed: one replaced range between the unchanged ends.
    const std::size_t m = std::min(n, c);
    std::size_t a = 0, z = 0;
    while (a < m && e->item(a).text == o->item(a).text) ++a;
    while (z < m - a && e->item(n - 1 - z).text == o->item(c - 1 - z).text) ++z;
    op_start(ops, key);
    ops += ",\"at\":" + std::to_string(a) + ",\"del\":" + std::to_string(c - a - z) + ",\"ins\":[";
    for (std::size_t i = a; i < n - z; ++i) {
      if (i > a) ops += ',';
      ops += *e->item(i).text;
    }
    ops += "]}";
    return e;
  }

  if (value.is_object()) {
    // Map entries: the map marks which keys were reached since the last save.
    auto& map = value.get_ref<Json::object_t&>();
    const Entry* o = old && old->kind == 'o' ? old : nullptr;
    JsonMapTouches* marks = map.touches();
    const bool incremental = o && o->container == &map && marks && !marks->all;
    if (incremental && marks->keys.empty()) return *prev;
    if (!marks) map.track_touches(true);
    e->kind = 'o';
    e->container = &map;
    const auto& live = map.entries();
    const std::size_t m = live.size();

    if (incremental) {
      const KeyPos& kp = key_pos(*o);
      // New keys (and keys removed and added again) stand at the end, after every
      // key that stayed: the tail of reached keys is saved as removed and set.
      std::size_t t = m;
      while (t > 0 && marks->touched(live[t - 1].first)) --t;
      std::vector<std::string> drops;
      std::vector<std::pair<std::size_t, std::size_t>> in_place;  // old position, live position
      bool ok = true;
      for (const auto& k : marks->keys) {
        auto at = std::as_const(map).find(k);
        auto was = kp.pos.find(k);
        const bool in_old = was != kp.pos.end();
        if (at == map.cend()) {
          if (in_old) drops.push_back(k);
          continue;
        }
        auto lp = static_cast<std::size_t>(at - map.cbegin());
        if (lp >= t) {
          if (in_old) drops.push_back(k);
          continue;
        }
        if (!in_old) {
          ok = false;
          break;
        }
        in_place.emplace_back(was->second, lp);
      }
      if (ok && o->count - drops.size() == t) {
        std::string sets;
        auto add_set = [&](const std::string& k, const std::string& text) {
          sets += sets.empty() ? "" : ",";
          sets += json_quoted(k) + ":" + text;
        };
        std::unordered_map<std::size_t, Item> replaced;  // old position -> new item
        for (auto [op, lp] : in_place) {
          TextPtr text = make_text(live[lp].second, kItemLevel);
          if (*text == *o->item(op).text) continue;
          add_set(live[lp].first, *text);
          replaced[op] = Item{live[lp].first, nullptr, std::move(text)};
        }
        std::vector<Item> tail;
        for (std::size_t i = t; i < m; ++i) {
          tail.push_back(Item{live[i].first, nullptr, make_text(live[i].second, kItemLevel)});
          add_set(live[i].first, *tail.back().text);
        }
        if (drops.empty() && replaced.empty() && tail.empty()) return *prev;
        if (!drops.empty()) {
          op_start(ops, key);
          ops += ",\"drop\":[";
          for (std::size_t i = 0; i < drops.size(); ++i) ops += (i ? "," : "") + json_quoted(drops[i]);
          ops += "]}";
        }
        if (!sets.empty()) {
          op_start(ops, key);
          ops += ",\"set\":{" + sets + "}}";
        }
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
          KeyPos& kp2 = key_pos_[key];
          if (kp2.entry == o) {
            for (std::size_t i = 0; i < tail.size(); ++i)
              kp2.pos.emplace(live[t + i].first, o->count + i);
            kp2.entry = e.get();
          }
        } else {
          std::unordered_set<std::string_view> gone(drops.begin(), drops.end());
          auto block = std::make_shared<Block>();
          auto push = [&](Item item) {
            if (block->size() == kBlock) {
              e->blocks.push_back(std::move(block));
              block = std::make_shared<Block>();
            }
            block->push_back(std::move(item));
            ++e->count;
          };
          for (std::size_t i = 0; i < o->count; ++i) {
            const Item& item = o->item(i);
            if (gone.count(item.key)) continue;
            auto r = replaced.find(i);
            push(r == replaced.end() ? item : std::move(r->second));
          }
          for (auto& item : tail) push(std::move(item));
          if (!block->empty()) e->blocks.push_back(std::move(block));
        }
        return e;
      }
    }

    // The map itself is new or was replaced whole: every entry written again.
    const KeyPos* kp = o ? &key_pos(*o) : nullptr;
    bool same = o && o->count == m;
    auto block = std::make_shared<Block>();
    for (std::size_t i = 0; i < m; ++i) {
      Item item{live[i].first, nullptr, make_text(live[i].second, kItemLevel)};
      if (kp) {
        auto was = kp->pos.find(item.key);
        if (was != kp->pos.end() && *o->item(was->second).text == *item.text)
          item.text = o->item(was->second).text;
        same = same && was != kp->pos.end() && was->second == i &&
               item.text == o->item(i).text;
      }
      if (block->size() == kBlock) {
        e->blocks.push_back(std::move(block));
        block = std::make_shared<Block>();
      }
      block->push_back(std::move(item));
    }
    if (!block->empty()) e->blocks.push_back(std::move(block));
    e->count = m;
    if (!same) op_whole(ops, *e);
    return e;
  }

  e->kind = 'v';
  e->text = make_text(value, 1);
  if (old && old->kind == 'v' && *old->text == *e->text) return *prev;
  op_whole(ops, *e);
  return e;
}

void Database::reset_marks_locked() {
  if (!data_.is_object()) return;
  auto& root = data_.get_ref<Json::object_t&>();
  if (JsonMapTouches* reached = root.touches()) {
    for (const auto& [key, value] : root.entries())
      if (reached->touched(key) && value.is_object())
        if (JsonMapTouches* marks = value.get_ref<const Json::object_t&>().touches())
          marks->reset();
    reached->reset();
  }
}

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
        if (he->item(i).text != te->item(i).text) live[i] = parse(*te->item(i).text);
      continue;
    }
    if (he && he->kind == 'o' && te->kind == 'o' && he->count == te->count && live.is_object() &&
        live.size() == te->count) {
      bool keys_same = true;
      for (std::size_t i = 0; keys_same && i < te->count; ++i)
        keys_same = he->item(i).key == te->item(i).key;
      if (keys_same) {
        for (std::size_t i = 0; i < te->count; ++i)
          if (he->item(i).text != te->item(i).text)
            live[te->item(i).key] = parse(*te->item(i).text);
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
