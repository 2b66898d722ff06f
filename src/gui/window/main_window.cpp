#include "gui/window/main_window.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <thread>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "components/components.hpp"
#include "base/clock.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "records/settings_lookup.hpp"
#include "records/themes.hpp"
#include "base/values.hpp"
#include "engine/engine_view.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/logs_tab.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/lock_screen.hpp"
#include "gui/window/setup_screen.hpp"
#include "gui/window/pages.hpp"
#include "rules/topics.hpp"
#include "services/appearance.hpp"
#include "services/backups.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"

namespace qv {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString qtr(std::string_view key, std::initializer_list<TrArg> values = {}) {
  return qs(tr(key, values));
}

constexpr std::array<const char*, MainWindow::TAB_COUNT> TAB_ICONS{
    "SP_ComputerIcon",        "SP_DriveNetIcon",       "SP_DirHomeIcon",
    "SP_ArrowForward",        "SP_FileDialogListView", "SP_FileDialogDetailedView",
    "SP_MessageBoxWarning",   "SP_MessageBoxQuestion", "SP_FileDialogInfoView",
    "SP_DialogApplyButton",   "SP_DialogYesButton"};

constexpr int BODY_TABS = 0, BODY_LOCK = 1, BODY_SETUP = 2;
constexpr double TOPIC_SPACING_S = 600;
constexpr int TOPIC_DELAY_MS = 800;
// When the topic prompt was last scheduled (monotonic seconds); shared by every
// window of the process so the spacing holds across rebuilds and accounts.
double g_topic_asked = -1e18;

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A timer's slot, with errors logged as crashes instead of crossing the event loop.
void on_timeout(QTimer* t, std::function<void()> fn) {
  QObject::connect(t, &QTimer::timeout, t, [g = guarded(std::move(fn), "ui")]() mutable { g(); });
}

std::string message_of(const Json& res) { return text_of(res.value("message", Json(""))); }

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
    "tab_overview", "tab_connection", "tab_members", "tab_broadcast", "tab_rules",  "tab_settings",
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
  chip = new ElideLabel();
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
  connect(tabs, &QTabWidget::currentChanged, this,
          guarded([this](int idx) { on_tab(idx); }, "ui"));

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

// ---- menu ------------------------------------------------------------------------------

QAction* MainWindow::act(QMenu* menu, const QString& text, std::function<void()> slot,
                         const QString& icon, const QKeySequence& shortcut) {
  auto* a = new QAction(text, this);
  if (!icon.isEmpty()) a->setIcon(std_icon(icon));
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  connect(a, &QAction::triggered, this, guarded([slot](bool) { slot(); }, "ui"));
  menu->addAction(a);
  actions.push_back(a);
  return a;
}

void MainWindow::build_menu() {
  QMenu* m_file = menubar->addMenu(qtr("menu_file"));
  act(m_file, qtr("act_backup"), [this] { backup(); }, "SP_DialogSaveButton",
      QKeySequence("Ctrl+S"));
  act(m_file, qtr("act_restore"), [this] { restore(); }, "SP_DialogOpenButton");
  act(m_file, qtr("act_open_folder"), [this] { open_data_folder(); }, "SP_DirOpenIcon");
  m_file->addSeparator();
  act(m_file, qtr("act_lock_now"), [this] { lock_now(); }, "SP_DialogCloseButton",
      QKeySequence("Ctrl+L"));
  act(m_file, qtr("act_logout_user"), [this] { lock_now(); }, "SP_DialogCancelButton");
  m_file->addSeparator();
  act(m_file, qtr("act_exit"), [this] { quit_app(); }, "SP_DialogCloseButton",
      QKeySequence("Ctrl+Q"));

  QMenu* m_bot = menubar->addMenu(qtr("menu_bot"));
  a_start = act(m_bot, qtr("act_start"), [this] { start_bot(); }, "SP_MediaPlay",
                QKeySequence("F5"));
  a_stop = act(m_bot, qtr("act_stop"), [this] { stop_bot(); }, "SP_MediaStop",
               QKeySequence("Shift+F5"));
  m_bot->addSeparator();
  act(m_bot, qtr("act_logout"), [this] { logout_whatsapp(); }, "SP_DialogCancelButton");
  act(m_bot, qtr("act_install"), [this] { install_engine(); }, "SP_ArrowDown");

  auto group_entry = [this](QMenu* menu, QActionGroup* group, const QString& label, bool checked,
                            std::function<void()> slot) {
    auto* a = new QAction(label, this);
    a->setCheckable(true);
    a->setChecked(checked);
    connect(a, &QAction::triggered, this, guarded([slot](bool) { slot(); }, "ui"));
    group->addAction(a);
    menu->addAction(a);
    actions.push_back(a);
  };

  QMenu* m_lang = menubar->addMenu(qtr("menu_language"));
  auto* g_lang = new QActionGroup(this);
  g_lang->setExclusive(true);
  const std::string lang_now = current_lang();
  for (const auto& l : LANGS) {
    std::string code(l.code);
    group_entry(m_lang, g_lang, QString::fromUtf8(l.label.data(), int(l.label.size())),
                code == lang_now, [this, code] { change_language(code); });
  }

  QMenu* m_theme = menubar->addMenu(qtr("menu_theme"));
  auto* g_theme = new QActionGroup(this);
  g_theme->setExclusive(true);
  const std::string theme_now = text_of(CUR().value("key", Json("")));
  for (auto key_view : THEME_ORDER) {
    std::string key(key_view);
    const ThemePalette& t = theme_or_default(key);
    group_entry(m_theme, g_theme, QString::fromUtf8(t.name.data(), int(t.name.size())),
                key == theme_now, [this, key] { change_theme(key); });
  }

  QMenu* m_num = menubar->addMenu(qtr("menu_numbers"));
  auto* g_num = new QActionGroup(this);
  g_num->setExclusive(true);
  Account* sel = &ACCOUNTS().selected();
  for (const auto& acc : ACCOUNTS().all()) {
    std::string id = acc->id();
    group_entry(m_num, g_num, qs(acc->name()), acc.get() == sel,
                [this, id] { switch_number(id); });
  }
  m_num->addSeparator();
  act(m_num, qtr("btn_add_number"), [this] { add_number(); }, "SP_FileDialogNewFolder");
  act(m_num, qtr("act_manage_numbers"), [this] { tabs->setCurrentIndex(1); }, "SP_DriveNetIcon");

  QMenu* m_help = menubar->addMenu(qtr("menu_help"));
  act(m_help, qtr("act_logs"), [this] { open_logs(); }, "SP_FileDialogInfoView");
  act(m_help, qtr("act_notices", {{"company", APP_COMPANY}}),
      [this] {
        NoticesDialog dlg(this);
        dlg.exec();
      },
      "SP_MessageBoxInformation");
  act(m_help, qtr("act_about"), [this] { about(); }, "SP_MessageBoxInformation");
}

void MainWindow::add_number() {
  tabs->setCurrentIndex(1);
  page_add_number(pages[1]);
}

void MainWindow::open_data_folder() {
  window_hooks().open_folder(QString::fromStdString(paths().BASE_DIR.string()));
}

void MainWindow::about() {
  AboutDialog dlg(this);
  dlg.exec();
}

void MainWindow::change_theme(const std::string& key) {
  if (key == text_of(CUR().value("key", Json("")))) return;
  if (!allowed("settings")) return;
  svc_set_theme(Json(key));
  ctrl->rebuild_window(this);
}

void MainWindow::change_language(const std::string& code) {
  if (code == current_lang()) return;
  if (!allowed("settings")) return;
  svc_set_language(Json(code));
  ctrl->rebuild_window(this);
}

// ---- status bar --------------------------------------------------------------------------

void MainWindow::build_statusbar() {
  sb_user = new QLabel();
  status_bar = new QStatusBar();
  status_bar->setSizeGripEnabled(true);
  sb_dot = new QLabel();
  sb_state = new QLabel();
  sb_number = new QLabel();
  sb_members = new QLabel();
  sb_rules = new QLabel();
  for (QLabel* l : {sb_user, sb_state, sb_number, sb_members, sb_rules})
    l->setTextFormat(Qt::PlainText);
  sb_errors = new QToolButton();
  sb_errors->setProperty("kind", "danger");
  sb_errors->setCursor(Qt::PointingHandCursor);
  sb_errors->setStyleSheet("padding: 0 8px; min-height: 14px; font-size: 8pt;");
  // The count grows by digits: the bar keeps it as wide as its text.
  sb_errors->setSizePolicy(QSizePolicy::Fixed, sb_errors->sizePolicy().verticalPolicy());
  connect(sb_errors, &QToolButton::clicked, this,
          guarded([this](bool) { open_logs(true); }, "ui"));
  sb_errors->hide();
  sb_prog_lbl = new QLabel();
  sb_prog_lbl->setTextFormat(Qt::PlainText);
  sb_prog = new QProgressBar();
  sb_prog->setFixedWidth(110);
  sb_prog->setTextVisible(false);

  auto* left = new QWidget();
  auto* lay = new QHBoxLayout(left);
  lay->setContentsMargins(6, 0, 6, 0);
  lay->setSpacing(6);
  for (QLabel* l : {sb_dot, sb_state, sb_number, sb_user}) lay->addWidget(l);
  lay->addStretch(1);
  // The fields get the bar's free room: sized once while the bar was hidden (the
  // first-run and lock screens), they would keep the width of their first texts.
  status_bar->addWidget(left, 1);

  status_bar->addPermanentWidget(sb_prog_lbl);
  status_bar->addPermanentWidget(sb_prog);
  status_bar->addPermanentWidget(sb_errors);
  status_bar->addPermanentWidget(sb_members);
  status_bar->addPermanentWidget(sb_rules);
  status_bar->addPermanentWidget(new QLabel(QString("v%1").arg(APP_VERSION)));
  sb_prog->hide();
  sb_prog_lbl->hide();
}

// ---- tray and window events --------------------------------------------------------------

void MainWindow::build_tray() {
  tray = nullptr;
  if (!window_hooks().tray_available()) return;
  tray = new QSystemTrayIcon(QIcon(app_icon_pixmap(64)), this);
  tray_menu_ = new QMenu(this);
  auto* open = new QAction(qtr("tray_open"), this);
  connect(open, &QAction::triggered, this, guarded([this](bool) { restore_window(); }, "ui"));
  auto* exit = new QAction(qtr("act_exit"), this);
  connect(exit, &QAction::triggered, this, guarded([this](bool) { quit_app(); }, "ui"));
  tray_menu_->addAction(open);
  tray_menu_->addSeparator();
  tray_menu_->addAction(exit);
  tray->setContextMenu(tray_menu_);
  connect(tray, &QSystemTrayIcon::activated, this,
          guarded([this](QSystemTrayIcon::ActivationReason r) { tray_activated(r); }, "ui"));
  tray->show();
}

void MainWindow::tray_activated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
    restore_window();
}

