#pragma once
// Which class builds each page of the main window.
#include "gui/window/tab.hpp"

namespace qv {

// The page at tab `index` (0..10), built with the window as its only argument.
Tab* make_page(int index, MainWindow* win);
// The Numbers menu's "Add number" on the Connection page (index 1).
void page_add_number(Tab* connection_page);

}  // namespace qv
