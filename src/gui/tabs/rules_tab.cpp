#include "gui/tabs/rules_tab.hpp"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>

#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/hours_editor.hpp"
#include "gui/kit/picture_picker.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/main_window.hpp"
#include "records/faq_record.hpp"
#include "records/settings_lookup.hpp"
#include "rules/http_rules.hpp"
#include "rules/menus.hpp"
#include "rules/mysql_service.hpp"
#include "rules/rule_services.hpp"
#include "shop/money.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

const char* const PIN = "\U0001F4CC";

QString field_q(const Json& r, std::string_view key) { return qs(rule_field(r, key)); }

}  // namespace

void set_by_data(QComboBox* combo, const QString& value) {
  int i = combo->findData(value);
  combo->setCurrentIndex(i < 0 ? 0 : i);
}

// ---- the column checklist ------------------------------------------------------------

ColumnChecklist::ColumnChecklist() { setMaximumHeight(120); }

void ColumnChecklist::set_columns(const std::vector<QString>& cols) {
  const QStringList now = checked();
  wanted_columns_.assign(now.begin(), now.end());
  columns_ = cols;
  list_columns();
}

QStringList ColumnChecklist::checked() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) {
    const QListWidgetItem* it = item(i);
    if ((it->flags() & Qt::ItemIsUserCheckable) && it->checkState() == Qt::Checked)
      out << it->text();
  }
  return out;
}

QString ColumnChecklist::text() const { return checked().join(", "); }

void ColumnChecklist::setText(const QString& value) {
  wanted_columns_.clear();
  for (const QString& piece : value.split(',')) {
    QString t = piece.trimmed();
    if (!t.isEmpty()) wanted_columns_.push_back(t);
  }
  list_columns();
}

void ColumnChecklist::clear() { setText(QString()); }

void ColumnChecklist::clear_items() { QListWidget::clear(); }

void ColumnChecklist::list_columns() {
  clear_items();
  std::vector<QString> names = columns_;
  for (const QString& w : wanted_columns_)
    if (std::find(columns_.begin(), columns_.end(), w) == columns_.end()) names.push_back(w);
  for (const QString& n : names) {
    auto* it = new QListWidgetItem(n);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    const bool on =
        std::find(wanted_columns_.begin(), wanted_columns_.end(), n) != wanted_columns_.end();
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    addItem(it);
  }
  if (names.empty()) {
    auto* it = new QListWidgetItem(qtr("lbl_cols_load_hint"));
    it->setFlags(Qt::NoItemFlags);
    addItem(it);
  }
}

// ---- the page --------------------------------------------------------------------------

void RulesTab::resizeEvent(QResizeEvent* e) {
  Tab::resizeEvent(e);
  // Side by side the form's pane would be too narrow for its texts in a small
  // window: the list goes above the form there.
  const Qt::Orientation want = width() < STACK_BELOW ? Qt::Vertical : Qt::Horizontal;
  if (splitter->orientation() == want) return;
  splitter->setOrientation(want);
  if (want == Qt::Vertical)
    splitter->setSizes({height() * 2 / 5, height() * 3 / 5});
  else
    splitter->setSizes({width() * 3 / 5, width() * 2 / 5});
}

