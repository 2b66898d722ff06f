#include "base/clock.hpp"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/timezones.hpp"

namespace qv {

namespace chr = std::chrono;

namespace {

// The clock: the system clock unless a source is installed. The flag keeps the
// usual path free of the lock.
std::atomic<bool> g_clock_replaced{false};
std::mutex g_clock_mu;
std::shared_ptr<const std::function<SysTime()>> g_clock_source;

std::mutex g_zone_mu;
std::shared_ptr<const std::function<std::string()>> g_zone_resolver;
std::shared_ptr<const ClockTextFn> g_text_resolver;

const char* const kDayShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kDayLong[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};
const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

std::string fill_values(std::string text,
                        const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string ph = "{" + name + "}";
    for (auto pos = text.find(ph); pos != std::string::npos;
         pos = text.find(ph, pos + value.size()))
      text.replace(pos, ph.size(), value);
  }
  return text;
}

std::string english_clock_text(std::string_view key,
                               const std::vector<std::pair<std::string, std::string>>& values) {
  if (key.size() == 5 && key.substr(0, 4) == "day_" && key[4] >= '0' && key[4] <= '6')
    return kDayShort[key[4] - '0'];
  if (key == "clock_windows_differs")
    return fill_values(
        "The computer clock shows {w}: its time zone is not this country. Choose '{auto}' in "
        "Settings > General, or set the same time zone on this computer.",
        values);
  if (key == "tz_auto") return "Automatic (computer clock)";
  if (key == "tz_machine") return fill_values("Computer clock ({o})", values);
  return std::string(key);
}

std::string clock_text(std::string_view key,
                       const std::vector<std::pair<std::string, std::string>>& values = {}) {
  std::shared_ptr<const ClockTextFn> fn;
  {
    std::lock_guard lock(g_zone_mu);
    fn = g_text_resolver;
  }
  return fn && *fn ? (*fn)(key, values) : english_clock_text(key, values);
}

std::string zone_setting() {
  std::shared_ptr<const std::function<std::string()>> fn;
  {
    std::lock_guard lock(g_zone_mu);
    fn = g_zone_resolver;
  }
  return fn && *fn ? (*fn)() : std::string("auto");
}

void put2(std::string& out, long v) {
  out += static_cast<char>('0' + (v / 10) % 10);
  out += static_cast<char>('0' + v % 10);
}

void put_padded(std::string& out, long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, v);
  out += buf;
}

std::string machine_label(SysTime t) {
  const long off = static_cast<long>(machine_utc_offset(t).count());
  const long a = std::labs(off);
  char buf[32];
  std::snprintf(buf, sizeof buf, "UTC%s%02ld:%02ld", off >= 0 ? "+" : "-", a / 3600,
                (a % 3600) / 60);
  return clock_text("tz_machine", {{"o", buf}});
}

// A listed zone's label; "auto" and anything unlisted get the machine's.
std::string zone_label(const std::string& zone, SysTime t) {
  if (zone != "auto")
    if (const auto* z = find_time_zone(zone)) return std::string(z->label);
  return machine_label(t);
}

}  // namespace

// ---- the one clock ----

SysTime clock_now() {
  if (g_clock_replaced.load(std::memory_order_acquire)) {
    std::shared_ptr<const std::function<SysTime()>> src;
    {
      std::lock_guard lock(g_clock_mu);
      src = g_clock_source;
    }
    if (src && *src) return (*src)();
  }
  return chr::floor<chr::milliseconds>(chr::system_clock::now());
}

void set_clock(std::function<SysTime()> source) {
  std::lock_guard lock(g_clock_mu);
  if (source) {
    g_clock_source = std::make_shared<const std::function<SysTime()>>(std::move(source));
    g_clock_replaced.store(true, std::memory_order_release);
  } else {
    g_clock_replaced.store(false, std::memory_order_release);
    g_clock_source.reset();
  }
}

struct PinnedClock::State {
  std::mutex mu;
  SysTime t;
};

PinnedClock::PinnedClock(SysTime t) : state_(std::make_shared<State>()) {
  state_->t = t;
  set_clock([s = state_] {
    std::lock_guard lock(s->mu);
    return s->t;
  });
}
PinnedClock::~PinnedClock() { set_clock({}); }
void PinnedClock::set(SysTime t) {
  std::lock_guard lock(state_->mu);
  state_->t = t;
}
void PinnedClock::advance(chr::milliseconds d) {
  std::lock_guard lock(state_->mu);
  state_->t += d;
}
SysTime PinnedClock::now() const {
  std::lock_guard lock(state_->mu);
  return state_->t;
}

SysTime make_utc(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return SysTime{
      make_local(year, month, day, hour, minute, second, millisecond).time_since_epoch()};
}

LocalDateTime make_local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  const chr::local_days d{chr::year{year} / chr::month{static_cast<unsigned>(month)} /
                          chr::day{static_cast<unsigned>(day)}};
  return LocalDateTime{d} + chr::hours{hour} + chr::minutes{minute} + chr::seconds{second} +
         chr::milliseconds{millisecond};
}

// ---- epoch and machine time ----

std::int64_t now_ms() { return clock_now().time_since_epoch().count(); }

LocalDateTime utc_now() { return LocalDateTime{clock_now().time_since_epoch()}; }

chr::seconds machine_utc_offset(SysTime t) {
  const time_t secs = static_cast<time_t>(chr::floor<chr::seconds>(t).time_since_epoch().count());
  struct tm tm {};
  if (!localtime_r(&secs, &tm)) return chr::seconds{0};
  return chr::seconds{tm.tm_gmtoff};
}

