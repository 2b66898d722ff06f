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

#include "core/json.hpp"
#include "store/database.hpp"

namespace qv::store {

inline constexpr std::size_t kBlock = 256;  // items per block of an entry's saved text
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
    for (const void* p : maps_) bits_[slot(p) / 64] |= std::uint64_t{1} << (slot(p) % 64);
  }
  const std::vector<const void*>& maps() const { return maps_; }
  bool has(const void* p) const {
    if (maps_.empty()) return false;
    if (!(bits_[slot(p) / 64] & (std::uint64_t{1} << (slot(p) % 64)))) return false;
    if (!sorted_) {
      std::sort(maps_.begin(), maps_.end());
      sorted_ = true;
    }
    return std::binary_search(maps_.begin(), maps_.end(), p);
  }

 private:
  static constexpr std::size_t kSlots = 1 << 16;
  static std::size_t slot(const void* p) {
    auto v = reinterpret_cast<std::uintptr_t>(p) >> 4;
    return (v ^ (v >> 16)) & (kSlots - 1);
  }
  mutable std::vector<const void*> maps_;
  mutable bool sorted_ = false;
  std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(kSlots / 64);
};

// A list of maps as it lay in memory: its elements' bytes (type and map pointer
// each). When a list's bytes are still these, every place holds the same map as
// then, so only the maps reached for writing can differ: a sync looks at those
// alone instead of at every item. Different bytes (an item replaced, moved, added or
// removed, or only other padding) send the sync the long way.
struct ListLayout {
  std::string bytes;
  // Each map's position, made at the first sync that needs it; only under the
  // store's lock. Layouts that hold still share it.
  mutable std::unordered_map<const void*, std::size_t> pos;

  static std::shared_ptr<const ListLayout> of(const Json::array_t& arr) {
    if (arr.empty()) return nullptr;
    for (const Json& x : arr)
      if (!x.is_object()) return nullptr;
    auto l = std::make_shared<ListLayout>();
    l->bytes.assign(reinterpret_cast<const char*>(arr.data()), arr.size() * sizeof(Json));
    return l;
  }
  bool same(const Json::array_t& arr) const {
    return bytes.size() == arr.size() * sizeof(Json) &&
           std::memcmp(bytes.data(), arr.data(), bytes.size()) == 0;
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
std::string entry_value_text(const Database::Entry& e);
// The whole document of a state, as pieces to write.
Pieces pieces_of(const Database::State& state);

}  // namespace qv::store

namespace qv {

class Database::DirtySet : public store::MapSet {
 public:
  using MapSet::MapSet;
};

}  // namespace qv