RulesTab::RulesTab(MainWindow* w) : Tab(w) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(10, 10, 10, 10);
  splitter = new QSplitter(Qt::Horizontal);
  page->addWidget(splitter);

  auto* left = new QWidget();
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  table = make_table({qtr("col_no"), qtr("col_icon"), qtr("col_question"), qtr("col_api")}, 2);
  // Column widths from the first rows, not from thousands on every refresh.
  table->horizontalHeader()->setResizeContentsPrecision(100);
  lv->addWidget(table);
  auto* tools = new QHBoxLayout();
  b_up = button({}, {.slot = guarded([this] { move(-1); }),
                     .icon = "SP_ArrowUp",
                     .tip = qtr("tip_up"),
                     .kind = "ghost"});
  b_down = button({}, {.slot = guarded([this] { move(1); }),
                       .icon = "SP_ArrowDown",
                       .tip = qtr("tip_down"),
                       .kind = "ghost"});
  tools->addWidget(b_up);
  tools->addWidget(b_down);
  tools->addStretch(1);
  tools->addWidget(button(qtr("btn_import"), {.slot = guarded([this] { import_json(); }),
                                              .icon = "SP_DialogOpenButton",
                                              .kind = "ghost"}));
  tools->addWidget(button(qtr("btn_export"), {.slot = guarded([this] { export_json(); }),
                                              .icon = "SP_DialogSaveButton",
                                              .kind = "ghost"}));
  tools->addWidget(button(qtr("btn_preview"), {.slot = guarded([this] { preview(); }),
                                               .icon = "SP_FileDialogContentsView",
                                               .kind = "ghost"}));
  lv->addLayout(tools);
  QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   on_signal([this] { load_selected(); }));

  group = new QGroupBox(qtr("grp_rule_editor"));
  form = new QFormLayout(group);
  build_form_top();
  f_src = new QComboBox();
  for (auto key : RULE_SOURCES)
    f_src->addItem(qtr("src_" + std::string(key)), qs(std::string(key)));
  form->addRow(form_label("lbl_source"), f_src);
  QObject::connect(f_src, &QComboBox::currentIndexChanged, this,
                   on_signal([this] { show_source(); }));
  build_http_rows();
  build_mysql_rows();
  build_credit_rows();
  src_hint = hint("");
  add_unlabelled_row(form, src_hint);

  add_unlabelled_row(form, hint(qtr("hint_rule")));
  add_unlabelled_row(form, example("ex_rule_keywords"));
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(
      button(qtr("btn_new"),
             {.slot = guarded([this] { new_rule(); }), .icon = "SP_FileIcon", .kind = "ghost"}));
  b_save = button(
      qtr("btn_save"),
      {.slot = guarded([this] { save(); }), .icon = "SP_DialogSaveButton", .is_default = true});
  b_del = button(
      qtr("btn_delete"),
      {.slot = guarded([this] { delete_rule(); }), .icon = "SP_TrashIcon", .kind = "danger"});
  buttons->addWidget(b_save);
  buttons->addWidget(b_del);
  buttons->addStretch(1);
  form->addRow(buttons);
  mode = hint("");
  form->addRow(mode);

  // A narrow form lays its long labels above their fields.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  splitter->addWidget(left);
  splitter->addWidget(page_scroll(group));
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setSizes({520, 480});
  splitter->setChildrenCollapsible(false);

  new_rule();
}

