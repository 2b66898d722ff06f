// The main window's tray icon, its closing (to the tray, refused while locked,
// asked while the engine runs), quitting, and the dispose before a rebuild.
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <exception>

#include "base/paths.hpp"
#include "engine/engine_manager.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/main_window.hpp"
#include "records/settings_lookup.hpp"
#include "text/strings.hpp"

namespace qv {

void MainWindow::build_tray() {
  tray = nullptr;
  if (!window_hooks().tray_available()) return;
  tray = new QSystemTrayIcon(QIcon(app_icon_pixmap(64)), this);
  tray_menu_ = new QMenu(this);
  auto* open = new QAction(qtr("tray_open"), this);
  connect(open, &QAction::triggered, this, guarded([this](bool) { restore_window(); }, "ui"));
  auto* exit = new QAction(qtr("act_exit"), this);
  connect(exit, &QAction::triggered, this, guarded([this](bool) { quit_app(); }, "ui"));
  tray_menu_->addAction(open);
  tray_menu_->addSeparator();
  tray_menu_->addAction(exit);
  tray->setContextMenu(tray_menu_);
  connect(tray, &QSystemTrayIcon::activated, this,
          guarded([this](QSystemTrayIcon::ActivationReason r) { tray_activated(r); }, "ui"));
  tray->show();
}

void MainWindow::tray_activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
    restore_window();
}

void MainWindow::restore_window() {
  showNormal();
  raise();
  activateWindow();
}

namespace {
bool engine_running() {
  try {
    return ENGINE().is_running();
  } catch (const std::exception&) {
    return false;
  }
}
bool confirm_quit(QWidget* parent) {
  return confirm(parent, qtr("q_quit_title"), qtr("q_quit_text"), true);
}
}  // namespace

void MainWindow::closeEvent(QCloseEvent* e) {
  if (disposing) {
    e->accept();
    return;
  }
  if (!really_quit && tray && truthy(setting(Json::object(), "minimize_to_tray"))) {
    e->ignore();
    hide();
    if (!tray_hint_shown_) {
      tray->showMessage(QString(APP_NAME), qtr("tray_hint"), QSystemTrayIcon::Information, 4000);
      tray_hint_shown_ = true;
    }
    return;
  }
  if (!really_quit && locked) {
    e->ignore();
    notify(qtr("m_unlock_first"), true);
    return;
  }
  if (!really_quit && engine_running() && !confirm_quit(this)) {
    e->ignore();
    return;
  }
  timer->stop();
  if (tray) tray->hide();
  e->accept();
  QApplication::quit();
}

void MainWindow::quit_app() {
  if (locked) {
    restore_window();
    notify(qtr("m_unlock_first"), true);
    return;
  }
  if (engine_running() && !confirm_quit(this)) return;
  really_quit = true;
  close();
}

void MainWindow::dispose() {
  timer->stop();
  ui_timer->stop();
  edge_timer->stop();
  resizer->release();
  if (tray) tray->hide();
  {
    // Late results of background work are dropped from now on.
    std::lock_guard lock(ui_queue_->mu);
    ui_queue_->closed = true;
    ui_queue_->items.clear();
  }
  really_quit = true;
  disposing = true;
  if (notice_dlg_) {
    // Closed by the rebuild, not by the user: still unread, so the new window
    // shows it again.
    QObject::disconnect(notice_dlg_, nullptr, this, nullptr);
    notice_dlg_->close();
  }
  close();
  deleteLater();
}

}  // namespace qv
