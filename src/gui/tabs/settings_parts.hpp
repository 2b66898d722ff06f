#pragma once
// Form pieces and loose-value readers the Settings sub-pages share.
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>
#include <cstdint>

#include "base/json.hpp"
#include "base/values.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"

namespace qv::settings_parts {

// A titled group added to `lay`; its form takes the rows.
inline QFormLayout* group(QVBoxLayout* lay, const char* title_key) {
  auto* grp = new QGroupBox(qtr(title_key));
  auto* f = new QFormLayout(grp);
  lay->addWidget(grp);
  return f;
}

inline QSpinBox* spin(int lo, int hi, const char* unit = nullptr) {
  auto* b = new QSpinBox();
  b->setRange(lo, hi);
  if (unit) b->setSuffix(" " + qtr(unit));
  return b;
}

// A stored text; a number shows as its digits, any other kind as `def`.
inline QString stored_text(const Json& s, const char* key, const char* def = "") {
  const Json& v = member_or_null(s, key);
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number_integer()) return QString::fromStdString(v.dump());
  return QString::fromUtf8(def);
}

// The same, where an empty stored text also shows `def`.
inline QString filled_text(const Json& s, const char* key, const char* def) {
  const QString t = stored_text(s, key);
  return t.isEmpty() ? QString::fromUtf8(def) : t;
}

// A stored port number; empty, zero or not a port shows `def`.
inline int stored_port(const Json& s, const char* key, int def) {
  const auto n = clamp_int(member_or_null(s, key), 0, 0, 65535);
  return n == 0 ? def : static_cast<int>(n);
}

inline int stored_int(const Json& s, const char* key, std::int64_t def, std::int64_t lo,
                      std::int64_t hi) {
  return static_cast<int>(clamp_int(member_or_null(s, key), def, lo, hi));
}

// A whole number setting where zero or nothing means `def`.
inline int int_or(const Json& v, int def) {
  const auto n = clamp_int(v, 0, -1000000000, 1000000000);
  return n == 0 ? def : static_cast<int>(n);
}

// A stored decimal; a text counts only when it is all number; else 0.
inline double decimal_of(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return 0;
  bool ok = false;
  const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
  return ok ? d : 0;
}

// Selects the first item whose data is `data`, else the first item.
template <class Combo>
void select_data(Combo* box, const QString& data) {
  const int i = box->findData(data);
  box->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace qv::settings_parts
