#include "gui/tabs/broadcast_tab.hpp"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "base/context.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "bot/admin/wa_pin.hpp"
#include "engine/bridge.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/main_window.hpp"
#include "services/campaigns.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

std::string field(const Json& rec, std::string_view key) {
  return text_or_empty(member_or_null(rec, key));
}

std::size_t recipient_count(const Json& list) {
  const Json& r = member_or_null(list, "recipients");
  return r.is_array() ? r.size() : 0;
}

// The phone digits of a recipient id: before the "@", without a ":" device part.
std::string recipient_digits(const std::string& id) {
  std::string user = id.substr(0, id.find('@'));
  return pin_digits(user.substr(0, user.find(':')));
}

const Json* list_by_jid(const Json& lists, const std::string& jid) {
  if (jid.empty()) return nullptr;
  for (const auto& l : lists)
    if (field(l, "jid") == jid) return &l;
  return nullptr;
}

}  // namespace

BroadcastTab::BroadcastTab(MainWindow* w) : Tab(w) {
  sub = sub_tabs_page(this);

  // The send form and the quota.
  auto* form_page = new QWidget();
  auto* h = new QHBoxLayout(form_page);
  h->setContentsMargins(6, 6, 6, 6);
  h->setSpacing(10);
  auto* left = new QVBoxLayout();
  auto* form = new QFormLayout();
  target = new QComboBox();
  c_name = new QLineEdit();
  c_name->setPlaceholderText(qtr("ph_campaign_name"));
  form->addRow(form_label("lbl_broadcast_list"), target);
  form->addRow(form_label("lbl_campaign_name"), c_name);
  left->addLayout(form);
  msg = new QPlainTextEdit();
  msg->setPlaceholderText(qtr("ph_broadcast_msg"));
  msg->setMinimumHeight(100);
  left->addWidget(msg, 1);
  left->addWidget(hint(qtr("hint_broadcast_one_message")));
  auto* send_row = new QHBoxLayout();
  info = hint("");
  send_row->addWidget(info, 1);
  b_send = button(qtr("btn_send_broadcast"), {.slot = guarded([this] { start_broadcast(); }),
                                              .icon = "SP_ArrowForward",
                                              .is_default = true});
  send_row->addWidget(b_send);
  left->addLayout(send_row);
  h->addLayout(left, 3);
  auto* quota = new QGroupBox(qtr("grp_broadcast_quota"));
  auto* qv_l = new QVBoxLayout(quota);
  q_lbl = bold("", 2);
  q_bar = new QProgressBar();
  q_bar->setTextVisible(false);
  q_left = new QLabel();
  q_left->setTextFormat(Qt::PlainText);
  qv_l->addWidget(q_lbl);
  qv_l->addWidget(q_bar);
  qv_l->addWidget(q_left);
  qv_l->addWidget(hint(qtr("hint_broadcast_rules")));
  qv_l->addStretch(1);
  h->addWidget(quota, 2);
  QObject::connect(target, &QComboBox::currentIndexChanged, this,
                   guarded([this](int) { update_info(); }));
  sub->addTab(form_page, qtr("sub_bc_send"));

  // The phone's lists and their people.
  auto* lists_page = new QWidget();
  auto* lv = new QVBoxLayout(lists_page);
  lv->setContentsMargins(6, 6, 6, 6);
  auto* top = new QHBoxLayout();
  top->addWidget(hint(qtr("hint_phone_lists")), 1);
  top->addWidget(
      button(qtr("btn_refresh_lists"),
             {.slot = guarded([this] { refresh_from_whatsapp(); }), .icon = "SP_BrowserReload"}));
  lv->addLayout(top);
  auto* split = new QSplitter(Qt::Horizontal);
  lists = make_table(headers({"col_list", "col_people", "col_updated"}), 0);
  lists->setMinimumHeight(140);
  recips = make_table(headers({"col_name", "col_mobile"}), 0);
  recips->setMinimumHeight(140);
  split->addWidget(lists);
  split->addWidget(recips);
  split->setSizes({300, 300});
  lv->addWidget(split, 1);
  QObject::connect(lists->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   guarded([this](const QModelIndex&, const QModelIndex&) {
                     if (!refilling_) show_recipients();
                   }));
  sub->addTab(lists_page, qtr("sub_bc_lists"));

  history = new CampaignView(w, "broadcast");
  sub->addTab(history, qtr("sub_bc_history"));
}

Json BroadcastTab::stored_lists(const Json& snap) const {
  Json fresh;
  const Json& l = member_or_null(doc_or_fresh(snap, fresh), "wa_broadcast_lists");
  if (!l.is_array()) return Json::array();
  Json out = Json::array();
  for (const auto& e : l)
    if (e.is_object()) out.push_back(e);
  return out;
}