LocalDateTime machine_local(SysTime t) {
  return LocalDateTime{t.time_since_epoch() + machine_utc_offset(t)};
}

LocalDateTime machine_now() { return machine_local(clock_now()); }

// ---- the business zone ----

void set_business_zone_resolver(std::function<std::string()> resolver) {
  std::lock_guard lock(g_zone_mu);
  g_zone_resolver = resolver
                        ? std::make_shared<const std::function<std::string()>>(std::move(resolver))
                        : nullptr;
}

void set_clock_text_resolver(ClockTextFn fn) {
  std::lock_guard lock(g_zone_mu);
  g_text_resolver = fn ? std::make_shared<const ClockTextFn>(std::move(fn)) : nullptr;
}

std::optional<chr::minutes> parse_utc_offset(std::string_view s) {
  auto digit = [&](std::size_t i) { return s[i] >= '0' && s[i] <= '9'; };
  if (s.size() != 6 || (s[0] != '+' && s[0] != '-') || !digit(1) || !digit(2) || s[3] != ':' ||
      !digit(4) || !digit(5))
    return std::nullopt;
  const int hh = (s[1] - '0') * 10 + (s[2] - '0');
  const int mm = (s[4] - '0') * 10 + (s[5] - '0');
  const chr::minutes m{hh * 60 + mm};
  return s[0] == '-' ? -m : m;
}

std::optional<chr::minutes> business_utc_offset() { return parse_utc_offset(zone_setting()); }

LocalDateTime local_in_zone(SysTime t, std::optional<chr::minutes> offset) {
  if (!offset) return machine_local(t);
  return LocalDateTime{t.time_since_epoch() + *offset};
}

LocalDateTime now_local() {
  // Zone first: the resolver may be slow (a lock); the instant is read last.
  const auto off = business_utc_offset();
  return local_in_zone(clock_now(), off);
}

std::string business_tz_label() { return zone_label(zone_setting(), clock_now()); }

std::string ltr_run(std::string_view text) { return "\u2066" + std::string(text) + "\u2069"; }

std::string business_time_text() {
  return ltr_run(fmt_datetime()) + "  (" + business_tz_label() + ")";
}

std::string business_clock_text() {
  const std::string zone = zone_setting();
  const auto off = parse_utc_offset(zone);
  const SysTime t = clock_now();
  const LocalDateTime now = local_in_zone(t, off);
  const std::string label = zone_label(zone, t);
  std::string line = clock_text("day_" + std::to_string(weekday_of(now))) + " " +
                     ltr_run(fmt_datetime(now)) + "  \u00b7  " + label;
  if (off) {
    const LocalDateTime win = machine_local(clock_now());
    const auto diff = win > now ? win - now : now - win;
    if (diff > chr::seconds{120})
      line += "  \u00b7  " +
              clock_text("clock_windows_differs", {{"w", format_datetime(win, "%I:%M %p")},
                                                   {"auto", clock_text("tz_auto")}});
  }
  return line;
}

// ---- formatting ----

int weekday_of(LocalDateTime dt) {
  const chr::weekday wd{chr::floor<chr::days>(dt)};
  return static_cast<int>(wd.iso_encoding()) - 1;
}

std::string format_datetime(LocalDateTime dt, std::string_view fmt) {
  const auto day = chr::floor<chr::days>(dt);
  const chr::year_month_day ymd{day};
  const chr::hh_mm_ss hms{dt - day};
  const long year = static_cast<int>(ymd.year());
  const long month = static_cast<unsigned>(ymd.month());
  const long mday = static_cast<unsigned>(ymd.day());
  const long hour = hms.hours().count();
  const long minute = hms.minutes().count();
  const long second = hms.seconds().count();
  const long milli = hms.subseconds().count();
  const int wd = weekday_of(dt);

  std::string out;
  out.reserve(fmt.size() + 16);
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 == fmt.size()) {
      out += fmt[i];
      continue;
    }
    const char c = fmt[++i];
    switch (c) {
      case 'd':
        put2(out, mday);
        break;
      case 'm':
        put2(out, month);
        break;
      case 'Y':
        put_padded(out, year, 4);
        break;
      case 'y':
        put2(out, ((year % 100) + 100) % 100);
        break;
      case 'H':
        put2(out, hour);
        break;
      case 'I':
        put2(out, hour % 12 == 0 ? 12 : hour % 12);
        break;
      case 'M':
        put2(out, minute);
        break;
      case 'S':
        put2(out, second);
        break;
      case 'p':
        out += hour < 12 ? "AM" : "PM";
        break;
      case 'a':
        out += kDayShort[wd];
        break;
      case 'A':
        out += kDayLong[wd];
        break;
      case 'b':
        out += kMonthShort[month - 1];
        break;
      case 'B':
        out += kMonthLong[month - 1];
        break;
      case 'j': {
        const chr::local_days jan1{ymd.year() / chr::January / 1};
        put_padded(out, (day - jan1).count() + 1, 3);
        break;
      }
      case 'f':
        put_padded(out, milli * 1000, 6);
        break;
      case '%':
        out += '%';
        break;
      default:
        out += '%';
        out += c;
    }
  }
  return out;
}

std::string fmt_datetime(std::optional<LocalDateTime> dt) {
  return format_datetime(dt ? *dt : now_local(), "%d/%m/%Y %I:%M:%S %p");
}

}  // namespace qv
