// The Settings sub-pages for the bot texts, the assistant and voice, orders, a
// temporary closure and the MySQL connection, with their own actions.
#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <chrono>

#include "accounts/account_manager.hpp"
#include "base/context.hpp"
#include "base/timezones.hpp"
#include "base/unicode.hpp"
#include "bot/answers/ai_routing.hpp"
#include "bot/answers/gemini_client.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/settings_parts.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/window/main_window.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "rules/mysql_service.hpp"
#include "shop/closure.hpp"
#include "shop/complaints.hpp"
#include "shop/money.hpp"
#include "store/database.hpp"
#include "text/offline_assistant.hpp"
#include "text/strings.hpp"

namespace qv {

using namespace settings_parts;

namespace {

QString qsv(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Several widgets in one form row.
QWidget* row_of(std::initializer_list<QWidget*> widgets, bool stretch = true) {
  auto* w = new QWidget();
  w->setObjectName("Transparent");
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  for (auto* x : widgets) h->addWidget(x);
  if (stretch) h->addStretch(1);
  return w;
}

QDateTimeEdit* date_time_edit() {
  auto* e = new QDateTimeEdit();
  e->setCalendarPopup(true);
  e->setDisplayFormat("dd/MM/yyyy h:mm AP");
  return e;
}

QDateTime to_qdatetime(const LocalDateTime& t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{floor<minutes>(t - day)};
  return {QDate(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))),
          QTime(static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()))};
}

QDateTime this_minute() {
  QDateTime now = QDateTime::currentDateTime();
  now.setTime(QTime(now.time().hour(), now.time().minute()));
  return now;
}

}  // namespace

void SettingsTab::work(std::function<Json()> fn, std::function<void(const Json&)> done) {
  // A result that arrives once another number is shown belongs to no page here.
  const std::string id = ACCOUNTS().selected().id();
  QPointer<SettingsTab> self(this);
  win->background(std::move(fn), [self, id, done = std::move(done)](const Json& r) {
    if (self && ACCOUNTS().selected().id() == id) done(r);
  });
}

// ---- Bot messages ---------------------------------------------------------------------------

void SettingsTab::build_messages_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QHBoxLayout(page);
  dlg_list = new QListWidget();
  dlg_list->setMaximumWidth(240);
  wrap_list_entries(dlg_list);
  for (auto key : DIALOG_KEYS) {
    auto* item = new QListWidgetItem(qtr("dlg_" + std::string(key)));
    item->setData(ROLE_DATA, qsv(key));
    dlg_list->addItem(item);
  }
  lay->addWidget(dlg_list);
  auto* right = new QVBoxLayout();
  dlg_title = bold("", 1);
  dlg_desc = hint("");
  dlg_tags = new QLabel();
  dlg_tags->setTextFormat(Qt::PlainText);
  dlg_tags->hide();
  dlg_edit = new QPlainTextEdit();
  right->addWidget(dlg_title);
  right->addWidget(dlg_desc);
  right->addWidget(dlg_tags);
  right->addWidget(dlg_edit, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(
      button(qtr("btn_default_text"),
             {.slot = [this] { use_default(); }, .icon = "SP_DialogResetButton", .kind = "ghost"}));
  buttons->addStretch(1);
  right->addLayout(buttons);
  right->addWidget(hint(qtr("hint_messages_lang")));
  right->addWidget(example("ex_messages"));
  lay->addLayout(right, 1);
  connect(dlg_list, &QListWidget::currentItemChanged, this,
          guarded([this](QListWidgetItem* cur, QListWidgetItem* prev) { switch_dialog(cur, prev); },
                  "ui"));
  tabs->addTab(page, qtr("set_messages"), "SP_FileDialogDetailedView");
}

