// The main window's heartbeat: once a second the clock and title, the admin
// panel's remote lock and rebuild, the notices and the topic prompt, the body
// page, the auto-lock, the status bar and the shown page's own tick.
#include "accounts/account_manager.hpp"
#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "engine/engine_view.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "records/settings_lookup.hpp"
#include "web/admin/admin_api.hpp"

namespace qv {

void MainWindow::tick() {
  ++ticks_;
  try {
    const QString clock_text = qs(business_clock_text());
    if (titlebar->clock) titlebar->clock->setText(QString::fromUtf8("🕒 ") + clock_text);
    setWindowTitle(QString("%1 %2  -  %3").arg(APP_NAME, APP_VERSION, clock_text));
  } catch (...) {
  }

  const Json flags = remote_ui_take();
  const bool want_lock = truthy(flags.value("lock", Json(false)));
  if (truthy(flags.value("rebuild", Json(false)))) {
    // The admin panel has already said the PC is locked: the new window starts so.
    if (want_lock && VAULT().has_password()) {
      ctrl->locked = true;
      CURRENT_USER().clear();
    }
    ctrl->rebuild_window(this);
    return;
  }
  if (want_lock && !locked && VAULT().has_password()) set_locked(true);

  show_notices();
  ask_topic();

  const WindowStatus st = status();
  update_body_view();

  sb_number->setText(ACCOUNTS().count() > 1
                         ? QString::fromUtf8("· ") + qs(ACCOUNTS().selected().name())
                         : QString());

  if (locked) {
    tick_lock_screen();
  } else {
    const long long minutes =
        clamp_int(setting(Json::object(), "auto_lock_minutes"), 0, 0, 1 << 20);
    if (minutes != 0 && VAULT().has_password() &&
        window_hooks().monotonic_now() - ctrl->last_activity > double(minutes) * 60.0) {
      log_activity("Software auto-locked after inactivity");
      set_locked(true);
    }
  }

  const EngineView view = engine_view(st.engine);
  show_engine_state(st, view);
  show_busy_job();
  show_error_count();

  if (tray) tray->setToolTip(QString("%1 - %2").arg(APP_NAME, qs(view.short_text)));

  const int idx = tabs->currentIndex();
  if (idx >= 0 && idx < TAB_COUNT && !locked && !CURRENT_USER().user().is_null() &&
      gui_level(TAB_AREAS[idx]) > 0) {
    pages[idx]->tick(st);
    enforce_view_only();
  }
  if (idx == 0 && ticks_ % 4 == 0 && !locked) pages[0]->refresh();
  if (ticks_ % 5 == 0) refresh_status_counts();
}

}  // namespace qv
