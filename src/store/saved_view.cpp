// See saved_view.hpp: the saved text as readers outside the store see it.
#include "store/saved_view.hpp"

#include <unordered_map>

#include "store/database.hpp"
#include "store/saved_tree.hpp"
#include "store/tracking.hpp"

namespace qv {

using namespace store;

namespace {

// Static, so that key() can return a reference even for an empty view.
const std::string& no_text() {
  static const std::string empty;
  return empty;
}

// A null pointer, not an empty string: value_text() of an empty view must be tested before it is
// dereferenced.
const SavedText& no_saved_text() {
  static const SavedText none;
  return none;
}

}  // namespace

SavedKind SavedEntry::kind() const {
  if (!e_) return SavedKind::none;
  switch (e_->kind) {
    case 'a':
      return SavedKind::list;
    case 'o':
      return SavedKind::map;
    default:
      return SavedKind::value;
  }
}

const std::string& SavedEntry::key() const { return e_ ? e_->key : no_text(); }

const SavedText& SavedEntry::value_text() const { return e_ ? e_->whole_text() : no_saved_text(); }

std::size_t SavedEntry::size() const { return e_ && e_->kind != 'v' ? e_->count : 0; }

// Nothing is checked here: i < size() is the caller's duty, which rules out empty views and single
// values, whose size() is 0.
const SavedText& SavedEntry::item_text(std::size_t i) const { return e_->item(i).value_text(); }

const std::string& SavedEntry::item_key(std::size_t i) const { return e_->item(i).key; }

std::vector<SavedRun> SavedEntry::runs_since(const SavedEntry& old) const {
  std::vector<SavedRun> out;
  const Entry* now = e_.get();
  const Entry* was = old.e_.get();
  if (!now || !was || now->kind == 'v' || now->kind != was->kind) return out;
  // Joins a run to the last one when both positions continue it: after {0, 3, 5}, add(5, 8, 2)
  // gives {0, 3, 7}.
  auto add = [&](std::size_t from, std::size_t at, std::size_t size) {
    if (size == 0) return;
    if (!out.empty() && out.back().from + out.back().size == from &&
        out.back().was + out.back().size == at) {
      out.back().size += size;
      return;
    }
    out.push_back(SavedRun{from, at, size});
  };
  if (now == was) {
    add(0, 0, now->count);
    return out;
  }
  // A block the store kept holds the same items wherever it stands now (records
  // put at a list's head move every block along); in a block made anew, the items
  // copied over are found at their own place.
  std::unordered_map<const Block*, std::size_t> kept;
  // Blocks are told apart by address, which works because `old` keeps its blocks alive, so no new
  // block can have the address of one of them.
  kept.reserve(was->blocks.size());
  for (std::size_t b = 0; b < was->blocks.size(); ++b)
    kept.emplace(was->blocks[b].get(), was->block_start(b));
  std::size_t from = 0;
  for (const auto& block : now->blocks) {
    if (auto it = kept.find(block.get()); it != kept.end()) {
      // With 2 records put ahead in a block of their own, the block that started at 0 gives the
      // run {2, 0, its size}.
      add(from, it->second, block->size());
    } else {
      for (std::size_t j = 0; j < block->size(); ++j) {
        const std::size_t i = from + j;
        // Compares text and sub pointers, not characters, so an equal text in another object is
        // left out.
        if (i < was->count && (*block)[j].same(was->item(i))) add(i, i, 1);
      }
    }
    from += block->size();
  }
  return out;
}

SavedState::SavedState(const Database& db) : s_(db.saved_text()) {}

std::size_t SavedState::size() const { return s_ ? s_->size() : 0; }

// Needs a non-empty state and i < size(); neither is checked.
SavedEntry SavedState::at(std::size_t i) const { return SavedEntry((*s_)[i]); }

SavedEntry SavedState::entry(std::string_view key) const {
  if (!s_) return {};
  for (const auto& e : *s_)
    if (e->key == key) return SavedEntry(e);
  return {};
}

}  // namespace qv
