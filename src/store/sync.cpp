// Change tracking: the saved text of every entry, list item and map entry, brought
// up to the live document after each change as journal operations. Apart from the
// saving, which only writes what this hands over. Here the walk of the top level
// and of single values; lists and maps in list_sync.cpp and map_sync.cpp.
#include <stdexcept>
#include <utility>

#include "base/json.hpp"
#include "store/document.hpp"
#include "store/member_index.hpp"
#include "store/sync_pass.hpp"

namespace qv {
namespace store {

void op_start(std::string& ops, const OpPath& path) {
  if (!ops.empty()) ops += ',';
  ops += "{\"k\":";
  ops += json_quoted(*path.key);
  if (!path.steps.empty()) {
    ops += ",\"p\":[";
    ops += path.steps;
    ops += ']';
  }
}

void op_whole(std::string& ops, const OpPath& path, const Entry& e) {
  op_start(ops, path);
  ops += ",\"v\":";
  append_entry_value(ops, e);
  ops += '}';
}

void append_ops(std::string& ops, const std::string& more) {
  if (more.empty()) return;
  if (!ops.empty()) ops += ',';
  ops += more;
}

// At least how many bytes `v` takes written at `level`; counting stops once past
// `limit`, so a large value costs a look at a few thousand of its parts.
std::size_t text_at_least(const Json& v, int level, std::size_t limit) {
  if (v.is_string()) return v.get_ref<const std::string&>().size() + 2;
  const bool list = v.is_array();
  if (!list && !v.is_object()) return 1;
  const std::size_t line = 4 * static_cast<std::size_t>(level + 1) + 1;
  std::size_t n = 2;
  auto add = [&](const Json& x, std::size_t extra) {
    n += line + extra + text_at_least(x, level + 1, limit > n ? limit - n : 0);
    return n > limit;
  };
  if (list) {
    for (const Json& x : v.get_ref<const Json::array_t&>())
      if (add(x, 0)) break;
  } else {
    for (const auto& [k, x] : v.get_ref<const Json::object_t&>().entries())
      if (add(x, k.size() + 4)) break;
  }
  return n;
}

}  // namespace store

using namespace store;

// A value at `level`: one text, or item by item when it is a large list or map.
// `whole`, when given, gets the value's text.
Database::Item Database::SyncPass::made(std::string key, const Json& v, int level, TextPtr* whole) {
  Item it;
  it.key = std::move(key);
  it.id = map_id(v);
  const bool can_split = (v.is_array() || v.is_object()) && !v.empty() && level < kMaxDepth;
  if (can_split && text_at_least(v, level, kSplitBytes) > kSplitBytes) {
    // Surely large: its items are written one by one, never the whole first.
    it.sub = built(v, level);
    if (whole) *whole = std::make_shared<const std::string>(entry_value_text(*it.sub));
    return it;
  }
  TextPtr t = make_text(v, level);
  if (can_split && t->size() > kSplitBytes)
    it.sub = built(v, level);
  else
    it.text = t;
  if (whole) *whole = std::move(t);
  return it;
}

// A list or map as a new entry, item by item. Its maps start marking what is
// reached in them, so the next change is looked for there alone.
std::shared_ptr<Database::Entry> Database::SyncPass::built(const Json& v, int level) {
  auto e = std::make_shared<Entry>();
  e->level = level;
  Filler items(*e);
  if (v.is_array()) {
    e->kind = 'a';
    const auto& arr = v.get_ref<const Json::array_t&>();
    for (const Json& x : arr) items.push(made({}, x, level + 1, nullptr));
    e->layout = ListLayout::of(arr);
  } else {
    e->kind = 'o';
    auto& m = const_cast<Json::object_t&>(v.get_ref<const Json::object_t&>());
    if (!m.touches()) m.track_touches(true);
    if (level > 1) db.marked_.push_back(&m);
    e->container = &m;
    for (const auto& [k, x] : m.entries()) items.push(made(k, x, level + 1, nullptr));
  }
  items.finish();
  return e;
}

// The item `old` brought up to the live value `v` at `level`: unchanged, with
// changes inside (their operations appended to `ops`), or made anew (`whole`
// gets its text then).
Database::Item Database::SyncPass::follow(const Item& old, Json& v, int level, const OpPath& path,
                                          std::string& ops, Change& how, TextPtr* whole) {
  if (old.sub) {
    EntryPtr s;
    if (v.is_object() && old.sub->kind == 'o' && old.sub->container == map_id(v))
      s = map(v.get_ref<Json::object_t&>(), old.sub, level, path, ops, false);
    else if (v.is_array() && old.sub->kind == 'a')
      s = list(v.get_ref<const Json::array_t&>(), old.sub, level, path, ops);
    if (s) {
      Item it = old;
      it.id = map_id(v);
      it.sub = std::move(s);
      how = it.sub == old.sub ? Change::none : Change::nested;
      return it;
    }
  }
  TextPtr text;
  Item it = made(old.key, v, level, &text);
  if (it.text && old.text && *it.text == *old.text) it.text = old.text;
  how = it.same(old) ? Change::none : Change::whole;
  if (whole) *whole = std::move(text);
  return it;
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
  marked_.clear();
  const JsonMapTouches& reached = *root.touches();
  if (!fresh && reached.keys.empty() && handed_.empty()) return false;

  const DirtySet dirty(log_.maps);
  SyncPass pass{*this, dirty};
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
      EntryPtr e = *prev;
      if (key == "registered_users" && !handed_.empty()) {
        // Nobody had the list, only records of it: when each still holds its
        // place, the others are as saved and the reached maps alone are looked at.
        const Json& v = entries[i].second;
        const Entry& o = **prev;
        bool in_place = v.is_array() && o.kind == 'a' && o.layout && o.layout->count() == o.count &&
                        v.size() == o.count;
        for (std::size_t h = 0; in_place && h < handed_.size(); ++h)
          in_place =
              handed_[h].first < v.size() && map_id(v[handed_[h].first]) == handed_[h].second;
        const OpPath path{&key, {}};
        e = in_place ? pass.list_in_place(v.get_ref<const Json::array_t&>(), *prev, 1, path, ops)
                     : sync_entry(key, const_cast<Json&>(v), prev, pass, ops);
        if (e != *prev) {
          const_cast<Entry&>(*e).key = key;  // made just now by this pass
          changed = true;
        }
      }
      next->push_back(std::move(e));
      continue;
    }
    EntryPtr e = sync_entry(key, const_cast<Json&>(entries[i].second), prev, pass, ops);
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
                                        SyncPass& pass, std::string& ops) {
  const Entry* old = prev ? prev->get() : nullptr;
  const OpPath path{&key, {}};
  if (value.is_array() || value.is_object()) {
    const char kind = value.is_array() ? 'a' : 'o';
    if (old && old->kind == kind) {
      EntryPtr e = kind == 'a'
                       ? pass.list(value.get_ref<const Json::array_t&>(), *prev, 1, path, ops)
                       : pass.map(value.get_ref<Json::object_t&>(), *prev, 1, path, ops, true);
      if (e != *prev) const_cast<Entry&>(*e).key = key;  // made just now by this pass
      return e;
    }
    auto e = pass.built(value, 1);
    e->key = key;
    op_whole(ops, path, *e);
    return e;
  }
  auto e = std::make_shared<Entry>();
  e->key = key;
  e->kind = 'v';
  e->text = make_text(value, 1);
  if (old && old->kind == 'v' && *old->text == *e->text) return *prev;
  op_whole(ops, path, *e);
  return e;
}

void Database::reset_marks_locked() {
  handed_.clear();
  if (!data_.is_object()) return;
  auto& root = data_.get_ref<Json::object_t&>();
  if (JsonMapTouches* reached = root.touches()) {
    for (const auto& [key, value] : root.entries())
      if (reached->touched(key) && value.is_object())
        if (JsonMapTouches* marks = value.get_ref<const Json::object_t&>().touches())
          marks->reset();
    reached->reset();
  }
  // The nested maps the last sync looked into are all still in the document:
  // nothing changes it between a sync and this.
  for (const void* m : marked_)
    if (JsonMapTouches* marks = static_cast<const Json::object_t*>(m)->touches()) marks->reset();
  marked_.clear();
}

}  // namespace qv