void MainWindow::restore_window() {
  showNormal();
  raise();
  activateWindow();
}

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

namespace {
bool engine_running() {
  try {
    return ENGINE().is_running();
  } catch (const std::exception&) {
    return false;
  }
}
bool confirm_quit(QWidget* parent) {
  return confirm(parent, qtr("q_quit_title"), qtr("q_quit_text"), true);
}
}  // namespace

void MainWindow::closeEvent(QCloseEvent* e) {
  if (disposing) {
    e->accept();
    return;
  }
  if (!really_quit && tray && truthy(setting(Json::object(), "minimize_to_tray"))) {
    e->ignore();
    hide();
    if (!tray_hint_shown_) {
      tray->showMessage(QString(APP_NAME), qtr("tray_hint"), QSystemTrayIcon::Information, 4000);
      tray_hint_shown_ = true;
    }
    return;
  }
  if (!really_quit && locked) {
    e->ignore();
    notify(qtr("m_unlock_first"), true);
    return;
  }
  if (!really_quit && engine_running() && !confirm_quit(this)) {
    e->ignore();
    return;
  }
  timer->stop();
  if (tray) tray->hide();
  e->accept();
  QApplication::quit();
}

void MainWindow::quit_app() {
  if (locked) {
    restore_window();
    notify(qtr("m_unlock_first"), true);
    return;
  }
  if (engine_running() && !confirm_quit(this)) return;
  really_quit = true;
  close();
}

