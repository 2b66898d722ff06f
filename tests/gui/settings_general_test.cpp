// The General and Name & logo pages of the Settings tab in the real window,
// loaded from and saved through the real settings service.
#include <gtest/gtest.h>

#include <QPixmap>
#include <filesystem>

#include "base/values.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/kit/theme.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/tabs_fixture.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "rules/topics.hpp"
#include "shop/money.hpp"
#include "text/languages.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

// Checks the Settings tab in both directions: what refresh() shows for a given store, and what
// save() writes back from the widgets. A typical test seeds the account, calls refresh(), edits
// widgets, calls save() and reads the result with stored(). Some values live at the root of the
// account's document or in the application config instead of under "settings", so they are seeded
// separately. A change of language, theme or topic replaces the whole window, and after that
// page() has to be called again because older page pointers belong to the old window.
class SettingsGeneral : public qvtest::TabsFixture {
 protected:
  // Looks the page up afresh on each call, so it follows a rebuilt window. The tab is found by
  // position 5; if another kind of page stood there, the cast would give null.
  qv::SettingsTab* page() { return dynamic_cast<qv::SettingsTab*>(window_parts(win()).pages[5]); }
  // Replaces the stored settings by `values` (top-level delays under "top").
  void store(const Json& values, const Json& top = Json::object()) {
    // The settings object is emptied first, so a key left out of `values` is really missing and
    // nothing carries over from an earlier call. Root keys not named in `top` stay as they are.
    acc().db().tx([&](Json& d) {
      d["settings"] = Json::object();
      for (const auto& [k, v] : values.items()) d["settings"][k] = v;
      for (const auto& [k, v] : top.items()) d[k] = v;
    });
  }
  Json stored(const std::string& key) {
    Json out;
    // The value is copied out inside the read callback, so the caller holds its own Json and no
    // reference into the database.
    acc().db().read([&](const Json& d) { out = qv::setting(d, key); });
    return out;
  }
  // Returns the visible texts in list order, so comparing the result checks the wording, the order
  // and the number of items at once.
  static QStringList texts(QComboBox* b) {
    QStringList out;
    for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
    return out;
  }
  // The code behind the selected item, which is what gets stored, not its visible label. With
  // nothing selected it is an empty string.
  static QString data(QComboBox* b) { return b->currentData().toString(); }
};

// Nothing is seeded or refreshed here: these are the choices and limits the page has from its
// construction.
TEST_F(SettingsGeneral, ItemsRangesAndTheSeenModeEnabling) {
  qv::SettingsTab* p = page();
  EXPECT_EQ(texts(p->lang), (QStringList{"English", "اردو (Urdu)", "Roman Urdu", "हिन्दी (Hindi)",
                                         "العربية (Arabic)"}));
  EXPECT_EQ(texts(p->theme), (QStringList{"Midnight Gold", "Emerald Night", "Royal Purple",
                                          "Ocean Blue", "Pearl White"}));
  ASSERT_EQ(p->tz->count(), 18);
  EXPECT_EQ(p->tz->itemText(0), "Automatic (computer clock)");
  EXPECT_EQ(p->tz->itemData(0).toString(), "auto");
  EXPECT_EQ(p->tz->itemText(1), "Pakistan (PKT, UTC+05:00)");
  ASSERT_EQ(p->s_country->count(), 21);
  // Looked up by code, so the test does not depend on where Europe stands in the list.
  EXPECT_EQ(p->s_country->itemText(p->s_country->findData("EU")), "Europe (Euro) (EUR)");
  EXPECT_EQ(p->s_country->itemText(0), "Pakistan (PKR)");
  // These limits also decide what an out-of-range stored value shows: a stored delay of 90 appears
  // as 60.
  const std::vector<std::tuple<QSpinBox*, int, int, QString>> spins = {
      {p->s_delay, 0, 60, " sec"},
      {p->s_spam, 0, 600, " sec"},
      {p->s_seen_fixed, 1, 60, " sec"},
      {p->s_seen_min, 1, 60, ""},
      {p->s_seen_max, 1, 60, " sec"}};
  for (const auto& [box, lo, hi, suffix] : spins) {
    EXPECT_EQ(box->minimum(), lo);
    EXPECT_EQ(box->maximum(), hi);
    EXPECT_EQ(box->suffix(), suffix);
  }
  // The toggles are kept in a fixed order, and form() is expected to begin the General group with
  // bot_enabled and reach start_with_os six places later, which matches these seven keys.
  QStringList keys;
  for (const auto& [k, box] : p->toggles) keys << QString::fromStdString(k);
  EXPECT_EQ(keys, (QStringList{"bot_enabled", "otp_enabled", "mark_as_read", "auto_start_bot",
                               "auto_restart_engine", "minimize_to_tray", "start_with_os"}));
  EXPECT_EQ(p->toggles[0].second->text(), "Automatic replies");
  EXPECT_EQ(p->wa_hours->on->text(), "WhatsApp bot works only at these times");
  EXPECT_EQ(p->web_hours->on->text(), "Website chat works only at these times");

  struct Mode {
    const char* mode;
    bool fixed, range;
  };
  // Selecting a mode must switch the boxes at once, without a save or refresh: "fixed" frees the
  // single value, "random" frees both ends of the range, and "off" locks all three.
  for (const Mode m :
       {Mode{"fixed", true, false}, Mode{"random", false, true}, Mode{"off", false, false}}) {
    p->s_seen_mode->setCurrentIndex(p->s_seen_mode->findData(m.mode));
    EXPECT_EQ(p->s_seen_fixed->isEnabled(), m.fixed) << m.mode;
    EXPECT_EQ(p->s_seen_min->isEnabled(), m.range) << m.mode;
    EXPECT_EQ(p->s_seen_max->isEnabled(), m.range) << m.mode;
  }
}

