#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWheelEvent>

#include "gui/kit/theme.hpp"
#include "gui/window_fixture.hpp"

namespace {

using qv::Json;

TEST(FirstWindowRect, FitsTheScreenAndWidensForTheTabRow) {
  struct Case {
    QRect area;
    int need;
    QRect want;
  } cases[] = {
      {QRect(0, 0, 1920, 1040), 0, QRect(570, 270, 780, 500)},
      {QRect(0, 0, 1280, 720), 0, QRect(250, 110, 780, 500)},
      {QRect(0, 0, 900, 600), 0, QRect(90, 60, 720, 480)},
      {QRect(0, 0, 1920, 1040), 900, QRect(510, 270, 900, 500)},
      {QRect(0, 0, 1920, 1040), 2000, QRect(48, 270, 1824, 500)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::first_window_rect(c.area, c.need), c.want) << c.area.width() << " " << c.need;
  EXPECT_EQ(qv::first_window_rect(std::nullopt, 0).size(), QSize(780, 500));
}

TEST(QtMessages, TwoFragmentsDroppedAndLevelsMapped) {
  const auto mark = qv::log_book().last_id();
  QMessageLogContext ctx;
  qv::qt_message_handler(QtWarningMsg, ctx, "QWidget::propagateSizeHints() noise");
  qv::qt_message_handler(QtWarningMsg, ctx, "x QWindowsWindow::setGeometry: y");
  qv::qt_message_handler(QtWarningMsg, ctx, "PROPAGATESIZEHINTS kept");
  qv::qt_message_handler(QtCriticalMsg, ctx, "critical one");
  qv::qt_message_handler(QtDebugMsg, ctx, "debug one");
  std::vector<std::pair<std::string, std::string>> got;
  for (auto kind : qv::LOG_KINDS)
    for (const auto& e : qv::log_book().entries_after(kind, mark))
      if (e.source == "qt") got.emplace_back(e.level, e.message);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(
      got,
      (std::vector<std::pair<std::string, std::string>>{
          {"error", "critical one"}, {"info", "debug one"}, {"warn", "PROPAGATESIZEHINTS kept"}}));
}

class ControllerTest : public qvtest::WindowTest {};

TEST_F(ControllerTest, InputCountsAsActivityButMovesDoNot) {
  ctrl = std::make_unique<qv::AppController>(qApp);
  const double start = now;
  EXPECT_EQ(ctrl->last_activity, start);
  QWidget dialog;
  now = start + 1000;
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&dialog, &move);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &release);
  EXPECT_EQ(ctrl->last_activity, start);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &press);  // no window yet: still counted
  EXPECT_EQ(ctrl->last_activity, start + 1000);
  now = start + 2000;
  QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&dialog, &wheel);
  EXPECT_EQ(ctrl->last_activity, start + 2000);
}

TEST_F(ControllerTest, TrayStartHidesTheWindowOnlyWhenATrayExists) {
  for (bool with_tray : {true, false}) {
    tray = with_tray;
    qv::MainWindow* w = open();
    qv::start_in_tray(w);
    EXPECT_TRUE(w->isVisible());  // hidden only at the next turn of the event loop
    QApplication::processEvents();
    EXPECT_EQ(w->isVisible(), !with_tray) << with_tray;
    close_window();
  }
}

TEST_F(ControllerTest, LanguageSetsDirectionAndFontAndUnknownThemeFallsBack) {
  ctrl = std::make_unique<qv::AppController>(qApp);
  struct Case {
    const char* lang;
    Qt::LayoutDirection dir;
    const char* family;
    int points;
  } cases[] = {// Without the table's Windows family for the script, the script's Noto
               // family (the install step puts it on the machine).
               {"ur", Qt::RightToLeft, "Noto Naskh Arabic", 10},
               {"ar", Qt::RightToLeft, "Noto Naskh Arabic", 10},
               {"hi", Qt::LeftToRight, "Noto Sans Devanagari", 10},
               {"ro", Qt::LeftToRight, "Segoe UI", 9},
               {"en", Qt::LeftToRight, "Segoe UI", 9}};
  for (const auto& c : cases) {
    qv::set_current_lang(c.lang);
    ctrl->apply_language();
    EXPECT_EQ(QApplication::layoutDirection(), c.dir) << c.lang;
    EXPECT_TRUE(QApplication::font().families().contains(c.family))
        << c.lang << ": " << QApplication::font().families().join(", ").toStdString();
    EXPECT_EQ(QApplication::font().pointSize(), c.points) << c.lang;
  }
  qv::APP_CFG().set("ui_theme", "no_such_theme");
  ctrl->apply_look();
  EXPECT_EQ(qv::CUR()["key"], "midnight_gold");
}

}  // namespace
