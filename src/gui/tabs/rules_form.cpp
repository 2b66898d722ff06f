// The rows of the rule form and the two fills that set its menu, shop, HTTP and
// credit fields from a stored rule.
#include <QFont>
#include <QHBoxLayout>

#include "base/context.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "gui/chrome/emoji_dialog.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/hours_editor.hpp"
#include "gui/kit/picture_picker.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/rules_tab.hpp"
#include "records/faq_record.hpp"
#include "records/price.hpp"
#include "rules/mysql_service.hpp"
#include "shop/money.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

QString label(std::string_view key) { return qtr(key) + ":"; }

QLabel* plain_label(std::string_view key) {
  auto* l = new QLabel(label(key));
  l->setTextFormat(Qt::PlainText);
  return l;
}

// An indented box under a tick; hidden until the tick is on.
QWidget* sub_box(QHBoxLayout*& row) {
  auto* box = new QWidget();
  row = new QHBoxLayout(box);
  row->setContentsMargins(22, 0, 0, 0);
  box->setVisible(false);
  return box;
}

}  // namespace

void RulesTab::build_form_top() {
  emoji = QString::fromUtf8("\U0001F4CC");
  b_emoji = new QPushButton(emoji);
  b_emoji->setObjectName("EmojiButton");
  b_emoji->setCursor(Qt::PointingHandCursor);
  QFont ef("Segoe UI Emoji");
  ef.setPointSize(16);
  b_emoji->setFont(ef);
  b_emoji->setFixedSize(56, 40);
  b_emoji->setToolTip(qtr("tip_emoji"));
  QObject::connect(b_emoji, &QPushButton::clicked, this, on_signal([this] { pick_emoji(); }));
  f_pic = new PicturePicker("rule", "rules", 48);
  f_q = new QLineEdit();
  f_kw = new QLineEdit();
  f_kw->setPlaceholderText("samosa, roll, price");
  f_a = new QPlainTextEdit();
  f_a->setMinimumHeight(90);
  f_parent = new QComboBox();
  // Sized by a fixed length, not by measuring every rule's text: a long rule list
  // with emoji would otherwise be laid out glyph by glyph whenever the form is.
  f_parent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  f_parent->setMinimumContentsLength(24);
  f_stay = new WrapCheckBox(qtr("opt_submenu_stay"));
  f_stay->setChecked(true);
  f_order = new WrapCheckBox(qtr("opt_orderable"));
  f_price_on = new WrapCheckBox(qtr("opt_price_on"));
  QHBoxLayout* pr = nullptr;
  f_price_box = sub_box(pr);
  f_cur = new QComboBox();
  for (const auto& c : CURRENCIES)
    f_cur->addItem(qs(std::string(c.label)), qs(std::string(c.code)));
  f_price = new QDoubleSpinBox();
  f_price->setRange(0, PRICE_CAP);
  f_price->setDecimals(2);
  pr->addWidget(plain_label("lbl_currency"));
  pr->addWidget(f_cur);
  pr->addWidget(plain_label("lbl_price"));
  pr->addWidget(f_price, 1);
  f_qty_on = new WrapCheckBox(qtr("opt_qty_ask"));
  QHBoxLayout* qr = nullptr;
  f_qty_box = sub_box(qr);
  f_qty_max = new QSpinBox();
  f_qty_max->setRange(1, 99);
  f_qty_max->setValue(20);
  qr->addWidget(plain_label("lbl_qty_max"));
  qr->addWidget(f_qty_max);
  qr->addStretch(1);
  f_order_hours = new HoursEditor("opt_rule_hours_on");
  QObject::connect(f_price_on, &QCheckBox::toggled, f_price_box, &QWidget::setVisible);
  QObject::connect(f_qty_on, &QCheckBox::toggled, f_qty_box, &QWidget::setVisible);

  form->addRow(label("lbl_icon"), b_emoji);
  form->addRow(label("lbl_picture"), f_pic);
  add_unlabelled_row(form, example("ex_rule_picture"));
  form->addRow(label("lbl_parent"), f_parent);
  add_unlabelled_row(form, f_stay);
  add_unlabelled_row(form, f_order);
  add_unlabelled_row(form, f_price_on);
  add_unlabelled_row(form, f_price_box);
  add_unlabelled_row(form, example("ex_price"));
  add_unlabelled_row(form, f_qty_on);
  add_unlabelled_row(form, f_qty_box);
  add_unlabelled_row(form, example("ex_qty"));
  add_unlabelled_row(form, f_order_hours);
  add_unlabelled_row(form, example("ex_rule_hours"));
  add_unlabelled_row(form, hint(qtr("hint_submenu")));
  add_unlabelled_row(form, example("ex_submenu"));
  form->addRow(label("lbl_question"), f_q);
  form->addRow(label("lbl_keywords"), f_kw);
  form->addRow(label("lbl_answer"), f_a);
}

