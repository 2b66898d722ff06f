// The saved tree's own look-ups: an item by its position, a block's place, and
// the text of a value kept item by item.
#include "store/saved_tree.hpp"

#include <algorithm>

#include "store/tracking.hpp"

namespace qv::store {

const Item& Entry::item(std::size_t i) const {
  const std::size_t b = block_of(i);
  return (*blocks[b])[i - block_start(b)];
}

std::size_t Entry::block_start(std::size_t b) const {
  return starts.empty() ? b * kBlock : starts[b];
}

std::size_t Entry::block_of(std::size_t i) const {
  if (starts.empty()) return i / kBlock;
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), i) -
                                  starts.begin()) -
         1;
}

const TextPtr& Entry::whole_text() const {
  if (kind == 'v') return text;
  std::call_once(composed_once,
                 [&] { composed = std::make_shared<const std::string>(entry_value_text(*this)); });
  return composed;
}

const TextPtr& Item::value_text() const { return sub ? sub->whole_text() : text; }

}  // namespace qv::store
