/*
 * Checks the business clock against a pinned instant, a chosen machine time zone and a chosen zone
 * setting, so that no result depends on the real time or computer. An offset text is parsed first;
 * if it parses, local time is UTC plus that offset, otherwise the machine's zone decides. Labels
 * go by the list of offered zones instead, and the status line joins weekday, time, label and,
 * where the two clocks disagree, a warning. The scoped objects must be alive while the clock
 * functions are called. The text resolver is shared state, so the test that installs one also
 * takes it out.
 */
#include "base/clock.hpp"

#include <gtest/gtest.h>

#include "base/timezones.hpp"
#include "support/runtime_fixtures.hpp"

namespace {

using namespace std::chrono_literals;
using qv::make_local;
using qv::make_utc;
using qvtest::ScopedTz;
using qvtest::ScopedZone;

// POSIX TZ texts: the sign is west of UTC.
constexpr const char* kMachineUtc = "UTC0";
// West of UTC counts as positive here, so "3:30" means 3 h 30 min behind: 12:00 UTC reads 08:30.
constexpr const char* kMachineMinus0330 = "<-0330>3:30";
constexpr const char* kMachinePlus5 = "<+05>-5";

// The form is strict but the range is not: "+99:99" gives 99 * 60 + 99 = 6039 minutes. Blanks,
// missing digits and a missing sign or colon give no value.
TEST(Clock, OffsetTextMustBeExactlySignTwoDigitsColonTwoDigits) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  } cases[] = {
      {"+05:00", 300},
      {"+05:30", 330},
      {"-03:30", -210},
      {"+00:00", 0},
      {"-00:00", 0},
      {"+99:99", 6039},
      {" +05:00", {}},
      {"+05:00 ", {}},
      {"+5:00", {}},
      {"+05:0", {}},
      {"abc", {}},
      {"", {}},
      {"auto", {}},
      {"05:00", {}},
      {"+05-00", {}},
      {"+0500", {}},
      {"\xd9\xa0\xd9\xa5:00", {}},  // Arabic-Indic digits are not accepted
  };
  for (const auto& c : cases) {
    auto got = qv::parse_utc_offset(c.text);
    // Stops the test on a mismatch, so that *c.minutes below is read only when it holds a value.
    ASSERT_EQ(got.has_value(), c.minutes.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(got->count(), *c.minutes) << c.text;
    }
  }
}

TEST(Clock, NowMsAndUtcNowFollowThePinnedClock) {
  // The last argument is milliseconds. Advancing 1500 ms takes 9.250 s to 10.750 s, which shows
  // that the fraction is kept and not cut to whole seconds.
  qv::PinnedClock clock(make_utc(2025, 3, 3, 14, 5, 9, 250));
  EXPECT_EQ(qv::now_ms(), 1741010709250);
  EXPECT_EQ(qv::utc_now(), make_local(2025, 3, 3, 14, 5, 9, 250));
  clock.advance(1500ms);
  EXPECT_EQ(qv::now_ms(), 1741010710750);
}

// A well-formed offset replaces the machine's -03:30 entirely. "+99:99" is 100 h 39 min, or 4 days
// 4 h 39 min, so 3 March 12:00 becomes 7 March 16:39. A text that does not parse gives 12:00 -
// 3:30 = 08:30.
TEST(Clock, BusinessZoneShiftsFromUtcWhateverTheMachineZone) {
  ScopedTz tz(kMachineMinus0330);
  qv::PinnedClock clock(make_utc(2025, 3, 3, 12, 0, 0));
  struct Case {
    const char* zone;
    qv::LocalDateTime expect;
  } cases[] = {
      {"+05:30", make_local(2025, 3, 3, 17, 30)},
      {"+00:00", make_local(2025, 3, 3, 12, 0)},
      {"-00:00", make_local(2025, 3, 3, 12, 0)},
      {"+05:15", make_local(2025, 3, 3, 17, 15)},  // not offered, still shifts
      {"-08:00", make_local(2025, 3, 3, 4, 0)},
      {"+99:99", make_local(2025, 3, 7, 16, 39)},
      // machine clock: auto and everything malformed
      {"auto", make_local(2025, 3, 3, 8, 30)},
      {"", make_local(2025, 3, 3, 8, 30)},
      {" +05:00", make_local(2025, 3, 3, 8, 30)},
      {"+5:00", make_local(2025, 3, 3, 8, 30)},
      {"abc", make_local(2025, 3, 3, 8, 30)},
  };
  for (const auto& c : cases) {
    ScopedZone zone(c.zone);
    EXPECT_EQ(qv::now_local(), c.expect) << c.zone;
  }
}

