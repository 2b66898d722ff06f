#pragma once
// Two painted widgets: the QR code panel of the connection page and the week
// chart of the dashboard. Both read the current palette at every paint.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace qv {

using QrModules = std::vector<std::vector<bool>>;

class QRWidget : public QWidget {
 public:
  QRWidget();
  // Does nothing for the very matrix object already held with the same message.
  void set_matrix(std::shared_ptr<const QrModules> matrix, const QString& message = {});
  const std::shared_ptr<const QrModules>& matrix() const { return matrix_; }
  const QString& message() const { return message_; }
  int paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::shared_ptr<const QrModules> matrix_;
  QString message_;
  int paints_ = 0;
};

struct WeekDay {
  QString short_label;
  long long incoming = 0;
  long long replies = 0;
};

class WeekChart : public QWidget {
 public:
  WeekChart();
  void set_data(std::vector<WeekDay> week);
  // The same from the dashboard summary's day records ({short, incoming, replies}).
  void set_data(const Json& week);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::vector<WeekDay> week_;
};

}  // namespace qv
