// The Settings sub-pages for bot texts, the assistant and voice, the temporary
// closure and the MySQL connection, in the real window over the real settings
// service.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/clock.hpp"
#include "bot/answers/gemini_client.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/settings_fixture.hpp"
#include "records/secrets.hpp"
#include "records/settings_table.hpp"
#include "rules/mysql_service.hpp"
#include "rules/support/ai_stand_in.hpp"
#include "shop/hours.hpp"
#include "store/database.hpp"
#include "support/mariadb_server.hpp"
#include "text/strings.hpp"

namespace {

using qv::Json;
using namespace std::chrono_literals;

// Runs the bot text, closure, orders, assistant and MySQL parts of the Settings tab against a real
// account. Tests seed values with store(), load them with refresh(), change widgets and then check
// the labels, or save() and read back with stored(). Here store() merges into the settings already
// there, so values from an earlier step remain unless they are overwritten or erased. The try-it
// box, the model list and the server checks answer in the background, so those tests wait for a
// label, a note, a button or a request count before they compare anything.
class SettingsPages : public qvtest::SettingsFixture {
 protected:
  static QString t(const std::string& key, std::initializer_list<qv::TrArg> args = {}) {
    return QString::fromStdString(qv::tr(key, args));
  }
  // Compares with the colour the theme gives for the tone, so no colour is written into the tests.
  static bool toned(QLabel* l, const char* tone) {
    return l->styleSheet().contains(QString::fromStdString(qv::tone_color(tone)));
  }
  // Waits for a background answer to replace the checking line.
  static bool answered(QLabel* l) {
    // Any text other than the checking line counts as an answer, even one left from before. A
    // label that is used again must therefore be cleared, or set back to the checking line, before
    // the wait starts.
    return qvtest::spin_until([&] { return !l->text().isEmpty() && l->text() != "Checking..."; },
                              15000);
  }
  void show_message(const char* key) {
    // Finds the row by the message key, so the tests do not depend on the order of the list. A key
    // that is not listed leaves the selection as it was.
    for (int i = 0; i < page()->dlg_list->count(); ++i)
      if (page()->dlg_list->item(i)->data(qv::ROLE_DATA).toString() == key)
        page()->dlg_list->setCurrentRow(i);
  }
};

TEST_F(SettingsPages, BotTextsKeepEditsAcrossMessagesUntilSavedOrReloaded) {
  store({{"welcome_msg", "Stored welcome"}, {"menu_footer_msg", ""}});
  qv::SettingsTab* p = page();
  p->refresh();
  // The first load shows the first message; it has no placeholders.
  EXPECT_EQ(p->dlg_current, "welcome_msg");
  EXPECT_EQ(p->dlg_title->text(), t("dlg_welcome_msg"));
  EXPECT_EQ(p->dlg_desc->text(), t("dsc_welcome_msg"));
  EXPECT_TRUE(p->dlg_tags->isHidden());
  EXPECT_EQ(p->dlg_edit->toPlainText(), "Stored welcome");

  // The edit is not saved. It has to survive two changes of message and be there again when this
  // message is shown.
  p->dlg_edit->setPlainText("Edited welcome");
  show_message("order_summary_msg");
  EXPECT_FALSE(p->dlg_tags->isHidden());
  EXPECT_EQ(p->dlg_tags->text(),
            "Filled in automatically: {items} {subtotal} {delivery} {total} {count}");
  show_message("menu_footer_msg");
  EXPECT_EQ(p->dlg_edit->toPlainText(), "");  // a blank text stays blank, no default
  p->dlg_edit->setPlainText("Edited footer");
  show_message("welcome_msg");
  EXPECT_EQ(p->dlg_edit->toPlainText(), "Edited welcome");

  // Reload drops the edits and keeps the row.
  p->btn_reload->click();
  EXPECT_EQ(p->dlg_current, "welcome_msg");
  EXPECT_EQ(p->dlg_list->currentRow(), 0);
  EXPECT_EQ(p->dlg_edit->toPlainText(), "Stored welcome");
  show_message("menu_footer_msg");
  EXPECT_EQ(p->dlg_edit->toPlainText(), "");

  // The shown text is saved without switching away; an emptied text is stored empty.
  p->dlg_edit->setPlainText("New footer");
  // Leaving the footer keeps its new text pending, and use_default() then fills in only the
  // message now shown. The single save() below must store both.
  show_message("welcome_msg");
  p->use_default();
  const std::string def = qv::DEFAULT_SETTINGS["welcome_msg"].get<std::string>();
  EXPECT_EQ(p->dlg_edit->toPlainText().toStdString(), def);
  p->save();
  EXPECT_EQ(stored("welcome_msg"), def);
  EXPECT_EQ(stored("menu_footer_msg"), "New footer");
  p->dlg_edit->setPlainText("");
  p->save();
  EXPECT_EQ(stored("welcome_msg"), "");
}

TEST_F(SettingsPages, ClosureStateLineFollowsTheStoredTimes) {
  // 11:00 on 27/10/2026 in the closure's zone.
  qv::PinnedClock clock(qv::make_utc(2026, 10, 27, 6, 0));
  struct Case {
    Json values;
    QString line;
    bool bad;
  };
  // Against 11:00 on the 27th: a start on the 28th is still waiting, 27th 09:00 to 28th 09:00 is
  // active, and an end at 10:00 on the 27th has passed. Switched off wins even though its start
  // lies in the past.
  const Case cases[] = {
      {{{"closure_on", false}, {"closure_from", "2026-10-27T09:00"}},
       t("closure_state_off"),
       false},
      {{{"closure_on", true}, {"closure_from", "2026-10-28T09:00"}, {"closure_to", ""}},
       t("closure_state_waiting", {{"t", "28/10/2026 9:00 AM"}}),
       false},
      {{{"closure_on", true},
        {"closure_from", "2026-10-27T09:00"},
        {"closure_to", "2026-10-28T09:00"}},
       t("closure_state_active"),
       true},
      {{{"closure_on", true}, {"closure_from", ""}, {"closure_to", "2026-10-27T10:00"}},
       t("closure_state_ended"),
       false},
  };
  qv::SettingsTab* p = page();
  for (const auto& c : cases) {
    // Blanks both times first. The stores merge, so an end time from one case would otherwise
    // reach a case that does not name it.
    store({{"closure_tz", "+05:00"}, {"closure_from", ""}, {"closure_to", ""}});
    store(c.values);
    p->refresh();
    EXPECT_EQ(p->cl_state->text(), c.line) << c.values.dump();
    // Only a closure in force now gets the warning colour; waiting, ended and off do not.
    EXPECT_EQ(toned(p->cl_state, "bad"), c.bad) << c.values.dump();
    EXPECT_EQ(p->cl_state->textFormat(), Qt::PlainText);
  }
  // The last case: no start, an end, the zone kept.
  EXPECT_FALSE(p->cl_from_on->isChecked());
  EXPECT_TRUE(p->cl_to_on->isChecked());
  EXPECT_EQ(p->cl_tz->currentData().toString(), "+05:00");
  // An unticked time is given as an empty string and its key is not left out. The two channel
  // ticks and the message were not seeded, so their expected values are read from the widgets.
  EXPECT_EQ(p->closure_values(), (Json{{"closure_on", true},
                                       {"closure_wa", p->cl_wa->isChecked()},
                                       {"closure_web", p->cl_web->isChecked()},
                                       {"closure_from", ""},
                                       {"closure_to", "2026-10-27T10:00"},
                                       {"closure_tz", "+05:00"},
                                       {"closure_msg", p->cl_msg->toPlainText().toStdString()}}));
}

TEST_F(SettingsPages, ClosureSavesAsTypedAndAnUntickedTimeClearsIt) {
  // The stored start is there so that unticking it later has something to clear.
  store({{"closure_from", "2026-10-27T09:00"}, {"closure_tz", "no-zone"}});
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_TRUE(p->cl_from_on->isChecked());
  EXPECT_EQ(p->cl_from->dateTime().toString("yyyy-MM-dd HH:mm"), "2026-10-27 09:00");
  EXPECT_EQ(p->cl_tz->currentIndex(), 0);  // unknown zone: the business zone
  EXPECT_EQ(p->cl_tz->currentData().toString(), "");
  EXPECT_EQ(p->cl_tz->itemText(0), t("tz_business"));

  p->cl_on->setChecked(true);
  p->cl_wa->setChecked(true);
  // The date box may still hold a date; the tick alone decides whether a start is stored.
  p->cl_from_on->setChecked(false);
  p->cl_to_on->setChecked(true);
  p->cl_to->setDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 30)));
  p->cl_tz->setCurrentIndex(p->cl_tz->findData("+04:00"));
  // The {until} placeholder must be stored as typed and not filled in on saving.
  p->cl_msg->setPlainText(" Closed until {until} \n");
  p->save();
  EXPECT_EQ(stored("closure_on"), true);
  EXPECT_EQ(stored("closure_wa"), true);
  EXPECT_EQ(stored("closure_from"), "");
  EXPECT_EQ(stored("closure_to"), "2026-12-31T23:30");
  EXPECT_EQ(stored("closure_tz"), "+04:00");
  EXPECT_EQ(stored("closure_msg"), "Closed until {until}");  // the service trims it
}

