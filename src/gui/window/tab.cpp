#include "gui/window/tab.hpp"

#include "gui/window/main_window.hpp"

namespace qv {

Tab::Tab(MainWindow* w) : QWidget(nullptr), win(w) {}

bool Tab::run(const SvcResult& result) {
  if (!result.message.empty()) win->notify(QString::fromStdString(result.message), !result.ok);
  return result.ok;
}

namespace {
constexpr const char* KEEP = "qv_keep_at_view_only";
}

void keep_at_view_only(QWidget* part) { part->setProperty(KEEP, true); }

bool kept_at_view_only(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (w->property(KEEP).toBool()) return true;
  return false;
}

}  // namespace qv