namespace {

// The menu tree of `rules`: (position, depth) in tree order, leftovers at depth
// 0 in stored order; `children` gets how many rules name each rule's id as
// their parent.
std::vector<std::pair<int, int>> menu_tree(const std::vector<Json>& rules,
                                           std::vector<int>* children) {
  const int n = static_cast<int>(rules.size());
  std::vector<std::string> ids(rules.size()), parents(rules.size());
  // The children of each parent id as a list through `next_sibling`, in stored order.
  struct Kids {
    int first, last, count;
  };
  std::unordered_map<std::string_view, Kids> kids;
  kids.reserve(rules.size());
  std::vector<int> next_sibling(rules.size(), -1);
  for (int i = 0; i < n; ++i) {
    auto [id, parent] = rule_fields<2>(rules[i], {"id", "parent"});
    ids[i] = std::move(id);
    parents[i] = std::move(parent);
    auto [it, fresh] = kids.try_emplace(parents[i], Kids{i, i, 1});
    if (!fresh) {
      next_sibling[it->second.last] = i;
      it->second.last = i;
      ++it->second.count;
    }
  }
  auto kids_of = [&](const std::string& id) -> const Kids* {
    auto it = kids.find(id);
    return it == kids.end() ? nullptr : &it->second;
  };
  if (children) {
    children->assign(rules.size(), 0);
    for (int i = 0; i < n; ++i)
      if (const Kids* k = ids[i].empty() ? nullptr : kids_of(ids[i])) (*children)[i] = k->count;
  }
  std::vector<std::pair<int, int>> out;
  out.reserve(rules.size());
  std::vector<char> placed(rules.size(), 0);
  // Depth first without recursion: a stack of (next child, depth).
  struct Frame {
    int next;
    int depth;
  };
  std::vector<Frame> stack;
  if (const Kids* top = kids_of("")) stack.push_back({top->first, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < 0) {
      stack.pop_back();
      continue;
    }
    const int i = f.next;
    const int depth = f.depth;
    f.next = next_sibling[i];
    if (placed[i]) continue;
    placed[i] = 1;
    out.emplace_back(i, depth);
    if (ids[i].empty()) continue;
    if (const Kids* k = kids_of(ids[i])) stack.push_back({k->first, depth + 1});
  }
  for (int i = 0; i < n; ++i)
    if (!placed[i]) out.emplace_back(i, 0);
  return out;
}

// The table cells of rule `r` at stored position `i`, `depth` levels down, with
// `children` rules under it.
std::vector<TableCell> rule_cells(const Json& r, int i, int depth, int children) {
  std::string icon = rule_field(r, "emoji");
  if (icon.empty()) icon = PIN;
  if (!rule_field(r, "image").empty()) icon += " \U0001F5BC";
  QString question = QString(QChar(0x2003)).repeated(depth);
  if (depth > 0) question += QString::fromUtf8("\u21B3 ");
  question += field_q(r, "question");
  if (children > 0) question += QString::fromUtf8("  \u25B8 ") + QString::number(children);

  const std::string src = rule_source(r);
  const std::string url = rule_field(r, "target_url");
  QString api;
  QString tone;
  if (src == "mysql") {
    api = qtr("src_mysql_short");
    tone = "info";
  } else if (src == "get" || src == "post") {
    api = qs(src).toUpper() + (rule_asks(r) ? " ?" : "");
    tone = "info";
  } else if (url.find("{query}") != std::string::npos) {
    api = qtr("api_asks");
    tone = "info";
  } else if (!url.empty()) {
    api = qtr("api_live");
    tone = "ok";
  } else {
    api = "-";
  }
  if (truthy(member_or_null(r, "credit_on"))) {
    api += QString::fromUtf8("  \U0001F4B3") +
           QString::number(stored_int(member_or_null(r, "credit_cost")));
    if (tone.isEmpty()) tone = "info";
  }
  return {TableCell(static_cast<long long>(i) + 1), TableCell(icon), TableCell(question),
          TableCell(api, tone)};
}

}  // namespace

std::vector<std::pair<int, int>> RulesTab::tree_order(const std::vector<Json>& rules) {
  return menu_tree(rules, nullptr);
}

void RulesTab::refresh() {
  // Only the rule list is copied, under the document's lock, and of it only the
  // rules that differ from the last copy: comparing costs a fraction of copying.
  DB().read([this](const Json& d) {
    const Json& faqs = member_or_null(d, "faqs");
    const std::size_t n = faqs.is_array() ? faqs.size() : 0;
    if (rules.size() > n) rules.resize(n);
    for (std::size_t i = 0; i < rules.size(); ++i)
      if (!same_json(rules[i], faqs[i])) rules[i] = faqs[i];
    rules.reserve(n);
    for (std::size_t i = rules.size(); i < n; ++i) rules.push_back(faqs[i]);
  });

  std::vector<int> children;
  std::vector<std::pair<int, int>> order = menu_tree(rules, &children);
  std::vector<QVariant> keys;
  keys.reserve(order.size());
  for (const auto& [i, d] : order) keys.emplace_back(i);
  // The cells of a row are made when the table first shows it; `rules` changes
  // only here, together with the rows.
  auto make = [this, order = std::move(order), children = std::move(children)](std::size_t row) {
    const auto [i, depth] = order[row];
    return rule_cells(rules[static_cast<std::size_t>(i)], i, depth,
                      children[static_cast<std::size_t>(i)]);
  };
  loading_ = true;
  fill_table_lazy(table, std::move(keys), std::move(make), qtr("empty_rules"));
  loading_ = false;
  update_move();
}

bool RulesTab::view_only() const { return gui_level("rules") == 1; }

