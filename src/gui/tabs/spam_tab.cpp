#include "gui/tabs/spam_tab.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "base/values.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/main_window.hpp"
#include "services/maintenance.hpp"
#include "services/member_tools.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

std::string field(const Json& e, std::string_view key) {
  return text_or_empty(member_or_null(e, key));
}

}  // namespace

SpamTab::SpamTab(MainWindow* w) : Tab(w) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(10, 10, 10, 10);
  lay->addWidget(hint(qtr("hint_spam_tab")));
  QStringList headers;
  for (const char* k : {"col_time", "col_number", "col_name", "col_repeated", "col_status"})
    headers << qtr(k);
  table = make_table(headers, 3);
  lay->addWidget(table, 1);
  auto* row = new QHBoxLayout();
  row->addWidget(button(
      qtr("btn_refresh"),
      {.slot = guarded([this] { refresh(); }, "ui"), .icon = "SP_BrowserReload", .kind = "ghost"}));
  row->addWidget(button(
      qtr("btn_block_selected"),
      {.slot = guarded([this] { block(); }, "ui"), .icon = "SP_DialogNoButton", .kind = "warn"}));
  row->addStretch(1);
  row->addWidget(button(
      qtr("btn_clear_log"),
      {.slot = guarded([this] { clear(); }, "ui"), .icon = "SP_TrashIcon", .kind = "danger"}));
  lay->addLayout(row);
}

void SpamTab::refresh() {
  std::vector<TableRow> rows;
  for (const Json& e : svc_spam_logs()) {
    if (!e.is_object()) continue;
    const std::string jid = field(e, "jid");
    std::string name = field(e, "name");
    QString message = qs(field(e, "message"));
    message.replace('\n', ' ');
    rows.push_back(
        {jid.empty() ? QVariant() : QVariant(qs(jid)),
         {field(e, "time"), field(e, "number"), name.empty() ? "-" : name, TableCell(message),
          truthy(member_or_null(e, "is_blocked")) ? TableCell(qtr("st_blocked"), "bad")
                                                  : TableCell()}});
  }
  fill_table(table, std::move(rows), qtr("empty_spam"));
}

void SpamTab::block() {
  const QVariant key = selected_data(table);
  const std::string jid = key.isValid() ? key.toString().toStdString() : "";
  if (jid.empty()) {
    win->notify(qtr("m_select_row"), true);
    return;
  }
  if (!win->may_change("spam")) return;
  if (!confirm(this, qs(qv::tr("q_block_title", {{"who", jid}})), qtr("q_block_text"), true))
    return;
  run(svc_block(jid));
  refresh();
  win->refresh_status_counts();
}

void SpamTab::clear() {
  if (!win->may_change("spam")) return;
  if (!confirm(this, qtr("q_clear_spam"), qtr("q_clear_spam_text"), true)) return;
  if (!ask_password(this, qtr("q_clear_spam"))) return;
  run(svc_clear_spam());
  refresh();
  win->refresh_status_counts();
}

}  // namespace qv