TEST_F(SettingsGeneral, LoadThenSaveKeepsTheStoredValues) {
  // The WhatsApp hours run past midnight, from 10:00 to 02:00. They must come back as they are,
  // unlike a backwards seen range, which gets reordered.
  const Json values = {
      {"bot_enabled", false},       {"otp_enabled", true},          {"mark_as_read", false},
      {"auto_start_bot", true},     {"auto_restart_engine", false}, {"seen_delay_mode", "random"},
      {"seen_delay_fixed", 7},      {"seen_delay_min", 2},          {"seen_delay_max", 9},
      {"menu_keywords", "hi,menu"}, {"shop_country", "AE"},         {"wa_hours_on", true},
      {"wa_hours_from", "10:00"},   {"wa_hours_to", "02:00"},       {"wa_hours_days", "01234"},
      {"wa_hours_tz", "+04:00"},    {"web_hours_on", false},        {"web_hours_from", "08:30"},
      {"web_hours_to", "20:00"},    {"web_hours_days", "56"},       {"web_hours_tz", "auto"},
      {"bot_name", "Ali Snacks"},   {"menu_with_logo", true},       {"menu_poll", true}};
  // The two delays sit at the root of the document, not under "settings", so they go in through
  // the second argument.
  store(values, {{"delay_seconds", 4}, {"spam_delay", 30}});
  // These three are seeded in the application config, and after save() they are expected in the
  // account's settings as well.
  qv::APP_CFG().set("time_zone", "+03:00");
  qv::APP_CFG().set("minimize_to_tray", true);
  qv::APP_CFG().set("start_with_os", false);
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_EQ(p->s_delay->value(), 4);
  EXPECT_EQ(p->s_spam->value(), 30);
  EXPECT_EQ(data(p->tz), "+03:00");
  EXPECT_EQ(data(p->s_country), "AE");
  EXPECT_EQ(p->s_menu->text(), "hi,menu");
  EXPECT_EQ(p->i_name->text(), "Ali Snacks");
  EXPECT_FALSE(p->s_seen_fixed->isEnabled());
  EXPECT_TRUE(p->s_seen_min->isEnabled());
  // The box shows 12-hour time, while the store keeps "02:00".
  EXPECT_EQ(p->wa_hours->t_to->text(), "2:00 AM");
  EXPECT_FALSE(p->wa_hours->status->isHidden());

  const Json form = p->form();
  std::vector<std::string> order;
  for (const auto& [k, v] : form.items()) order.push_back(k);
  // The bot texts come first, then the General page's groups.
  const std::size_t g = qv::DIALOG_KEYS.size();
  // Stops the test before the indexing below can run past the end; g + 11 is the highest fixed
  // index used.
  ASSERT_GE(order.size(), g + 12);
  EXPECT_EQ(order[0], qv::DIALOG_KEYS[0]);
  EXPECT_EQ(order[g], "bot_enabled");
  EXPECT_EQ(order[g + 6], "start_with_os");
  EXPECT_EQ(order[g + 7], "seen_delay_mode");
  EXPECT_EQ(order[g + 11], "menu_keywords");
  // The exact size of the whole form. Adding or removing a saved field changes it, so this number
  // has to move with the form.
  EXPECT_EQ(order.size(), 149u);
  EXPECT_EQ(order.back(), "web_hours_tz");
  EXPECT_TRUE(form["wa_hours_on"].is_boolean());

  p->save();
  // Covers fields whose widget is disabled too: seen_delay_fixed must still be 7 although the mode
  // is "random".
  for (const auto& [k, v] : values.items()) EXPECT_EQ(stored(k), v) << k;
  Json top;
  acc().db().read([&](const Json& d) { top = d; });
  EXPECT_EQ(top["delay_seconds"], 4);
  EXPECT_EQ(top["spam_delay"], 30);
  EXPECT_EQ(stored("time_zone"), "+03:00");
  EXPECT_EQ(stored("minimize_to_tray"), true);
  EXPECT_EQ(stored("start_with_os"), false);
  EXPECT_TRUE(p->saved->text().startsWith("Saved at "));
}

