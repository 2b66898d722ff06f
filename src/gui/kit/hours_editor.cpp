/*
 * Edits one group of opening hours: a check box that shows or hides the rest, seven day boxes, two
 * times and a zone. set() cleans the given map and loads the widgets from it; values() reads the
 * widgets back under a prefix. Both use the same forms, days as digits and times as 24-hour text,
 * so a group comes back in the shape it was loaded from. Nothing is saved here.
 */
#include "gui/kit/hours_editor.hpp"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "base/timezones.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "records/hours_group.hpp"
#include "shop/hours.hpp"

namespace qv {

namespace {

// hours_clean always gives "HH:MM".
QTime time_of(const std::string& hm) {
  // "09:30" gives substr(0, 2) = "09" and substr(3) = "30", so 9 and 30. std::stoi throws on text
  // without a number, so only cleaned values belong here.
  return QTime(std::stoi(hm.substr(0, 2)), std::stoi(hm.substr(3)));
}

}  // namespace

HoursEditor::HoursEditor(std::string_view label_key, QWidget* parent) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  on = new WrapCheckBox(qtr(label_key));
  body = new QWidget();
  auto* form = new QFormLayout(body);
  form->setContentsMargins(22, 0, 0, 0);

  auto* day_row = new QWidget();
  auto* day_lay = new QHBoxLayout(day_row);
  day_lay->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 7; ++i) {
    days[i] = new QCheckBox(qtr("day_" + std::to_string(i)));
    day_lay->addWidget(days[i]);
  }
  day_lay->addStretch(1);
  form->addRow(form_label("lbl_hours_days"), day_row);

  t_from = new QTimeEdit();
  t_to = new QTimeEdit();
  t_from->setDisplayFormat("h:mm AP");
  t_to->setDisplayFormat("h:mm AP");
  form->addRow(form_label("lbl_hours_from"), t_from);
  form->addRow(form_label("lbl_hours_to"), t_to);

  tz = new QComboBox();
  // The business zone has an empty code and stays first: set() falls back to index 0 when it
  // cannot find a code.
  tz->addItem(qtr("tz_business"), QString());
  for (const auto& z : TIME_ZONES) {
    const QString code = QString::fromUtf8(z.code.data(), static_cast<int>(z.code.size()));
    tz->addItem(z.code == "auto"
                    ? qtr("tz_auto")
                    : QString::fromUtf8(z.label.data(), static_cast<int>(z.label.size())),
                code);
  }
  form->addRow(form_label("lbl_hours_tz"), tz);
  form->addRow("", hint(qtr("hint_hours_overnight")));

  status = hint("");
  lay->addWidget(on);
  lay->addWidget(body);
  lay->addWidget(status);
  status->hide();
  connect(on, &QCheckBox::toggled, body, &QWidget::setVisible);
  body->hide();
}

void HoursEditor::set(const Json& src, std::string_view prefix) {
  const HoursGroup h = hours_clean(src, prefix);
  on->setChecked(h.on);
  body->setVisible(h.on);  // toggled does not fire when the state is unchanged
  // Each day is its index as a digit: "04" ticks Monday and Friday.
  for (int i = 0; i < 7; ++i)
    days[i]->setChecked(h.days.find(static_cast<char>('0' + i)) != std::string::npos);
  t_from->setTime(time_of(h.from));
  t_to->setTime(time_of(h.to));
  const int idx = tz->findData(QString::fromStdString(h.tz));
  tz->setCurrentIndex(idx < 0 ? 0 : idx);
  const bool kind = std::find(HOURS_KINDS.begin(), HOURS_KINDS.end(), prefix) != HOURS_KINDS.end();
  if (kind && src.is_object() && src.contains("wa_hours_on")) {
    // The text comes from the loaded group, so it does not follow edits made afterwards.
    status->setText(QString::fromStdString(hours_status(h)));
    status->show();
  }
}

Json HoursEditor::values(std::string_view prefix) const {
  const std::string p(prefix);
  std::string day_text;
  // Going up from 0 keeps the digits sorted and without repeats, whatever the order of the clicks.
  for (int i = 0; i < 7; ++i)
    if (days[i]->isChecked()) day_text += static_cast<char>('0' + i);
  const QVariant zone = tz->currentData();
  Json out = Json::object();
  out[p + "_on"] = on->isChecked();
  // Shown with AM and PM but stored in 24 hours: 6:30 PM becomes "18:30".
  out[p + "_from"] = t_from->time().toString("HH:mm").toStdString();
  out[p + "_to"] = t_to->time().toString("HH:mm").toStdString();
  out[p + "_days"] = day_text;
  out[p + "_tz"] = zone.isValid() ? zone.toString().toStdString() : std::string();
  return out;
}

}  // namespace qv
