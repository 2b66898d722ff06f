#pragma once
// The business time-zone choices: "auto" (the machine's clock) and fixed UTC
// offsets. No daylight-saving rules: summer and winter are separate rows.
#include <array>
#include <string_view>

namespace qv {

struct TimeZoneChoice {
  std::string_view code;
  std::string_view label;
};

inline constexpr std::array<TimeZoneChoice, 18> TIME_ZONES{{
    {"auto", "Auto (computer clock)"},
    {"+05:00", "Pakistan (PKT, UTC+05:00)"},
    {"+05:30", "India (IST, UTC+05:30)"},
    {"+04:00", "UAE / Oman (UTC+04:00)"},
    {"+03:00", "Saudi Arabia / Qatar / Kuwait (UTC+03:00)"},
    {"+06:00", "Bangladesh (UTC+06:00)"},
    {"+04:30", "Afghanistan (UTC+04:30)"},
    {"+05:45", "Nepal (UTC+05:45)"},
    {"+00:00", "United Kingdom - winter (UTC+00:00)"},
    {"+01:00", "UK summer / Central Europe winter (UTC+01:00)"},
    {"+02:00", "Central Europe summer / Egypt (UTC+02:00)"},
    {"+08:00", "Malaysia / Singapore / China (UTC+08:00)"},
    {"+09:00", "Japan / Korea (UTC+09:00)"},
    {"+10:00", "Australia East (UTC+10:00)"},
    {"-05:00", "USA / Canada East (UTC-05:00)"},
    {"-06:00", "USA Central (UTC-06:00)"},
    {"-07:00", "USA Mountain (UTC-07:00)"},
    {"-08:00", "USA / Canada West (UTC-08:00)"},
}};

// The entry with this code, or nullptr.
constexpr const TimeZoneChoice* find_time_zone(std::string_view code) {
  for (const auto& z : TIME_ZONES)
    if (z.code == code) return &z;
  return nullptr;
}

constexpr bool is_time_zone_code(std::string_view code) { return find_time_zone(code) != nullptr; }

}  // namespace qv
