#pragma once
// How every table shows the delivery status of an outgoing message: a mark, the
// label in the interface language and a tone.
#include <map>
#include <string>
#include <utility>

#include "base/json.hpp"

namespace qv {

struct StatusLook {
  std::string key, tone, mark;
};

// Status word -> its look; words outside it show as queued.
extern const std::map<std::string, StatusLook, std::less<>> STATUS_VIEW;

// (mark + two blanks + label, tone) of a stored status (missing or empty: queued).
std::pair<std::string, std::string> status_cell(const Json& status);

}  // namespace qv
