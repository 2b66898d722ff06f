#pragma once
// The editor of one opening-hours group: whether the hours apply, the open days,
// From and To, and the zone they count in. Loaded with set() and read with
// values() under the owner's key prefix.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimeEdit>
#include <QWidget>
#include <array>
#include <string_view>

#include "base/json.hpp"

namespace qv {

class HoursEditor : public QWidget {
 public:
  explicit HoursEditor(std::string_view label_key, QWidget* parent = nullptr);

  // Shows the group `prefix` of `src` (null or empty: the defaults). The status
  // line follows only for a settings map, which always holds `wa_hours_on`.
  void set(const Json& src, std::string_view prefix);
  // The group as stored: <prefix>_on (a flag), _from, _to ("HH:mm"), _days, _tz.
  Json values(std::string_view prefix) const;

  QCheckBox* on;
  QWidget* body;
  std::array<QCheckBox*, 7> days;  // Monday first
  QTimeEdit* t_from;
  QTimeEdit* t_to;
  QComboBox* tz;
  QLabel* status;
};

}  // namespace qv
