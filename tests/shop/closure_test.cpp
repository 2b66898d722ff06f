#include "shop/closure.hpp"

#include <gtest/gtest.h>

#include "shop_fixture.hpp"

namespace qv {
namespace {

TEST(Closure, ReadsStartAndEndTimes) {
  struct Case {
    Json in;
    std::optional<LocalDateTime> out;
  } cases[] = {
      {"2026-10-27T09:00", make_local(2026, 10, 27, 9, 0)},
      {" 2026-10-27 09:00 ", make_local(2026, 10, 27, 9, 0)},
      {"2024-02-29 23:59", make_local(2024, 2, 29, 23, 59)},
      {"2026-10-27 9:00", {}},
      {"27/10/2026 09:00", {}},
      {"2026-02-30 10:00", {}},
      {"2026-10-27 24:00", {}},
      {"2026-10-27 23:60", {}},
      {"2026-13-01 10:00", {}},
      {"0000-01-01 10:00", {}},
      {"2026-10-27T09:00:00", {}},
      {"", {}},
      {nullptr, {}},
      {false, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_closure_datetime(c.in), c.out) << c.in.dump();
}

Json closure_doc(Json settings) {
  settings["closure_on"] = settings.value("closure_on", true);
  return Json{{"settings", std::move(settings)}};
}

TEST(Closure, StateInAFixedZoneOnAMachineElsewhere) {
  qvtest::ShopFixture fx;                 // business zone +05:00
  qvtest::MachineZone machine("<-03>3");  // the machine runs at UTC-3
  Json d = closure_doc({{"closure_from", "2026-10-27T09:00"},
                        {"closure_to", "2026-10-28T09:00"},
                        {"closure_tz", "+05:00"}});
  struct Case {
    SysTime at;
    const char* state;
  } cases[] = {
      {make_utc(2026, 10, 27, 3, 59), "waiting"},
      {make_utc(2026, 10, 27, 4, 0), "active"},  // the start minute is active
      {make_utc(2026, 10, 28, 3, 59), "active"},
      {make_utc(2026, 10, 28, 4, 0), "ended"},  // the end minute has ended
  };
  for (const auto& c : cases) {
    fx.clock.set(c.at);
    EXPECT_EQ(closure_info(d).state, c.state)
        << format_datetime(LocalDateTime(c.at.time_since_epoch()), "%d %H:%M");
  }

  // "auto" reads the machine's clock: 04:00 UTC is 01:00 there.
  d["settings"]["closure_tz"] = "auto";
  fx.clock.set(make_utc(2026, 10, 27, 4, 0));
  EXPECT_EQ(closure_info(d).state, "waiting");
  fx.clock.set(make_utc(2026, 10, 27, 12, 0));
  EXPECT_EQ(closure_info(d).state, "active");

  // An empty zone, or one that is not offered, follows the business zone.
  for (const char* tz : {"", "+05:15"}) {
    d["settings"]["closure_tz"] = tz;
    fx.clock.set(make_utc(2026, 10, 27, 4, 0));
    ClosureInfo info = closure_info(d);
    EXPECT_EQ(info.state, "active") << tz;
    EXPECT_EQ(info.tz, "") << tz;
  }
}

TEST(Closure, StatesWithoutTimesOrSwitchedOff) {
  qvtest::ShopFixture fx;
  ClosureInfo open = closure_info(closure_doc(Json::object()));
  EXPECT_EQ(open.state, "active");
  EXPECT_EQ(closure_until_text(open), "soon");
  EXPECT_EQ(closure_from_text(open), "");

  // Switched off: "off", with the times still read.
  ClosureInfo off = closure_info(closure_doc({{"closure_on", false},
                                              {"closure_from", "2026-03-01 10:00"},
                                              {"closure_to", "2026-03-05 10:00"}}));
  EXPECT_EQ(off.state, "off");
  EXPECT_EQ(off.from, make_local(2026, 3, 1, 10, 0));
  EXPECT_EQ(off.to, make_local(2026, 3, 5, 10, 0));

  // An end before the start: waiting, then ended, never active.
  Json back =
      closure_doc({{"closure_from", "2026-03-10 10:00"}, {"closure_to", "2026-03-05 10:00"}});
  EXPECT_EQ(closure_info(back).state, "waiting");  // now: 2 March
  fx.clock.set(make_utc(2026, 3, 7, 0, 0));
  EXPECT_EQ(closure_info(back).state, "ended");
  fx.clock.set(make_utc(2026, 3, 11, 0, 0));
  EXPECT_EQ(closure_info(back).state, "ended");

  // A malformed start is no start: active at once; a malformed end lasts.
  Json bad = closure_doc({{"closure_from", "soon"}, {"closure_to", "2026-02-30 10:00"}});
  EXPECT_EQ(closure_info(bad).state, "active");
}

TEST(Closure, WrittenTimes) {
  ClosureInfo info;
  info.from = make_local(2026, 10, 27, 9, 0);
  info.to = make_local(2026, 10, 28, 21, 5);
  EXPECT_EQ(closure_from_text(info), "27/10/2026 9:00 AM");
  EXPECT_EQ(closure_until_text(info), "28/10/2026 9:05 PM");
}

TEST(Closure, WebsiteClosedNotice) {
  qvtest::ShopFixture fx;  // Mon 2 March 2026, 15:00 business time
  Json s{{"closure_msg", "Closed until {until}."},
         {"shop_closed_msg", "Timing {hours}, back {next}."},
         {"closure_to", "2026-03-04 18:30"}};

  // Closure active but not for the website, website timing off: nothing.
  Json d = closure_doc(s);
  d["settings"]["closure_web"] = false;
  EXPECT_EQ(web_closed_text(d), "");

  // Closure active for the website: its message, even while the timing is open.
  d["settings"]["closure_web"] = true;
  d["settings"]["web_hours_on"] = true;
  d["settings"]["web_hours_from"] = "09:00";
  d["settings"]["web_hours_to"] = "22:00";
  EXPECT_EQ(web_closed_text(d), "Closed until 04/03/2026 6:30 PM.");

  // No closure; website timing on and closed: the filled closed message.
  d["settings"]["closure_on"] = false;
  EXPECT_EQ(web_closed_text(d), "");
  d["settings"]["web_hours_from"] = "16:00";
  EXPECT_EQ(web_closed_text(d), "Timing 4:00 PM - 10:00 PM (every day), back today 4:00 PM.");
  d["settings"]["web_hours_on"] = false;
  EXPECT_EQ(web_closed_text(d), "");
}

}  // namespace
}  // namespace qv
