#include "shop/hours.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::minutes;

std::string two(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

HoursGroup settings_hours(const Json& d, std::string_view prefix) {
  Json src = Json::object();
  for (std::string_view part : HOURS_PARTS) {
    std::string key = std::string(prefix) + std::string(part);
    src[key] = setting(d, key);
  }
  return hours_clean(src, prefix);
}

HoursGroup order_hours_for(const Json& d, const Json& faq) {
  if (faq.is_object() && truthy(member_or_null(faq, "order_hours_on")))
    return hours_clean(faq, "order_hours");
  return settings_hours(d, "order_hours");
}

LocalDateTime clock_in_zone(std::string_view tz) {
  if (tz == "auto") return machine_now();
  if (auto off = parse_utc_offset(tz)) return utc_now() + *off;
  return now_local();
}

LocalDateTime hours_now(const HoursGroup& h) { return clock_in_zone(h.tz); }

int minutes_of_day(LocalDateTime t) {
  auto since = t - floor<days>(t);
  return static_cast<int>(floor<minutes>(since).count());
}

std::string hm_of(LocalDateTime t) {
  int m = minutes_of_day(t);
  return two(m / 60) + ":" + two(m % 60);
}

std::string day_name(int weekday) { return tr("day_" + std::to_string(weekday)); }

int hour_minute_to_minutes(std::string_view hm) {
  if (hm.size() < 4) return 0;
  int hh = (hm[0] - '0') * 10 + (hm[1] - '0');
  int mm = 0;
  for (char c : hm.substr(3)) mm = mm * 10 + (c - '0');
  return hh * 60 + mm;
}

bool hours_open(const HoursGroup& h, std::optional<LocalDateTime> now) {
  if (!h.on) return true;
  LocalDateTime n = now ? *now : hours_now(h);
  int t = minutes_of_day(n);
  int wd = weekday_of(n);
  int a = hour_minute_to_minutes(h.from), b = hour_minute_to_minutes(h.to);
  auto listed = [&](int day) {
    return h.days.find(static_cast<char>('0' + day)) != std::string::npos;
  };
  if (a == b) return listed(wd);
  if (a < b) return listed(wd) && a <= t && t < b;
  // The part after midnight belongs to the day on which the range started.
  return (listed(wd) && t >= a) || (listed((wd + 6) % 7) && t < b);
}

std::string hm12(std::string_view hm) {
  int mins = hour_minute_to_minutes(hm);
  int hh = mins / 60, mm = mins % 60;
  int h12 = hh % 12 == 0 ? 12 : hh % 12;
  return std::to_string(h12) + ":" + two(mm) + (hh < 12 ? " AM" : " PM");
}

std::string hours_days_text(std::string_view days) {
  if (char_count(days) == 7) return tr("hours_every_day");
  std::vector<int> nums;
  for (char c : days)
    if (c >= '0' && c <= '6') nums.push_back(c - '0');
  std::sort(nums.begin(), nums.end());
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < nums.size()) {
    std::size_t j = i;
    while (j + 1 < nums.size() && nums[j + 1] == nums[j] + 1) ++j;
    std::size_t len = j - i + 1;
    if (len == 1)
      pieces.push_back(day_name(nums[i]));
    else if (len == 2)
      pieces.push_back(day_name(nums[i]) + ", " + day_name(nums[j]));
    else
      pieces.push_back(day_name(nums[i]) + " - " + day_name(nums[j]));
    i = j + 1;
  }
  std::string out;
  for (const auto& p : pieces) out += (out.empty() ? "" : ", ") + p;
  return out;
}

std::string hours_text(const HoursGroup& h) {
  std::string span = h.from == h.to ? tr("hours_all_day") : hm12(h.from) + " - " + hm12(h.to);
  return span + " (" + hours_days_text(h.days) + ")";
}

std::string hours_next_text(const HoursGroup& h, std::optional<LocalDateTime> now) {
  LocalDateTime n = now ? *now : hours_now(h);
  int a = hour_minute_to_minutes(h.from);
  for (int add = 0; add <= 7; ++add) {
    LocalDateTime day = n + days(add);
    int wd = weekday_of(day);
    if (h.days.find(static_cast<char>('0' + wd)) == std::string::npos) continue;
    LocalDateTime start = floor<days>(day);
    // A whole-day timing opens at midnight on the days after today.
    if (!(h.from == h.to && add > 0)) start += minutes(a);
    if (start <= n) continue;
    std::string label = add == 0   ? tr("hours_today")
                        : add == 1 ? tr("hours_tomorrow")
                                   : day_name(wd);
    return label + " " + hm12(hm_of(start));
  }
  return hours_text(h);
}

std::string hours_status(const HoursGroup& h) {
  LocalDateTime now = hours_now(h);
  std::string t = day_name(weekday_of(now)) + " " + hm12(hm_of(now));
  if (!h.on) return tr("hours_now_off", {{"t", t}});
  return tr(hours_open(h, now) ? "hours_now_open" : "hours_now_closed", {{"t", t}});
}

std::string hours_fill(std::string_view tmpl, const HoursGroup& h) {
  return fill(tmpl, {{"hours", hours_text(h)},
                     {"next", hours_next_text(h)},
                     {"days", hours_days_text(h.days)},
                     {"from", hm12(h.from)},
                     {"to", hm12(h.to)}});
}

}  // namespace qv
