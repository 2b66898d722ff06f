// The settings tables, `setting` with its fallbacks, and the day statistics.
#include <gtest/gtest.h>

#include <set>

#include "base/clock.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "store/database.hpp"
#include "support/runtime_fixtures.hpp"

namespace {

using qv::Json;
using qv::setting;

TEST(SettingsTables, HoldEveryKeyWithAPlainDefault) {
  const Json& t = qv::DEFAULT_SETTINGS;
  ASSERT_EQ(t.size(), 155u);
  // The table keeps its written order: sorted by name, "web_sub_token" would come before
  // "welcome_msg".
  EXPECT_EQ(t.begin().key(), "welcome_msg");
  EXPECT_EQ((--t.end()).key(), "web_sub_token");
  for (const auto& [k, v] : t.items())
    EXPECT_TRUE(v.is_string() || v.is_boolean() || v.is_number_integer()) << k;
  EXPECT_EQ(qv::DIALOG_KEYS.size(), 58u);
  EXPECT_EQ(qv::DIALOG_TAGS.size(), 32u);
  std::set<std::string_view> dialog(qv::DIALOG_KEYS.begin(), qv::DIALOG_KEYS.end());
  // The set drops duplicates, so 58 again means that no dialog key is listed twice.
  EXPECT_EQ(dialog.size(), 58u);
  for (auto k : qv::DIALOG_KEYS) {
    ASSERT_TRUE(t.contains(k)) << k;
    EXPECT_FALSE(t[std::string(k)].get<std::string>().empty()) << k;
  }
  // Tags may exist only for dialog keys; a dialog key without an entry, such as "thanks_msg",
  // yields an empty tag text.
  for (const auto& [k, tags] : qv::DIALOG_TAGS) EXPECT_TRUE(dialog.count(k)) << k;
  for (auto k : qv::GLOBAL_KEYS) EXPECT_TRUE(t.contains(k)) << k;
  EXPECT_EQ(qv::dialog_tags("order_summary_msg"), "{items} {subtotal} {delivery} {total} {count}");
  EXPECT_EQ(qv::dialog_tags("thanks_msg"), "");
  EXPECT_EQ(t["bc_daily_limit"], 150);
  EXPECT_EQ(t["customer_prefix"], "Customer");
  EXPECT_EQ(t["delivery_charge"], 0);
  EXPECT_EQ(t["web_otp_msg"],
            "🔐 Aapka website login code: *{otp}*\n\nYeh code kisi ko na batayein. 10 minute mein "
            "expire ho jayega.");
  EXPECT_FALSE(dialog.count("closure_msg"));
}

// Both readers are set through global functions and outlive a test, so the destructor clears them;
// otherwise the next test would see this one's answers.
class SettingLookup : public ::testing::Test {
 protected:
  ~SettingLookup() override {
    qv::set_app_setting_reader({});
    qv::set_lang_default_reader({});
  }
  // Bot texts in the current interface language, as the text module gives them.
  void install_language(const std::string* lang) {
    // The lambda holds the pointer, not a copy, so a test can switch language by assigning to its
    // string. That string must live as long as lookups can reach the reader.
    qv::set_lang_default_reader(
        [lang](std::string_view key) -> Json { return *lang + ":" + std::string(key); });
  }
  Json doc_ = Json{{"settings", Json::object()}};
};

TEST_F(SettingLookup, AppWideKeysComeFromTheAppSettings) {
  doc_["settings"]["time_zone"] = "+03:00";
  EXPECT_EQ(setting(doc_, "time_zone"), "+03:00");  // before the app settings exist
  // Once a reader is installed, its "+05:00" wins over the "+03:00" still stored in the document.
  qv::set_app_setting_reader(
      [](std::string_view key) -> Json { return key == "time_zone" ? Json("+05:00") : Json(); });
  EXPECT_EQ(setting(doc_, "time_zone"), "+05:00");
}

TEST_F(SettingLookup, BlankBotTextsFollowTheInterfaceLanguage) {
  std::string lang = "en";
  install_language(&lang);
  // Blanks only, an empty text and null all count as unset for a bot text.
  for (const Json& blank : {Json("   "), Json(""), Json(nullptr)}) {
    doc_["settings"]["welcome_msg"] = blank;
    EXPECT_EQ(setting(doc_, "welcome_msg"), "en:welcome_msg");
  }
  // No reader is installed again: the lookup asks for the text on each call, so the new language
  // shows at once.
  lang = "ur";
  EXPECT_EQ(setting(doc_, "welcome_msg"), "ur:welcome_msg");
  doc_["settings"]["welcome_msg"] = "Apna menu";
  EXPECT_EQ(setting(doc_, "welcome_msg"), "Apna menu");
  EXPECT_EQ(setting(Json::object(), "thanks_msg"), "ur:thanks_msg");
  // Before the texts exist, the table's default.
  qv::set_lang_default_reader({});
  EXPECT_EQ(setting(Json::object(), "thanks_msg"), qv::DEFAULT_SETTINGS["thanks_msg"]);
}

TEST_F(SettingLookup, OtherValuesAreReturnedAsStored) {
  // Zero, false and the empty text are real values here and must not be replaced by defaults.
  doc_["settings"]["bc_daily_limit"] = 0;
  doc_["settings"]["otp_enabled"] = false;
  doc_["settings"]["bot_name"] = "";
  doc_["settings"]["closure_msg"] = "";  // follows the language but is not a bot text
  // The type is kept as well: a port stored as text comes back as text.
  doc_["settings"]["mysql_port"] = "3307";
  doc_["settings"]["web_port"] = nullptr;
  EXPECT_EQ(setting(doc_, "bc_daily_limit"), 0);
  EXPECT_EQ(setting(doc_, "otp_enabled"), false);
  EXPECT_EQ(setting(doc_, "bot_name"), "");
  EXPECT_EQ(setting(doc_, "closure_msg"), "");
  EXPECT_EQ(setting(doc_, "mysql_port"), "3307");
  // A stored null counts as missing and gives the table's default, as does a key that is absent,
  // such as "bc_monthly_quota" below.
  EXPECT_EQ(setting(doc_, "web_port"), 8765);
  EXPECT_EQ(setting(doc_, "bc_monthly_quota"), 35);
  EXPECT_TRUE(setting(doc_, "no_such_key").is_null());
  // Settings that are not an object are treated as if no key were stored.
  EXPECT_EQ(setting(Json{{"settings", "broken"}}, "bc_list_max"), 256);
}

// The machine's day and the business day differ on purpose: 22:00 UTC on 5 March is already 6
// March at +05:00. Records dated 2025-03-05 therefore show that counting follows the machine's
// day.
class DayStats : public ::testing::Test {
 protected:
  qvtest::ScopedTz tz_{"UTC0"};
  // 22:00 on the machine, 03:00 the next day in a business zone five hours ahead.
  qv::PinnedClock clock_{qv::make_utc(2025, 3, 5, 22, 0)};
  qvtest::ScopedZone zone_{"+05:00"};
};

TEST_F(DayStats, FirstCountOfADayMakesTheRecord) {
  Json d = Json::object();
  qv::bump_stat(d, "orders");
  // The first count writes the whole record, with the other five counters at zero, not just the
  // one that was raised.
  EXPECT_EQ(d["stats"], (Json{{"2025-03-05",
                               {{"incoming", 0},
                                {"replies", 0},
                                {"spam", 0},
                                {"registrations", 0},
                                {"panel_messages", 0},
                                {"orders", 1}}}}));
  qv::bump_stat(d, "replies", 1);
  qv::bump_stat(d, "replies", 3);
  // The optional third argument is the step, so 1 and then 3 add up to 4.
  EXPECT_EQ(qv::day_stat(d, "2025-03-05", "replies"), 4);
  // Reading an unknown counter or a day without a record gives 0.
  EXPECT_EQ(qv::day_stat(d, "2025-03-05", "voice"), 0);
  EXPECT_EQ(qv::day_stat(d, "2025-03-06", "replies"), 0);
  // Three hours after 22:00 is 01:00 on 6 March, so the next count opens a second record and
  // leaves the first in place.
  clock_.advance(std::chrono::hours(3));
  qv::bump_stat(d, "incoming");
  EXPECT_EQ(qv::day_stat(d, "2025-03-06", "incoming"), 1);
  EXPECT_EQ(d["stats"].size(), 2u);
}

}  // namespace