TEST_F(SettingsPages, OrdersPageShowsTheShopCurrencyAndSavesADecimalCharge) {
  struct Case {
    Json values;
    QString currency;
    double charge;
  };
  // A known country decides, so AE gives AED although USD is stored. An unknown one falls back to
  // the order currency, and with both blank it is PKR. The charge may be stored as text: "12.25"
  // is read as a number, while "abc" and an array show 0.
  const Case cases[] = {
      {{{"shop_country", "AE"}, {"order_currency", "USD"}, {"delivery_charge", 150.5}},
       "AED",
       150.5},
      {{{"shop_country", "??"}, {"order_currency", "USD"}, {"delivery_charge", "12.25"}},
       "USD",
       12.25},
      {{{"shop_country", ""}, {"order_currency", ""}, {"delivery_charge", "abc"}}, "PKR", 0},
      {{{"delivery_charge", Json::array()}}, "PKR", 0},
  };
  qv::SettingsTab* p = page();
  for (const auto& c : cases) {
    // Merges over the case before. The last case names only the charge and still has the blank
    // country and currency of the third.
    store(c.values);
    p->refresh();
    EXPECT_EQ(p->or_cur->text(), c.currency + " (from Settings > General > Country)")
        << c.values.dump();
    EXPECT_DOUBLE_EQ(p->or_dlv->value(), c.charge) << c.values.dump();
  }
  EXPECT_EQ(p->or_dlv->decimals(), 2);
  p->or_on->setChecked(true);
  p->or_ask_dlv->setChecked(false);
  p->or_dlv->setValue(99.99);
  p->save();
  EXPECT_EQ(stored("orders_enabled"), true);
  EXPECT_EQ(stored("order_ask_delivery"), false);
  EXPECT_DOUBLE_EQ(stored("delivery_charge").get<double>(), 99.99);

  // Order timing: missing keys show 17:00 to 02:00 on all days, switched off.
  acc().db().tx([](Json& d) {
    for (const char* k : {"order_hours_on", "order_hours_days", "order_hours_from",
                          "order_hours_to", "order_hours_tz"})
      d["settings"].erase(k);
  });
  p->refresh();
  // The argument is the prefix of the key names. These defaults differ from those of the WhatsApp
  // hours, which start at 9:00 AM and end at 10:00 PM.
  EXPECT_EQ(p->order_hours->values("order_hours"), (Json{{"order_hours_on", false},
                                                         {"order_hours_from", "17:00"},
                                                         {"order_hours_to", "02:00"},
                                                         {"order_hours_days", "0123456"},
                                                         {"order_hours_tz", ""}}));
  p->order_hours->on->setChecked(true);
  // Each digit in the stored days is an index into `days`, so unticking the seventh box turns
  // "0123456" into "012345".
  p->order_hours->days[6]->setChecked(false);
  p->order_hours->t_from->setTime(QTime(11, 30));
  p->save();
  EXPECT_EQ(stored("order_hours_on"), true);
  EXPECT_EQ(stored("order_hours_days"), "012345");
  EXPECT_EQ(stored("order_hours_from"), "11:30");
  // The expected line is worked out from the saved snapshot, so the label must match what was
  // stored and not merely what was typed.
  Json snap = acc().db().snapshot();
  EXPECT_EQ(p->order_hours->status->text().toStdString(),
            qv::hours_status(qv::settings_hours(snap, "order_hours")));
}

