#pragma once
// What a matcher derives from a rule's text, worked out once per thread: the
// same texts come with every message.
#include <cstddef>
#include <functional>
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
  thread_local std::unordered_map<std::string, T, TextHash, std::equal_to<>> cache;
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  if (cache.size() >= 4096) cache.clear();  // rules edited over a long run
  return cache.emplace(std::string(text), make(text)).first->second;
}

}  // namespace qv
