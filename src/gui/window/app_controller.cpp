#include "gui/window/app_controller.hpp"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <string>

#include "accounts/password_vault.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/main_window.hpp"
#include "records/settings_lookup.hpp"
#include "records/themes.hpp"
#include "services/lifecycle.hpp"
#include "text/languages.hpp"

namespace qv {

// ---- application-wide hooks ----------------------------------------------------------

bool AppEventFilter::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel)
    ctrl_->last_activity = window_hooks().monotonic_now();
  MainWindow* win = ctrl_->window;
  if (!win) return false;
  try {
    return win->handle_edge_event(watched, event);
  } catch (...) {
    return false;
  }
}

void qt_message_handler(QtMsgType mode, const QMessageLogContext& context, const QString& message) {
  (void)context;
  const std::string text = message.toStdString();
  for (const char* fragment : {"propagateSizeHints", "QWindowsWindow::setGeometry"})
    if (text.find(fragment) != std::string::npos) return;
  const char* level = "info";
  if (mode == QtWarningMsg) level = "warn";
  if (mode == QtCriticalMsg || mode == QtFatalMsg) level = "error";
  add_log("qt", text, level);
}

QRect first_window_rect(const std::optional<QRect>& area, int tab_need) {
  int w = 780, h = 500, x = 0, y = 0;
  if (area) {
    w = std::min(780, static_cast<int>(area->width() * 0.8));
    h = std::min(500, static_cast<int>(area->height() * 0.8));
    x = area->left() + (area->width() - w) / 2;
    y = area->top() + (area->height() - h) / 2;
  }
  // The window never gets narrower than its minimum width.
  if (tab_need > std::max(w, MainWindow::MIN_WIDTH)) {
    w = area ? std::min(tab_need, static_cast<int>(area->width() * 0.95)) : tab_need;
    if (area) x = area->left() + (area->width() - w) / 2;
  }
  return QRect(x, y, w, h);
}

void start_in_tray(MainWindow* win) {
  if (!win->has_tray()) return;
  QTimer::singleShot(0, win, [win] { win->hide(); });
}

int run_until_quit(QApplication& app) {
  const int rc = app.exec();
  shutdown();
  return rc;
}

// ---- the controller ------------------------------------------------------------------

AppController::AppController(QApplication* a) : app(a) {
  locked = VAULT().has_users();
  last_activity = window_hooks().monotonic_now();
  if (auto* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
  filter_ = std::make_unique<AppEventFilter>(this);
  if (app) app->installEventFilter(filter_.get());
  guard_form_wheels();
}

AppController::~AppController() {
  if (app) app->removeEventFilter(filter_.get());
}

void AppController::apply_look() {
  set_theme(text_of(setting(Json::object(), "ui_theme")));
  UiAssets assets = make_ui_assets(CUR());
  UI_ASSETS() = assets;
  QApplication::setPalette(build_palette(CUR()));
  if (app) app->setStyleSheet(build_qss(CUR(), UI_ASSETS()));
  QApplication::setWindowIcon(QIcon(app_icon_pixmap(64)));
  apply_language();
}

void AppController::apply_language() {
  const std::string lang = current_lang();
  QApplication::setLayoutDirection(lang_rtl(lang) ? Qt::RightToLeft : Qt::LeftToRight);
  const int points = (lang == "ur" || lang == "hi" || lang == "ar") ? 10 : 9;
  QFont font;
  font.setFamilies(ui_font_families(lang));
  font.setPointSize(points);
  QApplication::setFont(font);
}

namespace {

// `frame` moved as little as needed to lie inside `area`, its size kept. Where it
// is larger than the area, a taller one shows its title bar, a wider one stays
// where the user had it.
QRect inside(QRect frame, const QRect& area) {
  if (frame.width() <= area.width())
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
  if (frame.height() <= area.height())
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
  else
    frame.moveTop(area.top());
  return frame;
}

}  // namespace

MainWindow* AppController::show_window(const std::optional<QRect>& frame, int tab,
                                       Qt::WindowStates state) {
  apply_look();
  auto* win = new MainWindow(this);
  window = win;
  if (frame) {
    // Not restoreGeometry: it counts a title bar this frameless window does not
    // have and puts a screen-high window that much lower, its status bar off screen.
    QScreen* screen = QGuiApplication::screenAt(frame->center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect r = screen ? inside(*frame, screen->availableGeometry()) : *frame;
    win->resize(r.size());
    win->move(r.topLeft());
    if (state != Qt::WindowNoState) win->setWindowState(state);
  } else {
    QScreen* screen = QGuiApplication::primaryScreen();
    std::optional<QRect> area;
    if (screen) area = screen->availableGeometry();
    int need = 0;
    try {
      need = win->tab_row_width() + 34;
    } catch (...) {
    }
    const QRect r = first_window_rect(area, need);
    win->resize(r.size());
    if (area) win->move(r.topLeft());
  }
  win->show_tab(tab);
  win->set_locked(locked);
  win->show();
  return win;
}

void AppController::rebuild_window(MainWindow* old, const QString& note) {
  if (old && old != window) return;  // a window already on its way out
  if (!note.isEmpty()) rebuild_note_ = note;
  if (rebuild_pending_) return;
  rebuild_pending_ = true;
  if (window) {
    // The build takes seconds on a busy machine: the menu that asked goes now,
    // and the window says it is at work before the wait starts.
    for (int i = 0; i < 8; ++i) {
      QWidget* popup = QApplication::activePopupWidget();
      if (!popup) break;
      popup->close();
    }
    window->statusBar()->showMessage(qtr("m_applying"));
    window->repaint();
  }
  schedule_rebuild();
}

void AppController::schedule_rebuild() {
  // Through the event loop, and never inside a modal dialog's own loop: the
  // window whose handler or dialog is still running must outlive it. The event
  // filter the controller owns is the context: a controller gone takes the call along.
  QTimer::singleShot(QApplication::activeModalWidget() ? 100 : 0, filter_.get(), [this] {
    if (QApplication::activeModalWidget()) {
      schedule_rebuild();
      return;
    }
    try {
      rebuild_now();
    } catch (...) {
      log_thread_failure(std::current_exception(), "ui");
    }
  });
}

void AppController::rebuild_now() {
  rebuild_pending_ = false;
  QPointer<MainWindow> old = window.data();
  std::optional<QRect> frame;
  int tab = 0;
  Qt::WindowStates state = Qt::WindowNoState;
  if (old) {
    tab = old->current_tab();
    state = old->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // The window has no frame of its own: its outer rect is its geometry.
    frame = state != Qt::WindowNoState ? old->normalGeometry() : old->frameGeometry();
  }
  // The new window is on screen before the old one goes: a build on a busy
  // machine takes seconds, and an empty screen meanwhile looks like a crash.
  MainWindow* win = show_window(frame, tab, state);
  if (old) {
    old->dispose();
    win->raise();
    win->activateWindow();
  }
  if (!rebuild_note_.isEmpty()) {
    win->notify(rebuild_note_);
    rebuild_note_.clear();
  }
}

}  // namespace qv
