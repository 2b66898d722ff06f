#include "gui/tabs/accounts_group.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "accounts/account_manager.hpp"
#include "engine/engine_manager.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "text/strings.hpp"
#include "web/sites/website.hpp"

namespace qv {

std::vector<AccountRowView> account_rows() {
  Account& shown = ACCOUNTS().selected();
  std::vector<AccountRowView> rows;
  for (const auto& acc : ACCOUNTS().all()) {
    EngineStatus e;
    if (auto eng = std::static_pointer_cast<EngineManager>(acc->part(AccountPart::engine)))
      e = eng->status();
    std::optional<std::string> url;
    if (auto site = std::static_pointer_cast<WebsitePart>(acc->part(AccountPart::website)))
      if (site->site.running()) url = site->site.local_url();
    rows.push_back(account_row(acc->id(), acc->name(), acc.get() == &shown, e, url));
  }
  return rows;
}

AccountsGroup::AccountsGroup(MainWindow* w) : QGroupBox(qtr("grp_numbers")), win(w) {
  auto* v = new QVBoxLayout(this);
  v->addWidget(hint(qtr("hint_numbers")));
  table =
      make_table({qtr("col_name"), qtr("col_number"), qtr("col_status"), qtr("col_website")}, 0);
  table->setMinimumHeight(110);
  connect(table, &QTableView::doubleClicked, this,
          guarded([this](const QModelIndex&) { switch_to(); }));
  v->addWidget(table);
  auto* row = new FlowLayout();
  row->addWidget(
      button(qtr("btn_add_number"), {.slot = [this] { add(); }, .icon = "SP_FileDialogNewFolder"}));
  row->addWidget(
      button(qtr("btn_switch_number"),
             {.slot = [this] { switch_to(); }, .icon = "SP_ArrowRight", .kind = "ghost"}));
  row->addWidget(
      button(qtr("btn_rename"),
             {.slot = [this] { rename(); }, .icon = "SP_FileDialogContentsView", .kind = "ghost"}));
  row->addWidget(button(qtr("btn_remove"),
                        {.slot = [this] { remove(); }, .icon = "SP_TrashIcon", .kind = "danger"}));
  v->addLayout(row);
  v->addWidget(example("ex_numbers"));
}

void AccountsGroup::tick() {
  std::vector<TableRow> rows;
  for (const auto& r : account_rows())
    rows.push_back({qs(r.id),
                    {TableCell(qs(r.name)), TableCell(qs(r.number)),
                     TableCell(qs(r.state.text), qs(r.state.tone)), TableCell(qs(r.website))}});
  const QVariant keep = selected_data(table);
  fill_table(table, std::move(rows), "-");
  table->clearSelection();
  if (keep.isValid() && !keep.toString().isEmpty()) {
    auto* model = table->model();
    for (int i = 0; i < model->rowCount(); ++i)
      if (model->index(i, 0).data(ROLE_DATA) == keep) select_row(table, i);
  }
}

std::shared_ptr<Account> AccountsGroup::selected_account() const {
  const QVariant id = selected_data(table);
  if (!id.isValid() || id.toString().isEmpty()) return nullptr;
  return ACCOUNTS().get(id.toString().toStdString());
}

void AccountsGroup::add() {
  if (!master_only(this)) return;
  InputDialog d(
      this, qtr("btn_add_number"),
      {{"name", qtr("col_name"), "WhatsApp " + QString::number(ACCOUNTS().count() + 1), ""}},
      qtr("btn_save"));
  if (!d.exec()) return;
  const SvcResult r = ACCOUNTS().add(d.value("name").toStdString());
  if (!r.ok) win->notify(qs(r.message), true);
  tick();
  if (r.ok) win->rebuild_window(qs(r.message));
}

void AccountsGroup::switch_to() {
  auto acc = selected_account();
  if (!acc || acc->id() == ACCOUNTS().selected().id()) return;
  ACCOUNTS().select(acc->id());
  win->rebuild_window({});
}

void AccountsGroup::rename() {
  auto acc = selected_account();
  if (!acc) {
    win->notify(qtr("m_select_row"), true);
    return;
  }
  if (!win->may_change("connection")) return;
  InputDialog d(this, qtr("btn_rename"), {{"name", qtr("col_name"), qs(acc->name()), ""}},
                qtr("btn_save"));
  if (!d.exec()) return;
  const SvcResult r = ACCOUNTS().rename(acc->id(), d.value("name").toStdString());
  if (!r.ok) win->notify(qs(r.message), true);
  win->rebuild_window(r.ok ? qs(r.message) : QString());
}

void AccountsGroup::remove() {
  auto acc = selected_account();
  if (!acc) {
    win->notify(qtr("m_select_row"), true);
    return;
  }
  if (!master_only(this)) return;
  if (!confirm(this, qs(qv::tr("q_remove_number", {{"name", acc->name()}})),
               qtr("q_remove_number_text"), true))
    return;
  if (!ask_password(this, qtr("btn_remove"))) return;
  const SvcResult r = ACCOUNTS().remove(acc->id());
  if (!r.ok) {
    win->notify(qs(r.message), true);
    return;
  }
  win->rebuild_window(qs(r.message));
}

}  // namespace qv
