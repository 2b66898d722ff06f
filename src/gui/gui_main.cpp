// The desktop window module. Loaded by the executable only when a window is wanted.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "components/resources.hpp"
#include "core/crash.hpp"
#include "core/paths.hpp"
#include "services/single_instance.hpp"
#include "text/strings.hpp"

extern "C" __attribute__((visibility("default"))) int quelvane_gui_entry(int argc, char** argv) {
  qv::install_exception_hooks();
  QApplication app(argc, argv);
  if (!qv::holds_single_instance()) {
    qv::native_message_box(qv::tr("m_already_open"));
    return 0;
  }
  qv::RESOURCES().start();
  QMainWindow window;
  window.setWindowTitle(QString("%1 %2").arg(qv::APP_NAME, qv::APP_VERSION));
  window.setCentralWidget(new QLabel(QString(qv::APP_NAME)));
  window.resize(900, 600);
  window.show();
  return app.exec();
}
