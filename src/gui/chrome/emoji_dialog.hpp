#pragma once
// The rule-icon picker: the built-in emoji table as a grid of large glyphs,
// filtered by category or by a search over names and category names.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <optional>

#include "gui/chrome/dialogs.hpp"

namespace qv {

class EmojiDialog : public ThemedDialog {
 public:
  explicit EmojiDialog(QWidget* parent);
  // Shows the items that match the search text (trimmed, lower case) anywhere in
  // their search text; with an empty search, those of the chosen category.
  void apply_filter();
  // A click on an item: its exact text becomes `selected` and the dialog accepts.
  void pick(QListWidgetItem* item);

  std::optional<QString> selected;  // none until an item is clicked
  QLineEdit* search;
  QComboBox* cat;
  QListWidget* grid;
  QLabel* foot;
};

}  // namespace qv
