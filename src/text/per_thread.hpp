#pragma once
// What a matcher derives from a rule's text, worked out once per thread: the
// same texts come with every message.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv {

struct TextHash {
  using is_transparent = void;  // found by string_view, no copy
  std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

// make(text) for `text`, from this thread's cache of each call site's results;
// the reference is valid until the next call from that site.
template <class T, class Make>
const T& per_thread(std::string_view text, Make&& make) {
  using Map = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
  // The rules' texts stay where they are between messages: a text met again at
  // the same address is found by that address (checked against the text) before
  // its whole text is hashed.
  struct Seen {
    const char* at = nullptr;
    const typename Map::value_type* entry = nullptr;
  };
  static constexpr std::size_t kSeen = 4096;
  thread_local Map cache;
  thread_local std::unique_ptr<std::array<Seen, kSeen>> seen(new std::array<Seen, kSeen>{});
  // An empty text may have no address at all: it is looked up by its text.
  Seen* s =
      text.empty()
          ? nullptr
          : &(*seen)[(reinterpret_cast<std::uintptr_t>(text.data()) * 0x9E3779B97F4A7C15ull) >> 52];
  if (s && s->entry && s->at == text.data() && s->entry->first.size() == text.size() &&
      std::memcmp(s->entry->first.data(), text.data(), text.size()) == 0)
    return s->entry->second;
  auto it = cache.find(text);
  if (it == cache.end()) {
    if (cache.size() >= 4096) {  // rules edited over a long run
      cache.clear();
      seen->fill(Seen{});
    }
    it = cache.emplace(std::string(text), make(text)).first;
  }
  if (s) *s = Seen{text.data(), &*it};
  return it->second;
}

}  // namespace qv
