#pragma once
// The saved text of the document as a tree: one entry per top-level key, the
// items of a list or map in blocks, each item's text as written at its depth.
// Only the store includes it; readers outside the store go through
// store/saved_view.hpp, so a change of this layout stays inside the store.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv::store {

struct ListLayout;

inline constexpr std::size_t kBlock = 256;  // items per block of an entry's saved text

struct Entry;
struct Item {
  std::string key;           // map entries: the key
  const void* id = nullptr;  // list items that are maps: the map the text was made from
  std::shared_ptr<const std::string> text;  // the value, as written at its depth
  // A large list or map is kept item by item instead (text is null then), so a
  // change inside it costs what changed.
  std::shared_ptr<const Entry> sub;
  // The value's text either way (a large one is put together when first asked).
  const std::shared_ptr<const std::string>& value_text() const;
  bool same(const Item& o) const { return text == o.text && sub == o.sub; }
};
using Block = std::vector<Item>;
struct Entry {
  std::string key;                          // top-level entries
  char kind = 'v';                          // 'v' one text, 'a' list items, 'o' map entries
  int level = 1;                            // depth of the value (its items are one deeper)
  const void* container = nullptr;          // 'o': the map the items were taken from
  std::shared_ptr<const std::string> text;  // 'v'
  std::vector<std::shared_ptr<const Block>> blocks;  // 'a', 'o': items in blocks
  std::size_t count = 0;
  // 'a' whose records were put at its head: where each block starts, the blocks
  // being of any size. Empty: every block but the last holds kBlock items.
  std::vector<std::size_t> starts;
  std::size_t block_start(std::size_t b) const;
  std::size_t block_of(std::size_t i) const;  // the block holding item i
  // 'a' whose items are all maps: the list's elements as they lay in memory when
  // this was made (see store/tracking.hpp).
  mutable std::shared_ptr<const ListLayout> layout;  // only under the store's lock
  const Item& item(std::size_t i) const;
  // The value's whole text: `text`, or for a list or map put together once when
  // first asked.
  const std::shared_ptr<const std::string>& whole_text() const;
  mutable std::once_flag composed_once;
  mutable std::shared_ptr<const std::string> composed;
};
using EntryPtr = std::shared_ptr<const Entry>;
using State = std::vector<EntryPtr>;
using StatePtr = std::shared_ptr<const State>;

}  // namespace qv::store
