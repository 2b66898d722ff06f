// The General and Name & logo pages of the Settings tab: building, loading and
// the keys they put into the settings form.
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <string>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/timezones.hpp"
#include "base/values.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/window/main_window.hpp"
#include "records/price.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "records/themes.hpp"
#include "rules/topics.hpp"
#include "shop/money.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

QString qsv(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QSpinBox* seconds_box(int lo, int hi, bool unit = true) {
  auto* b = new QSpinBox();
  b->setRange(lo, hi);
  if (unit) b->setSuffix(" " + qtr("unit_sec"));
  return b;
}

// A row of widgets drawn without a frame of its own.
QHBoxLayout* bare_row(QWidget*& row) {
  row = new QWidget();
  row->setObjectName("Transparent");
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  return l;
}

void select_data(QComboBox* box, const QString& data) {
  const int i = box->findData(data);
  box->setCurrentIndex(i < 0 ? 0 : i);
}

constexpr std::string_view TOGGLE_KEYS[] = {
    "bot_enabled",         "otp_enabled",      "mark_as_read", "auto_start_bot",
    "auto_restart_engine", "minimize_to_tray", "start_with_os"};

// The shop's country as the box should start. An empty or unknown stored
// country with a known order currency starts on a country of that currency,
// so a save made for another reason never changes the shop's prices.
std::string country_to_show(const Json& snap) {
  const std::string stored =
      text_or_empty(member_or_null(member_or_null(snap, "settings"), "shop_country"));
  if (!country_currency(stored).empty()) return stored;
  const std::string cur =
      text_or_empty(member_or_null(member_or_null(snap, "settings"), "order_currency"));
  if (is_currency_code(cur))
    for (const auto& c : COUNTRIES)
      if (c.currency == cur) return std::string(c.code);
  return shop_country(snap);
}

}  // namespace

void SettingsTab::build_general_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* col = new QVBoxLayout(page);
  auto* grp = new QGroupBox(qtr("grp_general"));
  auto* f = new QFormLayout(grp);

  lang = new QComboBox();
  for (const auto& l : LANGS) lang->addItem(qsv(l.label), qsv(l.code));
  theme = new QComboBox();
  for (auto key : THEME_ORDER)
    if (const ThemePalette* t = find_theme(key)) theme->addItem(qsv(t->name), qsv(key));
  s_delay = seconds_box(0, 60);
  s_spam = seconds_box(0, 600);
  s_menu = new QLineEdit();
  tz = new QComboBox();
  for (const auto& z : TIME_ZONES)
    tz->addItem(z.code == "auto" ? qtr("tz_auto") : qsv(z.label), qsv(z.code));
  f->addRow(form_label("lbl_language"), lang);
  f->addRow(form_label("lbl_theme"), theme);
  f->addRow(form_label("lbl_time_zone"), tz);
  // The date of the page's building, in the business zone; it stays as built.
  f->addRow("", example("ex_time_zone", {TrArg("t", fmt_datetime())}));

  s_country = new QComboBox();
  for (const auto& c : COUNTRIES)
    s_country->addItem(qsv(c.name) + " (" + qsv(c.currency) + ")", qsv(c.code));
  f->addRow(form_label("lbl_shop_country"), s_country);
  f->addRow("", hint(qtr("hint_shop_country")));

  QWidget* topic_row = nullptr;
  auto* tl = bare_row(topic_row);
  s_topic = new QLabel();
  s_topic->setTextFormat(Qt::PlainText);
  // Topic names are long in some languages: they wrap beside the button.
  s_topic->setWordWrap(true);
  tl->addWidget(s_topic, 1);
  // The chooser changes the topic itself and rebuilds the window when it does.
  b_topic = button(qtr("btn_topic_choose"), {.slot = [this] { choose_topic(win); }});
  tl->addWidget(b_topic);
  f->addRow(form_label("lbl_topic"), topic_row);
  f->addRow("", hint(qtr("hint_topic")));
  f->addRow("", example("ex_topic"));

  f->addRow(form_label("lbl_delay"), s_delay);
  f->addRow("", hint(qtr("hint_delay")));
  f->addRow("", example("ex_delay"));
  f->addRow(form_label("lbl_spam"), s_spam);
  f->addRow("", hint(qtr("hint_spam")));
  f->addRow("", example("ex_spam"));

  s_seen_mode = new QComboBox();
  for (const char* m : {"off", "fixed", "random"})
    s_seen_mode->addItem(qtr(std::string("seen_mode_") + m), QString(m));
  s_seen_fixed = seconds_box(1, 60);
  s_seen_min = seconds_box(1, 60, false);
  s_seen_max = seconds_box(1, 60);
  QWidget* range_row = nullptr;
  auto* rl = bare_row(range_row);
  rl->addWidget(s_seen_min);
  rl->addWidget(new QLabel(qtr("lbl_seen_to")));
  rl->addWidget(s_seen_max);
  rl->addStretch(1);
  f->addRow(form_label("lbl_seen_delay"), s_seen_mode);
  f->addRow(form_label("lbl_seen_fixed"), s_seen_fixed);
  f->addRow(form_label("lbl_seen_random"), range_row);
  f->addRow("", hint(qtr("hint_seen_delay")));
  f->addRow("", example("ex_seen_delay"));
  enable_seen_delays = [this](int) {
    const QString m = s_seen_mode->currentData().toString();
    s_seen_fixed->setEnabled(m == "fixed");
    s_seen_min->setEnabled(m == "random");
    s_seen_max->setEnabled(m == "random");
  };
  connect(s_seen_mode, &QComboBox::currentIndexChanged, this, guarded(enable_seen_delays, "ui"));
  f->addRow(form_label("lbl_menu_words"), s_menu);
  f->addRow("", example("ex_menu_words"));
  col->addWidget(grp);

  auto* behaviour = new QGroupBox(qtr("grp_behaviour"));
  auto* bl = new QVBoxLayout(behaviour);
  toggles.clear();
  for (std::string_view key : TOGGLE_KEYS) {
    auto* box = new QCheckBox(qtr("opt_" + std::string(key)));
    box->setToolTip(qtr("tip_" + std::string(key)));
    bl->addWidget(box);
    toggles.emplace_back(std::string(key), box);
  }
  col->addWidget(behaviour);

  auto* timing = new QGroupBox(qtr("grp_bot_hours"));
  auto* hl = new QVBoxLayout(timing);
  wa_hours = new HoursEditor("opt_wa_hours_on");
  web_hours = new HoursEditor("opt_web_hours_on");
  hl->addWidget(wa_hours);
  hl->addWidget(web_hours);
  hl->addWidget(example("ex_bot_hours"));
  col->addWidget(timing);
  col->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_general"), "SP_ComputerIcon");
}

