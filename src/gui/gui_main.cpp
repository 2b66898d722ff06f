// The desktop window module. Loaded by the executable only when a window is wanted.
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "accounts/app_config.hpp"
#include "base/context.hpp"
#include "base/crash.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "components/components.hpp"
#include "components/resources.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "services/autostart.hpp"
#include "services/lifecycle.hpp"
#include "services/single_instance.hpp"
#include "text/strings.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website.hpp"

// C linkage and default visibility let the loader find this entry by its plain name. The engine
// bridge, the window and the background starts wait until the lock check has passed; the event
// loop comes last, and its result goes back to the executable.
extern "C" __attribute__((visibility("default"))) int quelvane_gui_entry(int argc, char** argv) {
  qv::install_exception_hooks();
  QApplication app(argc, argv);
  qInstallMessageHandler(qv::qt_message_handler);
  QApplication::setApplicationName(qv::APP_NAME);
  QApplication::setApplicationVersion(qv::APP_VERSION);
  QApplication::setOrganizationName(qv::APP_COMPANY);
  // Without this, closing the last window would end the event loop, and the program could not stay
  // in the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(qv::app_icon_pixmap(64)));

  // The executable took the single-instance lock before loading any account.
  if (!qv::holds_single_instance()) {
    qv::inform(nullptr, QString::fromStdString(qv::tr("m_already_open")));
    return 0;
  }
  qv::set_notices_source([](const std::string& side) { return qv::SITE_NAMES().notices(side); });
  qv::start_engine_bridge();
  qv::set_bridge_stopper(qv::stop_engine_bridge);
  qv::ENGINE().write_engine_files();
  qv::add_log("app", std::string(qv::APP_NAME) + " " + qv::APP_VERSION +
                         " started. Data folder: " + qv::paths().BASE_DIR.string());

  // Never destroyed: detached threads and the exit hook may still reach it.
  auto* ctrl = new qv::AppController(&app);
  qv::MainWindow* win = ctrl->show_window();

  bool to_tray = false;
  // QApplication has already removed the arguments it knows from argc and argv; index 0 is the
  // program name.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--tray") == 0) to_tray = true;
  if (to_tray) qv::start_in_tray(win);

  qv::os_autostart_apply_async(qv::truthy(qv::APP_CFG().get("start_with_os")));
  // The check runs beside the event loop. An exception leaving a std::thread would end the whole
  // process, so the thread catches everything itself and logs it.
  std::thread([] {
    try {
      qv::COMPONENTS().report_missing();
    } catch (...) {
      qv::log_thread_failure(std::current_exception(), "components");
    }
  }).detach();
  qv::start_all_campaigns();
  qv::spawn([] { qv::auto_start_engine(); }, "engine auto-start");
  qv::RESOURCES().start();
  std::thread([] {
    try {
      qv::web_start_on_launch();
    } catch (...) {
      qv::log_thread_failure(std::current_exception(), "web");
    }
  }).detach();
  // Exit handlers and static destructors run in reverse order, so shutdown() still finds alive the
  // statics that were built before this point.
  std::atexit([] { qv::shutdown(); });

  return qv::run_until_quit(app);
}
