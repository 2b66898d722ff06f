#pragma once
// The desktop program's one main window: title bar with menu, the body stack of
// pages, lock screen and first-run screen, the status bar, the tray and the timers.
// Its code, by concern, in src/gui/window/: main_window.cpp (construction, layout,
// navigation), window_menu.cpp, window_lock.cpp (access and locking),
// status_bar.cpp, heartbeat.cpp (the one-second tick), background_work.cpp,
// window_connection.cpp, window_backups.cpp, window_prompts.cpp (notices and the
// topic prompt) and window_tray.cpp (the tray, closing and quitting).
#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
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
struct EngineView;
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

  // ---- access (window_lock.cpp) ----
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

  // ---- navigation (main_window.cpp) and counts (status_bar.cpp) ----
  void on_tab(int idx);
  void open_logs(bool errors = false);
  void refresh_current();
  void refresh_status_counts();
  WindowStatus status() const;
  // The index of the tab shown, and a tab to show (the controller's rebuild keeps it).
  int current_tab() const;
  void show_tab(int index);
  // The width the row of tabs asks for (the first window is made wide enough).
  int tab_row_width() const;
  // Puts `title` on the tab of `page`; nothing while the page is no tab yet.
  void set_page_title(const Tab* page, const QString& title);
  // Whether the window has a tray icon to come back from (none without a tray).
  bool has_tray() const { return tray != nullptr; }
  // The application's event filter hands every event here for the edge resizer.
  bool handle_edge_event(QObject* watched, QEvent* event);

  // ---- background work (background_work.cpp) and notes (status_bar.cpp) ----
  // Runs `fn` in a new thread bound to the account current now; `done` gets its
  // result (or {"status":"error","message":...}) later in the GUI thread.
  void background(std::function<Json()> fn, std::function<void(const Json&)> done = {});
  // Runs the waiting results of background work (the 120 ms timer's slot).
  void drain_ui_queue();
  void notify(const QString& text, bool error = false) override;
  void notify(const std::string& text, bool error = false) {
    notify(QString::fromStdString(text), error);
  }
  void rebuild_window(const QString& note) override;

  // ---- the heartbeat (heartbeat.cpp) ----
  void tick();

  // ---- connection (window_connection.cpp) ----
  void start_bot();
  void stop_bot();
  void logout_whatsapp();
  void install_engine();

  // ---- window actions: menu, backups, prompts, tray and closing ----
  void backup();
  void restore();
  void about();
  void change_theme(const std::string& key);
  void change_language(const std::string& code);
  void switch_number(const std::string& acc_id);
  void open_data_folder();
  void show_notices();
  void ask_topic();
  void restore_window();
  void quit_app();
  void dispose();

  // The window's own status bar (the base one is never made: it would sit
  // outside the frame).
  QStatusBar* statusBar() const { return status_bar; }

 protected:
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The tests reach the widgets and the state below through it (tests/gui/window_probe.hpp).
  friend struct MainWindowProbe;

  // The pages of the body stack.
  static constexpr int BODY_TABS = 0, BODY_LOCK = 1, BODY_SETUP = 2;

  void build_menu();
  void build_statusbar();
  void build_tray();
  void tray_activated(QSystemTrayIcon::ActivationReason reason);
  void after_start(const Json& result);
  void add_number();
  // The status bar's parts of the heartbeat (status_bar.cpp). The engine's state
  // where the window shows it: the bar's dot and text, the title bar's chip, and
  // the Start and Stop entries of the menu.
  void show_engine_state(const WindowStatus& st, const EngineView& view);
  // The progress of a component's install or download; hidden when none runs.
  void show_busy_job();
  // The error count's button; hidden while the log holds no error.
  void show_error_count();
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

  AppController* ctrl;
  bool really_quit = false;
  bool disposing = false;
  bool locked = false;
  int ticks_ = 0;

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
  QMenu* tray_menu_ = nullptr;
  bool tray_hint_shown_ = false;

  std::shared_ptr<UiQueue> ui_queue_ = std::make_shared<UiQueue>();
  std::vector<QPointer<QWidget>> made_read_only_;
  std::vector<QPointer<QWidget>> made_disabled_;
  QPointer<QDialog> notice_dlg_;
  // The tabs show their icons (a narrow window leaves them out for the labels).
  bool tab_icons_ = true;
};

}  // namespace qv
