// The main window's menu bar (File, Bot, Language, Theme, Numbers, Help) and the
// actions only the menu starts: the data folder, About, the theme, the language
// and the number shown.
#include <QMenu>

#include "accounts/account_manager.hpp"
#include "base/paths.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window/pages.hpp"
#include "records/themes.hpp"
#include "services/appearance.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// The menu's text for the language shown. Urdu and Arabic letters join: the
// underline of a mnemonic splits the word where it falls, so those menus go
// without one ("&&" stays, it is a shown "&").
QString menu_text(const QString& text) {
  if (!lang_rtl(current_lang())) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out += "&&";
      ++i;
    }
  }
  return out;
}

}  // namespace

QAction* MainWindow::act(QMenu* menu, const QString& text, std::function<void()> slot,
                         const QString& icon, const QKeySequence& shortcut) {
  auto* a = new QAction(menu_text(text), this);
  if (!icon.isEmpty()) a->setIcon(std_icon(icon));
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  connect(a, &QAction::triggered, this, guarded([slot](bool) { slot(); }, "ui"));
  menu->addAction(a);
  actions.push_back(a);
  return a;
}

void MainWindow::build_menu() {
  QMenu* m_file = menubar->addMenu(menu_text(qtr("menu_file")));
  act(
      m_file, qtr("act_backup"), [this] { backup(); }, "SP_DialogSaveButton",
      QKeySequence("Ctrl+S"));
  act(
      m_file, qtr("act_restore"), [this] { restore(); }, "SP_DialogOpenButton");
  act(
      m_file, qtr("act_open_folder"), [this] { open_data_folder(); }, "SP_DirOpenIcon");
  m_file->addSeparator();
  act(
      m_file, qtr("act_lock_now"), [this] { lock_now(); }, "SP_DialogCloseButton",
      QKeySequence("Ctrl+L"));
  act(
      m_file, qtr("act_logout_user"), [this] { lock_now(); }, "SP_DialogCancelButton");
  m_file->addSeparator();
  act(
      m_file, qtr("act_exit"), [this] { quit_app(); }, "SP_DialogCloseButton",
      QKeySequence("Ctrl+Q"));

  QMenu* m_bot = menubar->addMenu(menu_text(qtr("menu_bot")));
  a_start = act(
      m_bot, qtr("act_start"), [this] { start_bot(); }, "SP_MediaPlay", QKeySequence("F5"));
  a_stop = act(
      m_bot, qtr("act_stop"), [this] { stop_bot(); }, "SP_MediaStop", QKeySequence("Shift+F5"));
  m_bot->addSeparator();
  act(
      m_bot, qtr("act_logout"), [this] { logout_whatsapp(); }, "SP_DialogCancelButton");
  act(
      m_bot, qtr("act_install"), [this] { install_engine(); }, "SP_ArrowDown");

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

  QMenu* m_lang = menubar->addMenu(menu_text(qtr("menu_language")));
  auto* g_lang = new QActionGroup(this);
  g_lang->setExclusive(true);
  const std::string lang_now = current_lang();
  for (const auto& l : LANGS) {
    std::string code(l.code);
    group_entry(m_lang, g_lang, QString::fromUtf8(l.label.data(), int(l.label.size())),
                code == lang_now, [this, code] { change_language(code); });
  }

  QMenu* m_theme = menubar->addMenu(menu_text(qtr("menu_theme")));
  auto* g_theme = new QActionGroup(this);
  g_theme->setExclusive(true);
  const std::string theme_now = text_of(CUR().value("key", Json("")));
  for (auto key_view : THEME_ORDER) {
    std::string key(key_view);
    const ThemePalette& t = theme_or_default(key);
    group_entry(m_theme, g_theme, QString::fromUtf8(t.name.data(), int(t.name.size())),
                key == theme_now, [this, key] { change_theme(key); });
  }

  QMenu* m_num = menubar->addMenu(menu_text(qtr("menu_numbers")));
  auto* g_num = new QActionGroup(this);
  g_num->setExclusive(true);
  Account* sel = &ACCOUNTS().selected();
  for (const auto& acc : ACCOUNTS().all()) {
    std::string id = acc->id();
    group_entry(m_num, g_num, qs(acc->name()), acc.get() == sel, [this, id] { switch_number(id); });
  }
  m_num->addSeparator();
  act(
      m_num, qtr("btn_add_number"), [this] { add_number(); }, "SP_FileDialogNewFolder");
  act(
      m_num, qtr("act_manage_numbers"), [this] { tabs->setCurrentIndex(1); }, "SP_DriveNetIcon");

  QMenu* m_help = menubar->addMenu(menu_text(qtr("menu_help")));
  act(
      m_help, qtr("act_logs"), [this] { open_logs(); }, "SP_FileDialogInfoView");
  act(
      m_help, qtr("act_notices", {{"company", APP_COMPANY}}),
      [this] {
        NoticesDialog dlg(this);
        dlg.exec();
      },
      "SP_MessageBoxInformation");
  act(
      m_help, qtr("act_about"), [this] { about(); }, "SP_MessageBoxInformation");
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

void MainWindow::switch_number(const std::string& acc_id) {
  if (acc_id == ACCOUNTS().selected().id()) return;
  if (!allowed("connection", 1)) return;
  ACCOUNTS().select(acc_id);
  ctrl->rebuild_window(this);
}

}  // namespace qv