void RulesTab::update_move() {
  const bool vo = view_only();
  const int n = static_cast<int>(rules.size());
  b_up->setEnabled(!vo && edit_index && *edit_index > 0);
  b_down->setEnabled(!vo && edit_index && *edit_index < n - 1);
}

std::string RulesTab::edited_id() const {
  if (!edit_index || *edit_index < 0 || *edit_index >= static_cast<int>(rules.size())) return {};
  return rule_field(rules[static_cast<std::size_t>(*edit_index)], "id");
}

void RulesTab::forget_schema_loads() {
  ++db_seq_;
  ++table_seq_;
  ++col_seq_;
  b_dbload->setEnabled(true);
}

// ---- loading and collecting -------------------------------------------------------------

void RulesTab::new_rule() {
  edit_index.reset();
  forget_schema_loads();
  loading_ = true;
  table->clearSelection();
  loading_ = false;
  for (QLineEdit* e : {f_q, f_kw, f_url, f_key, f_show, f_counter_text}) e->clear();
  f_skip->clear();
  f_limit->setValue(5);
  f_counter->setChecked(false);
  f_sticky->setChecked(false);
  fill_http(Json::object());
  fill_parents(Json::object());
  for (QComboBox* c : {f_db, f_table, f_col}) c->setEditText("");
  f_src->setCurrentIndex(0);
  f_match->setCurrentIndex(0);
  f_pic->set_name("");
  show_source();
  f_a->clear();
  emoji = PIN;
  b_emoji->setText(emoji);
  mode->setText(qtr("mode_new"));
  b_del->setEnabled(false);
  update_move();
  f_q->setFocus();
}

void RulesTab::load_selected() {
  if (loading_) return;
  QVariant data = selected_data(table);
  bool ok = false;
  const int i = data.isValid() ? data.toInt(&ok) : -1;
  if (!ok || i < 0 || i >= static_cast<int>(rules.size())) return;
  const Json& r = rules[static_cast<std::size_t>(i)];
  ++loads_;
  edit_index = i;
  forget_schema_loads();
  f_q->setText(field_q(r, "question"));
  f_kw->setText(field_q(r, "keywords"));
  f_a->setPlainText(field_q(r, "answer"));
  f_url->setText(field_q(r, "target_url"));
  f_key->setText(field_q(r, "json_key"));
  const std::string src = rule_source(r);
  set_by_data(f_src, qs(src));
  f_db->setEditText(field_q(r, "mysql_db"));
  f_table->setEditText(field_q(r, "mysql_table"));
  f_col->setEditText(field_q(r, "mysql_column"));
  std::string match = rule_field(r, "mysql_match");
  set_by_data(f_match, qs(match.empty() ? "exact" : match));
  f_show->setText(field_q(r, "mysql_show"));
  f_skip->setText(field_q(r, "mysql_skip"));
  if (src == "mysql") load_columns();
  const auto limit = stored_int(member_or_null(r, "mysql_limit"));
  f_limit->setValue(limit == 0 ? 5 : static_cast<int>(std::clamp<std::int64_t>(limit, 1, 50)));
  f_counter->setChecked(truthy(member_or_null(r, "mysql_counter")));
  f_counter_text->setText(field_q(r, "mysql_counter_text"));
  f_sticky->setChecked(truthy(member_or_null(r, "sticky")));
  fill_http(r);
  fill_parents(r);
  f_pic->set_name(rule_field(r, "image"));
  show_source();
  std::string icon = rule_field(r, "emoji");
  emoji = icon.empty() ? QString(PIN) : qs(icon);
  b_emoji->setText(emoji);
  mode->setText(qs(qv::tr("mode_edit", {{"n", i + 1}})));
  b_del->setEnabled(!view_only());
  update_move();
}