// No ScopedZone is made here, on purpose for this case: the offset must come back empty, and both
// time and label fall back to the machine zone.
TEST(Clock, WithoutSettingsEverythingBehavesAsAuto) {
  ScopedTz tz(kMachineMinus0330);
  qv::PinnedClock clock(make_utc(2025, 3, 3, 12, 0, 0));
  EXPECT_FALSE(qv::business_utc_offset().has_value());
  EXPECT_EQ(qv::now_local(), make_local(2025, 3, 3, 8, 30));
  EXPECT_EQ(qv::business_tz_label(), "Computer clock (UTC-03:30)");
}

// Being parseable is not enough for a label. "+05:15" and "-00:00" are valid offsets but not
// listed, so they get the machine's label, just as the malformed "+5:00" does.
TEST(Clock, LabelIsTheListedLabelElseTheMachineClock) {
  qv::PinnedClock clock(make_utc(2025, 7, 1, 12, 0, 0));
  struct Case {
    const char* machine;
    const char* zone;
    const char* label;
  } cases[] = {
      {kMachineUtc, "+05:00", "Pakistan (PKT, UTC+05:00)"},
      {kMachineUtc, "-08:00", "USA / Canada West (UTC-08:00)"},
      {kMachineUtc, "+00:00", "United Kingdom - winter (UTC+00:00)"},
      {kMachineUtc, "auto", "Computer clock (UTC+00:00)"},
      {kMachineMinus0330, "auto", "Computer clock (UTC-03:30)"},
      {kMachineMinus0330, "-00:00", "Computer clock (UTC-03:30)"},
      {kMachineMinus0330, "+05:15", "Computer clock (UTC-03:30)"},
      {kMachineMinus0330, "+5:00", "Computer clock (UTC-03:30)"},
      {kMachineMinus0330, "", "Computer clock (UTC-03:30)"},
      // daylight saving in effect on 1 July: the summer offset
      {"CET-1CEST,M3.5.0,M10.5.0/3", "auto", "Computer clock (UTC+02:00)"},
  };
  for (const auto& c : cases) {
    ScopedTz tz(c.machine);
    ScopedZone zone(c.zone);
    EXPECT_EQ(qv::business_tz_label(), c.label) << c.machine << " " << c.zone;
  }
}

// The offset belongs to the instant asked about, not to the present. In July 22:30 UTC plus 2 h
// passes midnight, so the date must move to the 16th as well.
TEST(Clock, MachineOffsetFollowsDaylightSavingAtTheInstant) {
  ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(qv::machine_utc_offset(make_utc(2025, 1, 15)), 1h);
  EXPECT_EQ(qv::machine_utc_offset(make_utc(2025, 7, 15)), 2h);
  EXPECT_EQ(qv::machine_local(make_utc(2025, 7, 15, 22, 30)), make_local(2025, 7, 16, 0, 30));
}

