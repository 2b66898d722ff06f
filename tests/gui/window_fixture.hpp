#pragma once
// The real main window offscreen over a temporary data folder: real accounts, a
// real staff store, the engine part built (engines not started), and the
// desktop's file dialogs, tray and idle clock replaced by the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/gui_support.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window_probe.hpp"
#include "records/settings_lookup.hpp"
#include "support/accounts.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"
#include "text/languages.hpp"

namespace qvtest {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::set_current_lang("en");
    qv::set_app_setting_reader(
        [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
    load_program_accounts(tmp.path(), {qv::register_engine_part, qv::register_bot_part});
    qv::PasswordVault::set_iter(1000);
    vault = std::make_unique<qv::PasswordVault>();
    qv::set_vault(vault.get());
    // Each test's idle clock starts far past the last one's, so spacings kept
    // for the whole process (the topic prompt's) never carry over.
    static double epoch = 0;
    now = epoch += 1e6;
    auto& h = qv::window_hooks();
    h.tray_available = [this] { return tray; };
    h.monotonic_now = [this] { return now; };
    h.open_file = [this](QWidget*, const QString&, const QString&) { return file_answer; };
    h.save_file = [this](QWidget*, const QString&, const QString& proposed, const QString&) {
      proposed_name = proposed;
      return file_answer;
    };
    h.open_folder = [this](const QString& p) { opened_folder = p; };
    qv::log_book().clear("error");
    mark = qv::log_book().last_id();
  }

  void TearDown() override {
    close_window();
    ctrl.reset();
    qv::CURRENT_USER().clear();
    qv::Protected::set_all(false);
    qv::reset_window_hooks();
    qv::set_vault(nullptr);
    qv::PasswordVault::set_iter(qv::PasswordVault::DEFAULT_ITER);
    qv::set_current_lang("en");
  }

  void close_window() {
    if (ctrl && ctrl->window) ctrl->window->dispose();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  qv::MainWindow* open() {
    ctrl = std::make_unique<qv::AppController>(qApp);
    return ctrl->show_window();
  }
  qv::MainWindow* win() const { return ctrl->window; }

  // A master "boss" and an employee "ann" with the given rights.
  void users(const qv::Json& ann_perms = qv::Json{{"members", 2}}) {
    ASSERT_TRUE(vault->setup_master("boss", "secret1", "secret1").ok);
    ASSERT_TRUE(vault->create_user("ann", "annpass", "employee", ann_perms).ok);
  }
  // What the lock screen does after a good sign-in.
  void sign_in(const std::string& name) {
    qv::CURRENT_USER().set(*vault->get(name));
    win()->set_locked(false);
    win()->apply_access();
  }

  // Runs the drain until `pred` holds (background results arrive through it).
  bool drained_until(const std::function<bool()>& pred) {
    return spin_until([&] {
      if (win()) win()->drain_ui_queue();
      return pred();
    });
  }

  // The next modal box's text, answered with `button`.
  void answer_next(const QString& button, QString* text = nullptr) {
    answer_next_after(nullptr, button, text);
  }
  // The same for the next box other than `skip` (one still on screen).
  static void answer_next_after(const QWidget* skip, const QString& button, QString* text) {
    ModalDriver::arm(
        [button, text](QWidget* w) {
          if (text)
            for (auto* l : w->findChildren<QLabel*>())
              if (l->wordWrap() && !l->text().isEmpty()) *text = l->text();
          for (auto* b : w->findChildren<QAbstractButton*>())
            if (b->text() == button) {
              b->click();
              return;
            }
        },
        skip);
  }

  std::vector<std::string> lines(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after(kind, mark)) out.push_back(e.message);
    return out;
  }
  int count_lines(std::string_view kind, std::string_view starts) const {
    int n = 0;
    for (const auto& m : lines(kind))
      if (m.rfind(starts, 0) == 0) ++n;
    return n;
  }

  VaultEnv keys;
  TempDir tmp;
  std::unique_ptr<qv::PasswordVault> vault;
  std::unique_ptr<qv::AppController> ctrl;
  bool tray = false;
  double now = 0;
  QString file_answer;
  QString proposed_name;
  QString opened_folder;
  std::int64_t mark = 0;
};

}  // namespace qvtest
