#include "gui/tabs/records_tab.hpp"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "base/context.hpp"
#include "base/values.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/main_window.hpp"
#include "services/member_tools.hpp"
#include "text/strings.hpp"

namespace qv {

RecordsTab::RecordsTab(MainWindow* w, RecordsLayout layout) : Tab(w), shape(std::move(layout)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 10, 10, 10);

  auto* top = new QHBoxLayout();
  state_lbl = hint("");
  top->addWidget(state_lbl, 1);
  top->addWidget(new QLabel(qtr("lbl_show") + ":"));
  filter = new QComboBox();
  filter->addItem(qtr(shape.all_key), QString());
  for (const auto& s : shape.statuses)
    filter->addItem(qs(qv::tr(std::string(shape.status_prefix) + s.status)), QString(s.status));
  filter->setCurrentIndex(shape.start_filter);
  top->addWidget(filter);
  top->addWidget(
      button(qtr("btn_refresh"),
             {.slot = [this] { refresh(); }, .icon = "SP_BrowserReload", .kind = "ghost"}));
  v->addLayout(top);

  auto* split = new QSplitter(Qt::Horizontal);
  QStringList headers;
  for (const char* k : shape.header_keys) headers << qtr(k);
  table = make_table(headers, shape.stretch_col);
  split->addWidget(table);

  auto* box = new QGroupBox(qtr(shape.group_key));
  auto* d = detail = new QVBoxLayout(box);
  d_title = bold("", 1);
  d->addWidget(d_title);
  d_meta = hint("");
  d->addWidget(d_meta);
  d_text = new QPlainTextEdit();
  d_text->setReadOnly(true);
  d_text->setMinimumHeight(shape.text_min_height);
  d->addWidget(d_text, 1);
  auto* srow = new QHBoxLayout();
  srow->addWidget(new QLabel(qtr("col_status") + ":"));
  d_status = new QComboBox();
  for (const auto& s : shape.statuses)
    d_status->addItem(qs(qv::tr(std::string(shape.status_prefix) + s.status)), QString(s.status));
  srow->addWidget(d_status, 1);
  d->addLayout(srow);
  d_note = new QPlainTextEdit();
  d_note->setPlaceholderText(qtr("ph_complaint_note"));
  d_note->setFixedHeight(56);
  d->addWidget(d_note);

  auto* brow = new QHBoxLayout();
  if (shape.done_button) {
    b_done = button(qtr("ost_completed"), {.slot = [this] { save(std::string("completed")); },
                                           .icon = "SP_DialogApplyButton",
                                           .is_default = true});
    brow->addWidget(b_done);
  }
  ButtonOpts save_opts{.slot = [this] { save(); }, .icon = "SP_DialogSaveButton"};
  if (shape.done_button)
    save_opts.kind = "ghost";
  else
    save_opts.is_default = true;
  b_save = button(qtr("btn_save"), save_opts);
  b_msg =
      button(qtr("btn_message"),
             {.slot = [this] { message(); }, .icon = "SP_FileDialogDetailedView", .kind = "ghost"});
  b_del = button(qtr("btn_delete"),
                 {.slot = [this] { delete_record(); }, .icon = "SP_TrashIcon", .kind = "danger"});
  for (auto* b : {b_save, b_msg, b_del}) brow->addWidget(b);
  brow->addStretch(1);
  d->addLayout(brow);
  d->addWidget(example(shape.example_key));

  split->addWidget(box);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  v->addWidget(split, 1);

  QObject::connect(filter, &QComboBox::currentIndexChanged, this,
                   guarded([this](int) { render_list(); }));
  QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   guarded([this](const QItemSelection&, const QItemSelection&) { load(); }));
}

QString RecordsTab::text_at(const Json& rec, const char* key, const char* dash) {
  const std::string s = text_or_empty(member_or_null(rec, key));
  return qs(s.empty() ? std::string(dash) : s);
}

QString RecordsTab::channel_text(const Json& rec) {
  return text_is(member_or_null(rec, "channel"), "web") ? qtr("ch_web") : QString("WhatsApp");
}

QString RecordsTab::one_line(QString s) {
  s.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
  return s;
}

