#pragma once
// Which class builds each page of the main window. Pages not built yet are
// placeholders; each page's own change replaces its line in pages.cpp.
#include "gui/window/tab.hpp"

namespace qv {

// The page at tab `index` (0..10), built with the window as its only argument.
Tab* make_page(int index, MainWindow* win);
// The Numbers menu's "Add number" on the Connection page (index 1).
void page_add_number(Tab* connection_page);

// A page whose real content has not been built yet: its title only.
class PlaceholderTab : public Tab {
 public:
  PlaceholderTab(MainWindow* win, const QString& title);
};

}  // namespace qv
