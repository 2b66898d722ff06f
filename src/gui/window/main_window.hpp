#pragma once
// The desktop program's one main window: title bar with menu, the body stack of
// pages, lock screen and first-run screen, the status bar, the tray and the timers.
#include <QMainWindow>

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class AppController;
class LockScreen;
class SetupScreen;

// What the window asks of the desktop; tests replace these.
struct WindowHooks {
  // A file to open / to save, or empty when the user cancelled.
  std::function<QString(QWidget* parent, const QString& title, const QString& filter)> open_file;
  std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                        const QString& filter)>
      save_file;
  std::function<bool()> tray_available;
  // Seconds on a clock that never goes back (idle time for the auto-lock).
  std::function<double()> monotonic_now;
  // Opens a folder in the desktop's file manager.
  std::function<void(const QString& path)> open_folder;
};
WindowHooks& window_hooks();
// Puts back the real desktop functions (tests).
void reset_window_hooks();

// Results of background work waiting for the GUI thread. Shared with the workers
// and closed at dispose, so late results are dropped without touching the window.
struct UiQueue {
  std::mutex mu;
  bool closed = false;
  std::vector<std::pair<std::function<void(const Json&)>, Json>> items;
};

class MainWindow : public QMainWindow, public WindowHost {
 public:
  static constexpr int TAB_COUNT = 11;
  static constexpr int LOGS_TAB = 8;
  static constexpr int MIN_WIDTH = 720, MIN_HEIGHT = 460;
  static const std::array<const char*, TAB_COUNT> TAB_KEYS;
  static const std::array<const char*, TAB_COUNT> TAB_AREAS;

  explicit MainWindow(AppController* app_controller);
  ~MainWindow() override;

  // ---- access ----
  // True when the signed-in user has at least `need` in `area`; else the
  // no-permission box and false. Every data-changing action asks this first.
  bool allowed(std::string_view area, int need = 2);
  // The check pages make before a change: level 2 in the area of the page.
  bool may_change(std::string_view area) { return allowed(area, 2); }
  void apply_access() override;
  void enforce_view_only();
  void set_locked(bool locked) override;
  void lock_now();
  void update_body_view();

  // ---- navigation and counts ----
  void on_tab(int idx);
  void open_logs(bool errors = false);
  void refresh_current();
  void refresh_status_counts();
  WindowStatus status() const;
  void switch_number(const std::string& acc_id);

  // ---- background work and notes ----
  // Runs `fn` in a new thread bound to the account current now; `done` gets its
  // result (or {"status":"error","message":...}) later in the GUI thread.
  void background(std::function<Json()> fn, std::function<void(const Json&)> done = {});
  void notify(const QString& text, bool error = false) override;
  void notify(const std::string& text, bool error = false) {
    notify(QString::fromStdString(text), error);
  }
  void rebuild_window(const QString& note) override;

  // ---- the heartbeat ----
  void tick();

  // ---- connection ----
  void start_bot();
  void stop_bot();
  void logout_whatsapp();
  void install_engine();

  // ---- window actions ----
  void backup();
  void restore();
  void about();
  void change_theme(const std::string& key);
  void change_language(const std::string& code);
  void open_data_folder();
  void show_notices();
  void ask_topic();
  void restore_window();
  void quit_app();
  void dispose();

  // The window's own status bar (the base one is never made: it would sit
  // outside the frame).
  QStatusBar* statusBar() const { return status_bar; }

  // ---- parts other code reads ----
  AppController* ctrl;
  bool really_quit = false;
  bool disposing = false;
  bool locked = false;
  int ticks() const { return ticks_; }

  QFrame* frame = nullptr;
  QLabel* chip = nullptr;
  QMenuBar* menubar = nullptr;
  TitleBar* titlebar = nullptr;
  QStackedWidget* body_stack = nullptr;
  QWidget* tab_page = nullptr;
  QTabWidget* tabs = nullptr;
  LockScreen* lock_screen = nullptr;
  SetupScreen* setup_screen = nullptr;
  std::vector<Tab*> pages;
  std::unique_ptr<EdgeResizer> resizer;
  QTimer* edge_timer = nullptr;
  QTimer* timer = nullptr;
  QTimer* ui_timer = nullptr;

  // menu
  QAction* a_start = nullptr;
  QAction* a_stop = nullptr;
  std::vector<QAction*> actions;  // every menu entry, for tests and shortcuts

  // status bar
  QStatusBar* status_bar = nullptr;
  QLabel* sb_dot = nullptr;
  QLabel* sb_state = nullptr;
  QLabel* sb_number = nullptr;
  QLabel* sb_user = nullptr;
  QLabel* sb_members = nullptr;
  QLabel* sb_rules = nullptr;
  QLabel* sb_prog_lbl = nullptr;
  QProgressBar* sb_prog = nullptr;
  QToolButton* sb_errors = nullptr;

  // tray (null when the desktop has none)
  QSystemTrayIcon* tray = nullptr;

  // Runs the waiting results of background work (the 120 ms timer's slot).
  void drain_ui_queue();

 protected:
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void build_menu();
  void build_statusbar();
  void build_tray();
  void tray_activated(QSystemTrayIcon::ActivationReason reason);
  void after_start(const Json& result);
  void add_number();
  // The topic prompt may open now: this window shown, unlocked and current, no
  // dialog over it, a user who may change settings, and no topic chosen yet.
  bool topic_prompt_fits();
  // The start screens' hooks.
  void prepare_lock_screen();
  void prepare_setup_screen();
  void tick_lock_screen();
  // Puts back what the view-only rule disabled (at a lock, before another user).
  void undo_view_only();
  QAction* act(QMenu* menu, const QString& text, std::function<void()> slot,
               const QString& icon = {}, const QKeySequence& shortcut = {});

  std::shared_ptr<UiQueue> ui_queue_ = std::make_shared<UiQueue>();
  std::vector<QPointer<QWidget>> made_read_only_;
  std::vector<QPointer<QWidget>> made_disabled_;
  QPointer<QDialog> notice_dlg_;
  QMenu* tray_menu_ = nullptr;
  bool tray_hint_shown_ = false;
  int ticks_ = 0;
  // The tabs show their icons (a narrow window leaves them out for the labels).
  bool tab_icons_ = true;
};

}  // namespace qv
