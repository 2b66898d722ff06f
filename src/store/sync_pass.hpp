#pragma once
// Bringing the saved text up to the live document: what the walks of the top
// level (sync.cpp), of lists (list_sync.cpp) and of maps (map_sync.cpp) share.
// Only the store includes it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "store/database.hpp"
#include "store/saved_tree.hpp"
#include "store/tracking.hpp"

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

namespace qv {
namespace store {

inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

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

void op_start(std::string& ops, const OpPath& path);

void op_whole(std::string& ops, const OpPath& path, const Entry& e);

void append_ops(std::string& ops, const std::string& more);

// At least how many bytes `v` takes written at `level`; counting stops once past
// `limit`, so a large value costs a look at a few thousand of its parts.
std::size_t text_at_least(const Json& v, int level, std::size_t limit);

// Adds items to a new entry in blocks of kBlock.
class Filler {
 public:
  explicit Filler(Entry& e) : e_(e) {}
  void push(Item item) {
    if (block_->size() == kBlock) {
      e_.blocks.push_back(std::move(block_));
      block_ = std::make_shared<Block>();
    }
    block_->push_back(std::move(item));
    ++e_.count;
  }
  void finish() {
    if (!block_->empty()) e_.blocks.push_back(std::move(block_));
  }

 private:
  Entry& e_;
  std::shared_ptr<Block> block_ = std::make_shared<Block>();
};

// How an item compares with the one it follows.
enum class Change { none, nested, whole };

}  // namespace store

// One bringing up to date of the saved text: what the transaction reached, and
// the nested maps whose marks it read (forgotten with the top level's).
struct Database::SyncPass {
  Database& db;
  const DirtySet& dirty;

  // sync.cpp: single values
  Item made(std::string key, const Json& v, int level, store::TextPtr* whole);
  std::shared_ptr<Entry> built(const Json& v, int level);
  Item follow(const Item& old, Json& v, int level, const store::OpPath& path, std::string& ops,
              store::Change& how, store::TextPtr* whole);

  // Items other than the old one at their place, unchanged: the one they follow
  // (kNone: new), how they differ, and the operations inside them.
  struct Odd {
    std::size_t i, j;
    store::Change how;
    std::string ops;
  };

  // list_sync.cpp
  EntryPtr list_in_place(const Json::array_t& arr, const EntryPtr& optr, int level,
                         const store::OpPath& path, std::string& ops);
  EntryPtr list(const Json::array_t& arr, const EntryPtr& optr, int level,
                const store::OpPath& path, std::string& ops);
  bool follows(const Json::array_t& arr, std::size_t s, const Entry& o, std::size_t m,
               bool& untouched) const;
  EntryPtr shifted_in(const Json::array_t& arr, const Entry& o, std::size_t shift, int level,
                      const store::OpPath& path, std::string& ops);
  void list_ops(const Entry& e_ref, const Entry& o, const std::vector<Odd>& odd,
                const store::OpPath& path, std::string& ops);

  // map_sync.cpp
  EntryPtr map(Json::object_t& live_map, const EntryPtr& optr, int level, const store::OpPath& path,
               std::string& ops, bool top);
};

}  // namespace qv
