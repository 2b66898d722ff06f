#pragma once
// The orders the bot takes, on WhatsApp or the website: a status filter that
// starts on Pending, the detail pane with a Completed button, the tab title with
// the number of pending orders, and a check every fifth tick that reloads the
// list when the number of orders changed.
#include "gui/tabs/records_tab.hpp"

namespace qv {

class OrdersTab : public RecordsTab {
 public:
  explicit OrdersTab(MainWindow* win);

  void tick(const WindowStatus& st) override;

  // tick calls so far (only while the page is shown)
  long long ticks_ = 0;

 protected:
  QString state_text(const Json& snap) const override;
  std::vector<TableCell> cells(const Json& rec) const override;
  void show_record(const Json& rec) override;
  SvcResult update_svc(const std::string& id, const Json& status, const Json& note) override;
  SvcResult delete_svc(const std::string& id) override;
};

}  // namespace qv