TEST_F(SettingsPages, StoredValuesOfTheWrongKindShowDefaults) {
  // An array is neither text, number nor yes/no, so it is of the wrong kind for every field it is
  // given to below. "33o6" is text with a letter in it, so the port shows 3306.
  const Json junk = Json::array({1, "x"});
  store({{"welcome_msg", junk},
         {"ai_engine", junk},
         {"gemini_model", junk},
         {"voice_model", Json::object()},
         {"voice_language", 7},
         {"voice_menu_max_seconds", junk},
         {"orders_enabled", "yes"},
         {"delivery_charge", Json::object()},
         {"closure_on", junk},
         {"closure_from", 2026},
         {"closure_to", junk},
         {"closure_tz", junk},
         {"closure_msg", junk},
         {"mysql_port", "33o6"}});
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_EQ(p->dlg_edit->toPlainText(), "");
  EXPECT_EQ(p->a_engine->currentData().toString(), "builtin");
  EXPECT_EQ(p->a_model->currentText(), "gemini-2.5-flash");
  // Two fallbacks exist for this box: a value that is not text shows "small", while an unknown
  // word such as "huge" shows "base", as the assistant page test checks.
  EXPECT_EQ(p->v_model->currentData().toString(), "small");  // its default
  EXPECT_EQ(p->v_lang->currentData().toString(), "ur");
  EXPECT_EQ(p->v_menu_max->value(), 15);
  EXPECT_DOUBLE_EQ(p->or_dlv->value(), 0);
  EXPECT_FALSE(p->cl_from_on->isChecked());
  EXPECT_FALSE(p->cl_to_on->isChecked());
  EXPECT_EQ(p->cl_tz->currentIndex(), 0);
  EXPECT_EQ(p->m_port->value(), 3306);
  p->save();  // and what the page then holds saves cleanly
  // The unusable values are replaced by what the page showed: no start time and the built-in
  // engine.
  EXPECT_EQ(stored("closure_from"), "");
  EXPECT_EQ(stored("ai_engine"), "builtin");
}

