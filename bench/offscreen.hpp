#pragma once
// The frame of the window benchmarks: an offscreen Qt application, `setup`
// before the runs, `report` with the collected times after them.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <functional>
#include <memory>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "collector.hpp"
#include "engine/engine_manager.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "records/settings_lookup.hpp"
#include "support/accounts.hpp"
#include "support/test_support.hpp"
#include "support/vault_env.hpp"
#include "text/languages.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/website.hpp"

namespace qvbench {

// The program's accounts in a temporary folder with the parts the window uses;
// open_window() then shows the real window over them.
struct WindowInstall {
  qvtest::VaultEnv keys;
  qvtest::TempDir tmp;
  std::unique_ptr<qv::PasswordVault> vault;
  std::unique_ptr<qv::AppController> ctrl;

  WindowInstall() {
    qv::set_current_lang("en");
    qv::set_app_setting_reader(
        [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
    qvtest::load_program_accounts(tmp.path(), {qv::register_engine_part, qv::register_website_part,
                                               qv::register_tunnel_part});
  }
  void open_window() {
    qv::PasswordVault::set_iter(1000);
    vault = std::make_unique<qv::PasswordVault>();
    qv::set_vault(vault.get());
    ctrl = std::make_unique<qv::AppController>(qApp);
    ctrl->show_window();
  }
  qv::MainWindow* win() { return ctrl->window; }
};

inline int run_offscreen(int argc, char** argv, const std::function<void()>& setup,
                         const std::function<void(const Collector&)>& report) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  setup();
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  report(c);
  benchmark::Shutdown();
  std::fflush(stdout);
  ::_exit(0);  // the window and the engines' threads are left to the process end
}

}  // namespace qvbench