Json RulesTab::form_data() const {
  Json d = Json::object();
  d["emoji"] = emoji.toStdString();
  d["question"] = f_q->text().toStdString();
  d["keywords"] = f_kw->text().toStdString();
  d["answer"] = f_a->toPlainText().toStdString();
  d["target_url"] = f_url->text().toStdString();
  d["json_key"] = f_key->text().toStdString();
  d["image"] = f_pic->name;
  d["source"] = f_src->currentData().toString().toStdString();
  d["mysql_db"] = f_db->currentText().toStdString();
  d["mysql_table"] = f_table->currentText().toStdString();
  d["mysql_column"] = f_col->currentText().toStdString();
  d["mysql_match"] = f_match->currentData().toString().toStdString();
  d["mysql_show"] = f_show->text().toStdString();
  d["mysql_skip"] = f_skip->text().toStdString();
  d["mysql_limit"] = f_limit->value();
  d["mysql_counter"] = f_counter->isChecked();
  d["mysql_counter_text"] = f_counter_text->text().toStdString();
  d["sticky"] = f_sticky->isChecked();
  d["credit_on"] = f_credit->isChecked();
  d["credit_cost"] = f_ccost->value();
  d["credit_match"] = f_cmatch->text().toStdString();
  d["parent"] = f_parent->currentData().toString().toStdString();
  d["submenu_stay"] = f_stay->isChecked();
  d["orderable"] = f_order->isChecked();
  const Json hours = f_order_hours->values("order_hours");
  for (const char* k : {"order_hours_on", "order_hours_from", "order_hours_to", "order_hours_days",
                        "order_hours_tz"})
    d[k] = member_or_null(hours, k);
  d["price_on"] = f_price_on->isChecked();
  d["price"] = f_price->value();
  d["qty_ask"] = f_qty_on->isChecked();
  d["qty_max"] = f_qty_max->value();
  const std::string cur = f_cur->currentData().toString().toStdString();
  const std::string shop_cur = DB().read([](const Json& doc) { return shop_currency(doc); });
  d["currency"] = cur == shop_cur ? std::string() : cur;
  Json headers = Json::object();
  for (const auto& [key, edit] : f_hdr) headers[key] = edit->text().toStdString();
  d["http_headers"] = std::move(headers);
  d["http_custom_headers"] = f_custom->toPlainText().toStdString();
  d["http_body"] = f_body->toPlainText().toStdString();
  d["http_body_type"] = f_btype->currentData().toString().toStdString();
  d["http_mode"] = f_mode->currentData().toString().toStdString();
  d["http_match"] = f_hmatch->text().toStdString();
  return d;
}

// ---- field visibility ------------------------------------------------------------------

void RulesTab::set_row_visible(const FormRowField& w, bool on) {
  if (w.widget)
    form->setRowVisible(w.widget, on);
  else if (w.layout)
    form->setRowVisible(w.layout, on);
}

void RulesTab::show_source() {
  const std::string src = f_src->currentData().toString().toStdString();
  const std::string mode_key = f_mode->currentData().toString().toStdString();
  const bool http = src == "get" || src == "post";
  const bool lookup = src == "api" || src == "mysql" || http;
  auto vis = [this](QWidget* w, bool on) { set_row_visible({w, nullptr}, on); };
  vis(f_url, src == "api" || http);
  vis(f_key, src == "api" || (http && mode_key == "json"));
  vis(ex_key, http && mode_key == "json");
  for (QWidget* w : {static_cast<QWidget*>(f_mode), static_cast<QWidget*>(g_headers),
                     static_cast<QWidget*>(b_test)})
    vis(w, http);
  vis(f_hmatch, http && mode_key == "match");
  vis(ex_hmatch, http && mode_key == "match");
  for (QWidget* w : {static_cast<QWidget*>(f_btype), static_cast<QWidget*>(f_body),
                     static_cast<QWidget*>(ex_body)})
    vis(w, src == "post");
  for (const auto& row : db_rows_) set_row_visible(row, src == "mysql");
  vis(f_sticky, lookup);
  vis(ex_sticky, lookup);
  vis(f_credit, src != "text");
  vis(g_credit, src != "text" && f_credit->isChecked());
  credit_off->setVisible(
      !DB().read([](const Json& d) { return truthy(setting(d, "credits_enabled")); }));
  src_hint->setText(qs(qv::tr("ex_src_" + src)));
}

