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

// Line breaks and closing brackets around the items of a container at `level`.
struct Seps {
  std::string first, next, close_a, close_o;
};
Seps make_seps(int level) {
  const std::string in(static_cast<std::size_t>(4 * (level + 1)), ' ');
  const std::string out(static_cast<std::size_t>(4 * level), ' ');
  return Seps{"\n" + in, ",\n" + in, "\n" + out + "]", "\n" + out + "}"};
}
constexpr int kSepLevels = 32;
const Seps* seps_of(int level) {
  static const std::vector<Seps> table = [] {
    std::vector<Seps> t;
    for (int l = 0; l < kSepLevels; ++l) t.push_back(make_seps(l));
    return t;
  }();
  return level >= 0 && level < kSepLevels ? &table[static_cast<std::size_t>(level)] : nullptr;
}

// The value of one entry as JSON text, into `out` or as pieces; items kept item
// by item are written out in place.
template <class Sink>
void entry_value(const Database::Entry& e, Sink&& sink) {
  if (e.kind == 'v') {
    sink(*e.text, false);
    return;
  }
  static const std::string open_a = "[", empty_a = "[]", open_o = "{", empty_o = "{}";
  const bool list = e.kind == 'a';
  if (e.count == 0) {
    sink(list ? empty_a : empty_o, false);
    return;
  }
  sink(list ? open_a : open_o, false);
  const Seps* shared = seps_of(e.level);
  const Seps local = shared ? Seps{} : make_seps(e.level);
  const Seps& sp = shared ? *shared : local;
  const bool temp = !shared;
  std::size_t i = 0;
  for (const auto& block : e.blocks)
    for (const auto& item : *block) {
      sink(i++ ? sp.next : sp.first, temp);
      if (!list) sink(json_quoted(item.key) + ": ", true);
      if (item.sub)
        entry_value(*item.sub, sink);
      else
        sink(*item.text, false);
    }
  sink(list ? sp.close_a : sp.close_o, temp);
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
  const std::size_t b = block_of(i);
  return (*blocks[b])[i - block_start(b)];
}

std::size_t Database::Entry::block_start(std::size_t b) const {
  return starts.empty() ? b * kBlock : starts[b];
}

std::size_t Database::Entry::block_of(std::size_t i) const {
  if (starts.empty()) return i / kBlock;
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), i) -
                                  starts.begin()) - 1;
}

