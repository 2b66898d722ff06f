#pragma once
// The Broadcast page: one message to one of the phone's WhatsApp broadcast lists,
// within the month's quota; the lists with their people; the history of broadcasts.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "base/json.hpp"
#include "gui/tabs/campaign_view.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class BroadcastTab : public Tab {
 public:
  explicit BroadcastTab(MainWindow* win);

  // The stored broadcast lists of `snap` (of a fresh snapshot when it is no document).
  Json stored_lists(const Json& snap = Json()) const;
  // The whole page from one snapshot; the chosen list and the selected row stay by id.
  void refresh() override;
  // Every 3rd call the shown history, every 5th the quota (and the lists when needed).
  void tick(const WindowStatus& st) override;

  void show_recipients();
  void refresh_from_whatsapp();
  void paint_quota(const Json& snap);
  void update_info();
  void start_broadcast();

  QTabWidget* sub;
  QComboBox* target;
  QLineEdit* c_name;
  QPlainTextEdit* msg;
  QLabel* info;
  QPushButton* b_send;
  QLabel* q_lbl;
  QProgressBar* q_bar;
  QLabel* q_left;
  QTableView* lists;
  QTableView* recips;
  CampaignView* history;
  int ticks_ = 0;

 private:
  void show_recipients(const Json& snap);
  void update_info(const Json& snap);
  bool refilling_ = false;
};

}  // namespace qv