void SettingsTab::switch_dialog(QListWidgetItem* cur, QListWidgetItem* /*prev*/) {
  if (!dlg_current.empty()) dlg_values[dlg_current] = dlg_edit->toPlainText().toStdString();
  if (!cur) return;
  dlg_current = cur->data(ROLE_DATA).toString().toStdString();
  dlg_title->setText(qtr("dlg_" + dlg_current));
  dlg_desc->setText(qtr("dsc_" + dlg_current));
  const std::string_view tags = dialog_tags(dlg_current);
  dlg_tags->setText(tags.empty() ? QString() : qs(qv::tr("lbl_tags", {{"t", std::string(tags)}})));
  dlg_tags->setVisible(!tags.empty());
  dlg_edit->setPlainText(qs(text_or_empty(member_or_null(dlg_values, dlg_current))));
}

void SettingsTab::use_default() {
  if (dlg_current.empty()) return;
  dlg_edit->setPlainText(qs(text_or_empty(member_or_null(DEFAULT_SETTINGS, dlg_current))));
}

// ---- Assistant & voice ----------------------------------------------------------------------

void SettingsTab::build_ai_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* ai = group(lay, "grp_ai");
  a_on = new QCheckBox(qtr("opt_ai_enabled"));
  ai->addRow(a_on);
  ai->addRow(example("ex_ai_enabled"));
  a_engine = new QComboBox();
  a_engine->addItem(qtr("ai_builtin"), "builtin");
  a_engine->addItem(qtr("ai_gemini"), "gemini");
  ai->addRow(form_label("lbl_ai_engine"), a_engine);
  ai->addRow("", hint(qtr("hint_ai_engine")));
  a_key = new QLineEdit();
  a_key->setEchoMode(QLineEdit::Password);
  a_key_state = hint("");
  a_key_clear = new QCheckBox(qtr("opt_remove_saved"));
  ai->addRow(form_label("lbl_gemini_key"), a_key);
  ai->addRow("", a_key_state);
  ai->addRow("", a_key_clear);
  ai->addRow("", example("ex_gemini"));
  a_model = new QComboBox();
  a_model->setEditable(true);
  a_model->setMinimumWidth(220);
  btn_load_models = button(qtr("btn_load"), {.slot = [this] { load_models(); }, .kind = "ghost"});
  ai->addRow(form_label("lbl_gemini_model"), row_of({a_model, btn_load_models}));

  auto* voice = group(lay, "grp_voice");
  v_on = new QCheckBox(qtr("opt_voice_enabled"));
  voice->addRow(v_on);
  voice->addRow(example("ex_voice"));
  v_engine = new QComboBox();
  v_engine->addItem(qtr("voice_offline"), "offline");
  v_engine->addItem(qtr("voice_gemini"), "gemini");
  voice->addRow(form_label("lbl_voice_engine"), v_engine);
  v_model = new QComboBox();
  for (const char* size : {"base", "small", "medium"})
    v_model->addItem(qtr(std::string("vm_") + size), size);
  voice->addRow(form_label("lbl_voice_model"), v_model);
  voice->addRow("", hint(qtr("hint_voice_model")));
  v_lang = new QComboBox();
  for (const char* code : {"ur", "auto", "hi", "en"})
    v_lang->addItem(qtr(std::string("vl_") + code), code);
  voice->addRow(form_label("lbl_voice_language"), v_lang);
  voice->addRow("", example("ex_voice_language"));
  v_menu_max = spin(3, 120, "unit_sec");
  v_comp_max = spin(5, 300, "unit_sec");
  voice->addRow(form_label("lbl_voice_menu_max"), v_menu_max);
  voice->addRow(form_label("lbl_voice_complaint_max"), v_comp_max);
  voice->addRow("", example("ex_voice_limits"));

  auto* test = group(lay, "grp_ai_test");
  test->addRow(hint(qtr("hint_ai_test")));
  t_in = new QLineEdit();
  t_in->setPlaceholderText(qtr("ex_ai_test"));
  test->addRow(row_of(
      {t_in, button(qtr("btn_try"), {.slot = [this] { ai_test(); }, .kind = "ghost"})}, false));
  t_out = new QLabel();
  t_out->setTextFormat(Qt::PlainText);
  t_out->setWordWrap(true);
  test->addRow(t_out);
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_ai"), "SP_MessageBoxQuestion");
}