void SettingsTab::refresh_general(const Json& snap) {
  const Json& s = member_or_null(snap, "settings");
  select_data(lang, QString::fromStdString(current_lang()));
  select_data(theme, QString::fromStdString(text_or_empty(member_or_null(CUR(), "key"))));
  s_delay->setValue(static_cast<int>(clamp_int(member_or_null(snap, "delay_seconds"), 0, 0, 60)));
  select_data(s_seen_mode, QString::fromStdString(text_or_empty(setting(snap, "seen_delay_mode"))));
  s_seen_fixed->setValue(static_cast<int>(clamp_int(setting(snap, "seen_delay_fixed"), 5, 1, 60)));
  s_seen_min->setValue(static_cast<int>(clamp_int(setting(snap, "seen_delay_min"), 1, 1, 60)));
  s_seen_max->setValue(static_cast<int>(clamp_int(setting(snap, "seen_delay_max"), 5, 1, 60)));
  enable_seen_delays(0);  // the signal does not fire when the mode was already current
  s_spam->setValue(static_cast<int>(clamp_int(member_or_null(snap, "spam_delay"), 0, 0, 600)));
  s_menu->setText(QString::fromStdString(text_or_empty(member_or_null(s, "menu_keywords"))));
  for (auto& [key, box] : toggles) box->setChecked(truthy(setting(snap, key)));
  std::string zone = text_or_empty(setting(snap, "time_zone"));
  select_data(tz, QString::fromStdString(zone.empty() ? "auto" : zone));
  select_data(s_country, QString::fromStdString(country_to_show(snap)));

  const std::string tk = current_topic(snap);
  QString topic = qtr("topic_none");
  if (!tk.empty()) {
    const std::string label = topic_label(find_topic(tk));
    topic = label.empty() ? qtr("topic_own") : QString::fromStdString(label);
  }
  s_topic->setText(topic);
  s_topic->setStyleSheet(tk.empty() ? "" : "font-weight: bold;");

  // Keys missing from the stored settings keep their defaults.
  Json hsrc = DEFAULT_SETTINGS;
  if (s.is_object())
    for (const auto& [k, v] : s.items()) hsrc[k] = v;
  wa_hours->set(hsrc, "wa_hours");
  web_hours->set(hsrc, "web_hours");
}

void SettingsTab::build_identity_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* col = new QVBoxLayout(page);
  auto* grp = new QGroupBox(qtr("grp_identity"));
  auto* f = new QFormLayout(grp);
  i_name = new QLineEdit();
  i_name->setMaxLength(60);
  i_name->setPlaceholderText(qtr("ph_bot_name"));
  f->addRow(form_label("lbl_bot_name"), i_name);
  f->addRow("", hint(qtr("hint_identity_style")));
  f->addRow("", example("ex_bot_name"));
  i_logo = new PicturePicker("logo", "settings", 64);
  f->addRow(form_label("lbl_logo"), i_logo);
  f->addRow("", example("ex_logo"));
  i_menu_logo = new QCheckBox(qtr("opt_menu_with_logo"));
  f->addRow(i_menu_logo);
  f->addRow(example("ex_menu_with_logo"));
  i_menu_poll = new QCheckBox(qtr("opt_menu_poll"));
  f->addRow(i_menu_poll);
  f->addRow(hint(qtr("hint_menu_poll")));
  f->addRow(example("ex_menu_poll"));
  col->addWidget(grp);
  col->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_identity"), "SP_FileDialogInfoView");
}

void SettingsTab::refresh_identity(const Json& snap) {
  const Json& s = member_or_null(snap, "settings");
  i_name->setText(QString::fromStdString(text_or_empty(member_or_null(s, "bot_name"))));
  i_logo->set_name(text_or_empty(member_or_null(s, "bot_logo")));
  i_menu_logo->setChecked(truthy(setting(snap, "menu_with_logo")));
  i_menu_poll->setChecked(truthy(setting(snap, "menu_poll")));
}

Json SettingsTab::toggle_values() const {
  Json out = Json::object();
  for (const auto& [key, box] : toggles) out[key] = box->isChecked();
  return out;
}

}  // namespace qv
