// Saving settings: every value passes one table of rules; bad values are held
// in range, cut, replaced or ignored, never fail the save.
#include "services/settings_save.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "records/media.hpp"
#include "records/settings_table.hpp"
#include "services_fixture.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

// Tests saving settings by passing a form to the service and reading back what is stored in the
// account's document or in the app file. Bad values are given next to good ones, because the save
// must succeed with both. Some tests first write values straight into the document, past the
// rules, to see how a save treats what it finds there. The last group checks the list of keys that
// the save reports as corrected.
class SaveSettings : public qvtest::ServicesTest {
 protected:
  // The hooks capture locals of a test by reference. They are taken out before the base teardown,
  // so that nothing done there can call into a test body that has ended.
  void TearDown() override {
    qv::set_os_autostart_hook({});
    qv::set_admin_sessions_drop_hook({});
    ServicesTest::TearDown();
  }
  // Puts the form first and lets the delays default to 5 and 15, which are also the values that
  // unreadable delays fall back to.
  qv::SvcResult save(const Json& form, const Json& delay = 5, const Json& spam = 15) {
    return qv::svc_save_settings(delay, spam, form);
  }
  // Writes past the rules, so a test can begin with stored values that a save would not accept.
  void store(const Json& values) {
    change([&](Json& d) {
      for (auto& [k, v] : values.items()) d["settings"][k] = v;
    });
  }
};

// Counts copies of the string, so for one character of several bytes n is a number of characters.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(SaveSettings, EmptyFormStoresOnlyTheTwoDelays) {
  const Json before = settings();
  const std::string app_before = qvtest::read_file(qv::paths().APP_CFG_FILE);
  // A form that is not an object counts as an empty one and does not fail the save.
  for (const Json& form : {Json::object(), Json(nullptr), Json::array({1, 2}), Json("text")}) {
    auto r = save(form, "7", 30);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Settings saved.");
  }
  const Json d = doc();
  EXPECT_EQ(d["delay_seconds"], 7);
  EXPECT_EQ(d["spam_delay"], 30);
  EXPECT_EQ(d["settings"], before);
  // The app file is compared as text, so even a rewrite with other formatting would be noticed.
  EXPECT_EQ(qvtest::read_file(qv::paths().APP_CFG_FILE), app_before);
  EXPECT_EQ(lines("activity"), std::vector<std::string>(4, "Settings saved"));
}

TEST_F(SaveSettings, DelaysAreHeldInRange) {
  // Values that cannot be read as a number give 5 and 15; readable ones are held to 0..60 and
  // 0..600. The text 1e3 is not read as a number, while the float 1e30 is and ends at 60.
  // Fractions are dropped, so 2.9 gives 2, and true counts as 1.
  struct Case {
    Json delay, spam;
    int want_delay, want_spam;
  } cases[] = {
      {"soon", "x", 5, 15},
      {100, 601, 60, 600},
      {-4, -1, 0, 0},
      {"1e3", Json::array(), 5, 15},
      {1e30, "99999999999999999999999", 60, 600},
      {nullptr, true, 5, 1},
      {" 12 ", 2.9, 12, 2},
  };
  for (const auto& c : cases) {
    save(Json::object(), c.delay, c.spam);
    EXPECT_EQ(doc()["delay_seconds"], c.want_delay) << c.delay.dump();
    EXPECT_EQ(doc()["spam_delay"], c.want_spam) << c.spam.dump();
  }
}

