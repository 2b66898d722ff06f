// The main window's construction and layout, the desktop hooks, the navigation
// between the tabs and the window's own events (size and state changes).
#include "gui/window/main_window.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "accounts/password_vault.hpp"
#include "base/paths.hpp"
#include "engine/engine_manager.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/logs_tab.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/pages.hpp"
#include "gui/window/setup_screen.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

constexpr std::array<const char*, MainWindow::TAB_COUNT> TAB_ICONS{
    "SP_ComputerIcon",      "SP_DriveNetIcon",       "SP_DirHomeIcon",
    "SP_ArrowForward",      "SP_FileDialogListView", "SP_FileDialogDetailedView",
    "SP_MessageBoxWarning", "SP_MessageBoxQuestion", "SP_FileDialogInfoView",
    "SP_DialogApplyButton", "SP_DialogYesButton"};

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A timer's slot, with errors logged as crashes instead of crossing the event loop.
void on_timeout(QTimer* t, std::function<void()> fn) {
  QObject::connect(t, &QTimer::timeout, t, [g = guarded(std::move(fn), "ui")]() mutable { g(); });
}

}  // namespace

// ---- replaceable desktop functions ---------------------------------------------------

namespace {
WindowHooks real_hooks() {
  WindowHooks real;
  real.open_file = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QDir::homePath(), filter);
  };
  real.save_file = [](QWidget* parent, const QString& title, const QString& proposed,
                      const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
  };
  real.tray_available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  real.monotonic_now = steady_seconds;
  real.open_folder = [](const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  };
  return real;
}
}  // namespace

WindowHooks& window_hooks() {
  static WindowHooks h = real_hooks();
  return h;
}

void reset_window_hooks() { window_hooks() = real_hooks(); }

const std::array<const char*, MainWindow::TAB_COUNT> MainWindow::TAB_KEYS{
    "tab_overview", "tab_connection", "tab_members", "tab_broadcast", "tab_rules", "tab_settings",
    "tab_spam",     "tab_complaints", "tab_logs",    "tab_orders",    "tab_admin"};
const std::array<const char*, MainWindow::TAB_COUNT> MainWindow::TAB_AREAS{
    "overview", "connection", "members", "broadcast", "rules", "settings",
    "spam",     "complaints", "logs",    "orders",    "admin"};

// ---- construction ----------------------------------------------------------------------

MainWindow::MainWindow(AppController* app_controller) : QMainWindow(nullptr), ctrl(app_controller) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QString("%1 %2").arg(APP_NAME, APP_VERSION));
  setWindowIcon(QIcon(app_icon_pixmap(64)));
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);

  frame = new QFrame();
  frame->setObjectName("WindowFrame");
  auto* frame_lay = new QVBoxLayout(frame);
  frame_lay->setContentsMargins(0, 0, 0, 0);
  frame_lay->setSpacing(0);

  // The connection chip gives way to the menus in a small window (whole in its tooltip).
  auto* state_chip = new ElideLabel();
  // The dot alone keeps the state's colour in sight where no word fits.
  state_chip->set_narrow_text(QString::fromUtf8("●"));
  chip = state_chip;
  chip->setObjectName("Chip");
  menubar = new TitleMenuBar();
  menubar->setNativeMenuBar(false);
  build_menu();

  titlebar = new TitleBar(this, QString(APP_NAME), menubar, chip);
  frame_lay->addWidget(titlebar);

  body_stack = new QStackedWidget();
  tab_page = new QWidget();
  tab_page->setObjectName("Transparent");
  auto* page_lay = new QVBoxLayout(tab_page);
  page_lay->setContentsMargins(0, 0, 0, 0);
  page_lay->setSpacing(0);
  auto* holder = new QWidget();
  holder->setObjectName("Transparent");
  auto* holder_lay = new QVBoxLayout(holder);
  holder_lay->setContentsMargins(8, 8, 8, 4);
  tabs = new QTabWidget();
  tabs->setIconSize(QSize(14, 14));
  holder_lay->addWidget(tabs, 1);
  page_lay->addWidget(holder, 1);
  body_stack->addWidget(tab_page);

  lock_screen = new LockScreen(this);
  body_stack->addWidget(lock_screen);
  setup_screen = new SetupScreen(this);
  body_stack->addWidget(setup_screen);
  frame_lay->addWidget(body_stack, 1);

  locked = false;

  for (int i = 0; i < TAB_COUNT; ++i) pages.push_back(make_page(i, this));
  for (int i = 0; i < TAB_COUNT; ++i) {
    QWidget* w = i < 2 ? static_cast<QWidget*>(pages[i]) : scroll_wrap(pages[i]);
    tabs->addTab(w, std_icon(TAB_ICONS[i]), qtr(TAB_KEYS[i]));
  }
  // Every tab stays in sight: a narrow window cuts their labels (whole in the
  // tooltip) instead of pushing tabs out behind scroll arrows.
  keep_tabs_in_sight(tabs);
  connect(tabs, &QTabWidget::currentChanged, this, guarded([this](int idx) { on_tab(idx); }, "ui"));

  build_statusbar();
  page_lay->addWidget(status_bar);

  setCentralWidget(frame);
  // Once the frame is the window's child: before, the pages were out of its reach.
  tidy_layouts(this);

  build_tray();

  resizer = std::make_unique<EdgeResizer>(this);
  edge_timer = new QTimer(this);
  edge_timer->setInterval(80);
  on_timeout(edge_timer, [this] { resizer->poll_cursor(); });
  timer = new QTimer(this);
  timer->setInterval(1000);
  on_timeout(timer, [this] { tick(); });
  ui_timer = new QTimer(this);
  ui_timer->setInterval(120);
  on_timeout(ui_timer, [this] { drain_ui_queue(); });
  edge_timer->start();
  timer->start();
  ui_timer->start();

  ticks_ = 0;

  apply_access();
  on_tab(tabs->currentIndex());
  refresh_status_counts();
  tick();
}

