#pragma once
// The window's texts as Qt strings: an interface text by its key (values filled
// in) and a UTF-8 std::string as a QString. Every gui file takes them from here.
#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>

#include "text/strings.hpp"

namespace qv {

// The interface text of `key` in the current language, each "{name}" of it
// filled from `values`: qtr("sb_rules", {{"n", 3}}).
inline QString qtr(std::string_view key, std::initializer_list<TrArg> values = {}) {
  return QString::fromStdString(tr(key, values));
}

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace qv