// Hour 0 and hour 12 both print as 12 and differ in AM and PM. The 999 ms are dropped and not
// rounded, or the last case would land in the next year.
TEST(Clock, DisplayFormatUsesTheTwelveHourClock) {
  struct Case {
    qv::LocalDateTime dt;
    const char* text;
  } cases[] = {
      {make_local(2025, 3, 3, 14, 5, 9), "03/03/2025 02:05:09 PM"},
      {make_local(2025, 3, 3, 0, 5, 9), "03/03/2025 12:05:09 AM"},
      {make_local(2025, 3, 3, 12, 0, 0), "03/03/2025 12:00:00 PM"},
      {make_local(2025, 12, 31, 23, 59, 59, 999), "31/12/2025 11:59:59 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::fmt_datetime(c.dt), c.text);
}

// 42 ms print as 042000 because %f has six digits, and 29 February is day 31 + 29 = 60, padded to
// 060. An unknown directive such as %Q is left as written.
TEST(Clock, FormatDirectives) {
  const auto dt = make_local(2024, 2, 29, 7, 8, 9, 42);  // a Thursday
  struct Case {
    const char* fmt;
    const char* text;
  } cases[] = {
      {"%Y-%m-%d %H:%M:%S", "2024-02-29 07:08:09"},
      {"%a %A %b %B", "Thu Thursday Feb February"},
      {"%y %j %f", "24 060 042000"},
      {"%I:%M %p", "07:08 AM"},
      {"100%% %Q", "100% %Q"},
      {"%Y-%m-%dT%H:%M", "2024-02-29T07:08"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::format_datetime(dt, c.fmt), c.text) << c.fmt;
  EXPECT_EQ(qv::format_datetime(make_local(999, 1, 1), "%Y"), "0999");
  // Weekdays count from Monday as 0, unlike tm_wday, which starts with Sunday.
  EXPECT_EQ(qv::weekday_of(make_local(2025, 3, 3)), 0);  // Monday
  EXPECT_EQ(qv::weekday_of(make_local(2025, 3, 9)), 6);  // Sunday
}

TEST(Clock, FmtDatetimeWithoutValueIsNowOnTheBusinessClock) {
  ScopedTz tz(kMachineUtc);
  ScopedZone zone("+05:00");
  qv::PinnedClock clock(make_utc(2025, 3, 3, 9, 5, 9));
  EXPECT_EQ(qv::fmt_datetime(), "03/03/2025 02:05:09 PM");
}

TEST(Clock, StatusLineWithoutWarningWhenTheMachineIsInTheBusinessZone) {
  ScopedTz tz(kMachinePlus5);
  ScopedZone zone("+05:00");
  qv::PinnedClock clock(make_utc(2025, 3, 3, 9, 5, 9));  // Monday 14:05:09 business time
  // U+2066 and U+2069 isolate the date as left-to-right text, so it keeps its order inside a
  // right-to-left line.
  EXPECT_EQ(qv::business_clock_text(),
            "Mon \u206603/03/2025 02:05:09 PM\u2069  \u00b7  Pakistan (PKT, UTC+05:00)");
}

// The machine shows 09:05 while the business clock shows 14:05. The warning quotes the machine's
// time, not the business time.
TEST(Clock, StatusLineWarnsWhenAFixedZoneDiffersFromTheMachineClock) {
  ScopedTz tz(kMachineUtc);
  ScopedZone zone("+05:00");
  qv::PinnedClock clock(make_utc(2025, 3, 3, 9, 5, 9));
  EXPECT_EQ(qv::business_clock_text(),
            "Mon \u206603/03/2025 02:05:09 PM\u2069  \u00b7  Pakistan (PKT, UTC+05:00)  \u00b7  "
            "The computer "
            "clock shows 09:05 AM: its time zone is not this country. Choose 'Automatic (computer "
            "clock)' in Settings > General, or set the same time zone on this computer.");
}

// The limit itself is still quiet, in both directions: +04:58 and +05:02 are 120 s away from
// +05:00, while +04:57 is 180 s away and warns.
TEST(Clock, WarningNeedsMoreThan120Seconds) {
  qv::PinnedClock clock(make_utc(2025, 3, 3, 9, 5, 9));
  ScopedZone zone("+05:00");
  // Looks for the built-in English words, so it works only while no text resolver is installed.
  auto warns = [] {
    return qv::business_clock_text().find("computer clock shows") != std::string::npos;
  };
  {
    ScopedTz tz("<+0458>-4:58");  // exactly 120 s behind
    EXPECT_FALSE(warns());
  }
  {
    ScopedTz tz("<+0457>-4:57");
    EXPECT_TRUE(warns());
  }
  {
    ScopedTz tz("<+0502>-5:02");  // exactly 120 s ahead
    EXPECT_FALSE(warns());
  }
  {
    // "auto" never warns, whatever the machine zone
    ScopedTz tz(kMachineMinus0330);
    // Takes the place of the outer "+05:00" for this block. With "auto" the business clock is the
    // machine clock, so there is no difference to report.
    ScopedZone autozone("auto");
    EXPECT_FALSE(warns());
  }
}

TEST(Clock, StatusLineUsesTheInstalledUiTexts) {
  ScopedTz tz(kMachineUtc);
  ScopedZone zone("+05:00");
  qv::PinnedClock clock(make_utc(2025, 3, 9, 9, 5, 9));  // a Sunday
  // This resolver echoes the key and its values, which makes visible what was asked for. The
  // nested <tz_auto> in the expected line shows that the option's name was resolved first and then
  // passed in as a value.
  qv::set_clock_text_resolver(
      [](std::string_view key, const std::vector<std::pair<std::string, std::string>>& values) {
        std::string s = "<" + std::string(key);
        for (const auto& [k, v] : values) s += " " + k + "=" + v;
        return s + ">";
      });
  const std::string line = qv::business_clock_text();
  // Taken out before the check, so that later tests get the built-in texts again.
  qv::set_clock_text_resolver({});
  EXPECT_EQ(
      line,
      "<day_6> \u206609/03/2025 02:05:09 PM\u2069  \u00b7  Pakistan (PKT, UTC+05:00)  \u00b7  "
      "<clock_windows_differs w=09:05 AM auto=<tz_auto>>");
}

// The loop starts at 1 because "auto" is no offset. "-00:00" does parse as one but is not an
// offered code, so a valid offset and a listed zone are different questions.
TEST(Clock, TimeZoneTableStartsWithAutoAndHoldsWellFormedOffsets) {
  EXPECT_EQ(qv::TIME_ZONES.front().code, "auto");
  for (std::size_t i = 1; i < qv::TIME_ZONES.size(); ++i)
    EXPECT_TRUE(qv::parse_utc_offset(qv::TIME_ZONES[i].code)) << qv::TIME_ZONES[i].code;
  EXPECT_EQ(qv::find_time_zone("+05:45")->label, "Nepal (UTC+05:45)");
  EXPECT_FALSE(qv::is_time_zone_code("-00:00"));
}

}  // namespace
