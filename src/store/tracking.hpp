#pragma once
// The saved text of the document and what a change touched: the pieces the
// store's change tracking and its savers share. Only the store includes it.
#include <sys/uio.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.hpp"
#include "store/database.hpp"
#include "store/saved_tree.hpp"

namespace qv::store {

// A list or map below the top level whose text is larger than this is kept item
// by item, so one change inside it is not the whole text again.
inline constexpr std::size_t kSplitBytes = 16 * 1024;
// More single-item changes than this in one list are saved as the whole list.
inline constexpr std::size_t kMaxItemOps = 64;

// Counts the transactions' change logs, so a map reached in an earlier one is
// never taken for one reached in this one.
inline std::atomic<std::uint64_t> g_generation{0};

using TextPtr = std::shared_ptr<const std::string>;

// The text of a value as written at its depth (level) of the document.
TextPtr make_text(const Json& v, int level);
std::string json_quoted(std::string_view s);

inline const void* map_id(const Json& v) {
  return v.get_ptr<const Json::object_t*>();  // nullptr unless a map
}

// Maps reached for writing since the transaction began, for quick "may it have
// changed?" questions while walking thousands of records.
class MapSet {
 public:
  explicit MapSet(const std::vector<const void*>& maps) : maps_(maps) {
    if (maps_.size() <= kFew) return;
    bits_.resize(kSlots / 64);
    for (const void* p : maps_) bits_[slot(p) / 64] |= std::uint64_t{1} << (slot(p) % 64);
  }
  const std::vector<const void*>& maps() const { return maps_; }
  bool has(const void* p) const {
    if (maps_.size() <= kFew) return std::find(maps_.begin(), maps_.end(), p) != maps_.end();
    if (!(bits_[slot(p) / 64] & (std::uint64_t{1} << (slot(p) % 64)))) return false;
    if (!sorted_) {
      std::sort(maps_.begin(), maps_.end());
      sorted_ = true;
    }
    return std::binary_search(maps_.begin(), maps_.end(), p);
  }

 private:
  static constexpr std::size_t kSlots = 1 << 16;
  static constexpr std::size_t kFew = 16;  // looked through one by one, no bitmap
  static std::size_t slot(const void* p) {
    auto v = reinterpret_cast<std::uintptr_t>(p) >> 4;
    return (v ^ (v >> 16)) & (kSlots - 1);
  }
  mutable std::vector<const void*> maps_;
  mutable bool sorted_ = false;
  std::vector<std::uint64_t> bits_;
};

// A list of maps as it lay in memory: its elements' bytes (type and map pointer
// each). When a list begins with these bytes, every one of those places holds the
// map it held, so only the maps reached for writing there can differ and whatever
// follows was added: a sync looks at those alone instead of at every item. Other
// bytes (an item replaced, moved or removed, or only other padding) send the sync
// the long way.
struct ListLayout {
  // Each map's position, filled for the first `filled` places at the first sync
  // that needs it; only under the store's lock. A layout that extends another
  // (items appended) shares its index.
  struct Index {
    std::unordered_map<const void*, std::size_t> pos;
    std::size_t filled = 0;
  };
  std::string bytes;
  std::shared_ptr<Index> index;

  std::size_t count() const { return bytes.size() / sizeof(Json); }
  // The layout of `arr`, sharing the index of `from` when arr extends it and the
  // index holds nothing past it (entries past a layout may name other maps).
  static std::shared_ptr<const ListLayout> of(const Json::array_t& arr,
                                              const ListLayout* from = nullptr) {
    if (arr.empty()) return nullptr;
    for (const Json& x : arr)
      if (!x.is_object()) return nullptr;
    auto l = std::make_shared<ListLayout>();
    l->bytes.assign(reinterpret_cast<const char*>(arr.data()), arr.size() * sizeof(Json));
    if (from && from->index && from->index->filled <= from->count() && from->starts(arr))
      l->index = from->index;
    else
      l->index = std::make_shared<Index>();
    return l;
  }
  // Whether arr begins with these bytes.
  bool starts(const Json::array_t& arr) const {
    return bytes.size() <= arr.size() * sizeof(Json) &&
           std::memcmp(bytes.data(), arr.data(), bytes.size()) == 0;
  }
  // The position of map `m` among the first count() items of `o` (the entry this
  // layout was taken with), or SIZE_MAX.
  std::size_t place_of(const Entry& o, const void* m) const {
    fill(o);
    auto it = index->pos.find(m);
    return it != index->pos.end() && it->second < count() ? it->second : SIZE_MAX;
  }
  // The positions of the maps in `maps` among them, in order.
  std::vector<std::size_t> places_of(const Entry& o, const std::vector<const void*>& maps) const {
    std::vector<std::size_t> out;
    for (const void* m : maps)
      if (std::size_t i = place_of(o, m); i != SIZE_MAX) out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

 private:
  // The items' maps as the entry recorded them are the maps these bytes point to.
  void fill(const Entry& o) const {
    Index& x = *index;
    const std::size_t n = std::min(count(), o.count);
    if (x.filled >= n) return;
    x.pos.reserve(n);
    for (std::size_t i = x.filled; i < n; ++i) x.pos.insert_or_assign(o.item(i).id, i);
    x.filled = n;
  }
};

// The bytes of a whole document, as pieces for writev, with their CRC-32.
struct Pieces {
  std::vector<iovec> parts;
  std::deque<std::string> owned;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t size = 0;
  void add(const std::string& s) {
    if (s.empty()) return;
    parts.push_back(iovec{const_cast<char*>(s.data()), s.size()});
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(s.data()), s.size());
    size += s.size();
  }
  void own(std::string s) {
    owned.push_back(std::move(s));
    add(owned.back());
  }
};

// The value of one entry as JSON text (at the entry's own depth).
std::string entry_value_text(const Entry& e);
// The same appended to `out`.
void append_entry_value(std::string& out, const Entry& e);
// The whole document of a state, as pieces to write.
Pieces pieces_of(const State& state);

}  // namespace qv::store

namespace qv {

class Database::DirtySet : public store::MapSet {
 public:
  using MapSet::MapSet;
};

}  // namespace qv
