#pragma once
// An opening-hours group (order, WhatsApp or website timing, or a rule's own
// order timing) as stored: five keys <prefix>_on/_from/_to/_days/_tz, read into
// a normalised HoursGroup. Judging the hours on a clock is the shop's part.
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// One group in normalised form.
struct HoursGroup {
  bool on = false;
  std::string from = "09:00";    // "HH:MM", opening (inclusive)
  std::string to = "22:00";      // "HH:MM", closing (exclusive); before `from` runs past midnight
  std::string days = "0123456";  // distinct digits 0 (Mon) .. 6 (Sun), ascending, never empty
  std::string tz;                // "", "auto" or a code of TIME_ZONES

  Json to_json() const;  // {on, from, to, days, tz}
  bool operator==(const HoursGroup&) const = default;
};

// A stored time as "HH:MM" ("7:05" -> "07:05"), or `def` when it is no valid time.
std::string normalize_hour_minute(const Json& v, std::string_view def);

// The group `prefix` of `src` (settings, a settings form or a rule; null counts
// as empty), every malformed value replaced by its default.
HoursGroup hours_clean(const Json& src, std::string_view prefix);
// The five stored keys of a group.
Json hours_values(const HoursGroup& h, std::string_view prefix);

}  // namespace qv