void SettingsTab::ai_test() {
  const std::string text = cut_chars(t_in->text().toStdString(), 500);
  const std::string engine = a_engine->currentData().toString().toStdString();
  const std::string model = trim(a_model->currentText().toStdString());
  const std::string typed_key = trim(a_key->text().toStdString());
  tone_label(t_out, qtr("lbl_checking"), "wait");
  work(
      [=] {
        Json snap = DB().snapshot();
        if (engine == "builtin") {
          AiDecision d =
              OFFLINE_AI().decide(text, member_or_null(snap, "faqs"), complaints_enabled(snap));
          return Json{{"status", "ok"}, {"message", ai_verdict(snap, d)}};
        }
        // The page's choices, not yet saved, over the stored rules; the typed
        // key lives only in this copy.
        if (!snap["settings"].is_object()) snap["settings"] = Json::object();
        Json& s = snap["settings"];
        s["ai_engine"] = engine;
        if (!model.empty()) s["gemini_model"] = model;
        if (!typed_key.empty()) s["gemini_key"] = typed_key;
        return Json{{"status", "ok"}, {"message", ai_verdict(snap, ai_decide(snap, text))}};
      },
      [this](const Json& r) {
        tone_label(t_out, qs(text_or_empty(member_or_null(r, "message"))),
                   text_is(member_or_null(r, "status"), "ok") ? "ok" : "bad");
      });
}

void SettingsTab::load_models() {
  const std::string typed = trim(a_key->text().toStdString());
  btn_load_models->setEnabled(false);
  work(
      [typed] {
        std::string key = typed;
        // The stored key is revealed only for this one request.
        if (key.empty())
          key = reveal_secret(DB().read([](const Json& d) { return setting(d, "gemini_key"); }));
        try {
          Json names = Json::array();
          for (const auto& m : GEMINI().list_models(key)) names.push_back(m);
          return Json{{"status", "ok"}, {"models", names}};
        } catch (const std::exception& e) {
          return Json{{"status", "error"}, {"message", e.what()}};
        }
      },
      [this](const Json& r) {
        btn_load_models->setEnabled(true);
        if (!text_is(member_or_null(r, "status"), "ok")) {
          win->notify(qv::tr("m_gemini_fail", {{"e", text_or_empty(member_or_null(r, "message"))}}),
                      true);
          return;
        }
        const QString keep = a_model->currentText();
        a_model->clear();
        const Json& models = member_or_null(r, "models");
        for (const auto& m : models) a_model->addItem(qs(text_or_empty(m)));
        a_model->setEditText(keep);
        win->notify(qv::tr("m_models_loaded", {{"n", static_cast<std::int64_t>(models.size())}}));
      });
}

// ---- Orders ---------------------------------------------------------------------------------

void SettingsTab::build_orders_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* f = group(lay, "grp_orders");
  or_on = new QCheckBox(qtr("opt_orders_enabled"));
  f->addRow(or_on);
  f->addRow(example("ex_orders_enabled"));
  or_cur = new QLabel();
  or_cur->setTextFormat(Qt::PlainText);
  f->addRow(form_label("lbl_currency"), or_cur);
  or_dlv = new QDoubleSpinBox();
  or_dlv->setRange(0, 1000000000);
  or_dlv->setDecimals(2);
  f->addRow(form_label("lbl_delivery_charge"), or_dlv);
  f->addRow("", example("ex_delivery_charge"));
  or_ask_dlv = new QCheckBox(qtr("opt_order_ask_delivery"));
  f->addRow(or_ask_dlv);
  f->addRow(example("ex_order_ask_delivery"));
  auto* hours = group(lay, "grp_order_hours");
  order_hours = new HoursEditor("opt_order_hours_on");
  hours->addRow(order_hours);
  hours->addRow(example("ex_order_hours"));
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("tab_orders"), "SP_DialogApplyButton");
}

