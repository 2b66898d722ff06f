#pragma once
// One JSON type everywhere. Objects keep insertion order (documents and answers
// come out in the order their keys were written) and find keys through a hash
// index once they hold more than a few entries: account documents have maps of
// thousands of keys, where a linear search costs microseconds per lookup.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/coverage.hpp"

namespace qv {

// Which entries of one map were reached in a way that may change them, since
// the owner last reset it. Only the account store turns this on (for its
// document's top level and the maps right under it) so a save can reuse the
// text of what nobody touched.
struct JsonMapTouches {
  std::vector<std::string> keys;  // entries reached for writing, in the order first reached
  bool all = false;               // the whole map was replaced: trust nothing
  const void* owner = nullptr;    // the store whose document this map is (root only)
  void touch(std::string_view key) {
    if (keys.size() < 16) {
      for (const auto& k : keys)
        if (k == key) return;
    } else {
      if (seen_.size() < keys.size()) seen_.insert(keys.begin(), keys.end());
      if (!seen_.emplace(key).second) return;
    }
    keys.emplace_back(key);
  }
  bool touched(std::string_view key) const {
    if (all) return true;
    if (!seen_.empty()) return seen_.count(std::string(key)) != 0;
    for (const auto& k : keys)
      if (k == key) return true;
    return false;
  }
  void reset() {
    keys.clear();
    seen_.clear();
    all = false;
  }

 private:
  std::unordered_set<std::string> seen_;  // the same keys, once there are many
};

// The maps reached for writing on this thread while a transaction of the
// account store is open, so its save looks only at the records that changed.
// A map is listed once per generation; entries may outlive their map (they are
// only compared, never followed).
struct JsonChangeLog {
  std::uint64_t generation = 0;
  std::vector<const void*> maps;
};
namespace json_marks {
inline thread_local JsonChangeLog* log = nullptr;
// Above zero while a reader looks at the document: the library's const lookups
// go through the map's non-const ones, which would otherwise count as writes.
inline thread_local int quiet = 0;
}  // namespace json_marks

// Marks nothing while it lives: for code that only reads a live document.
class JsonQuietReads {
 public:
  JsonQuietReads() { ++json_marks::quiet; }
  ~JsonQuietReads() { --json_marks::quiet; }
  JsonQuietReads(const JsonQuietReads&) = delete;
  JsonQuietReads& operator=(const JsonQuietReads&) = delete;
};

// Insertion-ordered map with a hash index, shaped for nlohmann::basic_json's
// ObjectType. The entries live in a deque, so adding a key never moves the
// others: a reference to one member stays valid while keys are added (code
// written against dict-like documents relies on that). Code that changes the
// deque directly (not through the map) gets correct but linear lookups until
// the map's own next change re-indexes it.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class JsonMap : public std::deque<std::pair<const Key, T>, Allocator> {
 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<const Key, T>;
  using Container = std::deque<value_type, Allocator>;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using allocator_type = Allocator;
  using key_compare = std::equal_to<>;
  using reference = value_type&;
  using const_reference = const value_type&;

  template <bool Const>
  class basic_iterator {
    using base_it =
        std::conditional_t<Const, typename Container::const_iterator, typename Container::iterator>;
    using owner_ptr = std::conditional_t<Const, const JsonMap*, JsonMap*>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = JsonMap::value_type;
    using difference_type = JsonMap::difference_type;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;

    basic_iterator() = default;
    basic_iterator(base_it it, owner_ptr owner) : it_(it), owner_(owner) {}
    template <bool C = Const, std::enable_if_t<C, int> = 0>
    basic_iterator(const basic_iterator<false>& other)  // NOLINT: iterator -> const_iterator
        : it_(other.base()), owner_(other.owner()) {}

    reference operator*() const {
      mark();
      return *it_;
    }
    pointer operator->() const {
      mark();
      return &*it_;
    }
    reference operator[](difference_type n) const { return *(*this + n); }

