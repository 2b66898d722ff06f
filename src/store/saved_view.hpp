#pragma once
// The store's saved text as readers outside the store see it: for caches kept
// beside a store (the panel's member rows, the admin chat's member lines, the
// rule facts kept between saves) that stay incremental by telling what changed
// between two looks.
//
// A view holds what it shows: its texts stay alive and are never changed, so a
// view may be read without the store's lock and kept as long as needed. A text
// (or an entry) that is the same object in two views of one store holds the
// same value; the store keeps the objects of what no change reached, so readers
// tell what changed by comparing them. How the store lays out its saved text
// is its own: readers ask for runs of kept records instead.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class Database;
namespace store {
struct Entry;
}

// What a top-level entry holds: no such entry, one value, a list or a map.
enum class SavedKind { none, value, list, map };

using SavedText = std::shared_ptr<const std::string>;

// Records [from, from + size) of a list hold the saved texts that records
// [was, was + size) of an earlier view of it held, in order.
struct SavedRun {
  std::size_t from = 0, was = 0, size = 0;
  bool operator==(const SavedRun&) const = default;
};

// One top-level entry as saved (empty when there is none).
class SavedEntry {
 public:
  SavedEntry() = default;
  explicit operator bool() const { return e_ != nullptr; }
  SavedKind kind() const;
  const std::string& key() const;  // "" for an empty view
  // The same saved value as `o` (both empty counts as the same).
  bool same(const SavedEntry& o) const { return e_ == o.e_; }
  // Stands for the entry's value while the view is held: two tokens are the same
  // when the values are the same object.
  const void* token() const { return e_.get(); }
  // The whole value's text (for a list or map, put together once when asked).
  const SavedText& value_text() const;
  // A list's records or a map's entries: how many, and each one's text and
  // (a map's) key. i < size().
  std::size_t size() const;
  const SavedText& item_text(std::size_t i) const;
  const std::string& item_key(std::size_t i) const;
  // The records of this list (or map) that are those of `old`, an earlier view
  // of the same key, as runs in order of `from`, none overlapping. Every record
  // standing where it stood with the same saved text is in a run (was == from);
  // one that moved is in a run when the store kept it with its neighbours, else
  // it is for the caller to find by its text. Empty for values, or kinds that
  // differ. Costs a look at the records near a change, not at every one.
  std::vector<SavedRun> runs_since(const SavedEntry& old) const;

 private:
  friend class SavedState;
  explicit SavedEntry(std::shared_ptr<const store::Entry> e) : e_(std::move(e)) {}
  std::shared_ptr<const store::Entry> e_;
};

// A state of the whole document as saved: its top-level entries in order.
class SavedState {
 public:
  SavedState() = default;
  // The saved text of `db`'s live document as the last change left it (inside a
  // transaction: as it stood before the transaction's own changes were staged).
  explicit SavedState(const Database& db);
  explicit operator bool() const { return s_ != nullptr; }
  std::size_t size() const;
  SavedEntry at(std::size_t i) const;
  SavedEntry entry(std::string_view key) const;  // empty when there is none
  bool same(const SavedState& o) const { return s_ == o.s_; }

 private:
  std::shared_ptr<const std::vector<std::shared_ptr<const store::Entry>>> s_;
};

}  // namespace qv
