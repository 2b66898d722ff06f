#pragma once
// add_log: one entry in the live ring of its kind and one line in its rotating file.
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace qv {

// kind: "activity", "error", "system", or empty to let add_log choose.
void add_log(std::string_view source, std::string_view message, std::string_view level = "info",
             std::string_view kind = {});

// The user-visible activity feed.
void log_activity(std::string_view message);

}  // namespace qv