TEST_F(SettingsGeneral, BadStoredValuesShowTheirDefaultsOrBounds) {
  // Mixes the ways a value can be bad: an unknown word, text in place of a number, a number beyond
  // the limits, null, and an array in place of a string. Keys such as wa_hours_to are missing
  // altogether.
  store({{"seen_delay_mode", "sometimes"},
         {"seen_delay_fixed", "abc"},
         {"seen_delay_min", 0},
         {"seen_delay_max", 90},
         {"menu_keywords", Json()},
         {"shop_country", "ZZ"},
         {"wa_hours_from", "9x"},
         {"web_hours_days", Json::array()}},
        {{"delay_seconds", 90}, {"spam_delay", "x"}});
  // An offset the list does not offer, so the box falls back to "auto".
  qv::APP_CFG().set("time_zone", "+13:00");
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_EQ(data(p->s_seen_mode), "off");
  for (auto* box : {p->s_seen_fixed, p->s_seen_min, p->s_seen_max}) EXPECT_FALSE(box->isEnabled());
  // Two rules meet here. Text that is no number gives the default, so "abc" shows 5; a number
  // outside the range moves to the nearest bound, so 0 shows 1 and 90 shows 60.
  EXPECT_EQ(p->s_seen_fixed->value(), 5);
  EXPECT_EQ(p->s_seen_min->value(), 1);
  EXPECT_EQ(p->s_seen_max->value(), 60);
  EXPECT_EQ(p->s_delay->value(), 60);
  EXPECT_EQ(p->s_spam->value(), 0);
  EXPECT_EQ(p->s_menu->text(), "");
  EXPECT_EQ(data(p->tz), "auto");
  // "ZZ" is unknown and no order currency is stored to choose by, so Pakistan is shown.
  EXPECT_EQ(data(p->s_country), "PK");
  // hours keys missing or broken: the defaults
  EXPECT_EQ(p->wa_hours->t_from->text(), "9:00 AM");
  EXPECT_EQ(p->wa_hours->t_to->text(), "10:00 PM");
  for (auto* d : p->web_hours->days) EXPECT_TRUE(d->isChecked());
  EXPECT_FALSE(p->wa_hours->on->isChecked());

  // Typed values the service puts in order: a seen range typed backwards.
  p->s_seen_mode->setCurrentIndex(p->s_seen_mode->findData("random"));
  p->s_seen_min->setValue(9);
  p->s_seen_max->setValue(3);
  p->save();
  EXPECT_EQ(stored("seen_delay_mode"), "random");
  EXPECT_EQ(stored("seen_delay_min"), 3);
  EXPECT_EQ(stored("seen_delay_max"), 9);
}