MainWindow::~MainWindow() {
  // The application's event filter reaches the window through the controller;
  // events sent while the children go must not find a half-destroyed window.
  if (ctrl && ctrl->window == this) ctrl->window = nullptr;
  std::lock_guard lock(ui_queue_->mu);
  ui_queue_->closed = true;
  ui_queue_->items.clear();
}

void MainWindow::rebuild_window(const QString& note) { ctrl->rebuild_window(this, note); }

bool MainWindow::handle_edge_event(QObject* watched, QEvent* event) {
  return resizer && resizer->handle(watched, event);
}

// ---- navigation ------------------------------------------------------------------------

void MainWindow::on_tab(int idx) {
  if (idx < 0 || idx >= static_cast<int>(pages.size())) return;
  if (gui_level(TAB_AREAS[idx]) <= 0) return;
  pages[idx]->refresh();
  pages[idx]->tick(status());
  enforce_view_only();
}

void MainWindow::open_logs(bool errors) {
  // A hidden tab is no permission check: without the Logs area nothing opens.
  if (gui_level(TAB_AREAS[LOGS_TAB]) <= 0) return;
  tabs->setCurrentIndex(LOGS_TAB);
  if (auto* page = dynamic_cast<LogsTab*>(pages[LOGS_TAB]); page && errors) page->show_errors();
}

void MainWindow::refresh_current() {
  on_tab(tabs->currentIndex());
  refresh_status_counts();
}

WindowStatus MainWindow::status() const { return WindowStatus{ENGINE().status()}; }

int MainWindow::current_tab() const { return tabs->currentIndex(); }

void MainWindow::show_tab(int index) { tabs->setCurrentIndex(index); }

int MainWindow::tab_row_width() const { return tabs->tabBar()->sizeHint().width(); }

void MainWindow::set_page_title(const Tab* page, const QString& title) {
  const auto it = std::find(pages.begin(), pages.end(), page);
  if (it != pages.end() && tabs) tabs->setTabText(static_cast<int>(it - pages.begin()), title);
}

// ---- window events ---------------------------------------------------------------------

void MainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // Below this width eleven tabs with icons do not fit even with cut labels.
  const bool icons = width() >= 1100;
  if (!tabs || icons == tab_icons_) return;
  tab_icons_ = icons;
  for (int i = 0; i < tabs->count() && i < TAB_COUNT; ++i)
    tabs->setTabIcon(i, icons ? std_icon(TAB_ICONS[static_cast<std::size_t>(i)]) : QIcon());
}

void MainWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && frame) {
    const bool maxed = isMaximized();
    frame->setProperty("maximized", QString(maxed ? "true" : "false"));
    repolish(frame);
    if (titlebar) titlebar->update_max_icon();
    if (status_bar) status_bar->setSizeGripEnabled(!maxed);
  }
  QMainWindow::changeEvent(e);
}

void MainWindow::showEvent(QShowEvent* e) {
  // The taskbar style change is for Windows only; nothing to do here.
  QMainWindow::showEvent(e);
}

}  // namespace qv