// ---- Temporary closure ----------------------------------------------------------------------

void SettingsTab::build_closure_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* f = group(lay, "set_closure");
  cl_on = new QCheckBox(qtr("opt_closure_on"));
  f->addRow(cl_on);
  f->addRow(hint(qtr("hint_closure")));
  cl_state = new QLabel();
  cl_state->setTextFormat(Qt::PlainText);
  cl_state->setWordWrap(true);
  f->addRow(cl_state);
  cl_wa = new QCheckBox(qtr("opt_closure_wa"));
  cl_web = new QCheckBox(qtr("opt_closure_web"));
  f->addRow(cl_wa);
  f->addRow(cl_web);
  cl_from_on = new QCheckBox();
  cl_from = date_time_edit();
  cl_to_on = new QCheckBox();
  cl_to = date_time_edit();
  f->addRow(form_label("lbl_closure_from"), row_of({cl_from_on, cl_from}));
  f->addRow(form_label("lbl_closure_to"), row_of({cl_to_on, cl_to}));
  cl_tz = new QComboBox();
  cl_tz->addItem(qtr("tz_business"), QString(""));
  for (const auto& z : TIME_ZONES)
    cl_tz->addItem(z.code == "auto" ? qtr("tz_auto") : qsv(z.label), qsv(z.code));
  f->addRow(form_label("lbl_hours_tz"), cl_tz);
  cl_msg = new QPlainTextEdit();
  cl_msg->setFixedHeight(cl_msg->fontMetrics().lineSpacing() * 4 + 14);
  f->addRow(form_label("lbl_closure_msg"), cl_msg);
  f->addRow("", hint(qtr("hint_closure_tags")));
  f->addRow("", example("ex_closure"));
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_closure"), "SP_MessageBoxWarning");
}

void SettingsTab::refresh_closure(const Json& snap) {
  const ClosureInfo info = closure_info(snap);
  cl_on->setChecked(truthy(setting(snap, "closure_on")));
  const QString line = qs(qv::tr("closure_state_" + info.state, {{"t", closure_from_text(info)}}));
  if (info.state == "active") {
    tone_label(cl_state, line, "bad");
  } else {
    cl_state->setStyleSheet("");
    cl_state->setText(line);
  }
  cl_wa->setChecked(truthy(setting(snap, "closure_wa")));
  cl_web->setChecked(truthy(setting(snap, "closure_web")));
  cl_from_on->setChecked(info.from.has_value());
  cl_from->setDateTime(info.from ? to_qdatetime(*info.from) : this_minute());
  cl_to_on->setChecked(info.to.has_value());
  cl_to->setDateTime(info.to ? to_qdatetime(*info.to) : this_minute());
  select_data(cl_tz, qs(info.tz));
  cl_msg->setPlainText(qs(text_or_empty(setting(snap, "closure_msg"))));
}

Json SettingsTab::closure_values() const {
  auto when = [](const QCheckBox* on, const QDateTimeEdit* at) {
    return on->isChecked() ? at->dateTime().toString("yyyy-MM-dd'T'HH:mm").toStdString()
                           : std::string();
  };
  return Json{{"closure_on", cl_on->isChecked()},
              {"closure_wa", cl_wa->isChecked()},
              {"closure_web", cl_web->isChecked()},
              {"closure_from", when(cl_from_on, cl_from)},
              {"closure_to", when(cl_to_on, cl_to)},
              {"closure_tz", cl_tz->currentData().toString().toStdString()},
              {"closure_msg", cl_msg->toPlainText().toStdString()}};
}

// ---- Database (MySQL) -----------------------------------------------------------------------