// ---- save, delete, move -----------------------------------------------------------------

void RulesTab::save() {
  if (!win->may_change("rules")) return;
  const std::optional<int> keep = edit_index;
  const std::string id = edited_id();
  const SvcResult res = svc_save_faq(form_data(), keep ? Json(*keep) : Json(), id);
  if (!run(res)) {
    if (res.message == qv::tr("m_rule_changed")) follow_moved_rule(id);
    return;
  }
  const std::size_t before = rules.size();
  refresh();
  if (keep) select(*keep);
  // A new rule goes to the end of the stored list: it is shown selected, so the
  // owner sees where it went and goes on editing it.
  else if (rules.size() > before)
    select(static_cast<int>(rules.size()) - 1);
  else
    new_rule();
  win->refresh_status_counts();
}

void RulesTab::delete_rule() {
  if (!edit_index || *edit_index >= static_cast<int>(rules.size())) return;
  if (!win->may_change("rules")) return;
  const Json& r = rules[static_cast<std::size_t>(*edit_index)];
  if (!confirm(this, qtr("q_delete_rule"), field_q(r, "question"), true)) return;
  run(svc_delete_faq(*edit_index, edited_id()));
  refresh();
  new_rule();
  win->refresh_status_counts();
}

void RulesTab::move(int d) {
  if (!edit_index) return;
  if (!win->may_change("rules")) return;
  const int at = *edit_index;
  const std::string id = edited_id();
  const bool moved = run(svc_move_faq(at, d, id));
  refresh();
  // Moved, or moved elsewhere meanwhile: the rule is found by its id.
  if (id.empty()) return select(at);
  if (auto now = position_of(id)) return select(*now);
  new_rule();
  (void)moved;
}

std::optional<int> RulesTab::position_of(const std::string& id) const {
  for (std::size_t i = 0; i < rules.size(); ++i)
    if (rule_field(rules[i], "id") == id) return static_cast<int>(i);
  return std::nullopt;
}

void RulesTab::follow_moved_rule(const std::string& id) {
  // The form keeps what was typed; it now edits the rule where it stands, or
  // becomes a new rule when the rule is gone.
  refresh();
  edit_index = position_of(id);
  mode->setText(edit_index ? qs(qv::tr("mode_edit", {{"n", *edit_index + 1}})) : qtr("mode_new"));
  b_del->setEnabled(edit_index && !view_only());
  update_move();
}

void RulesTab::select(int position) {
  auto* m = table->model();
  for (int row = 0; row < m->rowCount(); ++row) {
    QVariant v = m->index(row, 0).data(ROLE_DATA);
    if (v.isValid() && v.toInt() == position) {
      // A changed selection loads the rule already; load it only once.
      const auto before = loads_;
      select_row(table, row);
      table->scrollTo(m->index(row, 0));
      if (loads_ == before) load_selected();
      return;
    }
  }
}

// ---- import, export, preview ------------------------------------------------------------

namespace {

// A rule file bigger than this is refused before it is read.
constexpr std::uintmax_t MAX_IMPORT_BYTES = 64u << 20;

// The parsed rule file; throws with the reason the owner is shown.
Json read_rule_file(const std::filesystem::path& path) {
  if (std::filesystem::file_size(path) > MAX_IMPORT_BYTES)
    throw std::runtime_error("the file is larger than 64 MB");
  std::string text = read_whole_file(path);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  if (!is_valid_utf8(text)) throw std::runtime_error("the file is not UTF-8 text");
  if (json_nesting_depth(text) > 200) throw std::runtime_error("the JSON is nested too deeply");
  return Json::parse(text);
}

}  // namespace

void RulesTab::import_json() {
  if (!win->may_change("rules")) return;
  const QString path = window_hooks().open_file(this, qtr("btn_import"), "JSON (*.json)");
  if (path.isEmpty()) return;
  Json data;
  try {
    data = read_rule_file(path.toStdString());
  } catch (const std::exception& e) {
    win->notify(qv::tr("m_bad_json", {{"e", sanitize_utf8(e.what())}}), true);
    return;
  }
  run(svc_import_faqs(data));
  refresh();
  win->refresh_status_counts();
}

