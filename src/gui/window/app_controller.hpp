#pragma once
// Owns the look, the interface language and the main window; rebuilds the window
// when something the whole window depends on has changed.
#include <QApplication>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

namespace qv {

class MainWindow;

// Counts user input for the auto-lock and hands presses to the edge resizer.
class AppEventFilter : public QObject {
 public:
  explicit AppEventFilter(class AppController* ctrl) : ctrl_(ctrl) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppController* ctrl_;
};

// Qt's own messages into the program log (source "qt").
void qt_message_handler(QtMsgType mode, const QMessageLogContext& context, const QString& message);

// Where a first window goes: 780 x 500 at most, 80 % of the available area,
// centred; widened (up to 95 %) when its row of tabs needs more.
QRect first_window_rect(const std::optional<QRect>& area, int tab_need);

// The start with --tray: the shown window hides at the first turn of the event
// loop, when it has a tray icon to come back from.
void start_in_tray(MainWindow* win);

// Runs the event loop and, once it has ended, stops every account's services
// (at most once per process): the loop's exit code.
int run_until_quit(QApplication& app);

class AppController {
 public:
  explicit AppController(QApplication* app);
  ~AppController();

  void apply_look();
  void apply_language();
  // A new window on tab `tab`; with `frame` (a window's frame on the screen) it
  // takes that place, kept inside the screen's free area, then `state`.
  MainWindow* show_window(const std::optional<QRect>& frame = std::nullopt, int tab = 0,
                          Qt::WindowStates state = Qt::WindowNoState);
  // Replaces `old` on the next turn of the event loop, and never while a modal
  // dialog is open: deleting a window whose handler still runs would be unsafe.
  void rebuild_window(MainWindow* old, const QString& note = {});
  // The rebuild itself; only from the event loop with no modal dialog open.
  void rebuild_now();
  bool rebuild_pending() const { return rebuild_pending_; }

  QApplication* app;
  QPointer<MainWindow> window;
  bool locked = false;
  // Seconds on the monotonic clock of the window hooks.
  double last_activity = 0;

 private:
  void schedule_rebuild();
  std::unique_ptr<AppEventFilter> filter_;
  bool rebuild_pending_ = false;
  QString rebuild_note_;
  friend class MainWindow;
};

}  // namespace qv
