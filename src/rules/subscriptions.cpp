/*
 * Decides from a member's stored end whether paid rules may be answered, what the menus show and
 * when leftover credits are zeroed. Ends are whole epoch seconds while the present is read in
 * milliseconds, so ended rounds the present down before comparing, and an end of 0 stands for no
 * subscription. sub_sweep asks sub_zero_from_ms whether a member is due and records the handled
 * end in the member, which makes a second sweep of the same end do nothing. Typed days come in
 * through parse_sub_day and go out through fmt_day, both in the business zone.
 */
#include "rules/subscriptions.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

#include "base/clock.hpp"
#include "base/regex.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "store/members.hpp"

namespace qv {

namespace {

using namespace std::chrono;

// Far outside every writable day, yet safe for millisecond arithmetic.
constexpr std::int64_t kFarSeconds = 100'000'000'000'000;  // ~3 million years
// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC.
constexpr std::int64_t kFirstSecond = -62135596800;
constexpr std::int64_t kLastSecond = 253402300799;
// More than any zone offset the clock accepts ("+99:99" is 100 h 39 min).
constexpr std::int64_t kZoneMargin = 5 * DAY_SECONDS;

std::int64_t now_millis() { return clock_now().time_since_epoch().count(); }

// C++ division cuts toward zero, which would put -1 ms into second 0; the correction gives -1, so
// moments before the epoch fall into the second they belong to.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Whether the end `until` (whole seconds) is at or before now (with its fraction).
bool ended(std::int64_t until, std::int64_t now_ms) { return until <= floor_div(now_ms, 1000); }

std::int64_t until_of(const Json& u) {
  auto it = u.find("sub_until");
  return it == u.end() ? 0 : stored_int(*it);
}

LocalDateTime business_day_time(std::int64_t ts) {
  return local_in_zone(SysTime(seconds(ts)), business_utc_offset());
}

int year_of(LocalDateTime dt) { return static_cast<int>(year_month_day(floor<days>(dt)).year()); }

std::string trimmed_fill(const Json& tmpl, std::initializer_list<FillArg> values) {
  return trim_unicode(fill(text_of(tmpl), values));
}

}  // namespace

bool subs_on(const Json& d) { return truthy(setting(d, "subs_enabled")); }

std::int64_t member_sub_until(const Json& d, std::string_view jid) {
  const Json* m = member_of(d, jid);
  return m ? until_of(*m) : 0;
}

bool sub_active(const Json& d, std::string_view jid) {
  std::int64_t until = member_sub_until(d, jid);
  return until != 0 && !ended(until, now_millis());
}

// Adding a day less one second before the floor division rounds up: 1 second left gives 86400 /
// 86400 = 1 day, 86400 seconds give 1 and 86401 give 2. A past end comes out as 0 or less, and max
// turns that into 0.
std::int64_t sub_days_left(std::int64_t until) {
  // A stored end can be any 64-bit number; limited to 1e14 it becomes 1e17 milliseconds, well
  // inside the range of the type.
  std::int64_t u = std::clamp(until, -kFarSeconds, kFarSeconds);
  std::int64_t left_ms = u * 1000 - now_millis() + (DAY_SECONDS - 1) * 1000;
  return std::max<std::int64_t>(0, floor_div(left_ms, DAY_SECONDS * 1000));
}

bool sub_end_writable(std::int64_t ts) {
  if (ts < kFirstSecond - kZoneMargin || ts > kLastSecond + kZoneMargin) return false;
  int y = year_of(business_day_time(ts));
  return y >= 1 && y <= 9999;
}

std::string fmt_day(std::int64_t ts) {
  // A stored end from a damaged document is shown as the nearest day we can write.
  if (!sub_end_writable(ts)) ts = ts < 0 ? kFirstSecond + kZoneMargin : kLastSecond - kZoneMargin;
  return format_datetime(business_day_time(ts), "%d/%m/%Y");
}

std::int64_t new_member_sub(const Json& d) {
  std::int64_t days = clamp_int(setting(d, "subs_start_days"), 0, 0, SUB_MAX_START_DAYS);
  if (!subs_on(d) || days == 0) return 0;
  return floor_div(now_millis(), 1000) + days * DAY_SECONDS;
}

std::int64_t sub_zero_from_ms(const Json& member) {
  using Lim = std::numeric_limits<std::int64_t>;
  if (!member.is_object()) return Lim::max();
  const std::int64_t until = until_of(member);
  // A larger end would overflow when multiplied by 1000 below, so it counts as never due, just
  // like the 0 of a member without a subscription.
  if (until == 0 || until > Lim::max() / 1000) return Lim::max();
  const Json& zeroed = member_or_null(member, "sub_zeroed");
  if (!zeroed.is_null() && stored_int(zeroed) == until) return Lim::max();
  // As ended(): from the first millisecond of the end's second.
  return until < Lim::min() / 1000 ? Lim::min() : until * 1000;
}

bool sub_sweep_on(const Json& d) { return subs_on(d) && truthy(setting(d, "subs_zero_credits")); }

void sub_sweep_of(Json& d, const std::vector<std::string>& jids) {
  if (jids.empty() || !sub_sweep_on(d)) return;
  ensure_credit_log(d);  // before holding a member reference (see credits.hpp)
  for (const auto& jid : jids)
    if (Json* m = member_of(d, jid)) sub_sweep(d, m);
}

void sub_sweep(Json& d, Json* m) {
  if (!sub_sweep_on(d)) return;
  std::int64_t now_ms = now_millis();
  auto handle = [&](Json& u) {
    if (now_ms < sub_zero_from_ms(std::as_const(u))) return;
    const std::int64_t until = until_of(std::as_const(u));
    // The mark is written even when there are no credits to take, so credits given after the end
    // has passed are kept. Storing the end itself instead of a flag re-arms the sweep when a new
    // end is set. The credits are looked up after this write, as adding a key can move the
    // record's other values.
    u["sub_zeroed"] = until;
    auto c = u.find("credits");
    std::int64_t credits = c == u.end() ? 0 : stored_int(*c);
    if (credits > 0) credit_change_member(d, u, -credits, "subscription ended " + fmt_day(until));
  };
  if (m) {
    handle(*m);
    return;
  }
  auto users = d.find("registered_users");
  if (users == d.end() || !users->is_array() || users->empty()) return;
  // Adding the log to `d` during the walk would move every value of `d` (its
  // map copies them when it grows), so it is made before the walk holds references.
  ensure_credit_log(d);
  for (Json& u : d["registered_users"]) handle(u);
}

std::string credit_line(const Json& d, std::string_view jid) {
  if (jid.empty() || !member_of(d, jid)) return {};
  std::string lines;
  auto add = [&](std::string line) {
    if (line.empty()) return;
    if (!lines.empty()) lines += "\n";
    lines += line;
  };
  if (credits_on(d)) {
    add(trimmed_fill(setting(d, "credit_menu_style"),
                     {{"label", credit_label(d)}, {"credits", member_credits(d, jid)}}));
  }
  if (subs_on(d)) {
    std::int64_t until = member_sub_until(d, jid);
    if (until != 0 && !ended(until, now_millis())) {
      add(trimmed_fill(setting(d, "subs_menu_style"),
                       {{"date", fmt_day(until)}, {"days", sub_days_left(until)}}));
    } else {
      add(trimmed_fill(setting(d, "subs_expired_style"),
                       {{"date", until ? fmt_day(until) : "-"}, {"days", 0}}));
    }
  }
  return lines;
}

std::optional<std::string> subs_block(const Json& d, std::string_view jid, const Json* faq) {
  if (!faq || !faq->is_object() || !truthy(faq->value("credit_on", Json())) || !subs_on(d))
    return std::nullopt;
  if (sub_active(d, jid)) return std::nullopt;
  std::int64_t until = member_sub_until(d, jid);
  return fill(text_of(setting(d, "subs_expired_msg")), {{"date", until ? fmt_day(until) : "-"}});
}

std::optional<std::int64_t> parse_sub_day(std::string_view date_text) {
  static const Regex& day_re = Regex::cached(R"(\s*(\d{4})-(\d{1,2})-(\d{1,2})\s*)");
  auto m = day_re.full_match(date_text);
  if (!m) return std::nullopt;
  auto y = parse_whole_number(m->group(1));
  auto mo = parse_whole_number(m->group(2));
  auto dd = parse_whole_number(m->group(3));
  if (!y || !mo || !dd) return std::nullopt;
  year_month_day ymd{year(static_cast<int>(*y)), month(static_cast<unsigned>(*mo)),
                     std::chrono::day(static_cast<unsigned>(*dd))};
  if (*y < 1 || !ymd.ok()) return std::nullopt;

  std::int64_t end = 0;
  if (auto offset = business_utc_offset()) {
    // The offset is how far the zone is ahead of UTC, so it is subtracted: at +05:00 the day ends
    // at 18:59:59 UTC.
    auto moment = sys_days(ymd) + hours(23) + minutes(59) + seconds(59) - *offset;
    end = duration_cast<seconds>(moment.time_since_epoch()).count();
  } else {
    std::tm tm{};
    tm.tm_year = static_cast<int>(*y) - 1900;
    tm.tm_mon = static_cast<int>(*mo) - 1;
    tm.tm_mday = static_cast<int>(*dd);
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 59;
    tm.tm_isdst = -1;  // the machine decides whether daylight saving applies
    std::time_t t = std::mktime(&tm);
    // mktime reports failure as -1, which is also the true value of 1969-12-31 23:59:59 UTC; the
    // year test (69 counts from 1900) lets that one day through.
    if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69) return std::nullopt;
    end = static_cast<std::int64_t>(t);
  }
  if (!sub_end_writable(end)) return std::nullopt;
  return end;
}

}  // namespace qv
