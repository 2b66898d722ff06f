#pragma once
// Helpers for tests of real widgets offscreen: spinning the event loop until a
// condition holds, answering the next modal dialog, and reading painted pixels.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "base/paths.hpp"
#include "gui/kit/theme.hpp"
#include "support/test_support.hpp"
#include "text/languages.hpp"

namespace qvtest {

// A fresh program folder, English and the default theme: how the chrome's tests start.
class ChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::init_program_paths(tmp.path() / "quelvane");
    qv::set_current_lang("en");
    qv::set_theme("midnight_gold");
  }
  TempDir tmp;
};

// Processes events until `pred` holds or `timeout_ms` passes; the last answer of `pred`.
inline bool spin_until(const std::function<bool()>& pred, int timeout_ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > timeout_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Answers the next modal dialog that opens: clicks the button whose text is
// `button_text`, or, when `key` is given, sends that key to the dialog.
class ModalDriver {
 public:
  static void press(const QString& button_text) {
    arm([button_text](QWidget* w) {
      for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->text() == button_text) {
          b->click();
          return;
        }
    });
  }
  static void key(int qt_key) {
    arm([qt_key](QWidget* w) {
      QWidget* target = w->focusWidget() ? w->focusWidget() : w;
      QKeyEvent down(QEvent::KeyPress, qt_key, Qt::NoModifier);
      QApplication::sendEvent(target, &down);
    });
  }
  // Runs `fn` on the next modal dialog once it is shown (other than `skip`). The
  // timer that waits for it; deleting it disarms a wait that is no longer wanted.
  // `skip` is followed by a guarded pointer: a dialog made on the stack where the
  // skipped one was has its address, and must not be taken for it.
  static QTimer* arm(std::function<void(QWidget*)> fn, const QWidget* skip = nullptr) {
    auto* timer = new QTimer();
    timer->setInterval(10);
    QPointer<QWidget> skipped(const_cast<QWidget*>(skip));
    QObject::connect(timer, &QTimer::timeout, [timer, fn, skipped]() {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || (skipped && w == skipped.data())) return;
      timer->stop();
      timer->deleteLater();
      fn(w);
    });
    timer->start();
    return timer;
  }
};

// The widget as painted, one pixel.
inline QColor pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }
inline QColor pixel(const QPixmap& pm, int x, int y) { return pm.toImage().pixelColor(x, y); }

}  // namespace qvtest
