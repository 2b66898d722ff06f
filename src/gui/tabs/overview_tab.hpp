#pragma once
// The dashboard: the engine's status card with Start and Stop, the day's figures,
// the machine's usage, the last seven days and the newest members.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <map>
#include <string>
#include <utility>

#include "gui/chrome/painted.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class OverviewTab : public Tab {
 public:
  explicit OverviewTab(MainWindow* win);
  // The figures, the chart and the member list from one dashboard summary.
  void refresh() override;
  // The status card and the usage tiles.
  void tick(const WindowStatus& st) override;
  void paint_usage();

  QLabel* st_dot;
  QLabel* st_title;
  QLabel* st_sub;
  QLabel* st_since;
  QPushButton* b_start;
  QPushButton* b_stop;
  std::map<std::string, QLabel*> vals;
  std::map<std::string, QFrame*> tiles;  // each figure's tile, by its key
  std::map<std::string, std::pair<QLabel*, QLabel*>> use;
  WeekChart* chart;
  QLabel* legend;
  QListWidget* recent;
  QGroupBox* newest;
};

}  // namespace qv