    basic_iterator& operator++() {
      ++it_;
      return *this;
    }
    basic_iterator operator++(int) {
      auto t = *this;
      ++it_;
      return t;
    }
    basic_iterator& operator--() {
      --it_;
      return *this;
    }
    basic_iterator operator--(int) {
      auto t = *this;
      --it_;
      return t;
    }
    basic_iterator& operator+=(difference_type n) {
      it_ += n;
      return *this;
    }
    basic_iterator& operator-=(difference_type n) {
      it_ -= n;
      return *this;
    }
    friend basic_iterator operator+(basic_iterator a, difference_type n) { return a += n; }
    friend basic_iterator operator+(difference_type n, basic_iterator a) { return a += n; }
    friend basic_iterator operator-(basic_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const basic_iterator& a, const basic_iterator& b) {
      return a.it_ - b.it_;
    }
    friend bool operator==(const basic_iterator& a, const basic_iterator& b) {
      return a.it_ == b.it_;
    }
    friend bool operator!=(const basic_iterator& a, const basic_iterator& b) {
      return a.it_ != b.it_;
    }
    friend bool operator<(const basic_iterator& a, const basic_iterator& b) {
      return a.it_ < b.it_;
    }
    friend bool operator>(const basic_iterator& a, const basic_iterator& b) {
      return a.it_ > b.it_;
    }
    friend bool operator<=(const basic_iterator& a, const basic_iterator& b) {
      return a.it_ <= b.it_;
    }
    friend bool operator>=(const basic_iterator& a, const basic_iterator& b) {
      return a.it_ >= b.it_;
    }

    base_it base() const { return it_; }
    owner_ptr owner() const { return owner_; }

   private:
    void mark() const {
      if constexpr (!Const) {
        if (owner_) owner_->note(it_->first);
      }
    }
    base_it it_{};
    owner_ptr owner_ = nullptr;
  };
  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  // A map made while a transaction is open is listed as changed: it may stand
  // where one the store already saved used to be.
  JsonMap() { log_change(); }
  explicit JsonMap(const Allocator& alloc) : Container(alloc) { log_change(); }
  template <class It>
  JsonMap(It first, It last, const Allocator& alloc = Allocator()) : Container(alloc) {
    log_change();
    for (; first != last; ++first)
      emplace(first->first, typename std::remove_cv_t<T>(first->second));
  }
  JsonMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
      : Container(alloc) {
    log_change();
    for (const auto& v : init) emplace(v.first, T(v.second));
  }
  JsonMap(const JsonMap& other)
      : Container(other.items()), slots_(other.slots_), indexed_(other.indexed_) {
    log_change();
  }
  JsonMap(JsonMap&& other) noexcept
      : Container(std::move(other.items())),
        slots_(std::move(other.slots_)),
        indexed_(other.indexed_) {
    log_change();
    other.touch_all();
    other.items().clear();
    other.slots_.clear();
    other.indexed_ = 0;
  }
  JsonMap& operator=(const JsonMap& other) {
    if (this != &other) {
      touch_all();
      items() = other.items();
      slots_ = other.slots_;
      indexed_ = other.indexed_;
    }
    return *this;
  }
  JsonMap& operator=(JsonMap&& other) noexcept {
    if (this != &other) {
      touch_all();
      other.touch_all();
      items() = std::move(other.items());
      slots_ = std::move(other.slots_);
      indexed_ = other.indexed_;
      other.items().clear();
      other.slots_.clear();
      other.indexed_ = 0;
    }
    return *this;
  }
  ~JsonMap() = default;

  // ---- size and iteration ----
  size_type size() const noexcept { return items().size(); }
  bool empty() const noexcept { return items().empty(); }
  size_type max_size() const noexcept { return items().max_size(); }
  void reserve(size_type n) { items().reserve(n); }

  iterator begin() noexcept { return {items().begin(), this}; }
  iterator end() noexcept { return {items().end(), this}; }
  const_iterator begin() const noexcept { return {items().cbegin(), this}; }
  const_iterator end() const noexcept { return {items().cend(), this}; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }

