#pragma once
// The tests' way to the main window's private widgets and state: MainWindow names
// MainWindowProbe its friend. window_parts(w).tabs is the window's own tab widget,
// window_parts(w).locked its own flag (read live, not copied).
#include <vector>

#include "gui/window/main_window.hpp"

namespace qv {

struct MainWindowProbe {
  explicit MainWindowProbe(MainWindow* w)
      : ctrl(w->ctrl),
        really_quit(w->really_quit),
        disposing(w->disposing),
        locked(w->locked),
        ticks(w->ticks_),
        frame(w->frame),
        chip(w->chip),
        menubar(w->menubar),
        titlebar(w->titlebar),
        body_stack(w->body_stack),
        tab_page(w->tab_page),
        tabs(w->tabs),
        lock_screen(w->lock_screen),
        setup_screen(w->setup_screen),
        pages(w->pages),
        timer(w->timer),
        ui_timer(w->ui_timer),
        edge_timer(w->edge_timer),
        a_start(w->a_start),
        a_stop(w->a_stop),
        actions(w->actions),
        status_bar(w->status_bar),
        sb_dot(w->sb_dot),
        sb_state(w->sb_state),
        sb_number(w->sb_number),
        sb_user(w->sb_user),
        sb_members(w->sb_members),
        sb_rules(w->sb_rules),
        sb_prog_lbl(w->sb_prog_lbl),
        sb_prog(w->sb_prog),
        sb_errors(w->sb_errors),
        tray(w->tray) {}

  AppController* const& ctrl;
  const bool& really_quit;
  const bool& disposing;
  const bool& locked;
  // Heartbeats so far (the constructor's own is the first).
  const int& ticks;

  QFrame* const& frame;
  QLabel* const& chip;
  QMenuBar* const& menubar;
  TitleBar* const& titlebar;
  QStackedWidget* const& body_stack;
  QWidget* const& tab_page;
  QTabWidget* const& tabs;
  LockScreen* const& lock_screen;
  SetupScreen* const& setup_screen;
  // The window reads its pages from here: a test may put a stand-in in.
  std::vector<Tab*>& pages;
  QTimer* const& timer;
  QTimer* const& ui_timer;
  QTimer* const& edge_timer;

  QAction* const& a_start;
  QAction* const& a_stop;
  const std::vector<QAction*>& actions;

  QStatusBar* const& status_bar;
  QLabel* const& sb_dot;
  QLabel* const& sb_state;
  QLabel* const& sb_number;
  QLabel* const& sb_user;
  QLabel* const& sb_members;
  QLabel* const& sb_rules;
  QLabel* const& sb_prog_lbl;
  QProgressBar* const& sb_prog;
  QToolButton* const& sb_errors;
  QSystemTrayIcon* const& tray;
};

// The widgets and state of `w` (found by argument lookup: window_parts(w).tabs).
inline MainWindowProbe window_parts(MainWindow* w) { return MainWindowProbe(w); }

}  // namespace qv