const TextPtr& Database::Item::value_text() const {
  if (!sub) return text;
  std::call_once(sub->composed_once,
                 [&] { sub->composed = std::make_shared<const std::string>(entry_value_text(*sub)); });
  return sub->composed;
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
// With "p": [steps] (list positions and map keys) an operation is about the
// list or map that far below the entry, and "v" alone replaces that value.

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where an operation applies: the top-level key and the steps below it, as the
// JSON texts of the steps, comma-separated.
struct OpPath {
  const std::string* key;
  std::string steps;
  OpPath at(std::size_t i) const {
    OpPath p{key, steps};
    if (!p.steps.empty()) p.steps += ',';
    p.steps += std::to_string(i);
    return p;
  }
  OpPath at(std::string_view k) const {
    OpPath p{key, steps};
    if (!p.steps.empty()) p.steps += ',';
    p.steps += json_quoted(k);
    return p;
  }
};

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

void op_whole(std::string& ops, const OpPath& path, const Database::Entry& e) {
  op_start(ops, path);
  ops += ",\"v\":";
  entry_value(e, [&](const std::string& s, bool) { ops += s; });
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

// Adds items to a new entry in blocks of kBlock.
class Filler {
 public:
  explicit Filler(Database::Entry& e) : e_(e) {}
  void push(Database::Item item) {
    if (block_->size() == kBlock) {
      e_.blocks.push_back(std::move(block_));
      block_ = std::make_shared<Database::Block>();
    }
    block_->push_back(std::move(item));
    ++e_.count;
  }
  void finish() {
    if (!block_->empty()) e_.blocks.push_back(std::move(block_));
  }

 private:
  Database::Entry& e_;
  std::shared_ptr<Database::Block> block_ = std::make_shared<Database::Block>();
};

// How an item compares with the one it follows.
enum class Change { none, nested, whole };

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

// One bringing up to date of the saved text: what the transaction reached, and
// the nested maps whose marks it read (forgotten with the top level's).
struct Database::SyncPass {
  Database& db;
  const DirtySet& dirty;

  // A value at `level`: one text, or item by item when it is a large list or map.
  // `whole`, when given, gets the value's text.
  Item made(std::string key, const Json& v, int level, TextPtr* whole) {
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
  std::shared_ptr<Entry> built(const Json& v, int level) {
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
  Item follow(const Item& old, Json& v, int level, const OpPath& path, std::string& ops,
              Change& how, TextPtr* whole) {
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

  // Items other than the old one at their place, unchanged: the one they follow
  // (kNone: new), how they differ, and the operations inside them.
  struct Odd {
    std::size_t i, j;
    Change how;
    std::string ops;
  };

  // A list of maps whose every old place holds the map it held: only the maps
  // reached for writing are looked at (found by their positions, not by a walk),
  // and the items after the old ones were added.
  EntryPtr list_in_place(const Json::array_t& arr, const EntryPtr& optr, int level,
                         const OpPath& path, std::string& ops) {
    const Entry& o = *optr;
    const std::size_t n = arr.size(), c = o.count;
    const std::vector<std::size_t> reached = o.layout->places_of(o, dirty.maps());
    if (reached.empty() && n == c) return optr;
    auto e = std::make_shared<Entry>();
    e->kind = 'a';
    e->level = level;
    e->count = n;
    e->blocks = o.blocks;
    e->starts = o.starts;
    std::vector<Odd> odd;
    std::vector<bool> copied(e->blocks.size());  // blocks already copied for writing
    auto writable = [&](std::size_t b) -> Block& {
      if (!copied[b]) {
        e->blocks[b] = std::make_shared<Block>(*e->blocks[b]);
        copied[b] = true;
      }
      return *std::const_pointer_cast<Block>(e->blocks[b]);
    };
    for (std::size_t i : reached) {
      Change how = Change::none;
      std::string inner;
      Item item = follow(o.item(i), const_cast<Json&>(arr[i]), level + 1, path.at(i), inner, how,
                         nullptr);
      if (how == Change::none) continue;
      const std::size_t b = e->block_of(i);
      writable(b)[i - e->block_start(b)] = std::move(item);
      odd.push_back(Odd{i, i, how, std::move(inner)});
    }
    for (std::size_t i = c; i < n; ++i) {
      if (e->blocks.empty() || e->blocks.back()->size() >= kBlock) {
        if (!e->starts.empty()) e->starts.push_back(i);
        e->blocks.push_back(std::make_shared<Block>());
        copied.push_back(true);
      }
      writable(e->blocks.size() - 1).push_back(made({}, arr[i], level + 1, nullptr));
      odd.push_back(Odd{i, kNone, Change::whole, {}});
    }
    if (odd.empty()) return optr;
    e->layout = n == c ? o.layout : ListLayout::of(arr, o.layout.get());
    list_ops(*e, o, odd, path, ops);
    return e;
  }

  // A list at `level` brought up from its saved entry `optr`.
  EntryPtr list(const Json::array_t& arr, const EntryPtr& optr, int level, const OpPath& path,
                std::string& ops) {
    const Entry& o = *optr;
    const std::size_t n = arr.size(), c = o.count;
    if (o.layout && o.layout->count() == c && o.layout->starts(arr))
      return list_in_place(arr, optr, level, path, ops);
    // New records at the head of a list that is otherwise as it was (a history
    // kept newest first, its oldest cut at the end): the old records stand
    // `shift` places later, so they are found there without the layout's index.
    std::size_t shift = 0, shifted = 0;  // old items [0, shifted) now at shift..
    bool untouched = false;
    if (c > 0 && o.item(0).id && n > 0 && map_id(arr[0]) != o.item(0).id)
      for (std::size_t s = 1; s <= std::min<std::size_t>(n - 1, kMaxItemOps); ++s) {
        if (map_id(arr[s]) != o.item(0).id) continue;
        const std::size_t m = std::min(c, n - s);
        if (follows(arr, s, o, m, untouched)) {
          shift = s;
          shifted = m;
        }
        break;
      }
    if (shifted && shift + shifted == n && untouched)
      return shifted_in(arr, o, shift, level, path, ops);
    auto e = std::make_shared<Entry>();
    e->kind = 'a';
    e->level = level;
    e->count = n;
    e->blocks.reserve((n + kBlock - 1) / kBlock);
    std::unordered_map<const void*, std::size_t> moved;
    bool moved_built = false;
    std::vector<Odd> odd;
    if (shifted) odd.reserve(n);  // every record after the new ones stands elsewhere
    for (std::size_t b = 0; b * kBlock < n; ++b) {
      const std::size_t from = b * kBlock, to = std::min(n, from + kBlock);
      if (b < o.blocks.size() && o.blocks[b]->size() == to - from && o.block_start(b) == from) {
        // Records that are the same maps, and that nobody reached, are as saved (and
        // stand where they stood: a list's blocks may be of any size).
        const Block& ob = *o.blocks[b];
        bool same = true;
        for (std::size_t i = from; same && i < to; ++i) {
          const void* id = map_id(arr[i]);
          same = id && id == ob[i - from].id && !dirty.has(id);
        }
        if (same) {
          e->blocks.push_back(o.blocks[b]);
          continue;
        }
      }
      auto block = std::make_shared<Block>();
      block->reserve(to - from);
      for (std::size_t i = from; i < to; ++i) {
        Json& v = const_cast<Json&>(arr[i]);
        const void* id = map_id(v);
        std::size_t j = kNone;
        if (id) {
          if (i < c && o.item(i).id == id) {
            j = i;
          } else if (i >= shift && i - shift < shifted) {
            j = i - shift;
          } else if (shifted && i < shift && c - shifted <= kMaxItemOps) {
            // A record at the head is new or one of the few cut from the end.
            for (std::size_t k = shifted; k < c && j == kNone; ++k)
              if (o.item(k).id == id) j = k;
          } else {
            if (o.layout && o.layout->count() == c) {
              // The old layout's index knows where each old map stood.
              if (std::size_t k = o.layout->place_of(o, id); k != SIZE_MAX) j = k;
            } else {
              if (!moved_built) {
                moved_built = true;
                for (std::size_t k = 0; k < c; ++k)
                  if (o.item(k).id) moved.emplace(o.item(k).id, k);
              }
              if (auto it = moved.find(id); it != moved.end()) j = it->second;
            }
          }
        } else if (i < c) {
          j = i;  // values without identity are compared at their place
        }
        if (j != kNone && id && !dirty.has(id)) {
          block->push_back(o.item(j));  // as saved
          if (i >= c || j != i) odd.push_back(Odd{i, j, Change::none, {}});
          continue;
        }
        Item item;
        Change how = Change::whole;
        std::string inner;
        if (j != kNone) {
          item = follow(o.item(j), v, level + 1, path.at(i), inner, how, nullptr);
        } else {
          item = made({}, v, level + 1, nullptr);
          if (i < c && item.text && o.item(i).text && *item.text == *o.item(i).text) {
            item.text = o.item(i).text;  // another map, the same record
            j = i;
            how = Change::none;
          }
        }
        if (i >= c || j != i || how != Change::none || item.id != o.item(i).id)
          odd.push_back(Odd{i, j, how, std::move(inner)});
        block->push_back(std::move(item));
      }
      e->blocks.push_back(std::move(block));
    }
    if (odd.empty() && n == c) {
      if (!o.layout) o.layout = ListLayout::of(arr);
      return optr;
    }
    e->layout = ListLayout::of(arr);
    list_ops(*e, o, odd, path, ops);
    return e;
  }

  // Whether the maps from arr[s] on are the first `m` records of `o`, in order
  // (walked block by block: a list's blocks may be of any size); `untouched` tells
  // whether all of them are maps that no transaction reached.
  bool follows(const Json::array_t& arr, std::size_t s, const Entry& o, std::size_t m,
               bool& untouched) const {
    untouched = true;
    std::size_t k = 0;
    for (const auto& block : o.blocks)
      for (const Item& it : *block) {
        if (k == m) return true;
        if (map_id(arr[s + k]) != it.id) return false;
        untouched = untouched && it.id && !dirty.has(it.id);  // values without identity: compared
        ++k;
      }
    return k == m;
  }

  // `shift` new records at the head of the list `o`, whose records follow them
  // unchanged, the last ones cut: the old blocks stay shared (the last one cut to
  // what is kept), the new records come in a head block of their own, so the
  // change costs what it added instead of every record moved up.
  EntryPtr shifted_in(const Json::array_t& arr, const Entry& o, std::size_t shift, int level,
                      const OpPath& path, std::string& ops) {
    constexpr std::size_t kHead = 32;  // records put at the head gather in blocks this small
    const std::size_t n = arr.size(), kept = n - shift, c = o.count;
    auto e = std::make_shared<Entry>();
    e->kind = 'a';
    e->level = level;
    e->count = n;
    std::vector<std::shared_ptr<const Block>> old;
    old.reserve(o.blocks.size());
    e->blocks.reserve(o.blocks.size() + 1);
    e->starts.reserve(o.blocks.size() + 1);
    for (std::size_t b = 0, at = 0; b < o.blocks.size() && at < kept; ++b) {
      const auto& block = o.blocks[b];
      const std::size_t take = std::min(block->size(), kept - at);
      old.push_back(take == block->size()
                        ? block
                        : std::make_shared<const Block>(block->begin(), block->begin() + take));
      at += take;
    }
    auto head = std::make_shared<Block>();
    for (std::size_t i = 0; i < shift; ++i) head->push_back(made({}, arr[i], level + 1, nullptr));
    std::size_t first_old = 0;
    if (!old.empty() && old[0]->size() + shift <= kHead) {
      head->insert(head->end(), old[0]->begin(), old[0]->end());
      first_old = 1;
    }
    e->blocks.push_back(head);
    e->starts.push_back(0);
    std::size_t at = head->size();
    for (std::size_t b = first_old; b < old.size(); ++b) {
      e->starts.push_back(at);
      at += old[b]->size();
      e->blocks.push_back(std::move(old[b]));
    }
    e->layout = ListLayout::of(arr);
    std::string mine;
    op_start(mine, path);
    mine += ",\"at\":0,\"del\":0,\"ins\":[";
    for (std::size_t x = 0; x < shift; ++x) {
      if (x) mine += ',';
      mine += *(*head)[x].value_text();
    }
    mine += "]}";
    if (c > kept) {
      op_start(mine, path);
      mine += ",\"at\":" + std::to_string(n) + ",\"del\":" + std::to_string(c - kept) + ",\"ins\":[]}";
    }
    append_ops(ops, mine);
    return e;
  }

  // The operations that make the old list `o` the new one `e`, given the items
  // that are not the old ones at their place unchanged (`odd`, in order).
  void list_ops(const Entry& e_ref, const Entry& o, const std::vector<Odd>& odd, const OpPath& path,
                std::string& ops) {
    const Entry* e = &e_ref;
    const std::size_t n = e->count, c = o.count;
    // The new items against the old ones in order: the old items no new one
    // follows are removed and the new items between are inserted, as replaced
    // ranges; changes inside the items that stayed are their own operations.
    // An item moved back before one already passed is written again.
    std::string mine;
    std::size_t pieces = 0;
    std::size_t p = 0;     // the first old item not passed yet
    std::size_t from = 0;  // the first new item not written or passed yet
    // Old items [p, k) give way to new items [from, i).
    auto replace = [&](std::size_t i, std::size_t k) {
      if (k == p && i == from) return;
      ++pieces;
      if (k - p == 1 && i - from == 1) {
        op_start(mine, path);
        mine += ",\"i\":" + std::to_string(from) + ",\"v\":";
        mine += *e->item(from).value_text();
        mine += '}';
        return;
      }
      op_start(mine, path);
      mine += ",\"at\":" + std::to_string(from) + ",\"del\":" + std::to_string(k - p) + ",\"ins\":[";
      for (std::size_t x = from; x < i; ++x) {
        if (x > from) mine += ',';
        mine += *e->item(x).value_text();
      }
      mine += "]}";
    };
    auto flat_equal = [&](std::size_t i, std::size_t k) {
      const Item& a = e->item(i);
      const Item& b = o.item(k);
      return a.text && b.text && (a.text == b.text || *a.text == *b.text);
    };
    // The items from `s` to `t` that are the old ones at their place, unchanged.
    auto stretch = [&](std::size_t s, std::size_t t) {
      const std::size_t q = std::max(s, p);
      if (q >= t) return;
      replace(q, q);
      p = from = t;
    };
    std::size_t next = 0;  // the first new item after the odd ones looked at
    for (const Odd& x : odd) {
      stretch(next, x.i);
      next = x.i + 1;
      std::size_t k = x.how != Change::whole ? x.j : kNone;
      if (k == kNone && p < c) {
        // Values without identity: one inserted or removed before it
        if (flat_equal(x.i, p))
          k = p;
        else if (p + 1 < c && flat_equal(x.i, p + 1))
          k = p + 1;
      }
      if (k == kNone || k < p) continue;  // written with the next range
      replace(x.i, k);
      p = k + 1;
      from = x.i + 1;
      if (x.how == Change::nested && !x.ops.empty()) {
        ++pieces;
        append_ops(mine, x.ops);
      }
    }
    stretch(next, n);
    replace(n, c);
    if (pieces > kMaxItemOps)
      op_whole(ops, path, *e);
    else
      append_ops(ops, mine);
  }

  // A map at `level` brought up from its saved entry `optr`; `top` for the maps
  // right under the root, whose key positions the store keeps between saves.
  EntryPtr map(Json::object_t& live_map, const EntryPtr& optr, int level, const OpPath& path,
               std::string& ops, bool top) {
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
          for (std::size_t i = 0; i < drops.size(); ++i) ops += (i ? "," : "") + json_quoted(drops[i]);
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
};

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
        bool in_place = v.is_array() && o.kind == 'a' && o.layout &&
                        o.layout->count() == o.count && v.size() == o.count;
        for (std::size_t h = 0; in_place && h < handed_.size(); ++h)
          in_place = handed_[h].first < v.size() && map_id(v[handed_[h].first]) == handed_[h].second;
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
