// The main window's status bar: its fields, the member and rule counts, the
// notes it shows, and what the heartbeat paints on it each second (the engine's
// state, a component's progress, the error count).
#include <QHBoxLayout>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "components/components.hpp"
#include "engine/engine_view.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/main_window.hpp"
#include "text/strings.hpp"

namespace qv {

void MainWindow::build_statusbar() {
  sb_user = new QLabel();
  status_bar = new QStatusBar();
  status_bar->setSizeGripEnabled(true);
  sb_dot = new QLabel();
  sb_state = new QLabel();
  sb_number = new QLabel();
  sb_members = new QLabel();
  sb_rules = new QLabel();
  for (QLabel* l : {sb_user, sb_state, sb_number, sb_members, sb_rules})
    l->setTextFormat(Qt::PlainText);
  sb_errors = new QToolButton();
  sb_errors->setProperty("kind", "danger");
  sb_errors->setCursor(Qt::PointingHandCursor);
  sb_errors->setStyleSheet("padding: 0 8px; min-height: 14px; font-size: 8pt;");
  // The count grows by digits: the bar keeps it as wide as its text.
  sb_errors->setSizePolicy(QSizePolicy::Fixed, sb_errors->sizePolicy().verticalPolicy());
  connect(sb_errors, &QToolButton::clicked, this, guarded([this](bool) { open_logs(true); }, "ui"));
  sb_errors->hide();
  sb_prog_lbl = new QLabel();
  sb_prog_lbl->setTextFormat(Qt::PlainText);
  sb_prog = new QProgressBar();
  sb_prog->setFixedWidth(110);
  sb_prog->setTextVisible(false);

  auto* left = new QWidget();
  auto* lay = new QHBoxLayout(left);
  lay->setContentsMargins(6, 0, 6, 0);
  lay->setSpacing(6);
  for (QLabel* l : {sb_dot, sb_state, sb_number, sb_user}) lay->addWidget(l);
  lay->addStretch(1);
  // The fields get the bar's free room: sized once while the bar was hidden (the
  // first-run and lock screens), they would keep the width of their first texts.
  status_bar->addWidget(left, 1);

  status_bar->addPermanentWidget(sb_prog_lbl);
  status_bar->addPermanentWidget(sb_prog);
  status_bar->addPermanentWidget(sb_errors);
  status_bar->addPermanentWidget(sb_members);
  status_bar->addPermanentWidget(sb_rules);
  status_bar->addPermanentWidget(new QLabel(QString("v%1").arg(APP_VERSION)));
  sb_prog->hide();
  sb_prog_lbl->hide();
}

void MainWindow::refresh_status_counts() {
  // Two sizes under the document's lock; no copy of the whole document.
  auto [members, rules] = DB().read([](const Json& d) {
    auto size_of = [&d](const char* key) -> size_t {
      auto it = d.find(key);
      return it != d.end() && (it->is_array() || it->is_object()) ? it->size() : 0;
    };
    return std::pair<size_t, size_t>(size_of("registered_users"), size_of("faqs"));
  });
  sb_members->setText(qtr("sb_members", {{"n", static_cast<long long>(members)}}));
  sb_rules->setText(qtr("sb_rules", {{"n", static_cast<long long>(rules)}}));
}

void MainWindow::notify(const QString& text, bool error) {
  if (text.isEmpty()) return;
  if (error) {
    inform(this, text, true);
    return;
  }
  status_bar->showMessage(text, 6000);
}

void MainWindow::show_engine_state(const WindowStatus& st, const EngineView& view) {
  const QString color = qs(tone_color(view.tone));
  sb_dot->setPixmap(dot_pixmap(color));
  chip->setText(QString::fromUtf8("●  ") + qs(view.short_text));
  chip->setStyleSheet("color: " + color + ";");
  sb_state->setText("WhatsApp: " + qs(view.short_text));
  a_start->setEnabled(!st.engine.running);
  a_stop->setEnabled(st.engine.running);
}

void MainWindow::show_busy_job() {
  const auto job = COMPONENTS().busy_job();
  if (job) {
    sb_prog_lbl->setText(qtr("comp_" + job->first) + ": " + qs(job->second.text));
    if (job->second.progress < 0) {
      sb_prog->setRange(0, 0);
    } else {
      sb_prog->setRange(0, 100);
      sb_prog->setValue(static_cast<int>(job->second.progress));
    }
  }
  sb_prog->setVisible(job.has_value());
  sb_prog_lbl->setVisible(job.has_value());
}

void MainWindow::show_error_count() {
  const long long errors = log_book().counts().errors;
  sb_errors->setVisible(errors > 0);
  if (const QString text = qtr("log_error") + ": " + QString::number(errors);
      errors != 0 && sb_errors->text() != text) {
    sb_errors->setText(text);
    // At once as wide as its new text: the bar's own layout would follow only at
    // the next turn of the event loop, and until then a new digit is cut.
    sb_errors->setMinimumWidth(sb_errors->sizeHint().width());
  }
}

}  // namespace qv