std::string RecordsTab::status_or_first(const Json& status) const {
  return status.is_null() ? std::string(shape.statuses.front().status) : text_of(status);
}

QString RecordsTab::status_label(const Json& status) const {
  return qs(qv::tr(shape.status_prefix + status_or_first(status)));
}

TableCell RecordsTab::status_cell(const Json& status) const {
  const char* tone = "off";
  for (const auto& s : shape.statuses)
    if (!status.is_null() && text_is(status, s.status)) tone = s.tone;
  return {status_label(status), tone};
}

void RecordsTab::refresh() {
  const Json snap = DB().snapshot();
  items.clear();
  const Json& list = member_or_null(snap, shape.area);
  if (list.is_array()) items.assign(list.begin(), list.end());
  state_lbl->setText(state_text(snap));
  render_list();
}

void RecordsTab::render_list() {
  const std::string want = filter->currentData().toString().toStdString();
  const std::string counted = shape.statuses.front().status;
  std::vector<TableRow> rows;
  long long n = 0;
  for (const auto& r : items) {
    const Json& st = member_or_null(r, "status");
    if (st.is_string() && st.get_ref<const std::string&>() == counted) ++n;
    if (!want.empty() && !(st.is_string() && st.get_ref<const std::string&>() == want)) continue;
    rows.push_back({qs(text_of(member_or_null(r, "id"))), cells(r)});
  }
  fill_table(table, std::move(rows), qtr(shape.empty_key));

  QString title = qtr(shape.tab_key);
  if (n > 0) title += " (" + QString::number(n) + ")";
  win->set_page_title(this, title);
  load();
}

void RecordsTab::load() {
  const QVariant key = selected_data(table);
  current.reset();
  if (key.isValid()) {
    const std::string id = key.toString().toStdString();
    for (const auto& r : items)
      if (text_of(member_or_null(r, "id")) == id) {
        current = r;
        break;
      }
  }
  const bool on = current.has_value();
  for (QWidget* wdg :
       {static_cast<QWidget*>(b_save), static_cast<QWidget*>(b_msg), static_cast<QWidget*>(b_del),
        static_cast<QWidget*>(d_status), static_cast<QWidget*>(d_note)})
    wdg->setEnabled(on);
  if (b_done) b_done->setEnabled(on);
  if (!on) {
    d_title->setText(qtr(shape.select_key));
    d_meta->clear();
    d_text->clear();
    d_note->clear();
    show_nothing();
    return;
  }
  show_record(*current);
  const int idx = d_status->findData(qs(status_or_first(member_or_null(*current, "status"))));
  d_status->setCurrentIndex(std::max(idx, 0));
  d_note->setPlainText(text_at(*current, shape.note_field));
}

void RecordsTab::save(const std::optional<std::string>& status) {
  if (!current || !win->may_change(shape.area)) return;
  const std::string id = text_of(member_or_null(*current, "id"));
  const Json st = status ? Json(*status) : Json(d_status->currentData().toString().toStdString());
  run(update_svc(id, st, Json(d_note->toPlainText().toStdString())));
  refresh();
  select_record(id);
}

void RecordsTab::select_record(const std::string& id) {
  const QString key = qs(id);
  auto* m = table->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    const QVariant data = m->index(r, 0).data(ROLE_DATA);
    if (data.isValid() && data.toString() == key) {
      select_row(table, r);
      return;
    }
  }
}

void RecordsTab::message() {
  if (!current || !win->may_change(shape.area)) return;
  const Json rec = *current;
  MessageDialog dlg(this,
                    text_at(rec, "name").isEmpty() ? text_at(rec, "phone") : text_at(rec, "name"));
  if (dlg.exec() != QDialog::Accepted) return;
  run(svc_send_message(member_or_null(rec, "jid"), Json(dlg.message().toStdString())));
}

void RecordsTab::delete_record() {
  if (!current || !win->may_change(shape.area)) return;
  const std::string id = text_of(member_or_null(*current, "id"));
  if (!confirm(this, qs(qv::tr(shape.delete_key, {TrArg("id", id)})), delete_text(), true)) return;
  run(delete_svc(id));
  refresh();
}

}  // namespace qv