void RulesTab::build_http_rows() {
  f_url = new QLineEdit();
  f_url->setPlaceholderText("https://api.myshop.com/order-status?id={query}");
  form->addRow(label("lbl_api_url"), f_url);
  f_mode = new QComboBox();
  for (const char* m : {"full", "json", "match"}) f_mode->addItem(qtr(std::string("http_") + m), m);
  QObject::connect(f_mode, &QComboBox::currentIndexChanged, this,
                   on_signal([this] { show_source(); }));
  form->addRow(label("lbl_http_mode"), f_mode);
  f_key = new QLineEdit();
  f_key->setPlaceholderText("data.status");
  form->addRow(label("lbl_json_key"), f_key);
  ex_key = example("ex_json_fields");
  add_unlabelled_row(form, ex_key);
  f_hmatch = new QLineEdit();
  f_hmatch->setPlaceholderText("delivered, success");
  form->addRow(label("lbl_http_match_words"), f_hmatch);
  ex_hmatch = example("ex_http_match");
  add_unlabelled_row(form, ex_hmatch);

  g_headers = new QGroupBox(qtr("grp_http_headers"));
  auto* hf = new QFormLayout(g_headers);
  static const std::pair<std::string_view, const char*> samples[] = {
      {"cookie", "session_id=a1b2c3; token=xyz789"},
      {"user_agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)"},
      {"authorization", "Bearer abc123"},
      {"content_type", "application/json"},
      {"accept", "application/json"},
      {"referer", "https://myshop.com/"},
  };
  for (const auto& h : HTTP_HEADER_FIELDS) {
    auto* e = new QLineEdit();
    for (const auto& [key, sample] : samples)
      if (key == h.key) e->setPlaceholderText(sample);
    auto* l = new QLabel(qs(std::string(h.header)) + ":");
    l->setTextFormat(Qt::PlainText);
    hf->addRow(l, e);
    f_hdr.emplace_back(std::string(h.key), e);
  }
  f_custom = new QPlainTextEdit();
  f_custom->setFixedHeight(64);
  f_custom->setPlaceholderText("X-API-Key: abc123\nOrigin: https://myshop.com");
  hf->addRow(label("lbl_custom_headers"), f_custom);
  add_unlabelled_row(hf, example("ex_custom_headers"));
  add_unlabelled_row(hf, example("ex_http_headers"));
  form->addRow(g_headers);

  f_btype = new QComboBox();
  for (const char* b : {"json", "form", "raw"}) f_btype->addItem(qtr(std::string("body_") + b), b);
  form->addRow(label("lbl_http_body_type"), f_btype);
  f_body = new QPlainTextEdit();
  f_body->setFixedHeight(70);
  f_body->setPlaceholderText("{\"order_id\": \"{query}\"}");
  form->addRow(label("lbl_http_body"), f_body);
  ex_body = example("ex_http_body");
  add_unlabelled_row(form, ex_body);
  b_test = button(
      qtr("btn_test_request"),
      {.slot = guarded([this] { test_request(); }), .icon = "SP_MediaPlay", .kind = "ghost"});
  add_unlabelled_row(form, b_test);
}

void RulesTab::build_mysql_rows() {
  f_db = new QComboBox();
  f_db->setEditable(true);
  b_dbload = button(
      qtr("btn_load"),
      {.slot = guarded([this] { load_databases(); }), .icon = "SP_BrowserReload", .kind = "ghost"});
  auto* dbrow = new QHBoxLayout();
  dbrow->addWidget(f_db, 1);
  dbrow->addWidget(b_dbload);
  f_table = new QComboBox();
  f_table->setEditable(true);
  f_col = new QComboBox();
  f_col->setEditable(true);
  QObject::connect(f_db, &QComboBox::activated, this, on_signal([this] { load_tables(); }));
  QObject::connect(f_table, &QComboBox::activated, this, on_signal([this] { load_columns(); }));
  f_match = new QComboBox();
  f_match->addItem(qtr("match_exact"), "exact");
  f_match->addItem(qtr("match_contains"), "contains");
  f_show = new QLineEdit();
  f_show->setPlaceholderText("status, total, delivery_date");
  f_skip = new ColumnChecklist();
  f_limit = new QSpinBox();
  f_limit->setRange(1, 50);
  f_limit->setValue(5);
  f_counter = new WrapCheckBox(qtr("opt_mysql_counter"));
  f_counter_text = new QLineEdit();
  f_counter_text->setPlaceholderText(qs(trim(DEFAULT_COUNTER_TEXT)));
  ex_counter = example("ex_mysql_counter");

  form->addRow(label("lbl_mysql_db"), dbrow);
  form->addRow(label("lbl_mysql_table"), f_table);
  form->addRow(label("lbl_mysql_column"), f_col);
  form->addRow(label("lbl_mysql_match"), f_match);
  form->addRow(label("lbl_mysql_show"), f_show);
  form->addRow(label("lbl_mysql_skip"), f_skip);
  form->addRow(label("lbl_mysql_limit"), f_limit);
  add_unlabelled_row(form, f_counter);
  form->addRow(label("lbl_mysql_counter_text"), f_counter_text);
  add_unlabelled_row(form, ex_counter);
  db_rows_ = {{nullptr, dbrow}, {f_table}, {f_col},     {f_match},        {f_show},
              {f_skip},         {f_limit}, {f_counter}, {f_counter_text}, {ex_counter}};
}