std::string RulesTab::export_text(const std::vector<Json>& rules) {
  Json list = Json::array();
  for (const auto& r : rules) list.push_back(r);
  return to_json_text(list, 2);
}

void RulesTab::export_json() {
  const QString path = window_hooks().save_file(
      this, qtr("btn_export"), QDir(QDir::homePath()).filePath("rules.json"), "JSON (*.json)");
  if (path.isEmpty()) return;
  try {
    // Written beside and renamed into place: a failed write leaves no half file.
    write_file_atomic(path.toStdString(), export_text(rules));
  } catch (const std::exception& e) {
    add_log("app", std::string("Rule export failed: ") + e.what(), "error");
    win->notify(qv::tr("m_export_fail", {{"e", sanitize_utf8(e.what())}}), true);
    return;
  }
  win->notify(qv::tr_count("m_rules_exported", static_cast<long long>(rules.size())));
}

void RulesTab::preview() {
  ThemedDialog dlg(this, qtr("btn_preview"), 420, 440);
  const Json snap = DB().snapshot();
  std::optional<std::string> jid;
  const Json& users = member_or_null(snap, "registered_users");
  if (users.is_array() && !users.empty())
    if (const Json& j = member_or_null(users.front(), "jid"); !j.is_null()) jid = text_of(j);
  auto* box = new QPlainTextEdit(qs(menu_text(snap, jid)));
  box->setReadOnly(true);
  dlg.body->addWidget(box, 1);
  dlg.button_row({button(qtr("btn_close"), {.slot = [&dlg] { dlg.accept(); }})});
  dlg.exec();
}

// ---- HTTP test ----------------------------------------------------------------------------

void RulesTab::test_request() {
  const Json rule = clean_faq_input(form_data());
  const std::string url = rule_field(rule, "target_url");
  if (!QString::fromStdString(url).contains(
          QRegularExpression("^https?://", QRegularExpression::CaseInsensitiveOption))) {
    win->notify(qtr("m_bad_url"), true);
    return;
  }
  std::string value;
  if (rule_asks(rule)) {
    InputDialog dlg(this, qtr("btn_test_request"), {{"v", qtr("q_test_value"), "1001", ""}},
                    qtr("btn_ok"));
    if (!dlg.exec()) return;
    value = dlg.edits.front().second->text().toStdString();  // exactly as typed
  }
  Json snap = DB().snapshot();
  b_test->setEnabled(false);
  win->background(
      [snap = std::move(snap), rule, value]() -> Json {
        RuleLookup res = HTTP_RULES().rule_result(snap, rule, value);
        return Json::array({res.reply, res.found, res.raw});
      },
      [this](const Json& res) { show_test_result(res); });
}

void RulesTab::show_test_result(const Json& res) {
  b_test->setEnabled(true);
  std::string reply, raw;
  if (res.is_array() && res.size() == 3) {
    reply = text_of(res[0]);
    raw = text_of(res[2]);
  } else {
    reply = text_of(res);
  }
  ThemedDialog dlg(this, qtr("btn_test_request"), 560, 520);
  auto field = [&dlg](const std::string& text) {
    auto* e = new QPlainTextEdit(qs(sanitize_utf8(text)));
    e->setReadOnly(true);
    dlg.body->addWidget(e, 1);
  };
  dlg.body->addWidget(bold(qtr("lbl_test_reply") + ":"));
  field(reply);
  dlg.body->addWidget(bold(qtr("lbl_test_raw") + ":"));
  field(cut_chars(sanitize_utf8(raw), RAW_SHOWN));
  dlg.button_row({button(qtr("btn_close"), {.slot = [&dlg] { dlg.accept(); }})});
  dlg.exec();
}

// ---- MySQL lists ---------------------------------------------------------------------------

