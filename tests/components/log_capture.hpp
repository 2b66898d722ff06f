#pragma once
// The log lines written since the capture began, in order, as "level source: message".
#include <algorithm>
#include <string>
#include <vector>

#include "base/log.hpp"

namespace qvtest {

class LogCapture {
 public:
  LogCapture() : from_(newest()) {}
  // Lines of `source` (every source when empty).
  std::vector<std::string> lines(const std::string& source = {}) const {
    std::vector<qv::LiveLogEntry> all;
    for (const char* kind : {"system", "error", "activity"})
      for (auto& e : qv::log_book().entries_after(kind, from_)) all.push_back(e);
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.id < b.id; });
    std::vector<std::string> out;
    for (auto& e : all)
      if (source.empty() || e.source == source)
        out.push_back(e.level + " " + e.source + ": " + e.message);
    return out;
  }

 private:
  static std::int64_t newest() {
    std::int64_t n = 0;
    for (const char* kind : {"system", "error", "activity"})
      for (auto& e : qv::log_book().entries_after(kind, 0)) n = std::max(n, e.id);
    return n;
  }
  std::int64_t from_;
};

}  // namespace qvtest
