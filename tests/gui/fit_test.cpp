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
// gives way, cut with "…" and whole in its tooltip.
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
    auto* clock = dynamic_cast<qv::ElideLabel*>(w->titlebar->clock);
    ASSERT_NE(clock, nullptr);
    clock->setText(clock->text() + "  (UTC+05:00) a long zone name");
    w->grab();  // paints: the tooltip follows what is shown
    if (clock->elided()) EXPECT_TRUE(clock->toolTip().startsWith(clock->text())) << clock->toolTip().toStdString();
    EXPECT_FALSE(clock->geometry().intersects(w->titlebar->btn_min->geometry()));
    EXPECT_FALSE(clock->geometry().intersects(w->menubar->geometry()));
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