void MainWindow::dispose() {
  timer->stop();
  ui_timer->stop();
  edge_timer->stop();
  resizer->release();
  if (tray) tray->hide();
  {
    // Late results of background work are dropped from now on.
    std::lock_guard lock(ui_queue_->mu);
    ui_queue_->closed = true;
    ui_queue_->items.clear();
  }
  really_quit = true;
  disposing = true;
  if (notice_dlg_) {
    // Closed by the rebuild, not by the user: still unread, so the new window
    // shows it again.
    QObject::disconnect(notice_dlg_, nullptr, this, nullptr);
    notice_dlg_->close();
  }
  close();
  deleteLater();
}

// ---- background work and notes ------------------------------------------------------------

void MainWindow::background(std::function<Json()> fn, std::function<void(const Json&)> done) {
  // The work stays with the account shown now, whatever is selected later.
  std::shared_ptr<Account> acc;
  try {
    acc = ACCOUNTS().get(current_account().id());
  } catch (const std::exception&) {
  }
  std::thread([q = ui_queue_, acc, fn = std::move(fn), done = std::move(done)]() mutable {
    Json result;
    try {
      using_account bind(acc.get());
      result = fn();
    } catch (const std::exception& e) {
      add_log("app", std::string("Background error: ") + e.what(), "error");
      result = Json{{"status", "error"}, {"message", e.what()}};
    } catch (...) {
      add_log("app", "Background error: unknown error", "error");
      result = Json{{"status", "error"}, {"message", "unknown error"}};
    }
    if (!done) return;
    std::lock_guard lock(q->mu);
    if (!q->closed) q->items.emplace_back(std::move(done), std::move(result));
  }).detach();
}

