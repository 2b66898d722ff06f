#pragma once
// Who a message to all members reaches: every member's chat id once, blocked
// ids left out. The campaign, the window's dialog, the panel and the WhatsApp
// admin chat all count from this list, so their numbers agree.
#include <cstddef>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace qv {

// The ids in member order; members without an id are skipped.
std::vector<std::string> send_all_recipients(const Json& d);
// How many they are, without copying them.
std::size_t send_all_count(const Json& d);

}  // namespace qv
