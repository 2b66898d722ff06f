#include "gui/window/tab.hpp"

#include "gui/window/main_window.hpp"

namespace qv {

Tab::Tab(MainWindow* w) : QWidget(nullptr), win(w) {}

bool Tab::run(const SvcResult& result) {
  if (!result.message.empty()) win->notify(QString::fromStdString(result.message), !result.ok);
  return result.ok;
}

}  // namespace qv