TEST_F(SettingsGeneral, SaveRewritesTheHoursStatusLines) {
  store({{"wa_hours_on", false}});
  qv::SettingsTab* p = page();
  // The status line describes the saved hours, not the tick box, so it changes on a load or a
  // save.
  p->refresh();
  EXPECT_TRUE(p->wa_hours->status->text().contains("timing off"));
  p->wa_hours->on->setChecked(true);
  EXPECT_TRUE(p->wa_hours->status->text().contains("timing off"));  // edits leave it
  p->save();
  EXPECT_TRUE(p->wa_hours->status->text().endsWith("Saved settings."))
      << p->wa_hours->status->text().toStdString();
}

// The shop's prices must not change currency behind the owner's back.
TEST_F(SettingsGeneral, AnUnknownCountryStartsOnTheStoredCurrency) {
  struct Case {
    Json country, currency;
    QString shown;
  };
  // A known country wins, so GB stays GB despite USD. Otherwise the stored currency picks the
  // country: USD gives US and EUR gives EU. With no usable currency, such as "" or "XXX", it is
  // PK.
  const Case cases[] = {
      {"", "USD", "US"}, {"ZZ", "EUR", "EU"}, {Json(), "", "PK"},
      {"", "XXX", "PK"}, {"GB", "USD", "GB"},
  };
  qv::SettingsTab* p = page();
  for (const auto& c : cases) {
    store({{"shop_country", c.country}, {"order_currency", c.currency}});
    p->refresh();
    EXPECT_EQ(data(p->s_country), c.shown) << c.country.dump() << c.currency.dump();
  }
  // Saving without touching the box must keep dollar prices. Had the box started on Pakistan, the
  // save would have carried the wrong country.
  store({{"shop_country", ""}, {"order_currency", "USD"}});
  p->refresh();
  p->save();
  Json d = acc().db().snapshot();
  EXPECT_EQ(qv::shop_currency(d), "USD");
}

TEST_F(SettingsGeneral, TopicLabelAndTheTopicButton) {
  // Has to come before the next line, since front() needs a filled topic list.
  qv::init_topics();
  const std::string known = qv::TOPICS().front().key;
  struct Case {
    Json stored;
    QString label;
    bool weight;
  };
  // A key that matches no topic reads the same as an empty one. "own" has a label of its own, and
  // bold marks that something is chosen.
  const Case cases[] = {
      {"", "Not chosen yet", false},
      {"gone_topic", "Not chosen yet", false},
      {"own", "My own rules (made before the topic)", true},
      {known, QString::fromStdString(qv::topic_label(qv::find_topic(known))), true},
  };
  qv::SettingsTab* p = page();
  for (const auto& c : cases) {
    // Changes one key and leaves the other settings alone, which store() would not do.
    acc().db().tx([&](Json& d) { d["settings"]["business_topic"] = c.stored; });
    p->refresh();
    EXPECT_EQ(p->s_topic->text(), c.label) << c.stored.dump();
    EXPECT_EQ(p->s_topic->styleSheet().contains("bold"), c.weight) << c.stored.dump();
  }

  acc().db().tx([](Json& d) { d["settings"]["business_topic"] = "own"; });
  p->refresh();
  // Cancelled: nothing changes, typed values stay.
  p->s_menu->setText("typed");
  qv::MainWindow* old = win();
  run_with([&] { p->b_topic->click(); },
           {[](QWidget* box) { static_cast<QDialog*>(box)->reject(); }});
  // Gives a queued rebuild the chance to run, so an unchanged window really means that none was
  // asked for.
  QApplication::processEvents();
  EXPECT_EQ(win(), old);
  EXPECT_EQ(p->s_menu->text(), "typed");
  EXPECT_EQ(stored("business_topic"), "own");

  // A new topic: the window is rebuilt and its page shows the topic in bold.
  auto pick_known = [&](QWidget* box) {
    auto* d = dynamic_cast<qv::TopicDialog*>(box);
    // A failed ASSERT in a lambda leaves only the lambda; the test itself goes on.
    ASSERT_NE(d, nullptr);
    for (int r = 0; r < d->list->count(); ++r)
      if (d->list->item(r)->data(Qt::UserRole).toString().toStdString() == known)
        d->list->setCurrentRow(r);
    d->pick();
  };
  // Two boxes open one after the other: the topic chooser, then a question answered with Yes.
  run_with([&] { p->b_topic->click(); }, {pick_known, press("Yes")});
  // From here on `p` belongs to the replaced window, so the checks go through page().
  ASSERT_TRUE(rebuilt_from(old));
  EXPECT_EQ(stored("business_topic"), known);
  page()->refresh();
  EXPECT_EQ(page()->s_topic->text(),
            QString::fromStdString(qv::topic_label(qv::find_topic(known))));
  EXPECT_TRUE(page()->s_topic->styleSheet().contains("bold"));
  EXPECT_NE(page()->s_menu->text(), "typed");  // unsaved edits went with the old window
}

