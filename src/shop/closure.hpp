#pragma once
// A temporary closure (holiday, repair) that silences the bot on the chosen
// channels for a stretch of time without touching the opening hours, and the
// notice the website chat shows while it is closed.
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "base/json.hpp"

namespace qv {

struct ClosureInfo {
  std::optional<LocalDateTime> from;  // start in the closure's zone; none = at once
  std::optional<LocalDateTime> to;    // end (ended from this minute on); none = until off
  std::string tz;                     // "", "auto" or a code of TIME_ZONES
  std::string state = "off";          // "off", "waiting", "active" or "ended"
};

// "2026-10-27T09:00" or "2026-10-27 09:00" (blanks around allowed) as a wall-clock
// time; none for any other form or a time that does not exist.
std::optional<LocalDateTime> parse_closure_datetime(const Json& v);

// The closure settings of the account and their state on the closure zone's clock
// now. Computed afresh on every call; nothing is stored.
ClosureInfo closure_info(const Json& d);

// "27/10/2026 9:00 AM", or "" without a start.
std::string closure_from_text(const ClosureInfo& info);
// The end in the same form, or tr("closure_soon") without an end.
std::string closure_until_text(const ClosureInfo& info);

// What the website chat shows while it is closed: the closure message when the
// closure is active for the website, else the filled shop_closed_msg while the
// website timing is on and closed, else "".
std::string web_closed_text(const Json& d);

}  // namespace qv