// One key given alone: what it stores.
TEST_F(SaveSettings, EachRuleOnItsEdges) {
  // The fallbacks are read from the default table, so the cases follow it when a default text
  // changes.
  const std::string default_otp = qv::DEFAULT_SETTINGS["web_otp_msg"];
  const std::string default_words = qv::DEFAULT_SETTINGS["menu_keywords"];
  const std::string default_model = qv::DEFAULT_SETTINGS["gemini_model"];
  const std::string closure_default = qv::DEFAULT_SETTINGS["closure_msg"];
  // Ranges first, as for web_port: 80 is raised to 1024, 70000 lowered to 65535, and unreadable
  // text gives 8765. The float 1e3 is 1000 and is raised to 1024, but the text 1e3 is unreadable
  // and gives 8765.
  struct Case {
    const char* key;
    // Texts are cut by characters: 3999 letters and two emoji keep the first emoji whole, for 4000
    // in all. Truth follows the type, so the text false and the array [0] are true, while 0 and an
    // empty object are false.
    Json given;
    // What is stored differs by key: a blank welcome_msg is kept as given, but a blank web_otp_msg
    // or closure_msg goes back to its default. Repeated menu keywords stay, empty ones are
    // dropped, and a country code ends after four digits, so 4412345 gives 4412.
    Json want;
  } cases[] = {
      // ranges at both ends, numbers as text, floats, values past 64 bits
      {"web_port", 80, 1024},
      {"web_port", "not a port", 8765},
      {"web_port", 70000, 65535},
      {"web_port", "1e3", 8765},
      {"web_port", 1e3, 1024},
      {"bc_list_max", 0, 1},
      {"bc_list_max", "6000", 5000},
      {"bc_delay_min", 2, 3},
      {"bc_delay_max", 999, 600},
      {"credit_start", "100000001", 100000000},
      {"mysql_port", Json::array({3307}), 3306},
      {"otp_max_attempts", "18446744073709551617", 20},
      {"seen_delay_fixed", -5, 1},
      // texts: cut by characters, trimmed where asked, fallbacks
      {"welcome_msg", "   ", "   "},
      {"welcome_msg", "", ""},
      {"welcome_msg", nullptr, ""},
      {"welcome_msg", repeat("a", 4001), repeat("a", 4000)},
      {"welcome_msg", repeat("a", 3999) + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
       repeat("a", 3999) + "\xF0\x9F\x98\x80"},
      {"welcome_msg", repeat("x", 1 << 20), repeat("x", 4000)},
      {"web_otp_msg", "   ", default_otp},
      {"web_otp_msg", "  Code {otp}  ", "Code {otp}"},
      {"customer_prefix", " \t ", "Customer"},
      {"customer_prefix", repeat("\xD8\xA8", 31), repeat("\xD8\xA8", 30)},
      {"credit_word", "", "Credit"},
      {"bot_name", "  Ali \xFF ", "Ali \xEF\xBF\xBD"},
      {"closure_msg", "  ", closure_default},
      {"mysql_host", "  ", "127.0.0.1"},
      {"subs_menu_style", "  x  ", "  x  "},
      // choices
      {"seen_delay_mode", "Fixed", "random"},
      {"seen_delay_mode", "off", "off"},
      {"web_theme", "ocean_blue", "ocean_blue"},
      {"web_theme", "neon", "auto"},
      {"web_theme", 3, "auto"},
      {"closure_tz", "+05:30", "+05:30"},
      {"closure_tz", "Mars/Base", ""},
      // truth values
      {"bot_enabled", "false", true},
      {"bot_enabled", 0, false},
      {"mark_as_read", Json::object(), false},
      {"menu_poll", Json::array({0}), true},
      // rules of their own
      {"menu_keywords", " menu, ,Help ,, menu", "menu,Help,menu"},
      {"menu_keywords", " , ,  ", default_words},
      {"default_country_code", "+92 (300)", "9230"},
      {"default_country_code", "\xD9\xA9\xD9\xA2x", "92"},
      {"default_country_code", 4412345, "4412"},
      {"closure_from", "2025-02-30 10:00", ""},
      {"closure_from", "2025-03-01 9:00", ""},
      {"closure_from", " 2025-03-01 09:00 ", "2025-03-01T09:00"},
      {"closure_to", "2025-03-01T23:59", "2025-03-01T23:59"},
      {"order_currency", " usd ", "USD"},
      {"order_currency", "XYZ", ""},
      {"delivery_charge", "1,500.5", 1500.5},
      {"delivery_charge", -3, 0.0},
      {"delivery_charge", "free", 0.0},
      {"gemini_model", "gemini-1.5/flash!", "gemini-1.5flash"},
      {"gemini_model", "///", default_model},
  };
  for (const auto& c : cases) {
    // All cases save into the same document, so what an earlier case stored is still there for the
    // later ones.
    save(Json{{c.key, c.given}});
    // One given text holds an invalid byte, on which a plain dump would throw; the replace handler
    // keeps the failure message printable.
    EXPECT_EQ(settings()[c.key], c.want)
        << c.key << " <- " << c.given.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

TEST_F(SaveSettings, ChoicesOutsideTheirListLeaveTheStoredValue) {
  // Values set beforehand, so that a key left alone can be told from one that is reset. Unlike
  // web_theme, these keys have no fallback for an unknown choice.
  store({{"ai_engine", "gemini"},
         {"voice_engine", "gemini"},
         {"voice_language", "ur"},
         {"voice_model", "small"}});
  const Json before = settings();
  save({{"ai_engine", "GPT"},
        {"voice_engine", nullptr},
        {"voice_language", "fr"},
        {"voice_model", 5},
        {"ui_language", "xx"}});
  EXPECT_EQ(settings(), before);
  EXPECT_EQ(qv::APP_CFG().get("ui_language"), "en");
  // The same keys do change when the choice is on the list.
  save({{"ai_engine", "builtin"}, {"voice_model", "medium"}});
  EXPECT_EQ(settings()["ai_engine"], "builtin");
  EXPECT_EQ(settings()["voice_model"], "medium");
}

TEST_F(SaveSettings, SeenDelaysAreStoredAsAnOrderedPair) {
  // Each key is held in range first, then the pair is put in order using the stored value for a
  // key not given. Stored minimum 3 with a given maximum of 0: the 0 becomes 1, the pair 3 and 1
  // is swapped, and 1 and 3 are stored. An unreadable minimum becomes 1, and 99 becomes 60.
  struct Case {
    Json stored, form;
    int want_min, want_max;
  } cases[] = {
      {Json::object(), {{"seen_delay_min", 50}, {"seen_delay_max", 10}}, 10, 50},
      {{{"seen_delay_min", 3}}, {{"seen_delay_max", 0}}, 1, 3},
      {{{"seen_delay_min", 2}, {"seen_delay_max", 9}}, {{"seen_delay_min", "x"}}, 1, 9},
      {{{"seen_delay_min", 2}, {"seen_delay_max", 9}}, {{"seen_delay_max", 99}}, 2, 60},
  };
  for (const auto& c : cases) {
    // Erased first, so a case that stores nothing does not see the pair left by the case before.
    change([&](Json& d) {
      d["settings"].erase("seen_delay_min");
      d["settings"].erase("seen_delay_max");
      for (auto& [k, v] : c.stored.items()) d["settings"][k] = v;
    });
    save(c.form);
    EXPECT_EQ(settings()["seen_delay_min"], c.want_min) << c.form.dump();
    EXPECT_EQ(settings()["seen_delay_max"], c.want_max) << c.form.dump();
  }
  // Without either key the stored pair stays as it is, even out of order.
  store({{"seen_delay_min", 9}, {"seen_delay_max", 2}});
  // The fixed delay is not part of the pair, so giving it does not trigger the ordering.
  save({{"seen_delay_fixed", 4}});
  EXPECT_EQ(settings()["seen_delay_min"], 9);
}

// The code goes in front of customers' numbers: it is stored in ASCII digits
// and without the "+" or "00" that people write before it.
TEST_F(SaveSettings, DefaultCountryCodeIsStoredAsPlainDigits) {
  // Digits are folded to ASCII and other characters dropped before leading zeros are removed, so a
  // 00 in Urdu digits goes as well. The zeros must go before the cut to four digits: 00971 cut
  // first would be 0097 and end as 97 instead of 971.
  struct Case {
    Json given;
    std::string want;
  } cases[] = {
      {"92", "92"},
      {"\u06f9\u06f2", "92"},         // Urdu digits
      {"\u0669\u0667\u0661", "971"},  // Arabic-Indic digits
      {"\u096f\u0967", "91"},         // Devanagari digits
      {"0092", "92"},
      {"+92", "92"},
      {"+0092", "92"},
      {" 00 971 ", "971"},
      {"\u06f0\u06f0\u06f9\u06f2", "92"},  // a leading 00 in Urdu digits
      {"092", "92"},                       // no calling code begins with 0
      {"00", ""},
      {"+44 (20)", "4420"},
      {"1-684", "1684"},
      {"", ""},
  };
  for (const auto& c : cases) {
    save(Json{{"default_country_code", c.given}});
    EXPECT_EQ(settings()["default_country_code"], c.want) << c.given.dump();
  }
}

TEST_F(SaveSettings, CountryThenItsOwnCurrency) {
  store({{"shop_country", "PK"}, {"order_currency", "PKR"}});
  // An unknown country changes nothing, and the currency that goes with the stored one stays too.
  save({{"shop_country", "  zz "}});
  EXPECT_EQ(settings()["shop_country"], "PK");
  EXPECT_EQ(settings()["order_currency"], "PKR");
  // A change of country clears the chosen currency, so PKR does not stay behind with IN.
  save({{"shop_country", " in "}});
  EXPECT_EQ(settings()["shop_country"], "IN");
  EXPECT_EQ(settings()["order_currency"], "");
  // With both in one form the currency is stored after the country. The other way round, the
  // change of country would clear the USD just given.
  save({{"shop_country", "pk"}, {"order_currency", "usd"}});
  EXPECT_EQ(settings()["shop_country"], "PK");
  EXPECT_EQ(settings()["order_currency"], "USD");
}

TEST_F(SaveSettings, AnHoursGroupIsStoredWholeFromOneKey) {
  // Seeded with values in poor shape, to show that a save puts the untouched keys of a group in
  // order as well.
  store({{"wa_hours_on", false},
         {"wa_hours_from", "7:05"},
         {"wa_hours_to", "25:00"},
         {"wa_hours_days", "6x1"},
         {"wa_hours_tz", "Mars"},
         {"order_hours_from", "7:05"}});
  // One key is enough to have the whole group checked and written: 7:05 gets its leading zero,
  // 25:00 is no time of day and becomes 22:00, the days 6x1 are filtered and sorted to 16, and the
  // unknown zone is cleared.
  save({{"wa_hours_on", true}});
  const Json s = settings();
  EXPECT_EQ(s["wa_hours_on"], true);
  EXPECT_EQ(s["wa_hours_from"], "07:05");
  EXPECT_EQ(s["wa_hours_to"], "22:00");
  EXPECT_EQ(s["wa_hours_days"], "16");
  EXPECT_EQ(s["wa_hours_tz"], "");
  EXPECT_EQ(s["order_hours_from"], "7:05");  // no key of that group in the form
}

TEST_F(SaveSettings, KeysOfOtherServicesAndUnknownKeysAreIgnored) {
  const Json before = settings();
  // Real settings that this save does not handle are ignored in the same way as a made-up key, and
  // without an error.
  save({{"ui_theme", "pearl_white"},
        {"business_topic", "x"},
        {"web_enabled", true},
        {"web_domain", "a.b"},
        {"web_sub_host", "h"},
        {"web_sub_token", "t"},
        {"bogus", 1}});
  EXPECT_EQ(settings(), before);
  EXPECT_FALSE(doc().contains("bogus"));
  EXPECT_EQ(qv::APP_CFG().get("ui_theme"), "midnight_gold");
}

TEST_F(SaveSettings, AppWideKeysGoToTheAppFileOnly) {
  const Json before = settings();
  // The same rules hold for the app-wide keys: 500 minutes are held to 240, the text no is true
  // because it is not empty, and an unknown time zone becomes auto.
  auto r = save({{"auto_lock_minutes", 500},
                 {"minimize_to_tray", 0},
                 {"lock_on_start", "no"},
                 {"ui_language", "ur"},
                 {"time_zone", "Mars"}});
  EXPECT_EQ(r.message, "Settings saved.");  // in the language in force before the save
  EXPECT_EQ(qv::current_lang(), "en");
  const Json app = app_file()["settings"];
  EXPECT_EQ(app["auto_lock_minutes"], 240);
  EXPECT_EQ(app["minimize_to_tray"], false);
  EXPECT_EQ(app["lock_on_start"], true);
  EXPECT_EQ(app["ui_language"], "ur");
  EXPECT_EQ(app["time_zone"], "auto");
  // None of these keys may end up in the account's own settings.
  EXPECT_EQ(settings(), before);
  save({{"time_zone", "+05:00"}});
  EXPECT_EQ(app_file()["settings"]["time_zone"], "+05:00");
}

TEST_F(SaveSettings, StartWithOsIsAppliedOnlyWhenItChanges) {
  // The test waits for the count instead of reading it right after the save, and the values are
  // atomic so the hook may run on another thread. The flag starts as true, so finding it false
  // proves what the hook was given.
  std::atomic<int> calls{0};
  std::atomic<bool> last{true};
  qv::set_os_autostart_hook([&](bool on) {
    last = on;
    ++calls;
  });
  // Equal to the value in force, so nothing is written to the app file and the hook is not needed.
  save({{"start_with_os", "yes"}});  // true, as the default
  EXPECT_FALSE(app_file()["settings"].contains("start_with_os"));
  save({{"start_with_os", 0}});
  EXPECT_EQ(app_file()["settings"]["start_with_os"], false);
  ASSERT_TRUE(qvtest::wait_for([&] { return calls == 1; }));
  EXPECT_FALSE(last);
  // Saving false again is no change; the true after it is the second one, which takes the count to
  // 2.
  save({{"start_with_os", false}});
  save({{"start_with_os", true}});
  ASSERT_TRUE(qvtest::wait_for([&] { return calls == 2; }));
  EXPECT_TRUE(last);
}

TEST_F(SaveSettings, PanelWithoutStaffUserIsTurnedOffAndItsSessionsDropped) {
  int drops = 0;
  qv::set_admin_sessions_drop_hook([&] { ++drops; });
  // The vault has no staff user yet, so the panel is stored as off even though the form asks for
  // it, and open sessions are dropped.
  save({{"web_admin_enabled", true}});
  EXPECT_EQ(settings()["web_admin_enabled"], false);
  EXPECT_EQ(drops, 1);
  store({{"web_admin_enabled", true}});  // stored on by another way
  // The check does not depend on the form: an empty save also finds the panel on without a staff
  // user and turns it off.
  save(Json::object());
  EXPECT_EQ(settings()["web_admin_enabled"], false);
  EXPECT_EQ(drops, 2);

  // Once a staff user exists the panel may stay on and no sessions are dropped. Turning it off
  // later drops them again, which makes three.
  ASSERT_TRUE(vault->setup_master("boss", "secret1", "secret1").ok);
  save({{"web_admin_enabled", true}});
  EXPECT_EQ(settings()["web_admin_enabled"], true);
  EXPECT_EQ(drops, 2);
  save({{"web_admin_enabled", false}});
  EXPECT_EQ(drops, 3);
}

TEST_F(SaveSettings, LogoIsOnlyAMediaFileAndTheOldOneGoesWhenUnused) {
  auto put = [&](const std::string& name) { qvtest::write_file(a1->media_dir / name, "png"); };
  auto exists = [&](const std::string& name) { return fs::exists(a1->media_dir / name); };
  put("old.png");
  put("new.png");
  put("third.png");
  store({{"bot_logo", "old.png"}});
  // Each of these is refused and the old logo kept. One names an existing picture through a
  // subfolder, since only a plain file name in the media folder is accepted.
  for (const char* bad : {"../old.png", "missing.png", ".hidden.png", "a/new.png"}) {
    save({{"bot_logo", bad}});
    EXPECT_EQ(settings()["bot_logo"], "old.png") << bad;
  }
  EXPECT_TRUE(exists("old.png"));

  save({{"bot_logo", "new.png"}});
  EXPECT_EQ(settings()["bot_logo"], "new.png");
  // Nothing else shows the old picture, so its file is deleted with the change.
  EXPECT_FALSE(exists("old.png"));

  // A rule still shows the picture: the file stays.
  change([](Json& d) { d["faqs"].push_back({{"id", 99}, {"image", "new.png"}}); });
  save({{"bot_logo", "third.png"}});
  EXPECT_EQ(settings()["bot_logo"], "third.png");
  EXPECT_TRUE(exists("new.png"));

  // False clears the logo, and third.png, now unused, is deleted. The file kept for the rule is
  // not affected by this.
  save({{"bot_logo", false}});
  EXPECT_EQ(settings()["bot_logo"], "");
  EXPECT_FALSE(exists("third.png"));
}

TEST_F(SaveSettings, EveryRuleNamesADistinctKey) {
  std::set<std::string> seen;
  for (const auto& step : qv::setting_rules()) {
    // The insert reports false for a key already in the set, so a key with two rules fails here by
    // name.
    EXPECT_TRUE(seen.insert(std::string(step.key)).second) << step.key;
    // Rules of their own and app-wide keys are exempt. Every other key needs an entry in the
    // default table.
    if (step.rule != qv::SettingRule::own && step.home != qv::SettingHome::app) {
      EXPECT_TRUE(qv::DEFAULT_SETTINGS.contains(step.key)) << step.key;
    }
  }
}

}  // namespace

namespace {

// Sets no hooks, so the plain services fixture is enough.
class SaveCorrections : public qvtest::ServicesTest {};

TEST_F(SaveCorrections, TheSaveNamesWhatItDidNotStoreAsGiven) {
  // A valid stored closure, so that the later check can show it survives a refused one.
  change([](Json& d) {
    d["settings"]["closure_from"] = "2026-05-01T09:00";
    d["settings"]["closure_to"] = "2026-05-02T18:00";
  });
  // The form mixes corrections with plain conversions. Its closure starts on 06-10 and ends on
  // 06-01, so both ends are refused; 65536 is lowered to 65535 and abc has no digits. Trimming the
  // shop name, reading 3307 from text and taking yes as true are not reported.
  auto r = qv::svc_save_settings(5, 15,
                                 Json{{"closure_from", "2026-06-10T10:00"},
                                      {"closure_to", "2026-06-01T10:00"},
                                      {"default_country_code", "abc"},
                                      {"web_port", 65536},
                                      {"credit_start", 1e308},
                                      {"bot_name", "  Shop  "},
                                      {"mysql_port", "3307"},
                                      {"otp_enabled", "yes"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, qv::tr("m_settings_saved"));
  // The keys come in a different order from the form's, where the closure is first.
  EXPECT_EQ(r.corrected, (std::vector<std::string>{"default_country_code", "web_port",
                                                   "closure_from", "closure_to", "credit_start"}));
  const Json s = settings();
  EXPECT_EQ(s["closure_from"], "2026-05-01T09:00");  // an inverted closure is not stored
  EXPECT_EQ(s["closure_to"], "2026-05-02T18:00");
  EXPECT_EQ(s["web_port"], 65535);
  EXPECT_EQ(s["mysql_port"], 3307);
  // Every default value, given back as it is, is no correction.
  Json form = Json::object();
  // The two keys named here are left out of the form, so the check covers the other defaults. A
  // rule that altered its own default would show up as a correction.
  for (const auto& [k, v] : qv::DEFAULT_SETTINGS.items())
    if (k != "gemini_key" && k != "mysql_password") form[k] = v;
  EXPECT_EQ(qv::svc_save_settings(5, 15, form).corrected, std::vector<std::string>{});
  // The delay is an argument, not a key of the form, yet 61 held to 60 is reported under the name
  // it is stored by.
  EXPECT_EQ(qv::svc_save_settings(61, 15, Json::object()).corrected,
            std::vector<std::string>{"delay_seconds"});
}

}  // namespace
