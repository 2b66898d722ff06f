/*
 * Checks weekly opening times from raw settings to customer texts. hours_clean and settings_hours
 * turn loose values into a HoursGroup, and hours_open, hours_next_text and hours_text then judge
 * or describe that group. Days are digits from "0" for Monday to "6" for Sunday. Most cases pass a
 * local time directly; the zone and message tests leave it out, so the result depends on the
 * fixture's UTC clock and the group's zone.
 */
#include "shop/hours.hpp"

#include <gtest/gtest.h>

#include "shop_fixture.hpp"

namespace qv {
namespace {

// Monday 2 March 2026 is a Monday.
LocalDateTime mon(int h, int m = 0) { return make_local(2026, 3, 2, h, m); }
// Offsets count from Monday 2 March: day(1, ...) is Tuesday and day(6, ...) is the following
// Sunday, not the one before.
LocalDateTime day(int offset, int h, int m = 0) { return mon(h, m) + std::chrono::days(offset); }

// The zone stays at its default, so a comparison with a whole group also checks that no zone was
// set.
HoursGroup group(std::string from, std::string to, std::string days = "0123456", bool on = true) {
  HoursGroup h;
  h.on = on;
  h.from = std::move(from);
  h.to = std::move(to);
  h.days = std::move(days);
  return h;
}

TEST(Hours, TimeTextsNormaliseOrFallBack) {
  // The hour may have one digit but the minutes need two: "9:05" is padded, "9:5" falls back. The
  // number 930 is refused because it is not text. "D" cannot be mistaken for a time, so it shows
  // that the fallback was taken.
  struct Case {
    Json in;
    std::string out;
  } cases[] = {
      {"9:05", "09:05"}, {" 7:30 ", "07:30"}, {"23:59", "23:59"}, {"00:00", "00:00"},
      {"9:5", "D"},      {"24:00", "D"},      {"23:60", "D"},     {"noon", "D"},
      {"", "D"},         {nullptr, "D"},      {"123:00", "D"},    {"9:05 PM", "D"},
      {930, "D"},        {"٩:٠٥", "09:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_hour_minute(c.in, "D"), c.out) << c.in.dump();
}

TEST(Hours, CleanRepairsEveryField) {
  // Builds a source with the prefix "x" and adds days or zone only when given one, so a missing
  // key and a stored null can be tested apart.
  auto clean = [](Json days, Json tz) {
    Json src{{"x_on", 1}, {"x_from", "7:5"}, {"x_to", "8:30"}};
    if (!days.is_discarded()) src["x_days"] = days;
    if (!tz.is_discarded()) src["x_tz"] = tz;
    return hours_clean(src, "x");
  };
  // A discarded value stands for "leave the key out"; null could not, since it is a case of its
  // own below.
  const Json missing = Json::value_t::discarded;
  EXPECT_EQ(clean("xyz", missing).days, "0123456");
  EXPECT_EQ(clean("", missing).days, "0123456");
  EXPECT_EQ(clean(missing, missing).days, "0123456");
  EXPECT_EQ(clean(nullptr, missing).days, "0123456");
  // Digits are sorted and repeats dropped: "6010" becomes "016". If no valid digit remains, as
  // with "7", all seven days apply.
  EXPECT_EQ(clean("6010", missing).days, "016");
  EXPECT_EQ(clean(135, missing).days, "135");
  EXPECT_EQ(clean("7", missing).days, "0123456");
  // Well formed but not accepted as a zone, so it ends up as the empty text.
  EXPECT_EQ(clean(missing, "+05:15").tz, "");
  EXPECT_EQ(clean(missing, "auto").tz, "auto");
  EXPECT_EQ(clean(missing, "-08:00").tz, "-08:00");
  EXPECT_EQ(clean(missing, false).tz, "");

  HoursGroup h = clean("0", "+05:00");
  EXPECT_TRUE(h.on);
  EXPECT_EQ(h.from, "09:00");  // "7:5" is no time
  EXPECT_EQ(h.to, "08:30");
  EXPECT_EQ(hours_values(h, "wa_hours"),
            Json::parse(R"({"wa_hours_on": true, "wa_hours_from": "09:00", "wa_hours_to": "08:30",
                            "wa_hours_days": "0", "wa_hours_tz": "+05:00"})"));

  // Each of these counts as off, whereas the number 1 in the helper above counts as on.
  for (Json off : {Json(nullptr), Json(0), Json(""), Json::array(), Json::object(), Json(false)})
    EXPECT_FALSE(hours_clean(Json{{"x_on", off}}, "x").on) << off.dump();
  EXPECT_EQ(hours_clean(nullptr, "x"), HoursGroup{});
}

TEST(Hours, StoredGroupsAndRuleTiming) {
  // Start and end are left out on purpose, so they must come from the defaults while the stored
  // days are kept.
  Json d{{"settings", {{"order_hours_on", true}, {"order_hours_days", "56"}}}};
  HoursGroup shop = settings_hours(d, "order_hours");
  EXPECT_TRUE(shop.on);
  EXPECT_EQ(shop.from, "17:00");  // defaults of the settings table
  EXPECT_EQ(shop.to, "02:00");
  EXPECT_EQ(shop.days, "56");
  EXPECT_EQ(settings_hours(Json::object(), "wa_hours"), group("09:00", "22:00", "0123456", false));

  Json own{{"order_hours_on", true}, {"order_hours_from", "10:00"}, {"order_hours_to", "11:00"}};
  EXPECT_EQ(order_hours_for(d, own).from, "10:00");
  // With its own switch off, the rule's 10:00 to 11:00 is ignored and the whole shop group
  // applies, including its days.
  own["order_hours_on"] = false;
  EXPECT_EQ(order_hours_for(d, own), shop);
  EXPECT_EQ(order_hours_for(d, nullptr), shop);
}

TEST(Hours, OpenAcrossMidnightAndDayBoundaries) {
  // The start minute is inside the range and the end minute outside. A range past midnight belongs
  // to the day it began: with 17:00 to 02:00 on "0", Tuesday 01:59 is open through Monday's range,
  // but Monday 01:00 would need Sunday. Equal times mean the whole calendar day, so 10:00 to 10:00
  // on Monday is open at 03:00.
  struct Case {
    HoursGroup h;
    LocalDateTime at;
    bool open;
  } cases[] = {
      {group("09:00", "22:00"), mon(9), true},
      {group("09:00", "22:00"), mon(22), false},
      {group("09:00", "22:00"), mon(8, 59), false},
      {group("09:00", "22:00"), mon(21, 59), true},
      // Overnight on Monday only: Monday evening and the small hours of Tuesday.
      {group("17:00", "02:00", "0"), mon(17), true},
      {group("17:00", "02:00", "0"), mon(23, 59), true},
      {group("17:00", "02:00", "0"), day(1, 0), true},
      {group("17:00", "02:00", "0"), day(1, 1, 59), true},
      {group("17:00", "02:00", "0"), day(1, 2), false},
      {group("17:00", "02:00", "0"), day(1, 17), false},
      {group("17:00", "02:00", "0"), mon(1), false},
      {group("17:00", "02:00", "0"), mon(16, 59), false},
      // Sunday's range runs into Monday.
      {group("17:00", "02:00", "6"), mon(1, 59), true},
      {group("17:00", "02:00", "6"), mon(2), false},
      {group("17:00", "02:00", "6"), day(6, 18), true},
      // Whole days, Monday to Friday.
      {group("00:00", "00:00", "01234"), mon(0), true},
      {group("00:00", "00:00", "01234"), day(4, 23, 59), true},
      {group("00:00", "00:00", "01234"), day(5, 12), false},
      {group("00:00", "00:00", "01234"), day(6, 0), false},
      {group("10:00", "10:00", "0"), mon(3), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hours_open(c.h, c.at), c.open) << c.h.from << "-" << c.h.to << " days " << c.h.days
                                             << " at " << format_datetime(c.at, "%a %H:%M");

  // A timing that is off is always open, whatever else it holds.
  HoursGroup off = hours_clean(Json{{"x_from", "bad"}, {"x_days", "zz"}, {"x_tz", "??"}}, "x");
  EXPECT_TRUE(hours_open(off, mon(3)));
  // Both the hour and the day are outside this group, so only the off switch can make it open.
  EXPECT_TRUE(hours_open(group("09:00", "10:00", "5", false), mon(3)));
}

TEST(Hours, WrittenTimesAndDays) {
  EXPECT_EQ(hm12("00:00"), "12:00 AM");
  EXPECT_EQ(hm12("12:30"), "12:30 PM");
  EXPECT_EQ(hm12("17:05"), "5:05 PM");
  EXPECT_EQ(hm12("09:00"), "9:00 AM");
  EXPECT_EQ(hm12("23:59"), "11:59 PM");
  EXPECT_EQ(hour_minute_to_minutes("17:30"), 1050);

  // Three or more days in a row shrink to a range, two are listed: "01236" gives "Mon - Thu, Sun"
  // and "56" gives "Sat, Sun". Runs do not wrap around the week, so "06" stays "Mon, Sun".
  struct Case {
    const char* days;
    const char* text;
  } cases[] = {
      {"0123456", "every day"},
      {"01234", "Mon - Fri"},
      {"0156", "Mon, Tue, Sat, Sun"},
      {"01236", "Mon - Thu, Sun"},
      {"56", "Sat, Sun"},
      {"0246", "Mon, Wed, Fri, Sun"},
      {"3", "Thu"},
      {"", ""},
      {"06", "Mon, Sun"},
  };
  for (const auto& c : cases) EXPECT_EQ(hours_days_text(c.days), c.text) << c.days;

  EXPECT_EQ(hours_text(group("09:00", "22:00")), "9:00 AM - 10:00 PM (every day)");
  // The text describes the times even when the timing is off, and equal times read as 24 hours.
  EXPECT_EQ(hours_text(group("00:00", "00:00", "01234", false)), "24 hours (Mon - Fri)");
}

TEST(Hours, NextOpening) {
  // The opening must lie after the given minute. Today and tomorrow are named as such and later
  // days by weekday, so Monday 23:00 with Monday as the one open day gives "Mon".
  struct Case {
    HoursGroup h;
    LocalDateTime at;
    const char* next;
  } cases[] = {
      {group("09:00", "22:00"), mon(23), "tomorrow 9:00 AM"},
      {group("09:00", "22:00"), mon(8), "today 9:00 AM"},
      {group("09:00", "22:00"), mon(9), "tomorrow 9:00 AM"},   // the opening minute has begun
      {group("09:00", "22:00", "0"), mon(23), "Mon 9:00 AM"},  // seven days on
      {group("00:00", "00:00", "5"), day(2, 10), "Sat 12:00 AM"},
      {group("17:00", "02:00", "4"), mon(12), "Fri 5:00 PM"},
      {group("06:30", "06:30", "0123456"), mon(5), "today 6:30 AM"},
      {group("06:30", "06:30", "0123456"), mon(7), "tomorrow 12:00 AM"},
  };
  for (const auto& c : cases) EXPECT_EQ(hours_next_text(c.h, c.at), c.next);
}

TEST(Hours, ZonesJudgeOnTheirOwnClock) {
  qvtest::ShopFixture fx;               // business zone +05:00
  qvtest::MachineZone machine("EST5");  // the machine runs at UTC-5
  HoursGroup h = group("09:00", "22:00");

  fx.clock.set(make_utc(2026, 3, 2, 3, 30));  // +05:00: Mon 08:30; machine: Sun 22:30
  // An empty zone follows the business zone, hence the same answers as for "+05:00".
  for (const char* tz : {"+05:00", ""}) {
    h.tz = tz;
    EXPECT_FALSE(hours_open(h)) << tz;
    EXPECT_EQ(hours_next_text(h), "today 9:00 AM") << tz;
  }
  h.tz = "auto";
  EXPECT_FALSE(hours_open(h));
  EXPECT_EQ(hours_next_text(h), "tomorrow 9:00 AM");
  h.tz = "-08:00";  // Sun 19:30
  EXPECT_TRUE(hours_open(h));

  fx.clock.set(make_utc(2026, 3, 2, 2, 30));  // +05:00: Mon 07:30; machine: Sun 21:30
  // At this one instant the machine's clock says open and the business clock closed, so mixing up
  // the two zones fails here.
  h.tz = "auto";
  EXPECT_TRUE(hours_open(h));
  h.tz = "+05:00";
  EXPECT_FALSE(hours_open(h));

  fx.clock.set(make_utc(2026, 3, 2, 4, 5));  // +05:00: Mon 09:05
  h.tz = "";
  EXPECT_EQ(hours_status(h), "Now: Mon 9:05 AM ✅ open (the bot answers normally). Saved settings.");
  h.from = "10:00";
  EXPECT_EQ(hours_status(h),
            "Now: Mon 9:05 AM ⛔ closed (customers get the closed message). Saved settings.");
  h.on = false;
  EXPECT_EQ(hours_status(h), "Now: Mon 9:05 AM (timing off: always open)");
}

TEST(Hours, FillsClosedMessages) {
  qvtest::ShopFixture fx;
  fx.clock.set(make_utc(2026, 3, 2, 18, 0));  // Mon 23:00 business time
  HoursGroup h = group("09:00", "22:00", "01234");
  // A placeholder that is not known stays in the text as written.
  EXPECT_EQ(hours_fill("{hours}|{next}|{days}|{from}|{to}|{other}", h),
            "9:00 AM - 10:00 PM (Mon - Fri)|tomorrow 9:00 AM|Mon - Fri|9:00 AM|10:00 PM|{other}");
}

}  // namespace
}  // namespace qv
