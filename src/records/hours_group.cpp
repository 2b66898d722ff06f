/*
 * Turns loosely typed stored values into an HoursGroup whose fields are all in range, and writes
 * such a group back as JSON. hours_clean reads the prefixed keys and passes both times through
 * normalize_hour_minute; hours_values writes the same keys, while to_json uses names without a
 * prefix. Bad input never fails, it falls back field by field.
 */
#include "records/hours_group.hpp"

#include <cstdio>

#include "base/regex.hpp"
#include "base/timezones.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"

namespace qv {

namespace {

constexpr std::string_view kAllDays = "0123456";

}  // namespace

Json HoursGroup::to_json() const {
  return Json{{"on", on}, {"from", from}, {"to", to}, {"days", days}, {"tz", tz}};
}

std::string normalize_hour_minute(const Json& v, std::string_view def) {
  if (v.is_string()) {
    // The usual "H:MM" or "HH:MM" in ASCII digits, read without the expression
    // (a settings save reads several of them on every save).
    const std::string& t = v.get_ref<const std::string&>();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The colon's place also tells the hour's width: "7:05" gives 1, "19:30" gives 2. Any other
    // length gives 0 and goes to the pattern below. colon + 2 is then the last index, so no read
    // passes the end.
    const std::size_t colon = t.size() == 4 ? 1 : t.size() == 5 ? 2 : 0;
    if (colon && t[colon] == ':' && digit(t[0]) && digit(t[colon - 1]) && digit(t[colon + 1]) &&
        digit(t[colon + 2])) {
      const int hh = colon == 1 ? t[0] - '0' : (t[0] - '0') * 10 + (t[1] - '0');
      const int mm = (t[colon + 1] - '0') * 10 + (t[colon + 2] - '0');
      if (hh > 23 || mm > 59) return std::string(def);
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02d:%02d", hh, mm);
      return buf;
    }
  }
  // Reached by values that are not text and by text of another shape, such as " 7:05 " with blanks
  // around it.
  static const Regex& re = Regex::cached(R"((\d{1,2}):(\d{2}))");
  auto m = re.full_match(trim(text_or_empty(v)));
  if (!m) return std::string(def);
  auto hh = parse_whole_number(m->group(1)).value_or(0);
  auto mm = parse_whole_number(m->group(2)).value_or(0);
  if (hh > 23 || mm > 59) return std::string(def);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(hh), static_cast<int>(mm));
  return buf;
}

HoursGroup hours_clean(const Json& src, std::string_view prefix) {
  const std::string p(prefix);
  HoursGroup h;
  const Json& days_v = member_or_null(src, p + "_days");
  std::string raw = days_v.is_null() ? std::string(kAllDays) : text_of(days_v);
  std::string days;
  // Walking kAllDays instead of the stored text sorts the days and drops repeats and stray
  // characters: "6,1,1" becomes "16". Text without a valid digit, even an empty one, means every
  // day.
  for (char c : kAllDays)
    if (raw.find(c) != std::string::npos) days += c;
  h.days = days.empty() ? std::string(kAllDays) : days;

  std::string tz = text_or_empty(member_or_null(src, p + "_tz"));
  h.tz = (tz.empty() || is_time_zone_code(tz)) ? tz : std::string();
  h.on = truthy(member_or_null(src, p + "_on"));
  // The two times are cleaned separately and not compared, since an opening later than the closing
  // is a valid overnight span.
  h.from = normalize_hour_minute(member_or_null(src, p + "_from"), "09:00");
  h.to = normalize_hour_minute(member_or_null(src, p + "_to"), "22:00");
  return h;
}

Json hours_values(const HoursGroup& h, std::string_view prefix) {
  const std::string p(prefix);
  return Json{{p + "_on", h.on},
              {p + "_from", h.from},
              {p + "_to", h.to},
              {p + "_days", h.days},
              {p + "_tz", h.tz}};
}

}  // namespace qv