TEST_F(SettingsPages, AssistantPageLoadsFallbacksAndKeepsTheKeyWriteOnly) {
  struct Case {
    Json values;
    QString ai, voice, model_size, lang;
    int menu_max, comp_max;
    QString model;
  };
  // Names are matched exactly, so "GEMINI" is unknown and gives "builtin". A menu limit of 0 shows
  // the default 15 and not a lower bound, but 500 is cut to the maximum of 120. A model name of
  // blanks counts as none.
  const Case cases[] = {
      {{{"ai_engine", "GEMINI"},
        {"voice_engine", "x"},
        {"voice_model", "huge"},
        {"voice_language", ""},
        {"voice_menu_max_seconds", 0},
        {"voice_complaint_max_seconds", "abc"},
        {"gemini_model", "  "}},
       "builtin",
       "offline",
       "base",
       "ur",
       15,
       60,
       "gemini-2.5-flash"},
      {{{"ai_engine", "gemini"},
        {"voice_engine", "gemini"},
        {"voice_model", "medium"},
        {"voice_language", "hi"},
        {"voice_menu_max_seconds", 500},
        {"voice_complaint_max_seconds", 7},
        {"gemini_model", "gemini-pro"}},
       "gemini",
       "gemini",
       "medium",
       "hi",
       120,
       7,
       "gemini-pro"},
  };
  qv::SettingsTab* p = page();
  for (const auto& c : cases) {
    store(c.values);
    p->refresh();
    EXPECT_EQ(p->a_engine->currentData().toString(), c.ai);
    EXPECT_EQ(p->v_engine->currentData().toString(), c.voice);
    EXPECT_EQ(p->v_model->currentData().toString(), c.model_size);
    EXPECT_EQ(p->v_lang->currentData().toString(), c.lang);
    EXPECT_EQ(p->v_menu_max->value(), c.menu_max);
    EXPECT_EQ(p->v_comp_max->value(), c.comp_max);
    EXPECT_EQ(p->a_model->currentText(), c.model);
  }
  // No key has been seeded or saved so far in this test.
  EXPECT_EQ(p->a_key_state->text(), "Nothing saved yet.");
  EXPECT_EQ(p->v_comp_max->suffix(), " sec");

  p->a_on->setChecked(true);
  // The blanks around the key must be gone once it is saved; the unsealed value below has none.
  p->a_key->setText("  AIza-new-key  ");
  p->v_lang->setCurrentIndex(p->v_lang->findData("auto"));
  p->save();
  EXPECT_EQ(stored("ai_enabled"), true);
  EXPECT_EQ(stored("voice_language"), "auto");
  // Not touched on the page: the 7 comes from the last case and must pass through the save
  // unchanged.
  EXPECT_EQ(stored("voice_complaint_max_seconds"), 7);
  EXPECT_NE(stored("gemini_key"), "AIza-new-key");  // sealed
  EXPECT_EQ(qv::reveal_secret(stored("gemini_key")), "AIza-new-key");
  // Neither the typed key nor the tick was saved, so refresh() must drop both. The state line
  // alone tells that a key is stored; the field stays empty.
  p->a_key->setText("typed, not saved");
  p->a_key_clear->setChecked(true);
  p->refresh();
  EXPECT_EQ(p->a_key->text(), "");
  EXPECT_FALSE(p->a_key_clear->isChecked());
  EXPECT_EQ(p->a_key_state->text(), "Saved (encrypted). Leave empty to keep it.");
}

