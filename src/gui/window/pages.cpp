#include "gui/window/pages.hpp"

#include <stdexcept>
#include <string>

#include "gui/tabs/admin_tab.hpp"
#include "gui/tabs/broadcast_tab.hpp"
#include "gui/tabs/complaints_tab.hpp"
#include "gui/tabs/connection_tab.hpp"
#include "gui/tabs/logs_tab.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs/orders_tab.hpp"
#include "gui/tabs/overview_tab.hpp"
#include "gui/tabs/rules_tab.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/tabs/spam_tab.hpp"
#include "gui/window/main_window.hpp"

namespace qv {

Tab* make_page(int index, MainWindow* win) {
  switch (index) {
    case 0:
      return new OverviewTab(win);
    case 1:
      return new ConnectionTab(win);
    case 2:
      return new MembersTab(win);
    case 3:
      return new BroadcastTab(win);
    case 4:
      return new RulesTab(win);
    case 5:
      return new SettingsTab(win);
    case 6:
      return new SpamTab(win);
    case 7:
      return new ComplaintsTab(win);
    case 8:
      return new LogsTab(win);
    case 9:
      return new OrdersTab(win);
    case 10:
      return new AdminTab(win);
    default:
      throw std::out_of_range("no page " + std::to_string(index));
  }
}

void page_add_number(Tab* connection_page) {
  if (auto* page = dynamic_cast<ConnectionTab*>(connection_page)) page->accounts->add();
}

}  // namespace qv
