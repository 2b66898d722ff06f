#include "gui/tabs/logs_tab.hpp"

#include <QDesktopServices>
#include <QFont>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "accounts/password_vault.hpp"
#include "base/paths.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "services/maintenance.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"

namespace qv {

namespace {

bool is_protected(std::string_view kind) {
  return std::find(PROTECTED_LOGS.begin(), PROTECTED_LOGS.end(), kind) != PROTECTED_LOGS.end();
}

QString color(std::string_view tone) { return qs(tone_color(tone)); }

QString level_color(const std::string& level) {
  if (level == "error") return color("bad");
  if (level == "warn") return color("wait");
  return color("text");
}

// An error through the window when the view sits in one, else a box of its own.
void refuse(QWidget* w, const QString& text) {
  if (WindowHost* h = host_of(w))
    h->notify(text, true);
  else
    inform(w, text, true);
}

}  // namespace

// ---- LogView ------------------------------------------------------------------------------

LogView::LogView(std::string k, LogBook* book)
    : kind(std::move(k)), book_(book ? *book : log_book()) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(8, 8, 8, 8);
  auto* row = new QHBoxLayout();
  row->addWidget(hint(qtr("hint_log_" + kind)), 1);
  row->addWidget(button(
      qtr("btn_open_log_folder"),
      {.slot = guarded([this] { open_file(); }, "ui"), .icon = "SP_DirOpenIcon", .kind = "ghost"}));
  row->addWidget(button(qtr("btn_clear_view"), {.slot = guarded([this] { clear_view(); }, "ui"),
                                                .icon = "SP_DialogResetButton",
                                                .kind = "ghost"}));
  row->addWidget(button(
      qtr("btn_clear_log_file"),
      {.slot = guarded([this] { clear_log(); }, "ui"), .icon = "SP_TrashIcon", .kind = "danger"}));
  lay->addLayout(row);

  box = new QPlainTextEdit();
  box->setObjectName("LogBox");
  box->setReadOnly(true);
  box->setMaximumBlockCount(MAX_LINES);
  box->setLayoutDirection(Qt::LeftToRight);
  box->setFont(QFont("Consolas", 9));
  lay->addWidget(box, 1);
}

QString LogView::line_html(const LiveLogEntry& e) {
  QString msg = html_escape(qs(e.message));
  msg.replace('\n', "<br>&nbsp;&nbsp;");
  // The time is the logger's own text; escaped all the same so no entry can add markup.
  return "<span style='color:" + color("muted") + "'>" + html_escape(qs(e.time)) + "</span> " +
         "<b style='color:" + color("accent1") + "'>[" + html_escape(qs(e.source)) + "]</b> " +
         "<span style='color:" + level_color(e.level) + "'>" + msg + "</span>";
}

void LogView::poll() {
  // The book holds its lock only while it copies the new entries out.
  const std::vector<LiveLogEntry> fresh = book_.entries_after(kind, last_id);
  if (fresh.empty()) return;
  last_id = fresh.back().id;
  QScrollBar* bar = box->verticalScrollBar();
  const bool at_bottom = bar->value() >= bar->maximum() - STICK_STEPS;
  // One paragraph per entry, all appended in one go: one parse and one layout pass.
  QString html;
  html.reserve(static_cast<qsizetype>(fresh.size()) * 200);
  for (const auto& e : fresh) html += "<p>" + line_html(e) + "</p>";
  box->appendHtml(html);
  if (at_bottom) bar->setValue(bar->maximum());
}

void LogView::open_file() {
  const auto file = paths().LOG_DIR / std::string(log_file_name(kind));
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void LogView::clear_view() { box->clear(); }

void LogView::clear_log() {
  if (is_protected(kind) && !master_only(window())) return;
  if (gui_level("logs") < 2) {
    refuse(this, qtr("m_no_permission"));
    return;
  }
  const std::string title = qv::tr("log_" + kind);
  const QString reason = qs(qv::tr("q_clear_log", {TrArg("k", title)}));
  if (!ask_password(this, reason)) return;
  (void)svc_clear_log(Json(kind));
  box->clear();
}

// ---- LogsTab ------------------------------------------------------------------------------

LogsTab::LogsTab(MainWindow* w) : Tab(w) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(8, 8, 8, 8);
  sub = new QTabWidget();
  sub->setObjectName("SubTabs");
  lay->addWidget(sub);
  for (std::string_view k : LOG_KINDS) {
    auto* view = new LogView(std::string(k));
    views.push_back(view);
    QWidget* page = is_protected(k) ? static_cast<QWidget*>(new Protected(view)) : view;
    sub->addTab(page, qtr("log_" + std::string(k)));
  }
  update_titles();
}

void LogsTab::update_titles() {
  const LogCounts counts = log_book().counts();
  for (std::size_t i = 0; i < LOG_KINDS.size(); ++i) {
    QString title = qtr("log_" + std::string(LOG_KINDS[i]));
    if (const std::int64_t n = counts.by_kind[i]; n != 0) title += QString(" (%1)").arg(n);
    sub->setTabText(static_cast<int>(i), title);
  }
}

void LogsTab::tick(const WindowStatus& st) {
  (void)st;
  refresh();
}

void LogsTab::refresh() {
  for (LogView* v : views) v->poll();
  update_titles();
}

void LogsTab::show_errors() { sub->setCurrentIndex(log_kind_index("error")); }

}  // namespace qv