namespace {

// The account's connection values, or the reason they cannot be read (a port
// of letters); taken in the GUI thread and handed to the worker by value.
std::pair<MySqlConfig, std::string> connection() {
  try {
    return {DB().read([](const Json& d) { return MySQLService::config(d); }), {}};
  } catch (const std::exception& e) {
    return {{}, e.what()};
  }
}

bool lookups_usable() {
  return MySQLService::driver_ok() &&
         DB().read([](const Json& d) { return truthy(setting(d, "mysql_enabled")); });
}

QStringList names_of(const Json& list) {
  QStringList out;
  if (list.is_array())
    for (const auto& n : list) out << qs(text_of(n));
  return out;
}

Json name_list(const std::vector<std::string>& names) {
  Json out = Json::array();
  for (const auto& n : names) out.push_back(n);
  return out;
}

}  // namespace

void RulesTab::refill_combo(QComboBox* combo, const QStringList& items, const QString& keep) {
  const bool was = combo->blockSignals(true);
  combo->clear();
  combo->addItems(items);
  combo->setEditText(keep);
  combo->blockSignals(was);
}

void RulesTab::load_databases() {
  auto [cfg, bad] = connection();
  const QString kept = f_db->currentText();
  b_dbload->setEnabled(false);
  const auto seq = ++db_seq_;
  win->background(
      [cfg = std::move(cfg), bad = std::move(bad)]() -> Json {
        if (!MySQLService::driver_ok()) return Json::array({false, qv::tr("m_mysql_driver")});
        try {
          if (!bad.empty()) throw std::runtime_error(bad);
          return Json::array({true, name_list(MYSQL().databases(cfg))});
        } catch (const std::exception& e) {
          add_log("mysql", std::string("Could not read databases: ") + e.what(), "error");
          return Json::array({false, qv::tr("m_mysql_fail", {{"e", e.what()}})});
        }
      },
      [this, seq, kept](const Json& res) {
        b_dbload->setEnabled(true);
        if (seq != db_seq_) return;  // another rule or a newer load since
        const bool pair = res.is_array() && res.size() == 2;
        if (!pair || !truthy(res[0])) {
          std::string msg =
              pair ? text_of(res[1])
                   : (res.is_object() && res.contains("message") ? text_of(res["message"])
                                                                 : text_of(res));
          win->notify(msg, true);
          return;
        }
        refill_combo(f_db, names_of(res[1]), kept);
        load_tables();
      });
}

void RulesTab::load_tables() {
  const QString db = f_db->currentText().trimmed();
  if (db.isEmpty() || !lookups_usable()) return;
  auto [cfg, bad] = connection();
  const QString kept = f_table->currentText();
  const auto seq = ++table_seq_;
  win->background(
      [cfg = std::move(cfg), bad = std::move(bad), db = db.toStdString()]() -> Json {
        try {
          if (!bad.empty()) throw std::runtime_error(bad);
          return name_list(MYSQL().tables(cfg, db));
        } catch (const std::exception& e) {
          add_log("mysql", "Could not read tables of " + db + ": " + e.what(), "warn");
          return Json::array();
        }
      },
      [this, seq, kept](const Json& res) {
        if (seq != table_seq_) return;
        refill_combo(f_table, names_of(res), kept);
        load_columns();
      });
}

void RulesTab::load_columns() {
  const QString db = f_db->currentText().trimmed();
  const QString tb = f_table->currentText().trimmed();
  if (db.isEmpty() || tb.isEmpty() || !lookups_usable()) return;
  auto [cfg, bad] = connection();
  const QString kept = f_col->currentText();
  const auto seq = ++col_seq_;
  win->background(
      [cfg = std::move(cfg), bad = std::move(bad), db = db.toStdString(),
       tb = tb.toStdString()]() -> Json {
        try {
          if (!bad.empty()) throw std::runtime_error(bad);
          return name_list(MYSQL().columns(cfg, db, tb));
        } catch (const std::exception& e) {
          add_log("mysql", "Could not read columns of " + db + "." + tb + ": " + e.what(), "warn");
          return Json::array();
        }
      },
      [this, seq, kept](const Json& res) {
        if (seq != col_seq_) return;
        const QStringList names = names_of(res);
        refill_combo(f_col, names, kept);
        f_skip->set_columns(std::vector<QString>(names.begin(), names.end()));
      });
}

}  // namespace qv