void SettingsTab::build_database_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* f = group(lay, "grp_mysql");
  m_detect = new QLabel();
  m_detect->setTextFormat(Qt::PlainText);
  m_detect->setWordWrap(true);
  // The finding wraps on its own row: beside the button, in a row of its own
  // box, its height for the width it gets is not asked and a long Urdu finding
  // is cut.
  f->addRow(form_label("lbl_mysql_server"), m_detect);
  f->addRow(
      "",
      row_of({button(qtr("btn_check"), {.slot = [this] { detect_mysql(); }, .kind = "ghost"})}));
  m_on = new QCheckBox(qtr("opt_mysql_enabled"));
  f->addRow(m_on);
  m_host = new QLineEdit();
  m_port = spin(1, 65535);
  m_user = new QLineEdit();
  m_pass = new QLineEdit();
  m_pass->setEchoMode(QLineEdit::Password);
  m_pass_state = hint("");
  m_pass_clear = new QCheckBox(qtr("opt_remove_saved"));
  f->addRow(form_label("lbl_mysql_host"), m_host);
  f->addRow(form_label("lbl_mysql_port"), m_port);
  f->addRow(form_label("lbl_mysql_user"), m_user);
  f->addRow(form_label("lbl_mysql_pass"), m_pass);
  f->addRow("", m_pass_state);
  f->addRow("", m_pass_clear);
  f->addRow("", hint(qtr("hint_mysql_save_first")));
  f->addRow("", button(qtr("btn_test_connection"), {.slot = [this] { test_mysql(); }}));
  m_result = new QLabel();
  m_result->setTextFormat(Qt::PlainText);
  m_result->setWordWrap(true);
  m_dbs = new QLabel();
  m_dbs->setTextFormat(Qt::PlainText);
  m_dbs->setWordWrap(true);
  f->addRow("", m_result);
  f->addRow("", m_dbs);
  f->addRow("", example("ex_mysql"));
  f->addRow("", hint(qtr("hint_mysql_rules")));
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_database"), "SP_DriveHDIcon");
}

void SettingsTab::detect_mysql() {
  tone_label(m_detect, qtr("lbl_checking"), "wait");
  work(
      [] {
        auto [running, text] = server_check_text(MySQLService::detect_server());
        return Json{{"running", running}, {"text", text}};
      },
      [this](const Json& r) {
        const bool running = truthy(member_or_null(r, "running"));
        // A failed check (an error result) has no text of its own: not found.
        const std::string text = text_or_empty(member_or_null(r, "text"));
        tone_label(m_detect, qs(text.empty() ? qv::tr("mysql_not_found") : text),
                   running ? "ok" : "bad");
      });
}

void SettingsTab::test_mysql() {
  MySqlConfig cfg;
  cfg.host = m_host->text().toStdString();
  cfg.port = m_port->value();
  cfg.user = m_user->text().toStdString();
  cfg.password = m_pass->text().toStdString();  // as typed: blanks count
  tone_label(m_result, qtr("lbl_checking"), "wait");
  m_dbs->clear();
  work(
      [cfg]() mutable {
        // The stored password is revealed only inside this call.
        if (cfg.password.empty())
          cfg.password =
              reveal_secret(DB().read([](const Json& d) { return setting(d, "mysql_password"); }));
        MySqlTestOutcome r = test_connection(cfg);
        Json dbs = Json::array();
        for (const auto& n : r.databases) dbs.push_back(n);
        return Json{{"status", r.ok ? "ok" : "error"}, {"message", r.message}, {"databases", dbs}};
      },
      [this](const Json& r) {
        const bool ok = text_is(member_or_null(r, "status"), "ok");
        tone_label(m_result, qs(text_or_empty(member_or_null(r, "message"))), ok ? "ok" : "bad");
        QStringList names;
        const Json& dbs = member_or_null(r, "databases");
        if (dbs.is_array())
          for (const auto& n : dbs) names << qs(text_or_empty(n));
        m_dbs->setText(names.join(", "));
      });
}

}  // namespace qv