void RulesTab::build_credit_rows() {
  f_sticky = new WrapCheckBox(qtr("opt_sticky"));
  add_unlabelled_row(form, f_sticky);
  ex_sticky = example("ex_sticky");
  add_unlabelled_row(form, ex_sticky);
  f_credit = new WrapCheckBox(qtr("opt_credit_on"));
  QObject::connect(f_credit, &QCheckBox::toggled, this, on_signal([this] { show_source(); }));
  add_unlabelled_row(form, f_credit);
  g_credit = new QGroupBox();
  auto* cf = new QFormLayout(g_credit);
  f_ccost = new QSpinBox();
  f_ccost->setRange(0, 1000000);
  f_ccost->setValue(1);
  cf->addRow(label("lbl_credit_cost"), f_ccost);
  f_cmatch = new QLineEdit();
  f_cmatch->setPlaceholderText("name");
  cf->addRow(label("lbl_credit_match"), f_cmatch);
  add_unlabelled_row(cf, example("ex_credit_rule"));
  credit_off = hint(qtr("hint_credit_off"));
  add_unlabelled_row(cf, credit_off);
  form->addRow(g_credit);
}

void RulesTab::pick_emoji() {
  EmojiDialog dlg(this);
  if (dlg.exec() && dlg.selected && !dlg.selected->isEmpty()) {
    emoji = *dlg.selected;
    b_emoji->setText(emoji);
  }
}

void RulesTab::fill_parents(const Json& r) {
  const std::string me = rule_field(r, "id");
  // Built as plain values and swapped in whole: one reset instead of an item
  // object and an insert per rule.
  std::vector<ChoiceModel::Choice> choices;
  choices.push_back({qtr("main_menu_choice"), QString()});
  // A short look under the lock: the list needs no copy of the document.
  DB().read([&](const Json& snap) {
    const Json& faqs = member_or_null(snap, "faqs");
    if (!faqs.is_array()) return;
    const RuleLevels levels = rule_levels(faqs, me);
    choices.reserve(faqs.size() + 1);
    std::string text;
    for (std::size_t i = 0; i < faqs.size(); ++i) {
      const std::string& fid = levels.id[i];
      // The rule itself and its sub-rules cannot be its parent.
      if (!me.empty() && (fid == me || levels.under[i])) continue;
      const auto [icon, question] = rule_fields<2>(faqs[i], {"emoji", "question"});
      text.assign(3 * levels.depth[i], ' ');
      text += icon;
      text += ' ';
      text += question;
      choices.push_back({QString::fromStdString(text), qs(fid)});
    }
  });
  auto* items = new ChoiceModel(std::move(choices), f_parent);
  f_parent->blockSignals(true);
  f_parent->setModel(items);  // deletes the combo's previous list
  set_by_data(f_parent, qs(rule_field(r, "parent")));
  f_parent->blockSignals(false);
  const Json& stay = member_or_null(r, "submenu_stay");
  f_stay->setChecked(stay.is_null() || truthy(stay));
  f_order->setChecked(truthy(member_or_null(r, "orderable")));
  f_order_hours->set(r.is_object() ? r : Json::object(), "order_hours");
  const bool price_on = truthy(member_or_null(r, "price_on"));
  f_price_on->setChecked(price_on);
  f_price_box->setVisible(price_on);
  std::string cur = rule_field(r, "currency");
  if (cur.empty()) cur = DB().read([](const Json& d) { return shop_currency(d); });
  set_by_data(f_cur, qs(cur));
  f_price->setValue(price_value(member_or_null(r, "price")));
  const bool qty = truthy(member_or_null(r, "qty_ask"));
  f_qty_on->setChecked(qty);
  f_qty_box->setVisible(qty);
  const auto qmax = stored_int(member_or_null(r, "qty_max"));
  f_qty_max->setValue(qmax == 0 ? 20 : static_cast<int>(std::clamp<std::int64_t>(qmax, 1, 99)));
}

void RulesTab::fill_http(const Json& r) {
  std::string m = rule_field(r, "http_mode");
  if (m.empty()) m = rule_field(r, "json_key").empty() ? "full" : "json";
  set_by_data(f_mode, qs(m));
  f_hmatch->setText(qs(rule_field(r, "http_match")));
  const Json& headers = member_or_null(r, "http_headers");
  for (const auto& [key, edit] : f_hdr) edit->setText(qs(rule_field(headers, key)));
  f_custom->setPlainText(qs(rule_field(r, "http_custom_headers")));
  f_body->setPlainText(qs(rule_field(r, "http_body")));
  std::string bt = rule_field(r, "http_body_type");
  set_by_data(f_btype, qs(bt.empty() ? "json" : bt));
  f_credit->setChecked(truthy(member_or_null(r, "credit_on")));
  const Json& cost = member_or_null(r, "credit_cost");
  const auto n = whole_number(cost);
  f_ccost->setValue(n ? static_cast<int>(std::clamp<std::int64_t>(*n, 0, 1000000)) : 1);
  f_cmatch->setText(qs(rule_field(r, "credit_match")));
}

}  // namespace qv