TEST_F(SettingsPages, GeminiNeedsAKeyTypedOrStored) {
  struct Case {
    const char* ai;
    const char* voice;
    const char* typed;
    bool key_stored;
    bool refused;
  };
  // A key is needed as soon as either engine is Gemini. Three blanks count as no key, a stored or
  // a typed one is enough, and with both engines offline none is asked for.
  const Case cases[] = {
      {"gemini", "offline", "", false, true},     {"builtin", "gemini", "", false, true},
      {"gemini", "offline", "   ", false, true},  {"gemini", "gemini", "", true, false},
      {"gemini", "offline", "k-1", false, false}, {"builtin", "offline", "", false, false},
  };
  qv::SettingsTab* p = page();
  for (const auto& c : cases) {
    // Writes the key in every pass, even as empty. Otherwise the "k-1" saved by the fifth case
    // would still be stored in the sixth.
    store({{"gemini_key", c.key_stored ? qv::hide_secret("k-stored") : ""},
           {"otp_expiry_minutes", 10}});
    p->refresh();
    p->a_engine->setCurrentIndex(p->a_engine->findData(c.ai));
    p->v_engine->setCurrentIndex(p->v_engine->findData(c.voice));
    p->a_key->setText(c.typed);
    // An unrelated field used as a witness: a refused save must store nothing at all, so the 10
    // has to stay.
    p->s_exp->setValue(44);
    // Gives the text of the error the save ends with, or an empty string when it goes through.
    const QString err = error_of([&] { p->save(); });
    const std::string what = std::string(c.ai) + "/" + c.voice + "/" + c.typed;
    EXPECT_EQ(err, c.refused ? "Enter the Gemini API key first." : "") << what;
    EXPECT_EQ(stored("otp_expiry_minutes"), c.refused ? 10 : 44) << what;
    if (!c.refused) {
      EXPECT_EQ(stored("ai_engine"), c.ai) << what;
    }
  }
}

TEST_F(SettingsPages, TryItBoxAnswersWithTheOfflineChooser) {
  // Rules are numbered from 1 in the answers, so "Opening hours", the third entry, is expected as
  // n = 3. The first entry has no keywords at all.
  acc().db().tx([](Json& d) {
    d["faqs"] = Json::array({Json{{"question", "Price list"}},
                             Json{{"question", "Home delivery"}, {"keywords", "delivery, ghar"}},
                             Json{{"question", "Opening hours"}, {"keywords", "timing, waqt"}}});
  });
  store({{"complaints_enabled", true}});
  qv::SettingsTab* p = page();
  p->refresh();
  // "timing" is a keyword of the third rule, thanks and a complaint have answers of their own, and
  // an empty message leads to the menu. Complaints are switched on above for the third case.
  const std::pair<const char*, QString> cases[] = {
      {"timing", t("ai_res_rule", {{"n", 3}, {"q", "Opening hours"}})},
      {"shukriya bhai", t("ai_res_thanks")},
      {"complaint", t("ai_res_complaint")},
      {"", t("ai_res_menu")},
  };
  for (const auto& [text, want] : cases) {
    p->t_in->setText(text);
    // Without this, answered() would accept the answer to the previous question at once.
    p->t_out->clear();
    p->ai_test();
    ASSERT_TRUE(answered(p->t_out)) << text;
    EXPECT_EQ(p->t_out->text(), want) << text;
    EXPECT_TRUE(toned(p->t_out, "ok"));
  }
  // Gemini chosen on the page but no key anywhere: the offline chooser answers.
  p->a_engine->setCurrentIndex(1);
  p->t_in->setText("timing");
  p->t_out->clear();
  p->ai_test();
  ASSERT_TRUE(answered(p->t_out));
  EXPECT_EQ(p->t_out->text(), cases[0].second);
}

