// Access and locking: the permission check of every change, the tabs a user
// sees, the view-only rule, the lock and the choice between the tabs, the lock
// screen and the first-run screen.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "accounts/password_vault.hpp"
#include "base/log.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window/setup_screen.hpp"
#include "text/strings.hpp"

namespace qv {

bool MainWindow::allowed(std::string_view area, int need) {
  return level_or_refuse(this, area, need, qtr("m_no_permission"));
}

void MainWindow::apply_access() {
  int first = -1;
  for (int i = 0; i < TAB_COUNT; ++i) {
    const bool visible = gui_level(TAB_AREAS[i]) > 0;
    tabs->setTabVisible(i, visible);
    if (visible && first < 0) first = i;
  }
  const int cur = tabs->currentIndex();
  if (first >= 0 && (cur < 0 || gui_level(TAB_AREAS[cur]) <= 0)) tabs->setCurrentIndex(first);
  Json user = CURRENT_USER().user();
  if (user.is_object()) {
    const std::string role = qv::tr("role_" + text_of(user.value("role", Json(""))));
    const std::string name = text_of(user.value("username", Json("")));
    sb_user->setText(QString::fromUtf8("👤 ") +
                     qtr("lbl_logged_in", {TrArg("u", name), TrArg("r", role)}));
  } else {
    sb_user->setText(QString());
  }
}

void MainWindow::enforce_view_only() {
  const int idx = tabs->currentIndex();
  if (idx < 0 || idx >= TAB_COUNT) return;
  if (gui_level(TAB_AREAS[idx]) != 1) return;
  QWidget* page = pages[idx];
  for (auto* w : page->findChildren<QLineEdit*>())
    if (!w->isReadOnly() && !kept_at_view_only(w)) {
      w->setReadOnly(true);
      made_read_only_.emplace_back(w);
    }
  for (auto* w : page->findChildren<QPlainTextEdit*>())
    if (!w->isReadOnly() && !kept_at_view_only(w)) {
      w->setReadOnly(true);
      made_read_only_.emplace_back(w);
    }
  auto disable = [this](QWidget* w) {
    if (w->isEnabled() && !kept_at_view_only(w)) {
      w->setEnabled(false);
      made_disabled_.emplace_back(w);
    }
  };
  for (auto* w : page->findChildren<QPushButton*>()) disable(w);
  for (auto* w : page->findChildren<QCheckBox*>()) disable(w);
  for (auto* w : page->findChildren<QComboBox*>()) disable(w);
  for (auto* w : page->findChildren<QSpinBox*>()) disable(w);
}

void MainWindow::undo_view_only() {
  for (auto& w : made_read_only_) {
    if (auto* le = qobject_cast<QLineEdit*>(w.data())) le->setReadOnly(false);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w.data())) pe->setReadOnly(false);
  }
  for (auto& w : made_disabled_)
    if (w) w->setEnabled(true);
  made_read_only_.clear();
  made_disabled_.clear();
}

void MainWindow::set_locked(bool want) {
  if (want && !VAULT().has_users()) want = false;
  locked = want;
  if (locked) {
    Protected::set_all(false);
    CURRENT_USER().clear();
    // The next user may have more rights than the one who saw pages read-only.
    undo_view_only();
  }
  ctrl->locked = locked;
  menubar->setEnabled(!locked);
  body_stack->setCurrentIndex(locked ? BODY_LOCK : BODY_TABS);
  if (locked) {
    prepare_lock_screen();
  } else {
    ctrl->last_activity = window_hooks().monotonic_now();
    on_tab(tabs->currentIndex());
  }
}

void MainWindow::lock_now() {
  if (!VAULT().has_users()) return;
  log_activity("Software locked / logged out");
  set_locked(true);
}

void MainWindow::update_body_view() {
  if (locked) return;
  const int want = VAULT().has_users() ? BODY_TABS : BODY_SETUP;
  if (want == BODY_TABS && CURRENT_USER().user().is_null()) {
    set_locked(true);
    return;
  }
  if (body_stack->currentIndex() == want) return;
  body_stack->setCurrentIndex(want);
  if (want == BODY_TABS) {
    apply_access();
    on_tab(tabs->currentIndex());
  } else {
    prepare_setup_screen();
  }
}

void MainWindow::prepare_lock_screen() { lock_screen->prepare(); }
void MainWindow::prepare_setup_screen() { setup_screen->prepare(); }
void MainWindow::tick_lock_screen() { lock_screen->tick(); }

}  // namespace qv
