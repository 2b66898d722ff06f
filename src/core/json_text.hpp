#pragma once
// JSON on one line with ", " and ": " separators (the form several files and
// answers use), optionally with non-ASCII written as \u escapes.
#include <string>

#include "core/json.hpp"

namespace qv {

std::string dump_spaced(const Json& v, bool ensure_ascii = false);

}  // namespace qv
