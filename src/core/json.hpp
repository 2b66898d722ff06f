#pragma once
// One JSON type everywhere. Objects keep insertion order: documents and answers
// come out in the order their keys were written.
#include <nlohmann/json.hpp>

namespace qv {
using Json = nlohmann::ordered_json;
}  // namespace qv
