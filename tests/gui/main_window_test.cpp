#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/fileio.hpp"
#include "components/components.hpp"
#include "engine/engine_fixture.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/pages.hpp"
#include "gui/window/setup_screen.hpp"
#include "gui/window_fixture.hpp"
#include "records/themes.hpp"
#include "rules/topics.hpp"
#include "services/lifecycle.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"

namespace {

using qv::Json;
using qvtest::ModalDriver;
using qvtest::spin_until;

// A page that counts the window's calls.
class CountingTab : public qv::Tab {
 public:
  explicit CountingTab(qv::MainWindow* w) : Tab(w) {}
  void refresh() override { ++refreshes; }
  void tick(const qv::WindowStatus&) override { ++ticks; }
  int refreshes = 0, ticks = 0;
};

class MainWindowTest : public qvtest::WindowTest {};

TEST_F(MainWindowTest, FirstTickRunsInsideConstructionAndPagesKeepTheirOrder) {
  qv::MainWindow* w = open();
  EXPECT_EQ(window_parts(w).ticks, 1);
  EXPECT_TRUE(w->windowTitle().startsWith(QString("Quelvane 2.0.0  -  ")));
  EXPECT_TRUE(window_parts(w).titlebar->clock->text().startsWith(QString::fromUtf8("🕒 ")));
  ASSERT_EQ(window_parts(w).pages.size(), 11u);
  EXPECT_EQ(qv::MainWindow::LOGS_TAB, 8);
  EXPECT_EQ(window_parts(w).tabs->tabText(qv::MainWindow::LOGS_TAB), "Logs");
  EXPECT_EQ(window_parts(w).tabs->tabText(4), "Rules && FAQs");
  // Pages 0 and 1 sit in the tabs as they are; the others inside a scroll wrapper.
  EXPECT_EQ(window_parts(w).tabs->widget(1), window_parts(w).pages[1]);
  auto* wrap = qobject_cast<QScrollArea*>(window_parts(w).tabs->widget(2));
  ASSERT_NE(wrap, nullptr);
  EXPECT_EQ(wrap->widget(), window_parts(w).pages[2]);
  // No staff user: the first-run screen from the next tick on, without the status bar.
  w->tick();
  EXPECT_EQ(window_parts(w).body_stack->currentIndex(), 2);
  EXPECT_FALSE(window_parts(w).status_bar->isVisible());
  EXPECT_EQ(w->statusBar(), window_parts(w).status_bar);
  EXPECT_EQ(w->minimumSize(), QSize(720, 460));
}

TEST_F(MainWindowTest, PageRunShowsResultsAsNotesOrErrorBoxes) {
  qv::MainWindow* w = open();
  qv::Tab* page = window_parts(w).pages[3];
  struct Case {
    bool ok;
    const char* message;
    const char* note;  // in the status bar
    const char* box;   // in an error box
  } cases[] = {{true, "", "", ""},
               {true, "Saved.", "Saved.", ""},
               {false, "Could not save.", "", "Could not save."},
               {false, "", "", ""}};
  for (const auto& c : cases) {
    window_parts(w).status_bar->clearMessage();
    QString box;
    if (*c.box) answer_next("OK", &box);
    EXPECT_EQ(page->run({c.ok, c.message}), c.ok) << c.message;
    EXPECT_EQ(window_parts(w).status_bar->currentMessage(), c.note) << c.message;
    EXPECT_EQ(box, c.box) << c.message;
  }
}

TEST_F(MainWindowTest, WithStaffTheWindowOpensLockedAndShowsTabsOnlyAfterSignIn) {
  users();
  qv::MainWindow* w = open();
  EXPECT_TRUE(window_parts(w).locked);
  EXPECT_EQ(window_parts(w).body_stack->currentIndex(), 1);
  EXPECT_FALSE(window_parts(w).menubar->isEnabled());
  EXPECT_FALSE(window_parts(w).status_bar->isVisible());
  sign_in("boss");
  EXPECT_FALSE(window_parts(w).locked);
  EXPECT_FALSE(ctrl->locked);
  EXPECT_EQ(window_parts(w).body_stack->currentIndex(), 0);
  EXPECT_TRUE(window_parts(w).status_bar->isVisible());
  EXPECT_EQ(window_parts(w).sb_user->text(), QString::fromUtf8("👤 boss (Master Admin)"));
  // A lock clears the user and covers every revealed panel again.
  qv::Protected::set_all(true);
  w->lock_now();
  EXPECT_FALSE(qv::Protected::revealed());
  EXPECT_TRUE(window_parts(w).locked);
  EXPECT_TRUE(qv::CURRENT_USER().user().is_null());
  EXPECT_EQ(count_lines("activity", "Software locked / logged out"), 1);
}

TEST_F(MainWindowTest, SetupThenLockThenSignInOnTheRealScreens) {
  qv::MainWindow* w = open();
  w->tick();
  ASSERT_EQ(window_parts(w).body_stack->currentWidget(), window_parts(w).setup_screen);
  auto* s = window_parts(w).setup_screen;
  s->name->setText("boss");
  s->pw->setText("secret1");
  s->pw2->setText("secret1");
  s->create();
  // Straight in after creating the Master Admin; the lock screen is for later.
  EXPECT_FALSE(window_parts(w).locked);
  EXPECT_EQ(window_parts(w).body_stack->currentIndex(), 0);
  EXPECT_EQ(count_lines("activity", "Software login: boss"), 1);
  w->lock_now();
  ASSERT_TRUE(window_parts(w).locked);
  EXPECT_EQ(window_parts(w).body_stack->currentWidget(), window_parts(w).lock_screen);
  auto* l = window_parts(w).lock_screen;
  EXPECT_EQ(l->user->text(), "boss");
  l->pw->setText("wrong");
  l->unlock();
  EXPECT_TRUE(window_parts(w).locked);
  EXPECT_FALSE(l->err->text().isEmpty());
  EXPECT_TRUE(l->pw->text().isEmpty());
  l->user->setText("  boss ");
  l->pw->setText("secret1");
  l->unlock();
  EXPECT_FALSE(window_parts(w).locked);
  EXPECT_EQ(window_parts(w).body_stack->currentIndex(), 0);
  EXPECT_TRUE(window_parts(w).status_bar->isVisible());
  EXPECT_EQ(count_lines("activity", "Software login: boss"), 2);
  w->tick();
  EXPECT_FALSE(window_parts(w).locked);
}

TEST_F(MainWindowTest, BackgroundDeliversResultsErrorsAndNothingAfterDispose) {
  qv::MainWindow* w = open();
  std::vector<std::string> seen;
  std::atomic<bool> release_first{false};
  // The first job ends after the second: callbacks come in the order jobs end.
  w->background(
      [&] {
        while (!release_first) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Json("first");
      },
      [&](const Json& r) { seen.push_back(r.get<std::string>()); });
  w->background([] { return Json("second"); },
                [&](const Json& r) {
                  seen.push_back(r.get<std::string>());
                  throw std::runtime_error("callback broke");
                });
  ASSERT_TRUE(drained_until([&] { return seen.size() == 1; }));
  release_first = true;
  ASSERT_TRUE(drained_until([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(count_lines("error", "UI callback error: callback broke"), 1);

  Json failed;
  w->background([]() -> Json { throw std::runtime_error("no disk"); },
                [&](const Json& r) { failed = r; });
  ASSERT_TRUE(drained_until([&] { return !failed.is_null(); }));
  EXPECT_EQ(failed, (Json{{"status", "error"}, {"message", "no disk"}}));
  EXPECT_EQ(count_lines("error", "Background error: no disk"), 1);

  // Work that ends after its window is gone never reaches the freed window.
  std::atomic<bool> go{false}, ended{false};
  bool called = false;
  w->background(
      [&] {
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ended = true;
        return Json(1);
      },
      [&](const Json&) { called = true; });
  close_window();
  ctrl->window = nullptr;
  go = true;
  ASSERT_TRUE(spin_until([&] { return ended.load(); }));
  QApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST_F(MainWindowTest, BackgroundWorkStaysWithTheAccountItStartedFor) {
  ASSERT_TRUE(qv::ACCOUNTS().add("Second").ok);
  qv::MainWindow* w = open();
  std::atomic<bool> go{false};
  std::string acc_seen;
  bool done = false;
  w->background(
      [&] {
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Json(qv::current_account().id());
      },
      [&](const Json& r) {
        acc_seen = r.get<std::string>();
        done = true;
      });
  qv::ACCOUNTS().select("a2");
  go = true;
  ASSERT_TRUE(drained_until([&] { return done; }));
  EXPECT_EQ(acc_seen, "a1");
}

TEST_F(MainWindowTest, TickSpacesOutOverviewRefreshAndCounts) {
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  auto* overview = new CountingTab(w);
  window_parts(w).pages[0] = overview;  // the tab widget keeps its own page; the window reads pages
  window_parts(w).tabs->setCurrentIndex(0);
  qv::DB().tx([](Json& d) {
    d["registered_users"] = Json::array({Json::object(), Json::object()});
  });
  for (int t = window_parts(w).ticks + 1; t <= 5; ++t) {
    w->tick();
    EXPECT_EQ(overview->refreshes, t >= 4 ? 1 : 0) << "tick " << t;
    EXPECT_EQ(window_parts(w).sb_members->text() == "Members: 2", t >= 5) << "tick " << t;
  }
  EXPECT_EQ(overview->ticks, 4);
  delete overview;
  window_parts(w).pages[0] = nullptr;
  window_parts(w).tabs->setCurrentIndex(1);
}

TEST_F(MainWindowTest, RemoteRequestsAndAutoLock) {
  // A lock request while nobody exists to sign in is dropped.
  qv::MainWindow* w = open();
  qv::remote_ui("lock");
  qv::remote_ui("lock");
  w->tick();
  EXPECT_FALSE(window_parts(w).locked);
  EXPECT_EQ(qv::remote_ui_take(), (Json{{"lock", false}, {"rebuild", false}}));

  users();
  w->set_locked(true);
  sign_in("boss");
  qv::remote_ui("lock");
  w->tick();
  EXPECT_TRUE(window_parts(w).locked);

  // Lock and rebuild in one tick: the new window starts locked.
  sign_in("boss");
  qv::remote_ui("rebuild");
  qv::remote_ui("lock");
  w->tick();
  ASSERT_TRUE(spin_until([&] { return win() && win() != w; }));
  EXPECT_TRUE(window_parts(win()).locked);

  // Auto-lock after more than 5 minutes on the monotonic clock, once.
  w = win();
  sign_in("boss");
  qv::APP_CFG().set("auto_lock_minutes", 5);
  ctrl->last_activity = now;
  now += 300;
  w->tick();
  EXPECT_FALSE(window_parts(w).locked);
  // Mouse moves do not count as activity; a key press does.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  EXPECT_EQ(ctrl->last_activity, now - 300);
  now += 1;
  w->tick();
  EXPECT_TRUE(window_parts(w).locked);
  EXPECT_EQ(count_lines("activity", "Software auto-locked after inactivity"), 1);
}

TEST_F(MainWindowTest, StatusBarFollowsErrorsInstallsAndAccounts) {
  qv::MainWindow* w = open();
  EXPECT_TRUE(window_parts(w).sb_number->text().isEmpty());
  EXPECT_TRUE(window_parts(w).sb_errors->isHidden());
  qv::add_log("app", "something failed", "error");
  w->tick();
  EXPECT_FALSE(window_parts(w).sb_errors->isHidden());
  EXPECT_EQ(window_parts(w).sb_errors->text(), "Errors: 1");
  qv::log_book().clear("error");
  w->tick();
  EXPECT_TRUE(window_parts(w).sb_errors->isHidden());

  qv::COMPONENTS().update_job("qrcode", {.busy = true, .progress = -1, .text = "Downloading"});
  w->tick();
  EXPECT_FALSE(window_parts(w).sb_prog->isHidden());
  EXPECT_EQ(window_parts(w).sb_prog->maximum(), 0);
  EXPECT_TRUE(window_parts(w).sb_prog_lbl->text().endsWith(": Downloading"));
  qv::COMPONENTS().update_job("qrcode", {.progress = 40});
  w->tick();
  EXPECT_EQ(window_parts(w).sb_prog->maximum(), 100);
  EXPECT_EQ(window_parts(w).sb_prog->value(), 40);
  qv::COMPONENTS().update_job("qrcode", {.busy = false});
  w->tick();
  EXPECT_TRUE(window_parts(w).sb_prog->isHidden());
  EXPECT_TRUE(window_parts(w).sb_prog_lbl->isHidden());

  ASSERT_TRUE(qv::ACCOUNTS().add("Shop two").ok);
  w->tick();
  EXPECT_EQ(window_parts(w).sb_number->text(),
            QString::fromUtf8("· ") + QString::fromStdString(qv::ACCOUNTS().selected().name()));
}

TEST_F(MainWindowTest, EmployeeSeesOnlyItsTabsAndViewOnlyCoversEveryWidgetKind) {
  users(Json{{"members", 1}, {"overview", 0}, {"logs", 2}});
  qv::MainWindow* w = open();
  window_parts(w).tabs->setCurrentIndex(5);
  sign_in("ann");
  std::vector<int> visible;
  for (int i = 0; i < 11; ++i)
    if (window_parts(w).tabs->isTabVisible(i)) visible.push_back(i);
  EXPECT_EQ(visible, (std::vector<int>{2, 8}));
  EXPECT_EQ(window_parts(w).tabs->currentIndex(), 2);
  EXPECT_EQ(window_parts(w).sb_user->text(), QString::fromUtf8("👤 ann (Employee)"));

  // Every kind of input on a view-only page; the page's tick re-enabling one is undone.
  auto* page = window_parts(w).pages[2];
  auto* lay = page->layout();
  auto* line = new QLineEdit();
  auto* text = new QPlainTextEdit();
  auto* button = new QPushButton("Save");
  auto* check = new QCheckBox("On");
  auto* combo = new QComboBox();
  auto* spin = new QSpinBox();
  for (QWidget* x : std::initializer_list<QWidget*>{line, text, button, check, combo, spin})
    lay->addWidget(x);
  w->enforce_view_only();
  EXPECT_TRUE(line->isReadOnly());
  EXPECT_TRUE(text->isReadOnly());
  for (QWidget* x : std::initializer_list<QWidget*>{button, check, combo, spin})
    EXPECT_FALSE(x->isEnabled());
  button->setEnabled(true);
  w->tick();
  EXPECT_FALSE(button->isEnabled());

  // Refused actions say so; nothing changes.
  QString box;
  answer_next("OK", &box);
  w->change_theme("pearl_white");
  EXPECT_EQ(box, "You do not have permission for this. Ask the Master Admin.");
  EXPECT_EQ(qv::APP_CFG().get("ui_theme"), "midnight_gold");

  // The next user after a lock has the page's controls back.
  w->lock_now();
  EXPECT_FALSE(line->isReadOnly());
  EXPECT_TRUE(button->isEnabled());
  sign_in("boss");
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(window_parts(w).tabs->isTabVisible(i)) << i;
}

TEST_F(MainWindowTest, MenusShortcutsAndLookChanges) {
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  QStringList shortcuts;
  for (QAction* a : window_parts(w).actions)
    if (!a->shortcut().isEmpty()) shortcuts << a->shortcut().toString();
  EXPECT_EQ(shortcuts, (QStringList{"Ctrl+S", "Ctrl+L", "Ctrl+Q", "F5", "Shift+F5"}));

  // The language and theme in use: nothing at all.
  w->change_language("en");
  w->change_theme("midnight_gold");
  QApplication::processEvents();
  EXPECT_EQ(win(), w);
  EXPECT_FALSE(ctrl->rebuild_pending());

  window_parts(w).tabs->setCurrentIndex(3);
  const QByteArray geometry = w->saveGeometry();
  w->change_theme("pearl_white");
  ASSERT_TRUE(spin_until([&] { return win() && win() != w; }));
  EXPECT_EQ(qv::APP_CFG().get("ui_theme"), "pearl_white");
  EXPECT_EQ(window_parts(win()).tabs->currentIndex(), 3);
  EXPECT_EQ(win()->saveGeometry(), geometry);
  EXPECT_FALSE(window_parts(win()).locked);
  EXPECT_TRUE(win()->isVisible());
}

TEST_F(MainWindowTest, NumbersMenuSwitchesAccountAndRebuilds) {
  ASSERT_TRUE(qv::ACCOUNTS().add("Second").ok);
  users(Json{{"connection", 0}});
  qv::MainWindow* w = open();
  sign_in("ann");
  answer_next("OK");
  w->switch_number("a2");
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a1");
  sign_in("boss");
  w->switch_number("a1");  // already selected: nothing
  QApplication::processEvents();
  EXPECT_EQ(win(), w);
  w->switch_number("a2");
  ASSERT_TRUE(spin_until([&] { return win() && win() != w; }));
  EXPECT_EQ(qv::ACCOUNTS().selected().id(), "a2");
}

TEST_F(MainWindowTest, ConnectionActionsCheckRightsAndReportPlainly) {
  users(Json{{"connection", 2}});
  qv::MainWindow* w = open();
  sign_in("ann");
  QString box;
  answer_next("OK", &box);
  w->logout_whatsapp();
  EXPECT_TRUE(box.startsWith("Only the Master Admin"));
  box.clear();
  answer_next("OK", &box);
  w->install_engine();
  EXPECT_EQ(box, "You do not have permission for this. Ask the Master Admin.");

  sign_in("boss");
  // Logout answered No: nothing shown.
  answer_next("No");
  w->logout_whatsapp();
  EXPECT_TRUE(window_parts(w).status_bar->currentMessage().isEmpty());
  // Stop of an engine that is not running: its answer as a plain note.
  w->stop_bot();
  ASSERT_TRUE(
      drained_until([&] { return !window_parts(w).status_bar->currentMessage().isEmpty(); }));
  EXPECT_FALSE(QApplication::activeModalWidget());
  // Logout with a Yes: "Logging out..." until the answer's note replaces it.
  window_parts(w).status_bar->clearMessage();
  answer_next("Yes");
  w->logout_whatsapp();
  EXPECT_EQ(window_parts(w).status_bar->currentMessage(), "Logging out...");
  ASSERT_TRUE(drained_until(
      [&] { return window_parts(w).status_bar->currentMessage() != "Logging out..."; }));
  EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(MainWindowTest, StartWithEnginePackagesMissingOpensTheConnectionPage) {
  if (QStandardPaths::findExecutable("node").isEmpty()) GTEST_SKIP() << "no Node.js on PATH";
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  window_parts(w).tabs->setCurrentIndex(0);
  QString box;
  answer_next("OK", &box);
  w->start_bot();
  EXPECT_FALSE(window_parts(w).a_start->isEnabled());
  ASSERT_TRUE(drained_until([&] { return !box.isEmpty(); }));
  EXPECT_EQ(box,
            "The WhatsApp engine is not installed. Install it on the Connection page under "
            "Components (plugins): press Show (admin password), then Install.");
  EXPECT_EQ(window_parts(w).tabs->currentIndex(), 1);
}

TEST_F(MainWindowTest, RebuildWaitsForAnOpenModalDialog) {
  qv::MainWindow* w = open();
  bool replaced_inside = true;
  ModalDriver::arm([&](QWidget* box) {
    w->rebuild_window("Theme changed.");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
    replaced_inside = win() != w;
    for (auto* b : box->findChildren<QAbstractButton*>()) b->click();
  });
  qv::inform(w, "busy");
  EXPECT_FALSE(replaced_inside);
  ASSERT_TRUE(spin_until([&] { return win() && win() != w; }));
  EXPECT_EQ(window_parts(win()).status_bar->currentMessage(), "Theme changed.");
}

TEST_F(MainWindowTest, TopicPromptWaitsItsDelayAndItsSpacing) {
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  // Only the test's own ticks: the window's second timer would schedule a prompt
  // of its own, which could open while nothing is armed to answer it.
  window_parts(w).timer->stop();
  // The prompt runs its own modal loop: answer "Later" from inside it.
  int prompts = 0;
  qint64 opened_after = -1;
  QElapsedTimer t;
  auto expect_prompt = [&] {
    ModalDriver::arm([&](QWidget* d) {
      if (!dynamic_cast<qv::TopicDialog*>(d)) return;
      ++prompts;
      opened_after = t.elapsed();
      static_cast<QDialog*>(d)->reject();
    });
  };
  expect_prompt();
  t.start();
  w->tick();
  // Generous waits for a prompt that must come: one that came after the test gave up
  // would open with nobody to answer it.
  ASSERT_TRUE(spin_until([&] { return prompts == 1; }, 15000));
  EXPECT_GE(opened_after, 790);
  // Not again within 600 s of the last prompt.
  now += 599;
  expect_prompt();
  w->tick();
  EXPECT_FALSE(spin_until([&] { return prompts == 2; }, 1200));
  // Never while another modal dialog is open; after it closes, yes.
  now += 2;
  bool ticked_inside = false;
  ModalDriver::arm([&](QWidget* box) {
    if (dynamic_cast<qv::TopicDialog*>(box)) return;
    w->tick();
    ticked_inside = true;
    for (auto* b : box->findChildren<QAbstractButton*>()) b->click();
  });
  qv::inform(w, "busy");
  ASSERT_TRUE(ticked_inside);
  EXPECT_FALSE(spin_until([&] { return prompts == 2; }, 1200));
  expect_prompt();  // the one armed before went to the "busy" box
  w->tick();
  EXPECT_TRUE(spin_until([&] { return prompts == 2; }, 15000));
}

TEST_F(MainWindowTest, TopicPromptLooksAgainWhenItsDelayEnds) {
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  window_parts(w).timer->stop();
  // Every topic chooser that opens, also inside another dialog, is counted and sent away.
  int prompts = 0;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<qv::TopicDialog*>(t); d && d->isVisible()) {
        ++prompts;
        d->reject();
      }
  });
  watch.start();
  // What happens within the 800 ms after the prompt was scheduled, and its undoing.
  struct Case {
    const char* name;
    std::function<void()> meanwhile, undo;
  };
  const Case cases[] = {
      {"locked", [&] { w->lock_now(); }, [&] { sign_in("boss"); }},
      {"hidden", [&] { w->hide(); }, [&] { w->show(); }},
      {"a dialog open",
       [&] {
         ModalDriver::arm([&](QWidget* box) {
           spin_until([] { return false; }, 1200);
           for (auto* b : box->findChildren<QAbstractButton*>()) b->click();
         });
         qv::inform(w, "busy");
       },
       [] {}},
  };
  for (const auto& c : cases) {
    now += 601;
    w->tick();
    c.meanwhile();
    EXPECT_FALSE(spin_until([&] { return prompts > 0; }, 1200)) << c.name;
    c.undo();
  }
  // The same window left alone: the prompt comes.
  now += 601;
  w->tick();
  EXPECT_TRUE(spin_until([&] { return prompts == 1; }, 15000));
}

TEST_F(MainWindowTest, RebuildLeavesAnOpenNoticeUnreadForTheNewWindow) {
  qv::AppConfig::set_notice_feed([](const std::string&) {
    return Json::array({Json{{"id", 7}, {"title", "A"}, {"text", "news"}}});
  });
  auto open_notice = [] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<qv::NoticeDialog*>(t); d && d->isVisible()) return d;
    return static_cast<qv::NoticeDialog*>(nullptr);
  };
  qv::MainWindow* w = open();
  qv::NoticeDialog* first = open_notice();
  ASSERT_NE(first, nullptr);
  ctrl->rebuild_now();  // what a theme, language or account change does
  ASSERT_NE(win(), w);
  EXPECT_TRUE(qv::APP_CFG().notices_seen("software").empty());
  ASSERT_NE(open_notice(), nullptr);
  EXPECT_NE(open_notice(), first);
  open_notice()->accept();
  EXPECT_EQ(qv::APP_CFG().notices_seen("software"), (std::vector<long long>{7}));
  qv::AppConfig::set_notice_feed(nullptr);
}

// Watches every main window that hides or closes: was another one on screen then?
class GapWatch : public QObject {
 public:
  GapWatch() { qApp->installEventFilter(this); }
  ~GapWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if ((e->type() == QEvent::Hide || e->type() == QEvent::Close) &&
        dynamic_cast<qv::MainWindow*>(o)) {
      bool other = false;
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t != o && dynamic_cast<qv::MainWindow*>(t) && t->isVisible()) other = true;
      if (!other) ++gaps;
    }
    return false;
  }
  int gaps = 0;
};

