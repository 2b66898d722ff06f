#include "shop/closure.hpp"

#include <chrono>

#include "base/regex.hpp"
#include "base/template_fill.hpp"
#include "base/timezones.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "shop/hours.hpp"
#include "shop/records.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

std::string when_text(LocalDateTime t) {
  return format_datetime(t, "%d/%m/%Y") + " " + hm12(hm_of(t));
}

}  // namespace

std::optional<LocalDateTime> parse_closure_datetime(const Json& v) {
  static const Regex& re = Regex::cached(R"((\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}))");
  auto m = re.full_match(trim(text_or_empty(v)));
  if (!m) return std::nullopt;
  int y = digit_number(m->group(1)), mo = digit_number(m->group(2)), dd = digit_number(m->group(3));
  int hh = digit_number(m->group(4)), mi = digit_number(m->group(5));
  std::chrono::year_month_day ymd{std::chrono::year(y),
                                  std::chrono::month(static_cast<unsigned>(mo)),
                                  std::chrono::day(static_cast<unsigned>(dd))};
  if (y < 1 || !ymd.ok() || hh > 23 || mi > 59) return std::nullopt;
  return make_local(y, mo, dd, hh, mi);
}

ClosureInfo closure_info(const Json& d) {
  ClosureInfo info;
  std::string tz = text_or_empty(setting(d, "closure_tz"));
  info.tz = (tz.empty() || is_time_zone_code(tz)) ? tz : std::string();
  info.from = parse_closure_datetime(setting(d, "closure_from"));
  info.to = parse_closure_datetime(setting(d, "closure_to"));
  if (!truthy(setting(d, "closure_on"))) return info;
  LocalDateTime now = clock_in_zone(info.tz);
  // The end is tested first: an end before the start never lets it be active.
  if (info.to && now >= *info.to)
    info.state = "ended";
  else if (info.from && now < *info.from)
    info.state = "waiting";
  else
    info.state = "active";
  return info;
}

std::string closure_from_text(const ClosureInfo& info) {
  return info.from ? when_text(*info.from) : std::string();
}

std::string closure_until_text(const ClosureInfo& info) {
  return info.to ? when_text(*info.to) : tr("closure_soon");
}

std::string web_closed_text(const Json& d) {
  ClosureInfo cl = closure_info(d);
  if (cl.state == "active" && truthy(setting(d, "closure_web")))
    return fill(text_of(setting(d, "closure_msg")), {{"until", closure_until_text(cl)}});
  HoursGroup h = settings_hours(d, "web_hours");
  if (!h.on || hours_open(h)) return {};
  return hours_fill(text_of(setting(d, "shop_closed_msg")), h);
}

}  // namespace qv
