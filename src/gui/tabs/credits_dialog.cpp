#include "gui/tabs/credits_dialog.hpp"

#include <QFormLayout>
#include <QHBoxLayout>
#include <algorithm>

#include "base/context.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/main_window.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "rules/members_service.hpp"
#include "rules/subscriptions.hpp"
#include "text/strings.hpp"

namespace qv {

std::vector<TableRow> credit_history_rows(const Json& snap, const std::string& jid) {
  std::vector<TableRow> rows;
  const Json& log = member_or_null(snap, "credit_log");
  if (!log.is_array()) return rows;
  for (const Json& e : log) {
    if (rows.size() >= CREDIT_HISTORY_ROWS) break;
    if (!text_is(member_or_null(e, "jid"), jid)) continue;
    const std::int64_t delta = stored_int(member_or_null(e, "delta"));
    rows.push_back({static_cast<int>(rows.size()),
                    {TableCell(text_of(member_or_null(e, "time"))),
                     TableCell((delta >= 0 ? "+" : "") + std::to_string(delta)),
                     TableCell(static_cast<long long>(stored_int(member_or_null(e, "balance")))),
                     TableCell(text_of(member_or_null(e, "reason")))}});
  }
  return rows;
}

namespace {
QString label_for(const char* key) { return qtr(key) + ":"; }
}  // namespace

CreditsDialog::CreditsDialog(Tab* page, std::string member_jid, const QString& who)
    : ThemedDialog(page, qs(qv::tr("ttl_credits", {{"name", who.toStdString()}})), 560, 520),
      jid(std::move(member_jid)),
      page_(page) {
  bal = bold("", 1);
  body->addWidget(bal);
  if (!DB().read([](const Json& d) { return credits_on(d); }))
    body->addWidget(hint(qtr("hint_credit_off")));

  auto* f = new QFormLayout();
  amount = new QSpinBox();
  amount->setRange(0, 100'000'000);
  amount->setValue(100);
  note = new QLineEdit();
  note->setPlaceholderText("Easypaisa Rs. 500");
  f->addRow(label_for("lbl_credit_amount"), amount);
  f->addRow(label_for("lbl_credit_note"), note);
  f->addRow("", example("ex_credit_amount"));
  body->addLayout(f);

  auto* row = new QHBoxLayout();
  row->addWidget(button(qtr("btn_credit_add"),
                        {.slot = guarded([this] { act("add"); }), .icon = "SP_ArrowUp"}));
  row->addWidget(
      button(qtr("btn_credit_cut"),
             {.slot = guarded([this] { act("cut"); }), .icon = "SP_ArrowDown", .kind = "warn"}));
  row->addWidget(button(
      qtr("btn_credit_set"),
      {.slot = guarded([this] { act("set"); }), .icon = "SP_DialogApplyButton", .kind = "ghost"}));
  row->addStretch(1);
  row->addWidget(button(qtr("btn_close"), {.slot = [this] { accept(); }, .kind = "ghost"}));
  body->addLayout(row);

  body->addWidget(bold(qtr("lbl_credit_history")));
  hist = make_table({qtr("col_time"), qtr("col_change"), qtr("col_balance"), qtr("col_reason")}, 3);
  body->addWidget(hist, 1);

  sg = new QGroupBox(qtr("grp_subs"));
  auto* sl = new QFormLayout(sg);
  sub_lbl = bold("");
  sl->addRow(sub_lbl);
  sdays = new QSpinBox();
  sdays->setRange(1, 3650);
  sdays->setValue(30);
  sl->addRow(label_for("lbl_sub_days"), sdays);
  sdate = new QLineEdit();
  sdate->setPlaceholderText("2026-12-15");
  sl->addRow(label_for("btn_sub_set"), sdate);
  sl->addRow("", example("ex_sub_days"));
  auto* srow = new QHBoxLayout();
  srow->addWidget(button(qtr("btn_sub_add"),
                         {.slot = guarded([this] { sub_act("add"); }), .icon = "SP_ArrowUp"}));
  srow->addWidget(button(qtr("btn_sub_set"), {.slot = guarded([this] { sub_act("set"); }),
                                              .icon = "SP_DialogApplyButton",
                                              .kind = "ghost"}));
  srow->addWidget(button(qtr("btn_sub_end"), {.slot = guarded([this] { sub_act("end"); }),
                                              .icon = "SP_DialogCancelButton",
                                              .kind = "warn"}));
  srow->addStretch(1);
  sl->addRow(srow);
  body->addWidget(sg);

  paint();
  // Tall enough for the wrapped examples at its width, in every language.
  if (layout()->hasHeightForWidth())
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
}

void CreditsDialog::paint() {
  const Json snap = DB().snapshot();
  bal->setText(qs(qv::tr("lbl_credit_balance", {{"n", std::to_string(member_credits(snap, jid))},
                                                {"label", credit_label(snap)}})));
  sub_lbl->setText(qs(qv::tr("lbl_sub_status", {{"s", sub_text(member_sub_until(snap, jid))}})));
  fill_table(hist, credit_history_rows(snap, jid), qtr("empty_credit_log"));
}

void CreditsDialog::act(const std::string& kind) {
  if (!page_->win->may_change("members")) return;
  const std::int64_t n = amount->value();
  const std::string why = trim(note->text().toStdString());
  if (kind == "set")
    page_->run(svc_credit_set(jid, n, why));
  else
    page_->run(svc_credit_adjust(jid, kind == "add" ? n : -n, why));
  paint();
}

void CreditsDialog::sub_act(const std::string& kind) {
  if (!page_->win->may_change("members")) return;
  const std::string why = trim(note->text().toStdString());
  if (kind == "add")
    page_->run(svc_sub_add(jid, sdays->value(), why));
  else if (kind == "set")
    page_->run(svc_sub_set(jid, sdate->text().toStdString(), why));
  else
    page_->run(svc_sub_end(jid, why));
  paint();
}

void MembersTab::credits() {
  const auto m = current_member();
  if (!m || !win->may_change("members")) return;
  {
    CreditsDialog dlg(this, text_of(member_or_null(*m, "jid")), qs(who(*m)));
    dlg.exec();
  }
  // However the dialog ended, the page shows what it changed.
  refresh();
}

}  // namespace qv
