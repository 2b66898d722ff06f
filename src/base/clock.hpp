#pragma once
// The business clock: the time in the zone chosen by the app-wide `time_zone`
// setting ("auto" = the machine's zone, else a fixed offset such as "+05:00").
// Every time read goes through one replaceable clock so tests can pin time.
// Formatting is our own C-locale code: the GUI may switch the process locale
// and AM/PM or month names must not follow it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// An instant (UTC), in whole milliseconds.
using SysTime = std::chrono::sys_time<std::chrono::milliseconds>;
// A wall-clock date-time without a zone, already shifted into its zone.
using LocalDateTime = std::chrono::local_time<std::chrono::milliseconds>;

// ---- the one clock --------------------------------------------------------

// The current instant from the clock in force (the system clock unless replaced).
SysTime clock_now();
// Replaces the clock for the whole process; an empty function restores the system clock.
void set_clock(std::function<SysTime()> source);

// Pins the clock for the life of the object (tests); restores the system clock after.
class PinnedClock {
 public:
  explicit PinnedClock(SysTime t);
  ~PinnedClock();
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;
  void set(SysTime t);
  void advance(std::chrono::milliseconds d);
  SysTime now() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// An instant from a UTC calendar date and time (handy for tests and parsing).
SysTime make_utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                 int millisecond = 0);
LocalDateTime make_local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);

// ---- epoch and machine time -------------------------------------------------

// Milliseconds since 1970-01-01 00:00:00 UTC.
std::int64_t now_ms();
// The current UTC date-time as a zone-less value.
LocalDateTime utc_now();
// The machine zone's offset east of UTC at instant `t` (daylight saving included).
std::chrono::seconds machine_utc_offset(SysTime t);
// `t` on the machine's own wall clock.
LocalDateTime machine_local(SysTime t);
LocalDateTime machine_now();

// ---- the business zone ----------------------------------------------------

// Installed by the app settings: returns the text of the `time_zone` setting
// (a missing or empty value as ""). Until one is installed the zone is "auto".
// Called outside every lock of ours; it may take the settings' own lock.
void set_business_zone_resolver(std::function<std::string()> resolver);

// "+HH:MM" / "-HH:MM" exactly (two digits each, nothing around) as minutes east
// of UTC; anything else ("auto", " +05:00", "+5:00") gives nullopt. No upper
// bound: "+99:99" is 100 h 39 min.
std::optional<std::chrono::minutes> parse_utc_offset(std::string_view text);
// The business zone's offset, or nullopt for the machine clock.
std::optional<std::chrono::minutes> business_utc_offset();
// `t` in a zone: the machine's when `offset` is nullopt, else UTC plus the offset.
LocalDateTime local_in_zone(SysTime t, std::optional<std::chrono::minutes> offset);
// The current business-clock date-time.
LocalDateTime now_local();

// The zone's display name: its TIME_ZONES label, else "Computer clock (UTC+HH:MM)"
// with the machine's current offset.
std::string business_tz_label();

// UI texts the status-bar clock line needs: "day_0".."day_6", "clock_windows_differs"
// (values w, auto), "tz_auto" and "tz_machine" (value o). The text module installs its `tr`; the
// default gives the English texts.
using ClockTextFn = std::function<std::string(
    std::string_view key, const std::vector<std::pair<std::string, std::string>>& values)>;
void set_clock_text_resolver(ClockTextFn fn);

// `text` as one left-to-right run (LRI ... PDI): a time keeps its AM/PM after its
// digits inside right-to-left text.
std::string ltr_run(std::string_view text);

// The panel's clock: "<date-time as one run>  (<zone label>)"; the window's line
// below uses the same run and label.
std::string business_time_text();

// The status bar's clock line: "Mon 03/03/2025 02:05:09 PM  ·  <label>", plus a
// warning when a fixed business zone differs from the machine clock by more than 120 s.
std::string business_clock_text();

// ---- formatting -------------------------------------------------------------

// Monday 0 .. Sunday 6.
int weekday_of(LocalDateTime dt);

// strftime-like with C-locale names, whatever the process locale. Supports
// %d %m %Y %y %H %I %M %S %p %a %A %b %B %j %f %%; other directives stay as written.
std::string format_datetime(LocalDateTime dt, std::string_view fmt);

// The display format "%d/%m/%Y %I:%M:%S %p"; without a value, now_local().
std::string fmt_datetime(std::optional<LocalDateTime> dt = std::nullopt);

}  // namespace qv