class SettingsModels : public SettingsPages {
 protected:
  void SetUp() override {
    SettingsPages::SetUp();
    // Short timeouts keep a request that gets no reply from holding up the test for long.
    client = std::make_unique<qv::GeminiClient>(ai.base(), qv::GeminiTimeouts{5s, 5s, 5s});
    // Only a plain pointer is handed over; the fixture keeps the ownership, so the client has to
    // live until TearDown() takes the pointer back.
    qv::use_gemini_client_for_tests(client.get());
  }
  void TearDown() override {
    // Comes before the fixture's members are destroyed, so no pointer to a dead client is left for
    // later tests.
    qv::use_gemini_client_for_tests(nullptr);
    SettingsPages::TearDown();
  }
  // Declared before the client that is built on its address. Members are destroyed in reverse
  // order, so the client goes first.
  qvtest::AiStandIn ai;
  std::unique_ptr<qv::GeminiClient> client;
};

TEST_F(SettingsModels, ModelListUsesTheTypedOrTheStoredKeyOnlyForThatRequest) {
  // Three models are offered, but the last one cannot generate content, so two are expected in the
  // list.
  ai.answer(qvtest::AiStandIn::models(Json::array(
      {Json{{"name", "models/gemini-2.5-flash"},
            {"supportedGenerationMethods", {"generateContent"}}},
       Json{{"name", "models/gemini-pro"}, {"supportedGenerationMethods", {"generateContent"}}},
       Json{{"name", "models/embed"}, {"supportedGenerationMethods", {"embedContent"}}}})));
  store({{"gemini_key", qv::hide_secret("AIza-stored")}, {"gemini_model", "my-model"}});
  qv::SettingsTab* p = page();
  p->refresh();
  p->load_models();
  // The list arrives in the background; the note is the sign that it has been filled in.
  ASSERT_TRUE(qvtest::spin_until([&] { return note() == "2 models loaded."; }));
  EXPECT_EQ(p->a_model->count(), 2);
  EXPECT_EQ(p->a_model->itemText(1), "gemini-pro");
  EXPECT_EQ(p->a_model->currentText(), "my-model");  // the typed model stays
  ASSERT_EQ(ai.requests().size(), 1u);
  EXPECT_EQ(ai.requests()[0].header("x-goog-api-key"), "AIza-stored");
  EXPECT_EQ(p->a_key->text(), "");  // never shown

  // A typed key goes before the stored one, and is sent without the blanks around it.
  p->a_key->setText("  AIza-typed ");
  p->load_models();
  ASSERT_TRUE(qvtest::spin_until([&] { return ai.requests().size() == 2; }));
  EXPECT_EQ(ai.requests()[1].header("x-goog-api-key"), "AIza-typed");
  // The request count goes up before the reply is dealt with. Waiting for the button makes sure
  // this load is over before the next one begins.
  ASSERT_TRUE(qvtest::spin_until([&] { return p->btn_load_models->isEnabled(); }));

  ai.answer(qvtest::AiStandIn::json(403, R"({"error": {"message": "API key not valid"}})"));
  p->a_key->clear();
  run_with([&] { p->load_models(); }, {}, 1);
  ASSERT_EQ(boxes.size(), 1);
  const QString box = boxes[0].split('|').last();
  EXPECT_TRUE(box.startsWith("Gemini did not answer: ")) << box.toStdString();
  // Both keys of this test begin with "AIza", so this one check covers the stored and the typed
  // key.
  EXPECT_FALSE(box.contains("AIza")) << box.toStdString();
}

