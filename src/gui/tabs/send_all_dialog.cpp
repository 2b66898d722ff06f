#include "gui/tabs/send_all_dialog.hpp"

#include <set>
#include <string>

#include "base/context.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/main_window.hpp"
#include "services/campaigns.hpp"
#include "text/strings.hpp"

namespace qv {

SendAllDialog::SendAllDialog(QWidget* parent)
    : ThemedDialog(parent, qtr("dlg_send_all_title"), 480, 380) {
  const Json snap = DB().snapshot();
  const Json preview = send_all_preview(snap);
  n = stored_int(member_or_null(preview, "recipients"));
  const Json& s = member_or_null(snap, "settings");
  const Json usage = sendall_usage(snap);

  body->addWidget(bold(qs(qv::tr("lbl_send_all_to", {{"n", std::to_string(n)}})), 1));
  msg = new QPlainTextEdit();
  msg->setPlaceholderText(qtr("ph_broadcast_msg"));
  msg->setMinimumHeight(110);
  body->addWidget(msg, 1);
  body->addWidget(hint(qtr("hint_broadcast_name_tag")));
  // The stored pacing values as they are: the settings page validates them.
  auto as_stored = [&s](const char* key) { return text_of(member_or_null(s, key)); };
  const std::int64_t limit = stored_int(member_or_null(usage, "day_limit"));
  const QStringList lines{
      qs(qv::tr("lbl_rule_summary", {{"a", as_stored("bc_delay_min")},
                                     {"b", as_stored("bc_delay_max")},
                                     {"n", as_stored("bc_batch_size")},
                                     {"p", as_stored("bc_batch_pause")}})),
      qs(qv::tr("lbl_eta",
                {{"n", std::to_string(n)}, {"m", text_of(member_or_null(preview, "minutes"))}})),
      qs(qv::tr("lbl_usage_day",
                {{"n", text_of(member_or_null(usage, "today"))},
                 {"l", limit == 0 ? std::string("\u221E") : std::to_string(limit)}}))};
  rules = new QLabel(lines.join(QChar('\n')));
  rules->setTextFormat(Qt::PlainText);
  rules->setWordWrap(true);
  body->addWidget(rules);
  body->addWidget(hint(qtr("hint_send_all_rules")));
  // Made now, it would wait for WhatsApp: the dialog says so before it is sent.
  if (!campaigns_linked()) body->addWidget(hint(qtr("cs_waiting")));
  button_row({button(qtr("btn_start_sending"),
                     {.slot = [this] { accept(); }, .icon = "SP_ArrowForward", .is_default = true}),
              button(qtr("btn_cancel"), {.slot = [this] { reject(); }, .kind = "ghost"})});
  msg->setFocus();
}

QString SendAllDialog::message() const { return msg->toPlainText().trimmed(); }

void MembersTab::send_all() {
  if (!win->may_change("members")) return;
  QString text;
  {
    SendAllDialog dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    text = dlg.message();
  }
  if (text.isEmpty()) {
    win->notify(qtr("m_msg_empty"), true);
    return;
  }
  if (!run(svc_create_campaign("", "all", text.toStdString(), "send_all"))) return;
  refresh();
  // The history sub-tab, where the new campaign is the first row.
  sub->setCurrentIndex(4);
}

}  // namespace qv
