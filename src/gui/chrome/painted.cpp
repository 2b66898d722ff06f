/*
 * Paints the QR panel and the week chart by hand with QPainter. Setters only store the data and
 * ask for an update; the paint events work out the geometry from the current widget size and look
 * the colours up again. Without data the QR panel draws a placeholder with its message, and the
 * chart draws nothing.
 */
#include "gui/chrome/painted.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "base/values.hpp"
#include "gui/kit/theme.hpp"
#include "records/themes.hpp"

namespace qv {

namespace {
// Looked up at each call and not kept, so a changed palette shows at the next paint.
QColor cur(const char* name) { return QColor(QString::fromStdString(tone_color(name))); }
}  // namespace

// ---- QR code panel -------------------------------------------------------------------

QRWidget::QRWidget() { setFixedSize(212, 212); }

void QRWidget::set_matrix(std::shared_ptr<const QrModules> matrix, const QString& message) {
  // Compares the pointers, not the modules: an equal matrix in a new object is taken over and
  // repainted.
  if (matrix == matrix_ && message == message_) return;
  matrix_ = std::move(matrix);
  message_ = message;
  update();
}

void QRWidget::paintEvent(QPaintEvent*) {
  ++paints_;
  const int w = width(), h = height();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A null and an empty matrix both lead to the placeholder; this also keeps n above zero in the
  // division below.
  const bool code = matrix_ && !matrix_->empty();
  QPen card(code ? cur("accent2") : cur("border"), 1.5, code ? Qt::SolidLine : Qt::DashLine);
  p.setPen(card);
  p.setBrush(cur("panel"));
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 10, 10);
  if (code) {
    const int n = static_cast<int>(matrix_->size());
    const int inner = w - 24;
    // Whole pixels per module keep all modules the same size; the rest becomes margin. With w 212
    // and n 29, inner is 188, cell 6, size 174 and ox 19.
    const int cell = std::max(1, inner / n);
    const int size = cell * n;
    const int ox = (w - size) / 2, oy = (h - size) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#ffffff"));
    p.drawRoundedRect(QRectF(ox - 6, oy - 6, size + 12, size + 12), 6, 6);
    // Smoothing would blur the module edges; only the rounded card and its white ground need it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(QColor("#000000"));
    for (int y = 0; y < n; ++y) {
      const auto& row = (*matrix_)[static_cast<std::size_t>(y)];
      for (std::size_t x = 0; x < row.size(); ++x)
        if (row[x])
          p.fillRect(ox + static_cast<int>(x) * cell, oy + y * cell, cell, cell, Qt::black);
    }
    return;
  }
  p.setPen(QPen(cur("muted"), 2, Qt::SolidLine));
  p.setBrush(Qt::NoBrush);
  const double px = (w - 30) / 2.0, py = h * 0.22;
  p.drawRoundedRect(QRectF(px, py, 30, 50), 5, 5);
  p.drawLine(static_cast<int>(px + 15 - 4), static_cast<int>(py + 50 - 7),
             static_cast<int>(px + 15 + 4), static_cast<int>(py + 50 - 7));
  p.setPen(QPen(cur("muted"), 1));
  p.drawText(QRectF(16, py + 50 + 10, w - 32, h - (py + 50 + 18)),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, message_);
}

// ---- week chart ------------------------------------------------------------------------

WeekChart::WeekChart() { setMinimumHeight(130); }

void WeekChart::set_data(std::vector<WeekDay> week) {
  week_ = std::move(week);
  update();
}

// Entries that are not objects are skipped, and counts below zero become 0. Anything but an array
// gives an empty week, which clears the chart.
void WeekChart::set_data(const Json& week) {
  std::vector<WeekDay> days;
  if (week.is_array())
    for (const auto& d : week) {
      if (!d.is_object()) continue;
      WeekDay day;
      day.short_label = QString::fromStdString(text_of(d.value("short", Json(""))));
      day.incoming =
          std::max<long long>(0, clamp_int(d.value("incoming", Json(0)), 0, 0, INT64_MAX));
      day.replies = std::max<long long>(0, clamp_int(d.value("replies", Json(0)), 0, 0, INT64_MAX));
      days.push_back(day);
    }
  set_data(std::move(days));
}

void WeekChart::paintEvent(QPaintEvent*) {
  if (week_.empty()) return;
  const int w = width(), h = height();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Leaves 6 px above the bars and 18 px below for the day labels: at height 130 the bars get 106
  // px and the base line lies at 112.
  const double top = 6, ch = h - 18 - 6;
  // Starting at 1 avoids a division by zero in a week without messages.
  long long mx = 1;
  for (const auto& d : week_) mx = std::max({mx, d.incoming, d.replies});
  const double slot = static_cast<double>(w) / static_cast<double>(week_.size());
  // A quarter of the day's slot, at most 14 px: seven days on 350 px give slots of 50 and bars of
  // 12.5.
  const double bw = std::min(14.0, slot * 0.25);
  const int y = static_cast<int>(top + ch);
  p.setPen(QPen(cur("border"), 1));
  p.drawLine(0, y, w, y);
  const std::string a1 = tone_color("accent1"), info = tone_color("info");
  for (std::size_t i = 0; i < week_.size(); ++i) {
    const double cx = slot * static_cast<double>(i) + slot / 2;
    const long long values[2] = {week_[i].incoming, week_[i].replies};
    const std::string* colours[2] = {&a1, &info};
    for (int j = 0; j < 2; ++j) {
      // Scaled to the week's largest count: with 106 px and a maximum of 40, a 10 is 26.5 px high.
      // A zero still shows as a sliver of 1.5 px.
      const double bh =
          std::max(1.5, ch * static_cast<double>(values[j]) / static_cast<double>(mx));
      // The two bars stand 1 px to either side of the slot's centre; at width 12.5 they span cx -
      // 13.5 to cx - 1 and cx + 1 to cx + 13.5.
      QRectF r(cx - bw - 1 + j * (bw + 2), top + ch - bh, bw, bh);
      QLinearGradient g(0, top + ch - bh, 0, top + ch);
      g.setColorAt(0, QColor(QString::fromStdString(shade(*colours[j], 1.15))));
      g.setColorAt(1, QColor(QString::fromStdString(shade(*colours[j], 0.7))));
      QPainterPath path;
      path.addRoundedRect(r, 3, 3);
      p.setPen(Qt::NoPen);
      p.fillPath(path, g);
    }
    p.setPen(QPen(cur("muted"), 1));
    p.drawText(QRectF(slot * static_cast<double>(i), h - 18, slot, 18), Qt::AlignCenter,
               week_[i].short_label);
  }
}

}  // namespace qv
