#pragma once
// The WhatsApp numbers of the installation: one row per account with its live
// state, number and local website, and the actions that add, open, rename and
// remove a number (each ends with the window built anew for the shown account).
#include <QGroupBox>
#include <QTableView>
#include <memory>
#include <vector>

#include "accounts/account.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/tab_views.hpp"
#include "gui/window/tab.hpp"

namespace qv {

// The rows of every loaded account, the shown one marked.
std::vector<AccountRowView> account_rows();

class AccountsGroup : public QGroupBox {
 public:
  explicit AccountsGroup(MainWindow* win);
  void tick();
  // The account of the current row, or nothing.
  std::shared_ptr<Account> selected_account() const;
  void add();
  void switch_to();
  void rename();
  void remove();

  MainWindow* win;
  QTableView* table;
};

}  // namespace qv
