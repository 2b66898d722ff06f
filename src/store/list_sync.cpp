// Bringing a saved list up to the live one: in place when every old place holds
// the map it held, records put at its head, or item by item against the old ones.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "store/sync_pass.hpp"

namespace qv {

using namespace store;

// A list of maps whose every old place holds the map it held: only the maps
// reached for writing are looked at (found by their positions, not by a walk),
// and the items after the old ones were added.
Database::EntryPtr Database::SyncPass::list_in_place(const Json::array_t& arr, const EntryPtr& optr,
                                                     int level, const OpPath& path,
                                                     std::string& ops) {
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
    Item item =
        follow(o.item(i), const_cast<Json&>(arr[i]), level + 1, path.at(i), inner, how, nullptr);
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
Database::EntryPtr Database::SyncPass::list(const Json::array_t& arr, const EntryPtr& optr,
                                            int level, const OpPath& path, std::string& ops) {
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
bool Database::SyncPass::follows(const Json::array_t& arr, std::size_t s, const Entry& o,
                                 std::size_t m, bool& untouched) const {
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
Database::EntryPtr Database::SyncPass::shifted_in(const Json::array_t& arr, const Entry& o,
                                                  std::size_t shift, int level, const OpPath& path,
                                                  std::string& ops) {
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
    mine +=
        ",\"at\":" + std::to_string(n) + ",\"del\":" + std::to_string(c - kept) + ",\"ins\":[]}";
  }
  append_ops(ops, mine);
  return e;
}

// The operations that make the old list `o` the new one `e`, given the items
// that are not the old ones at their place unchanged (`odd`, in order).
void Database::SyncPass::list_ops(const Entry& e_ref, const Entry& o, const std::vector<Odd>& odd,
                                  const OpPath& path, std::string& ops) {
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

}  // namespace qv