TEST_F(MainWindowTest, WindowStaysOnScreenThroughThemeLanguageAndTopicRebuilds) {
  qv::init_topics();
  users();
  qv::MainWindow* w = open();
  sign_in("boss");  // changes the settings: the Master Admin
  w->resize(900, 560);
  w->move(40, 30);
  window_parts(w).tabs->setCurrentIndex(3);
  const QRect before = w->geometry();
  GapWatch watch;
  // Each change replaces the window once; the new one keeps its place and page.
  auto replaced = [&](const char* what, const std::function<void()>& change) {
    SCOPED_TRACE(what);
    qv::MainWindow* old = win();
    change();
    ASSERT_TRUE(spin_until([&] { return win() && win() != old && !ctrl->rebuild_pending(); }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(win()->isVisible());
    EXPECT_EQ(win()->geometry(), before);
    EXPECT_EQ(window_parts(win()).tabs->currentIndex(), 3);
    EXPECT_EQ(watch.gaps, 0);
  };
  replaced("theme", [&] {
    const std::string now = qv::text_of(qv::CUR().value("key", Json("")));
    win()->change_theme(std::string(qv::THEME_ORDER[0]) == now ? std::string(qv::THEME_ORDER[1])
                                                               : std::string(qv::THEME_ORDER[0]));
  });
  replaced("language", [&] { win()->change_language("ur"); });
  replaced("topic", [&] {
    ModalDriver::arm([](QWidget* d) {
      auto* t = dynamic_cast<qv::TopicDialog*>(d);
      ASSERT_NE(t, nullptr);
      t->list->setCurrentRow(1);
      t->pick();
    });
    EXPECT_TRUE(qv::choose_topic(win()));
  });
}

// A rebuild puts the window back with its frame where it was: a window as big as
// the screen's free area, not maximised, keeps its place and its status bar in
// sight; one that hung past the screen's edge comes back inside it.
TEST_F(MainWindowTest, RebuiltWindowComesBackWhereItWasOnTheScreen) {
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  QScreen* screen = w->screen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  struct Case {
    const char* name;
    QRect put;
    QRect back;
  };
  const Case cases[] = {
      {"screen-sized", area, area},
      {"inside", QRect(area.topLeft() + QPoint(40, 30), QSize(760, 480)),
       QRect(area.topLeft() + QPoint(40, 30), QSize(760, 480))},
      {"past the bottom right", QRect(area.bottomRight() - QPoint(300, 200), QSize(760, 480)),
       QRect(area.bottomRight() - QPoint(759, 479), QSize(760, 480))},
      {"above and left", QRect(area.topLeft() - QPoint(50, 40), QSize(760, 480)),
       QRect(area.topLeft(), QSize(760, 480))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win()->setGeometry(c.put);
    QApplication::processEvents();
    ctrl->rebuild_now();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    auto text = [](const QRect& r) {
      return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
             "x" + std::to_string(r.height());
    };
    EXPECT_EQ(text(win()->frameGeometry()), text(c.back)) << "free area " << text(area);
    EXPECT_TRUE(area.contains(win()->frameGeometry()));
  }
}

// A theme or language chosen from the menu: the menu is gone and the status bar
// says the window is being made again before the seconds of the rebuild start.
TEST_F(MainWindowTest, MenuClosesAndApplyingShowsBeforeTheRebuild) {
  users();
  for (const char* which : {"theme", "language"}) {
    SCOPED_TRACE(which);
    qv::MainWindow* w = open();
    sign_in("boss");
    QApplication::processEvents();
    QMenu* menu = nullptr;
    QAction* pick = nullptr;
    const QString title = qv::qtr(std::string("menu_") + which).remove('&');
    for (QAction* m : window_parts(w).menubar->actions())
      if (m->menu() && QString(m->text()).remove('&') == title) menu = m->menu();
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->isCheckable() && !a->isChecked()) pick = a;
    ASSERT_NE(pick, nullptr);
    menu->popup(w->mapToGlobal(QPoint(40, 30)));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    pick->trigger();
    // The rebuild has not run yet: this is what the user sees meanwhile.
    ASSERT_EQ(win(), w);
    ASSERT_TRUE(ctrl->rebuild_pending());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stays open";
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(window_parts(w).status_bar->currentMessage().toStdString(),
              qv::qtr("m_applying").toStdString());
    ASSERT_TRUE(spin_until([&] { return win() != w && !ctrl->rebuild_pending(); }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    close_window();
  }
}

TEST_F(MainWindowTest, PendingRebuildEndsWithItsController) {
  qv::MainWindow* w = open();
  w->rebuild_window("Theme changed.");
  ASSERT_TRUE(ctrl->rebuild_pending());
  close_window();
  ctrl.reset();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* t : QApplication::topLevelWidgets())
    EXPECT_EQ(dynamic_cast<qv::MainWindow*>(t), nullptr);
}

TEST_F(MainWindowTest, CloseAndQuitMatrix) {
  users();
  tray = true;
  qv::MainWindow* w = open();
  ASSERT_NE(window_parts(w).tray, nullptr);
  // Locked, with the tray: closing hides to the tray.
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(window_parts(w).locked);
  // Exit from the tray while locked: the window comes back and refuses.
  QString box;
  answer_next("OK", &box);
  w->quit_app();
  EXPECT_EQ(box, "Unlock the software first.");
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(window_parts(w).really_quit);

  // Without the tray setting a close of an unlocked window with a stopped engine quits.
  sign_in("boss");
  qv::APP_CFG().set("minimize_to_tray", false);
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(window_parts(w).timer->isActive());
  // QApplication::quit only posts the end of a running loop; here none runs.
}

TEST_F(MainWindowTest, CloseWithTheEngineRunningAsksAndQuittingShutsDownOnce) {
  qvtest::install_fake_engine();
  qv::EngineManager& engine = qv::ENGINE();
  struct StopAtEnd {
    qv::EngineManager& e;
    ~StopAtEnd() { (void)e.stop_engine(); }
  } stop_at_end{engine};
  ASSERT_EQ(engine.start_engine().status, "success");
  ASSERT_TRUE(qvtest::wait_for([&] { return engine.is_running(); }));

  // A chosen topic: the window's own topic prompt stays away.
  qv::DB().tx([](Json& d) { d["settings"]["business_topic"] = "own"; });

  // With a tray the window hides and the engine goes on; nothing is asked.
  tray = true;
  qv::APP_CFG().set("minimize_to_tray", true);
  qv::MainWindow* w = open();
  bool asked = false;
  QPointer<QTimer> question = ModalDriver::arm([&](QWidget* box) {
    asked = true;
    for (auto* b : box->findChildren<QAbstractButton*>())
      if (b->text() == "No") b->click();
  });
  w->close();
  delete question.data();
  EXPECT_FALSE(asked);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(window_parts(w).timer->isActive());

  // Without a tray the close asks; No keeps the window as it was.
  tray = false;
  ctrl->rebuild_now();
  w = win();
  ASSERT_EQ(window_parts(w).tray, nullptr);
  ASSERT_TRUE(w->isVisible());
  QString text;
  answer_next("No", &text);
  w->close();
  EXPECT_EQ(text, "The WhatsApp bot stops too and customers will not get replies.");
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(window_parts(w).timer->isActive());
  EXPECT_TRUE(engine.is_running());

  // Yes ends the event loop; the services stop after it, once however often asked.
  QTimer::singleShot(0, w, [&] {
    answer_next("Yes");
    w->close();
  });
  QTimer stuck;  // a close that failed to quit would leave the loop running
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, [] { QApplication::exit(2); });
  stuck.start(60000);
  EXPECT_EQ(qv::run_until_quit(*qApp), 0);
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(window_parts(w).timer->isActive());
  EXPECT_FALSE(engine.is_running());
  qv::shutdown();  // the exit hook's call
  EXPECT_EQ(count_lines("system", "Shutting down..."), 1);
}

TEST_F(MainWindowTest, BackupAndRestoreRoundTrip) {
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  qv::DB().tx([](Json& d) {
    d["faqs"] =
        Json::array({Json{{"question", "Hours?"}, {"answer", "9 to 5"}, {"keywords", "hours"}}});
  });
  const std::filesystem::path file = tmp.path() / "b.json";
  file_answer = QString::fromStdString(file.string());
  w->backup();
  EXPECT_TRUE(proposed_name.endsWith(".json"));
  EXPECT_TRUE(QFileInfo(proposed_name).fileName().startsWith("backup-"));
  EXPECT_EQ(window_parts(w).status_bar->currentMessage(), "Backup saved.");

  qv::DB().tx([](Json& d) { d["faqs"] = Json::array(); });
  w->refresh_status_counts();
  EXPECT_EQ(window_parts(w).sb_rules->text(), "Rules: 0");
  answer_next("Yes");
  w->restore();
  EXPECT_EQ(window_parts(w).status_bar->currentMessage(), "Backup restored.");
  EXPECT_EQ(window_parts(w).sb_rules->text(), "Rules: 1") << qv::DB().snapshot()["faqs"].dump();

  // A JSON list is no backup: the error, and the data stays.
  qvtest::write_file(file, "[1, 2]");
  QString box;
  // Yes to the question, then OK to the error box that follows it.
  ModalDriver::arm([&](QWidget* question) {
    answer_next_after(question, "OK", &box);
    for (auto* b : question->findChildren<QAbstractButton*>())
      if (b->text() == "Yes") b->click();
  });
  w->restore();
  EXPECT_EQ(box, "This does not look like a backup file (no rules list found).");
  EXPECT_EQ(qv::DB().snapshot()["faqs"].size(), 1u);

  // A file that cannot be written: an error box, not only a log line.
  file_answer = QString::fromStdString((tmp.path() / "no" / "such" / "b.json").string());
  box.clear();
  answer_next("OK", &box);
  w->backup();
  EXPECT_FALSE(box.isEmpty());
}

TEST_F(MainWindowTest, RestoreNamesTheFilesCountsBeforeAskingAndItsCorrectionsAfter) {
  users();
  qv::MainWindow* w = open();
  sign_in("boss");
  const std::filesystem::path file = tmp.path() / "c.json";
  qvtest::write_file(file, R"({"faqs": [{}, {}], "registered_users": [{"jid": "1@s.whatsapp.net"}],
                              "orders": [{}, {}, {}], "complaints": [], "_backup": {},
                              "settings": {"web_port": 22}})");
  file_answer = QString::fromStdString(file.string());
  QString question;
  answer_next("No", &question);
  w->restore();
  const std::string counts =
      qv::tr("q_restore_counts", {{"m", "1"}, {"o", "3"}, {"c", "0"}, {"r", "2"}});
  EXPECT_NE(question.toStdString().find(counts), std::string::npos) << question.toStdString();
  EXPECT_EQ(qv::DB().snapshot()["orders"].size(), 0u);  // "No" restores nothing
  answer_next("Yes");
  w->restore();
  EXPECT_EQ(
      window_parts(w).status_bar->currentMessage().toStdString(),
      qv::tr("m_restore_done") + "\n" + qv::tr("m_restore_corrected", {{"keys", "web_port"}}));
  EXPECT_EQ(qv::DB().snapshot()["settings"]["web_port"], 1024);
}

TEST_F(MainWindowTest, NoticesComeLastFirstAndAnyCloseMarksSeen) {
  qv::AppConfig::set_notice_feed([](const std::string&) {
    return Json::array({Json{{"id", 1}, {"title", "A"}, {"text", "first"}},
                        Json{{"id", 2}, {"title", "B"}, {"text", "second"}}});
  });
  qv::MainWindow* w = open();  // the first tick already pops up B
  auto open_notice = [] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<qv::NoticeDialog*>(t); d && d->isVisible()) return d;
    return static_cast<qv::NoticeDialog*>(nullptr);
  };
  ASSERT_NE(open_notice(), nullptr);
  w->tick();                // one at a time
  open_notice()->reject();  // Escape or the title bar's close: seen all the same
  EXPECT_EQ(qv::APP_CFG().notices_seen("software"), (std::vector<long long>{2}));
  w->tick();
  ASSERT_NE(open_notice(), nullptr);
  open_notice()->accept();
  EXPECT_EQ(qv::APP_CFG().notices_seen("software"), (std::vector<long long>{2, 1}));
  w->tick();
  EXPECT_EQ(open_notice(), nullptr);
  qv::AppConfig::set_notice_feed(nullptr);
}

}  // namespace