TEST_F(SettingsModels, TryItBoxAsksTheServiceWithThePageChoices) {
  ai.answer(qvtest::AiStandIn::text_parts({"{\"action\": \"rule\", \"number\": 2}"}));
  acc().db().tx([](Json& d) {
    d["faqs"] =
        Json::array({Json{{"question", "Price list"}}, Json{{"question", "Home delivery"}}});
  });
  store({{"ai_engine", "builtin"}, {"gemini_key", qv::hide_secret("AIza-stored")}});
  qv::SettingsTab* p = page();
  p->refresh();
  // Unsaved choices on the page: the engine, the model and a typed key.
  p->a_engine->setCurrentIndex(p->a_engine->findData("gemini"));
  p->a_model->setEditText("my-model");
  p->a_key->setText(" AIza-typed ");
  p->t_in->setText("ghar pe bhejte ho?");
  p->ai_test();
  ASSERT_TRUE(answered(p->t_out));
  EXPECT_EQ(p->t_out->text(), t("ai_res_rule", {{"n", 2}, {"q", "Home delivery"}}));
  ASSERT_EQ(ai.requests().size(), 1u);
  EXPECT_EQ(ai.requests()[0].header("x-goog-api-key"), "AIza-typed");
  // The model name is part of the request path, which shows that the text typed into the box was
  // sent.
  EXPECT_NE(ai.requests()[0].target.find("/models/my-model:generateContent"), std::string::npos);

  p->a_key->clear();  // the stored key, only inside the request
  p->t_out->clear();
  p->ai_test();
  ASSERT_TRUE(answered(p->t_out));
  ASSERT_EQ(ai.requests().size(), 2u);
  EXPECT_EQ(ai.requests()[1].header("x-goog-api-key"), "AIza-stored");
  EXPECT_EQ(stored("ai_engine"), "builtin");  // trying saves nothing
}

TEST_F(SettingsPages, MySqlCheckRunsOnceAndTheTestReportsAnAbsentServer) {
  qv::SettingsTab* p = page();
  p->refresh();
  // The first load starts the check by itself; no button is pressed for it.
  ASSERT_TRUE(answered(p->m_detect));
  // Whether a server runs on the machine is not known beforehand, so the test asks for itself and
  // expects the matching line and colour.
  const auto [running, line] = qv::server_check_text(qv::MySQLService::detect_server());
  EXPECT_EQ(p->m_detect->text().toStdString(), line);
  EXPECT_TRUE(toned(p->m_detect, running ? "ok" : "bad"));
  // A marker: a second check would overwrite it.
  p->m_detect->setText("seen");
  p->btn_reload->click();
  EXPECT_EQ(p->m_detect->text(), "seen");  // the check runs on the first load only

  p->m_host->setText("127.0.0.1");
  // The port was held for a moment and then released, so a connection to it should be refused.
  p->m_port->setValue(free_port());  // nothing listens there
  p->m_user->setText("shop");
  p->m_pass->setText("S3cret-typed");
  p->test_mysql();
  ASSERT_TRUE(answered(p->m_result));
  EXPECT_TRUE(toned(p->m_result, "bad"));
  // The error is shown on screen, so it must not repeat the typed password.
  EXPECT_FALSE(p->m_result->text().contains("S3cret")) << p->m_result->text().toStdString();
  EXPECT_EQ(p->m_dbs->text(), "");
}

TEST_F(SettingsPages, ConnectionTestUsesTheTypedValuesOnARealServer) {
  const std::string user = qvtest::new_mariadb_user();
  qv::SettingsTab* p = page();
  // The right password exists only in the store, so the first test can succeed only by using it.
  store({{"mysql_password", qv::hide_secret(qvtest::kShopPassword)}});
  p->refresh();
  p->m_host->setText("127.0.0.1");
  p->m_port->setValue(qvtest::test_mariadb().port);
  p->m_user->setText(QString::fromStdString(user));
  // Field left empty: the stored password is used, never shown.
  p->test_mysql();
  ASSERT_TRUE(answered(p->m_result));
  EXPECT_TRUE(toned(p->m_result, "ok")) << p->m_result->text().toStdString();
  // Split into whole names, so a database whose name merely contains "shop" would not pass.
  EXPECT_TRUE(p->m_dbs->text().split(", ").contains("shop")) << p->m_dbs->text().toStdString();
  EXPECT_EQ(p->m_pass->text(), "");

  // A typed password goes before the stored one: the stored one is right, yet the test must now
  // fail.
  p->m_pass->setText("wrong-pass");
  p->test_mysql();
  ASSERT_TRUE(answered(p->m_result));
  EXPECT_TRUE(toned(p->m_result, "bad")) << p->m_result->text().toStdString();
  EXPECT_FALSE(p->m_result->text().contains("wrong-pass"));
  // The list from the successful test must not stay on screen beside a failure.
  EXPECT_EQ(p->m_dbs->text(), "");
}

}  // namespace