  // ---- lookup ----
  // Non-const lookups do not re-index: nlohmann calls them from const reads too.
  template <class K>
  iterator find(const K& key) {
    auto pos = locate(as_view(key));
    return pos == npos ? end()
                       : iterator(items().begin() + static_cast<difference_type>(pos), this);
  }
  template <class K>
  const_iterator find(const K& key) const {
    auto pos = locate(as_view(key));
    return pos == npos ? end()
                       : const_iterator(items().cbegin() + static_cast<difference_type>(pos), this);
  }
  template <class K>
  size_type count(const K& key) const {
    return locate(as_view(key)) == npos ? 0 : 1;
  }
  template <class K>
  bool contains(const K& key) const {
    return count(key) != 0;
  }
  template <class K>
  T& at(const K& key) {
    auto pos = locate(as_view(key));
    if (pos == npos) throw std::out_of_range("key not found");
    mark(pos);
    return items()[pos].second;
  }
  template <class K>
  const T& at(const K& key) const {
    auto pos = locate(as_view(key));
    if (pos == npos) throw std::out_of_range("key not found");
    return items()[pos].second;
  }
  template <class K>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  template <class K>
  const T& operator[](const K& key) const {
    return at(key);
  }

  // ---- changes ----
  template <class K>
  std::pair<iterator, bool> emplace(K&& key, T&& value) {
    ensure_index();
    std::string_view k = as_view(key);
    auto pos = locate(k);
    if (pos != npos)
      return {iterator(items().begin() + static_cast<difference_type>(pos), this), false};
    note(k);
    items().emplace_back(std::forward<K>(key), std::move(value));
    index_last();
    return {iterator(std::prev(items().end()), this), true};
  }
  template <class K>
  std::pair<iterator, bool> emplace(K&& key, const T& value) {
    return emplace(std::forward<K>(key), T(value));
  }
  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(value.first, std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type& value) {
    return emplace(value.first, T(value.second));
  }
  template <class InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first) insert(*first);
  }

  template <class K, std::enable_if_t<!std::is_convertible_v<const K&, const_iterator>, int> = 0>
  size_type erase(const K& key) {
    auto pos = locate(as_view(key));
    if (pos == npos) return 0;
    erase_range(pos, pos + 1);
    return 1;
  }
  iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }
  iterator erase(iterator pos) {
    return erase(const_iterator(pos), const_iterator(std::next(pos)));
  }
  iterator erase(const_iterator first, const_iterator last) {
    auto a = static_cast<size_type>(first.base() - items().cbegin());
    auto b = static_cast<size_type>(last.base() - items().cbegin());
    erase_range(a, b);
    return iterator(items().begin() + static_cast<difference_type>(a), this);
  }
  iterator erase(iterator first, iterator last) {
    return erase(const_iterator(first), const_iterator(last));
  }
  void clear() noexcept {
    touch_all();
    items().clear();
    slots_.clear();
    indexed_ = 0;
  }
  void swap(JsonMap& other) noexcept {
    touch_all();
    other.touch_all();
    items().swap(other.items());
    slots_.swap(other.slots_);
    std::swap(indexed_, other.indexed_);
  }
  friend void swap(JsonMap& a, JsonMap& b) noexcept { a.swap(b); }

  friend bool operator==(const JsonMap& a, const JsonMap& b) { return a.items() == b.items(); }
  friend bool operator!=(const JsonMap& a, const JsonMap& b) { return !(a == b); }
  friend bool operator<(const JsonMap& a, const JsonMap& b) { return a.items() < b.items(); }

  // ---- write tracking (the account store's document root) ----
  void track_touches(bool on) { touches_ = on ? std::make_unique<JsonMapTouches>() : nullptr; }
  JsonMapTouches* touches() const { return touches_.get(); }
  // The entries in order, without marking anything.
  const Container& entries() const noexcept { return *this; }

 private:
  static constexpr size_type npos = static_cast<size_type>(-1);
  // Small maps are searched in order; larger ones keep an open-addressing index
  // of positions (0 = empty slot, else position + 1).
  static constexpr size_type kIndexFrom = 12;

  template <class K>
  static std::string_view as_view(const K& key) {
    if constexpr (std::is_convertible_v<const K&, std::string_view>) {
      return std::string_view(key);
    } else {
      return std::string_view(key.data(), key.size());
    }
  }
  static std::size_t hash_of(std::string_view k) { return std::hash<std::string_view>{}(k); }

  QV_NO_COVERAGE size_type locate(std::string_view key) const {
    if (slots_.empty() || indexed_ != items().size()) {
      for (size_type i = 0; i < items().size(); ++i)
        if (as_view(items()[i].first) == key) return i;
      return npos;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash_of(key) & mask;; s = (s + 1) & mask) {
      std::uint32_t v = slots_[s];
      if (v == 0) return npos;
      if (as_view(items()[v - 1].first) == key) return v - 1;
    }
  }
  QV_NO_COVERAGE void place(size_type pos) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hash_of(as_view(items()[pos].first)) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(pos + 1);
  }
  void rebuild_index() {
    slots_.clear();
    indexed_ = items().size();
    if (items().size() < kIndexFrom) return;
    std::size_t cap = 16;
    while (cap < items().size() * 2) cap <<= 1;
    slots_.assign(cap, 0);
    for (size_type i = 0; i < items().size(); ++i) place(i);
  }
  // After one entry was appended.
  void index_last() {
    if (items().size() < kIndexFrom) {
      indexed_ = items().size();
      slots_.clear();
    } else if (slots_.empty() || indexed_ + 1 != items().size() ||
               items().size() * 2 > slots_.size()) {
      rebuild_index();
    } else {
      place(items().size() - 1);
      indexed_ = items().size();
    }
  }
  // Re-indexes when the vector was changed behind the map's back.
  void ensure_index() {
    if (indexed_ != items().size()) rebuild_index();
  }
  void erase_range(size_type a, size_type b) {
    if (a >= b) return;
    for (size_type i = a; i < b; ++i) note(as_view(items()[i].first));
    // The key is const, so entries are rebuilt in place rather than assigned.
    const size_type n = b - a;
    for (size_type i = a; i + n < items().size(); ++i) {
      items()[i].~value_type();
      new (&items()[i]) value_type(std::move(items()[i + n]));
    }
    for (size_type i = 0; i < n; ++i) items().pop_back();
    rebuild_index();
  }
  void mark(size_type pos) { note(as_view(items()[pos].first)); }
  void touch_all() {
    if (json_marks::quiet) return;
    if (touches_) touches_->all = true;
    log_change();
  }
  // A change (or a reference that allows one) to the entry `key`.
  void note(std::string_view key) const {
    if (json_marks::quiet) return;
    if (touches_) touches_->touch(key);
    log_change();
  }
  void log_change() const {
    JsonChangeLog* log = json_marks::log;
    if (log && logged_ != log->generation) {
      logged_ = log->generation;
      log->maps.push_back(this);
    }
  }

  Container& items() noexcept { return *this; }
  const Container& items() const noexcept { return *this; }

  std::vector<std::uint32_t> slots_;
  size_type indexed_ = 0;  // entries the index covers
  std::unique_ptr<JsonMapTouches> touches_;
  mutable std::uint64_t logged_ = 0;  // generation of the change log that lists this map
};