void MainWindow::drain_ui_queue() {
  std::vector<std::pair<std::function<void(const Json&)>, Json>> batch;
  auto q = ui_queue_;  // the window may be disposed by a callback
  {
    std::lock_guard lock(q->mu);
    batch.swap(q->items);
  }
  for (auto& [cb, res] : batch) {
    {
      std::lock_guard lock(q->mu);
      if (q->closed) return;
    }
    try {
      cb(res);
    } catch (const std::exception& e) {
      add_log("app", std::string("UI callback error: ") + e.what(), "error");
    } catch (...) {
      add_log("app", "UI callback error: unknown error", "error");
    }
  }
}

void MainWindow::notify(const QString& text, bool error) {
  if (text.isEmpty()) return;
  if (error) {
    inform(this, text, true);
    return;
  }
  status_bar->showMessage(text, 6000);
}

void MainWindow::rebuild_window(const QString& note) { ctrl->rebuild_window(this, note); }

// ---- access and locking ----------------------------------------------------------------------

bool MainWindow::allowed(std::string_view area, int need) {
  return level_or_refuse(this, area, need, qtr("m_no_permission"));
}

void MainWindow::apply_access() {
  int first = -1;
  for (int i = 0; i < TAB_COUNT; ++i) {
    const bool visible = gui_level(TAB_AREAS[i]) > 0;
    tabs->setTabVisible(i, visible);
    if (visible && first < 0) first = i;
  }
  const int cur = tabs->currentIndex();
  if (first >= 0 && (cur < 0 || gui_level(TAB_AREAS[cur]) <= 0)) tabs->setCurrentIndex(first);
  Json user = CURRENT_USER().user();
  if (user.is_object()) {
    const std::string role = qv::tr("role_" + text_of(user.value("role", Json(""))));
    const std::string name = text_of(user.value("username", Json("")));
    sb_user->setText(QString::fromUtf8("👤 ") +
                     qtr("lbl_logged_in", {TrArg("u", name), TrArg("r", role)}));
  } else {
    sb_user->setText(QString());
  }
}

void MainWindow::enforce_view_only() {
  const int idx = tabs->currentIndex();
  if (idx < 0 || idx >= TAB_COUNT) return;
  if (gui_level(TAB_AREAS[idx]) != 1) return;
  QWidget* page = pages[idx];
  for (auto* w : page->findChildren<QLineEdit*>())
    if (!w->isReadOnly() && !kept_at_view_only(w)) {
      w->setReadOnly(true);
      made_read_only_.emplace_back(w);
    }
  for (auto* w : page->findChildren<QPlainTextEdit*>())
    if (!w->isReadOnly() && !kept_at_view_only(w)) {
      w->setReadOnly(true);
      made_read_only_.emplace_back(w);
    }
  auto disable = [this](QWidget* w) {
    if (w->isEnabled() && !kept_at_view_only(w)) {
      w->setEnabled(false);
      made_disabled_.emplace_back(w);
    }
  };
  for (auto* w : page->findChildren<QPushButton*>()) disable(w);
  for (auto* w : page->findChildren<QCheckBox*>()) disable(w);
  for (auto* w : page->findChildren<QComboBox*>()) disable(w);
  for (auto* w : page->findChildren<QSpinBox*>()) disable(w);
}

