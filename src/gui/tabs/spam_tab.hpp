#pragma once
// The senders the repeat filter caught: the account's spam log, blocking the
// sender of an entry, and emptying the log.
#include <QTableView>

#include "gui/window/tab.hpp"

namespace qv {

class SpamTab : public Tab {
 public:
  explicit SpamTab(MainWindow* win);

  void refresh() override;
  // Blocks the chat of the selected entry after a question.
  void block();
  // Empties the log after a question and the password.
  void clear();

  QTableView* table;
};

}  // namespace qv