using Json = nlohmann::basic_json<JsonMap>;

// ---- writing ------------------------------------------------------------------

// Appends `v` as JSON: pretty with `indent` blanks per level (negative: compact
// with ", " and ": " separators), characters outside ASCII as they are (with
// `ascii`: as \uXXXX escapes), invalid UTF-8 replaced by U+FFFD, NaN and
// infinities as null. `level` is the nesting level of `v` itself (lines inside
// it are indented one level more). Throws std::runtime_error past `max_depth`
// levels instead of overflowing the stack.
void write_json(std::string& out, const Json& v, int indent = 4, int level = 0,
                int max_depth = 1000, bool ascii = false);
std::string to_json_text(const Json& v, int indent = 4, bool ascii = false);

// Appends the inside of the JSON string literal of `s` (no quotation marks), as
// write_json writes it: quotation mark, backslash and control characters
// escaped (\n \r \t \b \f, else \u00XX), invalid UTF-8 as U+FFFD; with `ascii`
// every character past U+007F as \uXXXX with lower-case hexadecimal digits (two
// UTF-16 surrogates past U+FFFF).
void append_json_string_inside(std::string& out, std::string_view s, bool ascii = false);

// Deepest nesting of arrays and objects in JSON text, brackets inside strings
// skipped: a cheap check before parsing text from outside, since copying,
// writing and destroying a value recurse once per level.
int json_nesting_depth(std::string_view text);

// The shortest text that reads back as `d`, laid out like Python's repr:
// "2.5", "100.0", "1e+16", "1e-05".
std::string float_text(double d);

}  // namespace qv