void MainWindow::undo_view_only() {
  for (auto& w : made_read_only_) {
    if (auto* le = qobject_cast<QLineEdit*>(w.data())) le->setReadOnly(false);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w.data())) pe->setReadOnly(false);
  }
  for (auto& w : made_disabled_)
    if (w) w->setEnabled(true);
  made_read_only_.clear();
  made_disabled_.clear();
}

void MainWindow::set_locked(bool want) {
  if (want && !VAULT().has_users()) want = false;
  locked = want;
  if (locked) {
    Protected::set_all(false);
    CURRENT_USER().clear();
    // The next user may have more rights than the one who saw pages read-only.
    undo_view_only();
  }
  ctrl->locked = locked;
  menubar->setEnabled(!locked);
  body_stack->setCurrentIndex(locked ? BODY_LOCK : BODY_TABS);
  if (locked) {
    prepare_lock_screen();
  } else {
    ctrl->last_activity = window_hooks().monotonic_now();
    on_tab(tabs->currentIndex());
  }
}

void MainWindow::lock_now() {
  if (!VAULT().has_users()) return;
  log_activity("Software locked / logged out");
  set_locked(true);
}

void MainWindow::update_body_view() {
  if (locked) return;
  const int want = VAULT().has_users() ? BODY_TABS : BODY_SETUP;
  if (want == BODY_TABS && CURRENT_USER().user().is_null()) {
    set_locked(true);
    return;
  }
  if (body_stack->currentIndex() == want) return;
  body_stack->setCurrentIndex(want);
  if (want == BODY_TABS) {
    apply_access();
    on_tab(tabs->currentIndex());
  } else {
    prepare_setup_screen();
  }
}

void MainWindow::prepare_lock_screen() { lock_screen->prepare(); }
void MainWindow::prepare_setup_screen() { setup_screen->prepare(); }
void MainWindow::tick_lock_screen() { lock_screen->tick(); }

// ---- navigation and counts ----------------------------------------------------------------------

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

void MainWindow::refresh_status_counts() {
  // Two sizes under the document's lock; no copy of the whole document.
  auto [members, rules] = DB().read([](const Json& d) {
    auto size_of = [&d](const char* key) -> size_t {
      auto it = d.find(key);
      return it != d.end() && (it->is_array() || it->is_object()) ? it->size() : 0;
    };
    return std::pair<size_t, size_t>(size_of("registered_users"), size_of("faqs"));
  });
  sb_members->setText(qtr("sb_members", {{"n", static_cast<long long>(members)}}));
  sb_rules->setText(qtr("sb_rules", {{"n", static_cast<long long>(rules)}}));
}

WindowStatus MainWindow::status() const { return WindowStatus{ENGINE().status()}; }

void MainWindow::switch_number(const std::string& acc_id) {
  if (acc_id == ACCOUNTS().selected().id()) return;
  if (!allowed("connection", 1)) return;
  ACCOUNTS().select(acc_id);
  ctrl->rebuild_window(this);
}

// ---- the heartbeat ---------------------------------------------------------------------------