TEST_F(SettingsGeneral, LanguageAndThemeApplyWithOneRebuild) {
  struct Case {
    const char* lang;
    const char* theme;
    bool rebuild;
  };
  // The cases build on each other. The first repeats the starting choices and must not rebuild;
  // the next two change one choice each; the last changes language and theme together.
  const Case cases[] = {
      {"en", "midnight_gold", false},
      {"ro", "midnight_gold", true},
      {"ro", "ocean_blue", true},
      {"en", "pearl_white", true},
  };
  for (const auto& c : cases) {
    // Taken anew in each pass, because the pass before may have replaced the window.
    qv::MainWindow* old = win();
    qv::SettingsTab* p = page();
    p->refresh();
    p->lang->setCurrentIndex(p->lang->findData(c.lang));
    p->theme->setCurrentIndex(p->theme->findData(c.theme));
    p->save();
    EXPECT_EQ(qv::current_lang(), c.lang);
    EXPECT_EQ(qv::APP_CFG().get("ui_theme"), c.theme);
    if (c.rebuild) {
      EXPECT_TRUE(rebuilt_from(old)) << c.lang << " " << c.theme;
    } else {
      // Several rounds of events, so that a rebuild put off to a later round would still be
      // noticed.
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      EXPECT_EQ(win(), old);
    }
  }
}

TEST_F(SettingsGeneral, NameAndLogoLoadAndSave) {
  fs::create_directories(qv::media_dir());
  QPixmap pm(8, 8);
  pm.fill(Qt::blue);
  // The stored logo name refers to a file in the media folder, so a real image is written there
  // first.
  ASSERT_TRUE(pm.save(QString::fromStdString((qv::media_dir() / "logo_1.png").string()), "PNG"));
  store({{"bot_name", "Ali"},
         {"bot_logo", "logo_1.png"},
         {"menu_with_logo", true},
         {"menu_poll", false}});
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_EQ(p->i_name->text(), "Ali");
  EXPECT_EQ(p->i_name->maxLength(), 60);
  EXPECT_EQ(p->i_logo->name, "logo_1.png");
  EXPECT_EQ(p->i_logo->box_size, 64);
  EXPECT_TRUE(p->i_menu_logo->isChecked());
  EXPECT_FALSE(p->i_menu_poll->isChecked());

  // Markup in a name is plain text: it must be stored and shown again character by character.
  p->i_name->setText("<b>Sara</b>");
  p->i_logo->clear();
  p->i_menu_poll->setChecked(true);
  p->save();
  EXPECT_EQ(stored("bot_name"), "<b>Sara</b>");
  EXPECT_EQ(stored("bot_logo"), "");
  EXPECT_EQ(stored("menu_poll"), true);
  // Loads again from the store, so the checks below see the saved values and not what was typed.
  p->refresh();
  EXPECT_EQ(p->i_name->text(), "<b>Sara</b>");
  EXPECT_EQ(p->i_logo->thumb->text(), "none");
}

}  // namespace
