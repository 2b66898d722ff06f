// The Settings page in the real window, over a real account and the real
// settings service.
#include "gui/tabs/settings_tab.hpp"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <memory>
#include <tuple>

#include "base/values.hpp"
#include "gui/settings_fixture.hpp"
#include "gui/window/lock_screen.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"
#include "web/sites/website.hpp"
#include "web/sites/website_services.hpp"

namespace {

using qv::Json;

using Settings = qvtest::SettingsFixture;

// Titles are compared by position, so a page that is added, moved or renamed has to be changed
// here too. The count is asserted first, which stops the test before the loop asks for an item
// past the end of a shorter list.
TEST_F(Settings, FrameListsThePagesInOrderWithGeneralCurrent) {
  qv::SettingsTab* p = page();
  ASSERT_TRUE(p);
  const QStringList titles = {"General",
                              "Verification",
                              "Bot messages",
                              "Name & logo",
                              "Assistant & voice",
                              "Complaint box",
                              "Credits",
                              "Orders",
                              "Temporary closure",
                              "Database (MySQL)",
                              "Broadcast & contacts",
                              "Website",
                              "Security"};
  ASSERT_EQ(p->nav->count(), titles.size());
  for (int i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(p->nav->list->item(i)->text(), titles[i]);
    EXPECT_FALSE(p->nav->list->item(i)->icon().isNull()) << i;
    // Verification and Bot messages fit the page area; the rest scroll.
    const bool scrolls = qobject_cast<QScrollArea*>(p->nav->stack->widget(i)) != nullptr;
    // The two pages without a scroll area are named by index, so moving them in the list means
    // changing 1 and 2 here as well.
    EXPECT_EQ(scrolls, i != 1 && i != 2) << titles[i].toStdString();
  }
  EXPECT_EQ(p->nav->currentIndex(), 0);
  EXPECT_EQ(p->saved->text(), "");
  // A choice made through the navigation has to move the stack behind it too, or the list would
  // mark one page while another shows.
  p->nav->setCurrentIndex(2);
  EXPECT_EQ(p->nav->stack->currentIndex(), 2);
}

TEST_F(Settings, LoadShowsStoredValuesHeldToTheirRanges) {
  struct Case {
    Json stored;
    QString cc;
    int exp, att;
    bool complaints;
    // The MySQL fields have defaults so that a case about other settings can leave them out and
    // still checks that the usual local server is shown.
    QString mysql_host = "127.0.0.1";
    int mysql_port = 3306;
  };
  // Zero is not treated alike everywhere: 0 attempts is a value below the range and shows as 1,
  // while a MySQL port of 0 counts as not set and shows 3306. A port of 70000 is set but too high,
  // so it is held to 65535.
  const Case cases[] = {
      {{{"default_country_code", "44"},
        {"otp_expiry_minutes", 30},
        {"otp_max_attempts", 7},
        {"complaints_enabled", true}},
       "44",
       30,
       7,
       true},
      // out of range: the nearest bound
      {{{"otp_expiry_minutes", 500}, {"otp_max_attempts", 0}}, "", 120, 1, false},
      // wrong kinds: the defaults, never a stop
      {{{"default_country_code", Json::array({1})},
        {"otp_expiry_minutes", "abc"},
        {"otp_max_attempts", Json::object()},
        {"complaints_enabled", false}},
       "",
       10,
       5,
       false},
      // the server's own values; empty or zero: the usual local server
      {{{"mysql_host", "db.shop.lan"}, {"mysql_port", 3307}},
       "",
       10,
       5,
       false,
       "db.shop.lan",
       3307},
      {{{"mysql_host", ""}, {"mysql_port", 0}}, "", 10, 5, false},
      {{{"mysql_port", ""}}, "", 10, 5, false},
      {{{"mysql_port", 70000}}, "", 10, 5, false, "127.0.0.1", 65535},
  };
  for (const auto& c : cases) {
    // The settings are emptied before each case, so a key the case leaves out shows its default
    // and not a value from the case before.
    acc().db().tx([](Json& d) { d["settings"] = Json::object(); });
    store(c.stored);
    page()->refresh();
    EXPECT_EQ(page()->s_cc->text(), c.cc) << c.stored.dump();
    EXPECT_EQ(page()->s_exp->value(), c.exp) << c.stored.dump();
    EXPECT_EQ(page()->s_att->value(), c.att) << c.stored.dump();
    EXPECT_EQ(page()->c_on->isChecked(), c.complaints) << c.stored.dump();
    EXPECT_EQ(page()->m_host->text(), c.mysql_host) << c.stored.dump();
    EXPECT_EQ(page()->m_port->value(), c.mysql_port) << c.stored.dump();
  }
}

TEST_F(Settings, BroadcastPageLoadsDefaultsAndNeverSavesAMaximumBelowTheMinimum) {
  qv::SettingsTab* p = page();
  acc().db().tx([](Json& d) { d["settings"] = Json::object(); });
  // One value of each bad sort: -4 is held to the lower bound 0, the text "x" gives the default
  // 256 and the array gives the prefix "Customer". The keys that are absent show their defaults.
  store({{"bc_daily_limit", -4}, {"bc_list_max", "x"}, {"customer_prefix", Json::array()}});
  p->refresh();
  const std::vector<std::pair<QSpinBox*, int>> shown = {
      {p->s_bc_min, 8}, {p->s_bc_max, 15},   {p->s_bc_batch, 20},   {p->s_bc_pause, 60},
      {p->s_bc_day, 0}, {p->s_bc_quota, 35}, {p->s_bc_listmax, 256}};
  // The pairs carry no name, so the box's maximum is printed to help tell which one failed.
  for (const auto& [box, want] : shown) EXPECT_EQ(box->value(), want) << box->maximum();
  EXPECT_EQ(p->s_prefix->text(), "Customer");
  EXPECT_FALSE(p->s_sync->isChecked());
  EXPECT_EQ(p->s_bc_max->maximum(), 600);
  EXPECT_EQ(p->s_bc_pause->suffix(), " sec");

  // The minimum wins when the two cross: with 20 and 10 typed, the save raises the maximum to 20
  // and leaves the minimum alone. Both keys are then stored as 20.
  p->s_bc_min->setValue(20);
  p->s_bc_max->setValue(10);
  p->s_prefix->setText("Guest");
  p->s_sync->setChecked(true);
  p->save();
  EXPECT_EQ(stored("bc_delay_min"), 20);
  EXPECT_EQ(stored("bc_delay_max"), 20);
  EXPECT_EQ(stored("customer_prefix"), "Guest");
  EXPECT_EQ(stored("sync_contacts"), true);
}

TEST_F(Settings, SaveStoresTheFormAndReloadDropsUnsavedEdits) {
  // The reply delay lies at the top level of the database, beside "settings" and not in it, which
  // is why it is read back below with db().read and not with stored().
  acc().db().tx([](Json& d) { d["delay_seconds"] = 9; });
  qv::SettingsTab* p = page();
  p->refresh();
  // The save reduces the typed code to its digits: " +92 x" loses the blanks, the plus sign and
  // the letter and is stored as "92".
  p->s_cc->setText(" +92 x");
  p->s_exp->setValue(30);
  p->s_att->setValue(7);
  p->c_on->setChecked(true);
  // The button is clicked, where most tests call save() directly, so this also proves that the
  // button is connected.
  p->btn_save_settings->click();
  EXPECT_EQ(stored("default_country_code"), "92");
  EXPECT_EQ(stored("otp_expiry_minutes"), 30);
  EXPECT_EQ(stored("otp_max_attempts"), 7);
  EXPECT_EQ(stored("complaints_enabled"), true);
  EXPECT_TRUE(p->saved->text().startsWith("Saved at ")) << p->saved->text().toStdString();
  // The reply delay, not on a built page yet, is passed on unchanged.
  Json delay;
  acc().db().read([&](const Json& d) { delay = d["delay_seconds"]; });
  EXPECT_EQ(delay, 9);
  // The save does not reload: the typed text stays until Reload.
  EXPECT_EQ(p->s_cc->text(), " +92 x");
  // 99 lies within the range of the box, whose upper bound is 120, so the 30 shown after Reload
  // comes from the store and not from a correction of the typed value.
  p->s_exp->setValue(99);
  p->btn_reload->click();
  EXPECT_EQ(p->s_cc->text(), "92");
  EXPECT_EQ(p->s_exp->value(), 30);
}

TEST_F(Settings, SecurityPageShowsTheUserAndSavesTheAppWideLock) {
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_EQ(p->pw_state->text().toStdString(),
            qv::tr("lbl_logged_in", {{"u", "boss"}, {"r", qv::tr("role_master")}}));
  // isHidden() asks whether the widget itself was hidden. isVisible() would also be false for a
  // widget on a page that is not on the screen, and would prove nothing.
  EXPECT_TRUE(p->s_lock_start->isHidden());
  EXPECT_EQ(p->s_autolock->value(), 0);
  p->s_autolock->setValue(15);
  p->save();
  // The lookup gets an empty Json in place of an account's settings, so the 15 cannot have come
  // from the account: the value is kept for the whole program.
  EXPECT_EQ(qv::setting(Json(), "auto_lock_minutes"), 15);
  p->s_autolock->setValue(3);
  p->refresh();
  EXPECT_EQ(p->s_autolock->value(), 15);
}

TEST_F(Settings, OwnPasswordChangeWorksAtEveryLevel) {
  sign_in("ann");  // no right in settings: her own password still changes
  qv::SettingsTab* p = page();
  p->refresh();
  // Fills the three fields and returns the error that the change showed, or an empty text when it
  // was accepted. The refusals and the success below go through the same path.
  auto change = [&](const QString& cur, const QString& nw, const QString& rep) {
    p->pw_cur->setText(cur);
    p->pw_new->setText(nw);
    p->pw_rep->setText(rep);
    return error_of([&] { p->change_password(); });
  };
  // refused: mismatch, too short, wrong current; the fields stay for a retry
  for (const auto& [cur, nw, rep] :
       {std::tuple{"annpass", "newpass1", "newpass2"}, std::tuple{"annpass", "ab", "ab"},
        std::tuple{"wrong!", "newpass1", "newpass1"}}) {
    EXPECT_NE(change(cur, nw, rep), "") << nw;
    EXPECT_EQ(p->pw_new->text(), nw);
  }
  // The blanks around the new password belong to it. It is repeated with them and must sign in
  // with them below; had the form trimmed it, that last check would fail.
  EXPECT_EQ(change("annpass", " new pass ", " new pass "), "");
  EXPECT_EQ(p->pw_cur->text(), "");
  EXPECT_EQ(p->pw_new->text(), "");
  EXPECT_EQ(p->pw_rep->text(), "");
  EXPECT_TRUE(vault->authenticate("ann", " new pass ").ok);
}

TEST_F(Settings, AViewOnlyUserChangesTheOwnPasswordInTheWindowAndSignsInWithIt) {
  // Level 1 in settings lets ann see the page but not change it. It is given before she signs in,
  // so her session starts with it.
  ASSERT_TRUE(vault->update_user("ann", std::nullopt, Json{{"settings", 1}}).ok);
  sign_in("ann");
  qv::MainWindow* w = win();
  window_parts(w).tabs->setCurrentIndex(5);
  w->on_tab(5);
  // The rule passes again over widgets it has already set, so the password fields and the two
  // buttons must stay usable after the repeat and not only after the first pass.
  w->tick();  // the view-only rule runs again every second
  qv::SettingsTab* p = page();
  // Finds a button by its translated text and gives nullptr when none matches. The assertion below
  // stops the test before a null button is used.
  auto button = [&](const char* key) -> QPushButton* {
    for (auto* b : p->findChildren<QPushButton*>())
      if (b->text() == QString::fromStdString(qv::tr(key))) return b;
    return nullptr;
  };
  QPushButton* set_pw = button("btn_set_password");
  QPushButton* lock = button("act_lock_now");
  ASSERT_TRUE(set_pw && lock);
  // Everything else of the page stays out of reach.
  EXPECT_TRUE(p->i_name->isReadOnly());
  EXPECT_TRUE(p->m_host->isReadOnly());
  EXPECT_FALSE(p->s_autolock->isEnabled());
  EXPECT_FALSE(p->btn_save_settings->isEnabled());
  for (QLineEdit* e : {p->pw_cur, p->pw_new, p->pw_rep}) EXPECT_FALSE(e->isReadOnly());
  EXPECT_TRUE(set_pw->isEnabled());
  EXPECT_TRUE(lock->isEnabled());

  p->pw_cur->setText("annpass");
  p->pw_new->setText(" new pass ");
  p->pw_rep->setText(" new pass ");
  EXPECT_EQ(error_of([&] { set_pw->click(); }), "");
  EXPECT_EQ(p->pw_new->text(), "");
  lock->click();
  ASSERT_TRUE(window_parts(w).locked);
  auto* screen = window_parts(w).lock_screen;
  // The old password is tried first and must leave the window locked. Only then does the success
  // with the new one prove that the change took effect. Both fields are filled again for the
  // second try.
  screen->user->setText("ann");
  screen->pw->setText("annpass");
  screen->unlock();
  EXPECT_TRUE(window_parts(w).locked);
  screen->user->setText("ann");
  screen->pw->setText(" new pass ");
  screen->unlock();
  EXPECT_FALSE(window_parts(w).locked);
  EXPECT_EQ(qv::CURRENT_USER().user()["username"], "ann");
}

TEST_F(Settings, WebsitePageLoadsItsFallbacksAndSavesAll) {
  qv::SettingsTab* p = page();
  // Three values that cannot be used: port 0 shows as 8765, an unknown theme selects the first
  // entry, "auto", and a text for the days shows as 30.
  store({{"web_port", 0},
         {"web_theme", "no-such"},
         {"web_chat_keep_days", "abc"},
         {"web_admin_enabled", true}});
  p->refresh();
  EXPECT_EQ(p->w_port->value(), 8765);
  EXPECT_EQ(p->w_theme->currentIndex(), 0);
  EXPECT_EQ(p->w_theme->currentData().toString(), "auto");
  EXPECT_EQ(p->w_keep->value(), 30);
  EXPECT_TRUE(p->w_admin->isChecked());  // staff passwords exist
  EXPECT_TRUE(p->w_admin->isEnabled());
  EXPECT_TRUE(p->w_admin_pw->isHidden());
  EXPECT_EQ(p->w_business->maxLength(), 60);

  p->w_business->setText("Ali Snacks");
  p->w_theme->setCurrentIndex(2);
  // Zero is a real choice for the days and must be stored as 0. Treating it as not set, as is done
  // for the port, would bring back the 30.
  p->w_keep->setValue(0);
  p->w_allow_new->setChecked(true);
  p->save();
  EXPECT_EQ(stored("web_business_name"), "Ali Snacks");
  // The theme is stored by the data of the chosen entry, not by its index or its visible text.
  EXPECT_EQ(stored("web_theme"), p->w_theme->currentData().toString().toStdString());
  EXPECT_EQ(stored("web_chat_keep_days"), 0);
  EXPECT_EQ(stored("web_allow_new"), true);
  // The port was not touched in the form, yet the stored 0 is now 8765: a save writes what the
  // form shows, fallbacks included.
  EXPECT_EQ(stored("web_port"), 8765);
}

TEST_F(Settings, SaveMovesARunningWebsiteToItsNewPort) {
  store({{"web_port", 0}});  // the system picks a free port
  ASSERT_TRUE(qv::svc_website_start().ok);
  const std::string before = qv::WEBSITE().local_url();
  const int port = free_port();
  // Without a usable port there is nothing to move to, so the test stops here.
  ASSERT_GT(port, 1024);
  qv::SettingsTab* p = page();
  p->refresh();
  p->w_port->setValue(port);
  p->save();
  EXPECT_TRUE(qv::WEBSITE().running());
  // The address must carry the new port while the website keeps running. The old address is
  // printed on failure, to show whether the website ever moved.
  EXPECT_EQ(qv::WEBSITE().local_url(), "http://127.0.0.1:" + std::to_string(port)) << before;
  // The website is one object for the whole program, so it is stopped here and does not run on
  // into the next test.
  qv::svc_website_stop();
}

TEST_F(Settings, OnlyAPortChangeOfARunningWebsiteRestartsIt) {
  store({{"web_port", 0}});
  qv::SettingsTab* p = page();
  // Counts the start lines in the system log. A restart that ended on the same port would leave
  // port() unchanged, but it would add a line here.
  auto starts = [&] { return count_lines("system", "Website server running on"); };
  // stopped: the new port is stored, nothing starts
  p->refresh();
  p->w_port->setValue(free_port());
  p->save();
  EXPECT_FALSE(qv::WEBSITE().running());
  EXPECT_EQ(starts(), 0);
  ASSERT_TRUE(qv::svc_website_start().ok);
  const int port = qv::WEBSITE().port();
  // running, the port as it was: no restart
  p->refresh();
  // Only the name differs from what is stored, so the save must leave the server alone. The count
  // of 1 is the start made by hand above.
  p->w_business->setText("Ali Snacks");
  p->save();
  EXPECT_EQ(starts(), 1);
  EXPECT_EQ(qv::WEBSITE().port(), port);
  qv::svc_website_stop();
}

TEST_F(Settings, APortTakenByAnotherProgramIsToldAfterTheSave) {
  store({{"web_port", 0}});
  ASSERT_TRUE(qv::svc_website_start().ok);
  // Another program listens on the port the owner picks.
  auto holder = std::make_unique<qvtest::PortHolder>();
  const int taken = holder->port;
  ASSERT_GE(taken, 1024);

  qv::SettingsTab* p = page();
  p->refresh();
  p->w_port->setValue(taken);
  const QString shown = error_of([&] { p->save(); });
  // The port has to stay taken until the save is over. Released sooner, it would be free for the
  // website and no message would come.
  holder.reset();
  EXPECT_TRUE(qv::WEBSITE().running());
  EXPECT_NE(qv::WEBSITE().port(), taken);
  // The message names both ports: p is the one asked for and n the one the website runs on now.
  EXPECT_EQ(shown.toStdString(),
            qv::tr("m_web_port_busy", {{"p", taken}, {"n", qv::WEBSITE().port()}}));
  // What was stored stays stored.
  EXPECT_EQ(stored("web_port"), taken);
  EXPECT_NE(p->saved->text(), "");
  qv::svc_website_stop();
}

TEST_F(Settings, CreditsPageKeepsAnOwnWordAndRedrawsThePreviewWhileTyping) {
  // The credit word is stored with blanks around it and shows trimmed, and 99999 days are held to
  // the upper bound 3650.
  store({{"bot_name", "Ali Snacks"},
         {"credit_word", "  Gems "},
         {"credit_start", 500},
         {"credit_menu_style", "{label}: {credits}"},
         {"subs_start_days", 99999},
         {"welcome_msg", "Hello and welcome to our shop where every order counts a lot, truly"}});
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_EQ(p->cr_word->currentText(), "Gems");
  EXPECT_EQ(p->cr_start->value(), 500);
  EXPECT_EQ(p->sb_days->value(), 3650);
  // The preview has three lines: the bot name, the menu style with its marks filled in, and the
  // welcome text cut after 60 characters with three dots added. The 1000 is a sample figure, not
  // the stored 500.
  EXPECT_EQ(
      p->cr_preview->text(),
      "Ali Snacks\nGems: 1000\nHello and welcome to our shop where every order counts a lot...");
  // A blank word falls back to "Credit", and the "s" after {label} makes it "Credits". Neither
  // refresh() nor save() is called in between, so the edits alone must redraw the preview.
  p->cr_word->setEditText(" ");
  p->cr_style->setText("You have {credits} {label}s");
  EXPECT_EQ(p->cr_preview->text().split('\n')[1], "You have 1000 Credits");

  p->cr_word->setEditText("Stars");
  p->sb_on->setChecked(true);
  p->save();
  EXPECT_EQ(stored("credit_word"), "Stars");
  EXPECT_EQ(stored("credit_menu_style"), "You have {credits} {label}s");
  EXPECT_EQ(stored("subs_enabled"), true);
  // The box still held the bounded 3650, so the save replaces the stored 99999 with it.
  EXPECT_EQ(stored("subs_start_days"), 3650);
}

TEST_F(Settings, DatabasePasswordIsWriteOnly) {
  qv::SettingsTab* p = page();
  p->refresh();
  EXPECT_EQ(p->m_host->text(), "127.0.0.1");
  EXPECT_EQ(p->m_port->value(), 3306);
  EXPECT_EQ(p->m_pass_state->text(), "Nothing saved yet.");

  p->m_user->setText("shop");
  p->m_pass->setText(" p w ");
  p->save();
  EXPECT_EQ(stored("mysql_user"), "shop");
  EXPECT_NE(stored("mysql_password"), " p w ");  // sealed
  EXPECT_EQ(qv::reveal_secret(stored("mysql_password")), " p w ");
  // The reload must not put the password back into the field. The label beside it is what tells
  // that one is stored.
  p->refresh();
  EXPECT_EQ(p->m_pass->text(), "");
  EXPECT_EQ(p->m_pass_state->text(), "Saved (encrypted). Leave empty to keep it.");

  p->save();  // empty field: the stored password stays
  EXPECT_EQ(qv::reveal_secret(stored("mysql_password")), " p w ");
  // Since an empty field means "keep", removing the password needs this box of its own.
  p->m_pass_clear->setChecked(true);
  p->save();
  EXPECT_EQ(stored("mysql_password"), "");
}

TEST_F(Settings, RefusedSaveStoresNothingAndKeepsTheForm) {
  store({{"otp_expiry_minutes", 10}});
  sign_in("ann");  // no right in settings
  qv::SettingsTab* p = page();
  p->refresh();
  // 45 differs from the stored 10, so the checks below can tell a refused save from one that went
  // through, and a form left alone from one that was reloaded.
  p->s_exp->setValue(45);
  EXPECT_EQ(error_of([&] { p->save(); }), QString::fromStdString(qv::tr("m_no_permission")));
  EXPECT_EQ(stored("otp_expiry_minutes"), 10);
  EXPECT_EQ(p->s_exp->value(), 45);
  EXPECT_EQ(p->saved->text(), "");
}

}  // namespace