void MainWindow::tick() {
  ++ticks_;
  try {
    const QString clock_text = qs(business_clock_text());
    if (titlebar->clock) titlebar->clock->setText(QString::fromUtf8("🕒 ") + clock_text);
    setWindowTitle(QString("%1 %2  -  %3").arg(APP_NAME, APP_VERSION, clock_text));
  } catch (...) {
  }

  const Json flags = remote_ui_take();
  const bool want_lock = truthy(flags.value("lock", Json(false)));
  if (truthy(flags.value("rebuild", Json(false)))) {
    // The admin panel has already said the PC is locked: the new window starts so.
    if (want_lock && VAULT().has_password()) {
      ctrl->locked = true;
      CURRENT_USER().clear();
    }
    ctrl->rebuild_window(this);
    return;
  }
  if (want_lock && !locked && VAULT().has_password()) set_locked(true);

  show_notices();
  ask_topic();

  const WindowStatus st = status();
  update_body_view();

  sb_number->setText(ACCOUNTS().count() > 1 ? QString::fromUtf8("· ") + qs(ACCOUNTS().selected().name())
                                            : QString());

  if (locked) {
    tick_lock_screen();
  } else {
    const long long minutes =
        clamp_int(setting(Json::object(), "auto_lock_minutes"), 0, 0, 1 << 20);
    if (minutes != 0 && VAULT().has_password() &&
        window_hooks().monotonic_now() - ctrl->last_activity > double(minutes) * 60.0) {
      log_activity("Software auto-locked after inactivity");
      set_locked(true);
    }
  }

  const EngineView view = engine_view(st.engine);
  const QString color = qs(tone_color(view.tone));
  sb_dot->setPixmap(dot_pixmap(color));
  chip->setText(QString::fromUtf8("●  ") + qs(view.short_text));
  chip->setStyleSheet("color: " + color + ";");
  sb_state->setText("WhatsApp: " + qs(view.short_text));
  a_start->setEnabled(!st.engine.running);
  a_stop->setEnabled(st.engine.running);

  const auto job = COMPONENTS().busy_job();
  if (job) {
    sb_prog_lbl->setText(qtr("comp_" + job->first) + ": " + qs(job->second.text));
    if (job->second.progress < 0) {
      sb_prog->setRange(0, 0);
    } else {
      sb_prog->setRange(0, 100);
      sb_prog->setValue(static_cast<int>(job->second.progress));
    }
  }
  sb_prog->setVisible(job.has_value());
  sb_prog_lbl->setVisible(job.has_value());

  const long long errors = log_book().counts().errors;
  sb_errors->setVisible(errors > 0);
  if (const QString text = qtr("log_error") + ": " + QString::number(errors);
      errors != 0 && sb_errors->text() != text) {
    sb_errors->setText(text);
    // At once as wide as its new text: the bar's own layout would follow only at
    // the next turn of the event loop, and until then a new digit is cut.
    sb_errors->setMinimumWidth(sb_errors->sizeHint().width());
  }

  if (tray) tray->setToolTip(QString("%1 - %2").arg(APP_NAME, qs(view.short_text)));

  const int idx = tabs->currentIndex();
  if (idx >= 0 && idx < TAB_COUNT && !locked && !CURRENT_USER().user().is_null() &&
      gui_level(TAB_AREAS[idx]) > 0) {
    pages[idx]->tick(st);
    enforce_view_only();
  }
  if (idx == 0 && ticks_ % 4 == 0 && !locked) pages[0]->refresh();
  if (ticks_ % 5 == 0) refresh_status_counts();
}

// ---- connection --------------------------------------------------------------------------------

void MainWindow::start_bot() {
  if (!allowed("connection", 2)) return;
  a_start->setEnabled(false);
  background([] { return ENGINE().start_engine().to_json(); },
             [this](const Json& res) { after_start(res); });
}

void MainWindow::after_start(const Json& res) {
  if (text_of(res.value("status", Json(""))) == "error") {
    notify(qs(message_of(res)), true);
    if (truthy(res.value("need_install", Json(false)))) tabs->setCurrentIndex(1);
    return;
  }
  notify(qs(message_of(res)));
  if (ENGINE().state() != "connected" && !ENGINE().has_session()) tabs->setCurrentIndex(1);
}

void MainWindow::stop_bot() {
  if (!allowed("connection", 2)) return;
  background([] { return ENGINE().stop_engine().to_json(); },
             [this](const Json& res) { notify(qs(message_of(res))); });
}

void MainWindow::logout_whatsapp() {
  if (!allowed("connection", 2)) return;
  if (!master_only(this)) return;
  if (!confirm(this, qtr("q_logout_title"), qtr("q_logout_text"), true)) return;
  status_bar->showMessage(qtr("m_logging_out"));
  background([] { return ENGINE().logout().to_json(); },
             [this](const Json& res) { notify(qs(message_of(res))); });
}

