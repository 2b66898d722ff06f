#include "core/log.hpp"

#include <cstdio>

namespace qv {

// Placeholder until the log files and live rings land: errors to stderr.
void add_log(std::string_view source, std::string_view message, std::string_view level,
             std::string_view kind) {
  if (level == "error" || level == "warn")
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(source.size()), source.data(),
                 static_cast<int>(message.size()), message.data());
}

void log_activity(std::string_view message) { add_log("activity", message, "info", "activity"); }

}  // namespace qv
