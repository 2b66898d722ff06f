#pragma once
// Choosing the account's business topic from a searchable list.
#include <QLineEdit>
#include <QListWidget>
#include <string>

#include "base/json.hpp"
#include "gui/chrome/dialogs.hpp"

namespace qv {

class TopicDialog : public ThemedDialog {
 public:
  explicit TopicDialog(QWidget* parent, bool first = false);
  void fill(const QString& q);
  void pick();

  std::string cur;
  Json items;
  std::optional<std::string> chosen;
  QLineEdit* search;
  QListWidget* list;
  QLabel* empty;
};

// The whole choice: the settings level, the dialog, a question when a topic was
// set before, the service, and the window rebuild on the next turn of the event loop.
bool choose_topic(QWidget* win, bool first = false);

}  // namespace qv
