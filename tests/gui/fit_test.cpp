// Every text of the window fits its place: each page, the start screens and the
// dialogs at the smallest window, the first window and 1366 x 768, in English
// and in Urdu (right to left, a taller script). A failing row names the widget
// and its text.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>

#include "gui/chrome/emoji_dialog.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/fit_check.hpp"
#include "gui/tabs/send_all_dialog.hpp"
#include "gui/tabs/staff_dialogs.hpp"
#include "gui/window/about_dialog.hpp"
#include "rules/topics.hpp"
#include "gui/tabs_fixture.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/setup_screen.hpp"

namespace {

using qv::Json;

class FitTest : public qvtest::WindowTest {
 protected:
  // A window in `lang` with the Master Admin signed in.
  qv::MainWindow* window_in(const std::string& lang) {
    qv::set_current_lang(lang);
    if (!vault->has_users()) users();
    if (ctrl && ctrl->window) close_window();
    open();
    sign_in("boss");
    return win();
  }
  static void settle(QWidget* w) {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
    (void)w;
  }
};

const QSize SIZES[] = {{qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT}, {780, 500}, {1366, 768}};

// At the first window's 780 x 500 the title bar's menus all have room; the clock
// gives way, cut with "…" after a few characters of the time and whole in its
// tooltip. At the smallest window nothing of the bar is pushed past its edge,
// and going back and forth between sizes leaves the menus as wide as they were.
TEST_F(FitTest, FirstWindowTitleBarShowsEveryMenuAndCutsOnlyTheClock) {
  for (const char* lang : {"en", "ur"}) {
    SCOPED_TRACE(lang);
    qv::MainWindow* w = window_in(lang);
    w->resize(780, 500);
    w->tick();
    settle(w);
    for (auto* ext : w->menubar->findChildren<QToolButton*>())
      EXPECT_FALSE(ext->isVisible()) << "menus behind the extension button";
    EXPECT_GE(w->menubar->width(), w->menubar->sizeHint().width());
    const int menus = w->menubar->width();
    auto* clock = dynamic_cast<qv::ElideLabel*>(w->titlebar->clock);
    ASSERT_NE(clock, nullptr);
    ASSERT_FALSE(clock->text().isEmpty());
    const QString shown =
        clock->fontMetrics().elidedText(clock->text(), Qt::ElideRight, clock->contentsRect().width());
    // "🕒 " and at least six characters of the day and date before the "…".
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_GE(shown.size(), 3 + 6 + 1) << "the clock shows \"" << shown.toStdString() << "\" in "
                                       << clock->width() << " px";
    w->grab();  // paints: the tooltip follows what is shown
    EXPECT_TRUE(clock->elided());
    EXPECT_TRUE(clock->toolTip().startsWith(clock->text())) << clock->toolTip().toStdString();
    clock->setText(clock->text() + "  (UTC+05:00) a long zone name");
    w->grab();
    EXPECT_TRUE(clock->toolTip().startsWith(clock->text())) << clock->toolTip().toStdString();
    EXPECT_FALSE(clock->geometry().intersects(w->titlebar->btn_min->geometry()));
    EXPECT_FALSE(clock->geometry().intersects(w->menubar->geometry()));

    for (QSize size : {QSize(qv::MainWindow::MIN_WIDTH, qv::MainWindow::MIN_HEIGHT), QSize(1366, 768),
                       QSize(780, 500)}) {
      w->resize(size);
      settle(w);
      const QRect bar(QPoint(0, 0), w->titlebar->size());
      for (QWidget* part : w->titlebar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (part->isVisible())
          EXPECT_TRUE(bar.contains(part->geometry()))
              << size.width() << " px: " << part->metaObject()->className() << " past the bar's edge";
      for (auto* ext : w->menubar->findChildren<QToolButton*>())
        EXPECT_FALSE(ext->isVisible()) << size.width() << " px: menus behind the extension button";
    }
    EXPECT_EQ(w->menubar->width(), menus) << "the menus' width drifts with the window's";
  }
}

// From 1100 px all eleven tabs are in sight without scroll arrows; a cut label
// has its whole text as tooltip.
TEST_F(FitTest, AllTabsShowFrom1100PixelsWithoutScrollArrows) {
  for (const char* lang : {"en", "ur"}) {
    SCOPED_TRACE(lang);
    qv::MainWindow* w = window_in(lang);
    for (int width : {1100, 1366}) {
      w->resize(width, 700);
      settle(w);
      QTabBar* bar = w->tabs->tabBar();
      for (auto* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible()) << width;
      for (int i = 0; i < w->tabs->count(); ++i) {
        if (!w->tabs->isTabVisible(i)) continue;
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << width << " tab " << i;
        EXPECT_EQ(w->tabs->tabToolTip(i), w->tabs->tabText(i).replace("&&", "&"));
      }
    }
  }
}

// The status bar's fields get the room their texts need, also when the texts
// arrived while the bar was hidden behind the lock screen.
TEST_F(FitTest, StatusBarFieldsSizeToTheirTexts) {
  qv::MainWindow* w = window_in("en");
  w->resize(780, 500);
  w->lock_now();
  settle(w);
  sign_in("boss");
  w->tick();
  settle(w);
  ASSERT_TRUE(w->status_bar->isVisible());
  for (QLabel* l : {w->sb_state, w->sb_user, w->sb_members, w->sb_rules}) {
    if (l->text().isEmpty()) continue;
    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
  }
}

// The first frame after signing in at the lock screen: the status bar was out of
// sight until then, and its fields must not keep the widths they had there.
TEST_F(FitTest, StatusBarFieldsFitOnTheFirstFrameAfterSigningIn) {
  users();
  for (const char* lang : {"en", "ur"}) {
    SCOPED_TRACE(lang);
    qv::set_current_lang(lang);
    close_window();
    qv::CURRENT_USER().clear();
    ctrl = std::make_unique<qv::AppController>(qApp);
    ctrl->locked = true;
    qv::MainWindow* w = ctrl->show_window();
    ASSERT_TRUE(w->locked);
    w->resize(780, 500);
    w->grab();  // the lock screen is painted
    w->lock_screen->user->setText("boss");
    w->lock_screen->pw->setText("secret1");
    w->lock_screen->unlock();
    ASSERT_FALSE(w->locked);
    QApplication::processEvents();  // one turn of the loop, as before the next paint
    w->grab();                      // what the owner sees first
    ASSERT_TRUE(w->status_bar->isVisible());
    for (QLabel* l : {w->sb_state, w->sb_user, w->sb_members, w->sb_rules}) {
      if (l->text().isEmpty()) continue;
      EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
          << "\"" << l->text().toStdString() << "\" is cut";
    }
  }
}

TEST_F(FitTest, EveryPageFitsAtEachSizeInEnglishAndUrdu) {
  std::string report;
  for (const char* lang : {"en", "ur"}) {
    qv::MainWindow* w = window_in(lang);
    for (QSize size : SIZES) {
      w->resize(size);
      for (int i = 0; i < qv::MainWindow::TAB_COUNT; ++i) {
        w->tabs->setCurrentIndex(i);
        settle(w);
        const auto rows = qvtest::unfit_texts(w);
        if (!rows.empty())
          report += std::string(lang) + " " + std::to_string(size.width()) + "x" +
                    std::to_string(size.height()) + " tab " + std::to_string(i) + ":\n" +
                    qvtest::unfit_rows(rows);
      }
    }
  }
  EXPECT_TRUE(report.empty()) << report;
}

// The first-run screen and the lock screen, at each size and in both languages.
TEST_F(FitTest, StartScreensFitAtEachSize) {
  std::string report;
  auto check = [&](qv::MainWindow* w, const std::string& what) {
    for (QSize size : SIZES) {
      w->resize(size);
      settle(w);
      const auto rows = qvtest::unfit_texts(w);
      if (!rows.empty())
        report += what + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                  ":\n" + qvtest::unfit_rows(rows);
    }
  };
  for (const char* lang : {"en", "ur"}) {
    qv::set_current_lang(lang);
    if (ctrl && ctrl->window) close_window();
    open();
    win()->tick();
    ASSERT_EQ(win()->body_stack->currentWidget(), win()->setup_screen);
    check(win(), std::string(lang) + " first-run screen");
  }
  users();
  for (const char* lang : {"en", "ur"}) {
    qv::set_current_lang(lang);
    close_window();
    open();
    ASSERT_TRUE(win()->locked);
    check(win(), std::string(lang) + " lock screen");
  }
  EXPECT_TRUE(report.empty()) << report;
}

// The dialogs at their own sizes, in both languages.
TEST_F(FitTest, DialogsFitInEnglishAndUrdu) {
  qv::init_topics();
  std::string report;
  for (const char* lang : {"en", "ur"}) {
    qv::MainWindow* w = window_in(lang);
    struct Made {
      const char* name;
      std::function<QDialog*()> make;
    };
    const Made dialogs[] = {
        {"new user", [&] { return new qv::UserDialog(w); }},
        {"Master Admin", [&] { return new qv::UserDialog(w, *vault->get("boss")); }},
        {"WhatsApp admin", [&] { return new qv::WaAdminDialog(w); }},
        {"topic", [&] { return new qv::TopicDialog(w, true); }},
        {"about", [&] { return new qv::AboutDialog(w); }},
        {"notices", [&] { return new qv::NoticesDialog(w); }},
        {"emoji", [&] { return new qv::EmojiDialog(w); }},
        {"send to all", [&] { return new qv::SendAllDialog(w); }},
    };
    for (const auto& d : dialogs) {
      QDialog* dlg = d.make();
      dlg->setModal(false);
      dlg->show();
      settle(dlg);
      const auto rows = qvtest::unfit_texts(dlg);
      if (!rows.empty()) report += std::string(lang) + " " + d.name + ":\n" + qvtest::unfit_rows(rows);
      dlg->close();
      delete dlg;
    }
  }
  EXPECT_TRUE(report.empty()) << report;
}

}  // namespace