void MainWindow::install_engine() {
  if (!allowed("protected", 2)) return;
  tabs->setCurrentIndex(1);
  const StatusReply r = COMPONENTS().install("engine");
  notify(qs(r.message), !r.ok());
}

// ---- backup and restore --------------------------------------------------------------------------

void MainWindow::backup() {
  if (!allowed("backup", 1)) return;
  const QString name =
      "backup-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmm") + ".json";
  const QString path = window_hooks().save_file(this, qtr("act_backup"),
                                                QDir::home().filePath(name), "JSON (*.json)");
  if (path.isEmpty()) return;
  SvcResult r;
  try {
    r = svc_backup_to(path.toStdString());
  } catch (const std::exception& e) {
    // A file that cannot be written is the user's to know, not only the log's.
    add_log("crash", std::string("Backup failed: ") + e.what(), "error");
    r = {false, e.what()};
  }
  notify(qs(r.message), !r.ok);
}

namespace {

// "\n\n" and what the chosen file holds, for the question before a restore;
// nothing for a file that is no readable document (the restore then says why).
QString restore_counts(const QString& path) {
  try {
    const Json doc = Json::parse(read_whole_file(path.toStdString()));
    if (!doc.is_object()) return {};
    const auto count = [&](const char* key) {
      const Json& v = member_or_null(doc, key);
      return std::to_string(v.is_array() || v.is_object() ? v.size() : 0);
    };
    return "\n\n" + qtr("q_restore_counts", {{"m", count("registered_users")},
                                              {"o", count("orders")},
                                              {"c", count("complaints")},
                                              {"r", count("faqs")}});
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

void MainWindow::restore() {
  if (!allowed("backup", 2)) return;
  const QString path = window_hooks().open_file(this, qtr("act_restore"), "JSON (*.json)");
  if (path.isEmpty()) return;
  if (!confirm(this, qtr("q_restore_title"), qtr("q_restore_text") + restore_counts(path), true))
    return;
  const Json me = CURRENT_USER().user();
  RestoreBy by;
  if (me.is_object()) {
    by.master = text_of(me.value("role", Json(""))) == "master";
    by.who = text_of(me.value("username", Json("")));
  } else {
    by.master = !VAULT().has_users();  // nobody to sign in: the owner's own window
  }
  SettingsSaveResult r;
  try {
    r = svc_restore_from(path.toStdString(), by);
  } catch (const std::exception& e) {
    add_log("crash", std::string("Restore failed: ") + e.what(), "error");
    r.ok = false;
    r.message = e.what();
  }
  notify(qs(with_corrections(r)), !r.ok);
  if (r.ok) refresh_current();
}

// ---- notices and topic ----------------------------------------------------------------------------

void MainWindow::show_notices() {
  if (notice_dlg_) return;
  Json unseen;
  try {
    unseen = APP_CFG().notices_unseen("software");
  } catch (...) {
    return;
  }
  if (!unseen.is_array() || unseen.empty()) return;
  const Json n = unseen.back();
  auto* dlg = new NoticeDialog(this, n);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  notice_dlg_ = dlg;
  const Json id = n.value("id", Json());
  connect(dlg, &QDialog::finished, this, guarded([this, id](int) {
            APP_CFG().notice_mark_seen("software", id);
            notice_dlg_ = nullptr;
          }, "ui"));
  dlg->show();
}

bool MainWindow::topic_prompt_fits() {
  try {
    if (disposing || ctrl->window != this) return false;
    if (locked || !isVisible() || body_stack->currentIndex() != BODY_TABS) return false;
    if (QApplication::activeModalWidget() || notice_dlg_) return false;
    if (gui_level("settings") < 2) return false;
    return DB().read([](const Json& d) { return current_topic(d); }).empty();
  } catch (...) {
    return false;
  }
}

void MainWindow::ask_topic() {
  if (!topic_prompt_fits()) return;
  const double now = window_hooks().monotonic_now();
  if (now - g_topic_asked < TOPIC_SPACING_S) return;
  g_topic_asked = now;
  // The window may lock, open a dialog or be replaced meanwhile: asked again.
  QPointer<MainWindow> self(this);
  QTimer::singleShot(TOPIC_DELAY_MS, this, guarded([self] {
                       if (self && self->topic_prompt_fits()) choose_topic(self, true);
                     }, "ui"));
}

}  // namespace qv
