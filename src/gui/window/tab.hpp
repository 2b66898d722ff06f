#pragma once
// The base of every page of the main window: the window it belongs to, the two
// hooks the window keeps the shown page current with, and the one way a page
// shows a service result.
#include <QWidget>

#include "base/svc_result.hpp"
#include "engine/engine_manager.hpp"

namespace qv {

class MainWindow;

// What the window hands every page's tick: the current account's engine status.
struct WindowStatus {
  EngineStatus engine;
};

class Tab : public QWidget {
 public:
  explicit Tab(MainWindow* win);
  // Reload the whole content from the account's data; the base does nothing.
  virtual void refresh() {}
  // Live update once a second while shown; the base does nothing.
  virtual void tick(const WindowStatus& st) { (void)st; }
  // Shows a non-empty message (an error box when not ok) and returns ok.
  bool run(const SvcResult& result);

  MainWindow* const win;
};

// Marks a part of a page that stays usable for a user who may only view the
// page: what concerns the user alone (their own password, locking the window).
void keep_at_view_only(QWidget* part);
// Whether `w` lies in such a part (or is one).
bool kept_at_view_only(const QWidget* w);

}  // namespace qv
