#pragma once
// Opening hours: three groups of settings (order, WhatsApp and website timing),
// each stored as five keys (<kind>_on/_from/_to/_days/_tz) and read into a
// normalised HoursGroup that is judged on the wall clock of its zone. A rule may
// carry its own order timing under the same keys.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/json.hpp"
#include "records/hours_group.hpp"

namespace qv {

inline constexpr std::array<std::string_view, 3> HOURS_KINDS{"order_hours", "wa_hours",
                                                             "web_hours"};
inline constexpr std::array<std::string_view, 5> HOURS_PARTS{"_on", "_from", "_to", "_days", "_tz"};

// HoursGroup, normalize_hour_minute, hours_clean and hours_values are in records/hours_group.hpp,
// shared with the rule records.

// The account's stored group (missing keys from DEFAULT_SETTINGS).
HoursGroup settings_hours(const Json& d, std::string_view prefix);
// The order timing of a rule: its own when it has it switched on, else the shop's.
HoursGroup order_hours_for(const Json& d, const Json& faq);

// The clock in a zone: "" the business zone, "auto" the machine's clock, a
// "+HH:MM"/"-HH:MM" offset UTC plus that offset, anything else the business zone.
LocalDateTime clock_in_zone(std::string_view tz);
LocalDateTime hours_now(const HoursGroup& h);

// Minutes since midnight of an exact "HH:MM".
int hour_minute_to_minutes(std::string_view hm);
// Whether the timing is open at `now` (default: now in its zone).
bool hours_open(const HoursGroup& h, std::optional<LocalDateTime> now = std::nullopt);
// "17:05" -> "5:05 PM".
std::string hm12(std::string_view hm);
// "01234" -> "Mon - Fri"; seven days -> "every day".
std::string hours_days_text(std::string_view days);
// "9:00 AM - 10:00 PM (every day)" or "24 hours (Mon - Fri)".
std::string hours_text(const HoursGroup& h);
// When the timing opens next ("tomorrow 9:00 AM", "Fri 5:00 PM"), within eight
// days from today; hours_text when no day qualifies.
std::string hours_next_text(const HoursGroup& h, std::optional<LocalDateTime> now = std::nullopt);
// The status line of the settings page and the admin panel.
std::string hours_status(const HoursGroup& h);
// The template with {hours} {next} {days} {from} {to} filled from `h`.
std::string hours_fill(std::string_view tmpl, const HoursGroup& h);

// Shared by the hours and the closure texts.
int minutes_of_day(LocalDateTime t);
std::string hm_of(LocalDateTime t);  // "%H:%M"
std::string day_name(int weekday);   // tr("day_N")

}  // namespace qv
