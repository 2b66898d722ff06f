#pragma once
// Test helper: a text replacement done the plain way, for checking the one-pass
// versions of the word steps against the steps as written.
#include <string>
#include <string_view>

namespace qvtest {

// Every `from` replaced by `to`, left to right, without overlaps.
inline std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, from.size()) == from) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace qvtest
