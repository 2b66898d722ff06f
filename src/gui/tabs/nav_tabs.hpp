#pragma once
// A tab widget whose tabs are a list of titles with icons on the left: the
// Settings page has too many sub-pages for a tab bar.
#include <QListWidget>
#include <QStackedWidget>
#include <QWidget>

namespace qv {

// A list whose long entries go on more lines instead of being cut or scrolled
// sideways (the bold current entry is wider than the others).
void wrap_list_entries(QListWidget* list);

class NavTabs : public QWidget {
 public:
  NavTabs();
  // `icon` is a standard style icon name ("SP_ComputerIcon"), or empty.
  void addTab(QWidget* widget, const QString& text, const QString& icon = {});
  void setCurrentIndex(int i) { list->setCurrentRow(i); }
  int currentIndex() const { return list->currentRow(); }
  int count() const { return list->count(); }

  QListWidget* list;
  QStackedWidget* stack;
};

}  // namespace qv