void BroadcastTab::refresh() {
  const Json snap = DB().snapshot();
  const Json all = stored_lists(snap);
  const QVariant keep = target->currentData();
  {
    const QSignalBlocker quiet(target);
    target->clear();
    for (const auto& l : all)
      target->addItem(qs(field(l, "name") + " (" + std::to_string(recipient_count(l)) + ")"),
                      qs(field(l, "jid")));
    const int at = keep.isValid() && !keep.toString().isEmpty() ? target->findData(keep) : 0;
    target->setCurrentIndex(std::max(at, 0));
  }
  paint_quota(snap);
  update_info(snap);

  const QVariant keep_list = selected_data(lists);
  std::vector<TableRow> rows;
  for (const auto& l : all) {
    const bool readable = truthy(member_or_null(l, "readable"));
    rows.push_back(
        {qs(field(l, "jid")),
         {TableCell(field(l, "name")),
          readable ? TableCell(static_cast<long long>(recipient_count(l))) : TableCell("?"),
          TableCell(field(l, "updated"))}});
  }
  refilling_ = true;  // the selection signal would read another snapshot
  fill_table(lists, std::move(rows), qtr("empty_phone_lists"));
  select_row_by_data(lists, keep_list);
  refilling_ = false;
  show_recipients(snap);
  history->refresh(snap);
}

void BroadcastTab::tick(const WindowStatus& st) {
  (void)st;
  ++ticks_;
  if (ticks_ % 3 == 0 && sub->currentIndex() == 2) history->refresh();
  if (ticks_ % 5 == 0) {
    const Json snap = DB().snapshot();
    paint_quota(snap);
    if (sub->currentIndex() == 1 ||
        static_cast<std::size_t>(target->count()) != stored_lists(snap).size())
      refresh();
  }
}

void BroadcastTab::show_recipients() { show_recipients(Json()); }

void BroadcastTab::show_recipients(const Json& snap) {
  Json fresh;
  const Json& doc = doc_or_fresh(snap, fresh);
  const QVariant key = selected_data(lists);
  const Json all = stored_lists(doc);
  const Json* list = key.isValid() ? list_by_jid(all, key.toString().toStdString()) : nullptr;
  if (!list) {
    fill_table(recips, {}, qtr("hint_select_list"));
    return;
  }
  // Members by the digits of their number; a later member replaces an earlier one.
  std::unordered_map<std::string, std::string> names;
  const Json& users = member_or_null(doc, "registered_users");
  if (users.is_array())
    for (const auto& u : users) {
      if (!u.is_object()) continue;
      // A member without a number names no recipient: ids without digits show "-".
      if (std::string d = pin_digits(field(u, "mobile_number")); !d.empty())
        names[d] = field(u, "name");
    }
  std::vector<TableRow> rows;
  const Json& people = member_or_null(*list, "recipients");
  if (people.is_array())
    for (const auto& p : people) {
      const std::string id = text_or_empty(p);
      const std::string digits = recipient_digits(id);
      std::string name;
      if (auto it = names.find(digits); it != names.end()) name = it->second;
      rows.push_back(
          {qs(id),
           {TableCell(name.empty() ? "-" : name), TableCell(digits.empty() ? id : "+" + digits)}});
    }
  fill_table(recips, std::move(rows), qtr("empty_list_people"));
}

void BroadcastTab::refresh_from_whatsapp() {
  if (!win->may_change("broadcast")) return;
  run(svc_refresh_broadcast_lists());
}

void BroadcastTab::paint_quota(const Json& snap) {
  const Json q = broadcast_quota(snap);
  const std::int64_t used = stored_int(member_or_null(q, "used"));
  const std::int64_t quota = stored_int(member_or_null(q, "quota"));
  q_lbl->setText(qs(qv::tr("lbl_quota", {{"u", std::to_string(used)},
                                         {"q", quota ? std::to_string(quota) : "\u221E"}})));
  q_bar->setRange(0, static_cast<int>(std::max<std::int64_t>(1, quota)));
  q_bar->setValue(quota ? static_cast<int>(std::min(used, quota)) : 0);
  q_left->setText(quota
                      ? qs(qv::tr("lbl_quota_left",
                                  {{"n", std::to_string(std::max<std::int64_t>(0, quota - used))}}))
                      : QString());
  b_send->setEnabled(target->count() > 0 && (quota == 0 || used < quota));
}

void BroadcastTab::update_info() { update_info(Json()); }

void BroadcastTab::update_info(const Json& snap) {
  const Json all = stored_lists(snap);
  const Json* list = list_by_jid(all, target->currentData().toString().toStdString());
  info->setText(
      list ? qs(qv::tr("lbl_broadcast_info", {{"n", std::to_string(recipient_count(*list))}}))
           : qtr("hint_make_list_first"));
}

void BroadcastTab::start_broadcast() {
  if (target->count() == 0) {
    win->notify(qtr("hint_make_list_first"), true);
    sub->setCurrentIndex(1);
    return;
  }
  const std::string text = trim_unicode(msg->toPlainText().toStdString());
  if (text.empty()) {
    win->notify(qtr("m_msg_empty"), true);
    return;
  }
  if (!win->may_change("broadcast")) return;
  const Json q = broadcast_quota(DB().snapshot());
  const std::int64_t quota = stored_int(member_or_null(q, "quota"));
  std::string question = qv::tr("q_send_broadcast_text",
                                {{"u", std::to_string(stored_int(member_or_null(q, "used")) + 1)},
                                 {"q", quota ? std::to_string(quota) : "\u221E"}});
  if (text.find("{name}") != std::string::npos) question += "\n\n" + qv::tr("m_name_tag_removed");
  if (!confirm(this, qtr("q_send_broadcast"), qs(question))) return;
  const SvcResult res =
      svc_create_campaign(trim_unicode(c_name->text().toStdString()),
                          target->currentData().toString().toStdString(), text, "broadcast");
  if (!run(res)) return;
  msg->clear();
  c_name->clear();
  refresh();
  sub->setCurrentIndex(2);
}

}  // namespace qv
