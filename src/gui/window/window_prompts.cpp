// What the heartbeat may open over the main window: an unread notice of the
// software's maker, and the business-topic prompt while no topic is chosen (at
// most every ten minutes, for the whole process).
#include <QApplication>

#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "rules/topics.hpp"

namespace qv {

namespace {

constexpr double TOPIC_SPACING_S = 600;
constexpr int TOPIC_DELAY_MS = 800;
// When the topic prompt was last scheduled (monotonic seconds); shared by every
// window of the process so the spacing holds across rebuilds and accounts.
double g_topic_asked = -1e18;

}  // namespace

void MainWindow::show_notices() {
  if (notice_dlg_) return;
  Json unseen;
  try {
    unseen = APP_CFG().notices_unseen("software");
  } catch (...) {
    return;
  }
  if (!unseen.is_array() || unseen.empty()) return;
  const Json n = unseen.back();
  auto* dlg = new NoticeDialog(this, n);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  notice_dlg_ = dlg;
  const Json id = n.value("id", Json());
  connect(dlg, &QDialog::finished, this,
          guarded(
              [this, id](int) {
                APP_CFG().notice_mark_seen("software", id);
                notice_dlg_ = nullptr;
              },
              "ui"));
  dlg->show();
}

bool MainWindow::topic_prompt_fits() {
  try {
    if (disposing || ctrl->window != this) return false;
    if (locked || !isVisible() || body_stack->currentIndex() != BODY_TABS) return false;
    if (QApplication::activeModalWidget() || notice_dlg_) return false;
    if (gui_level("settings") < 2) return false;
    return DB().read([](const Json& d) { return current_topic(d); }).empty();
  } catch (...) {
    return false;
  }
}

void MainWindow::ask_topic() {
  if (!topic_prompt_fits()) return;
  const double now = window_hooks().monotonic_now();
  if (now - g_topic_asked < TOPIC_SPACING_S) return;
  g_topic_asked = now;
  // The window may lock, open a dialog or be replaced meanwhile: asked again.
  QPointer<MainWindow> self(this);
  QTimer::singleShot(TOPIC_DELAY_MS, this,
                     guarded(
                         [self] {
                           if (self && self->topic_prompt_fits()) choose_topic(self, true);
                         },
                         "ui"));
}

}  // namespace qv
