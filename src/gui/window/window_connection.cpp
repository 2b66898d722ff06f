// The main window's connection actions (Bot menu, Overview and Connection pages):
// start and stop the WhatsApp engine, sign WhatsApp out, install the engine.
#include "components/components.hpp"
#include "engine/engine_manager.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/kit/gui_text.hpp"
#include "gui/window/main_window.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {
std::string message_of(const Json& res) { return text_of(res.value("message", Json(""))); }
}  // namespace

void MainWindow::start_bot() {
  if (!allowed("connection", 2)) return;
  a_start->setEnabled(false);
  background([] { return ENGINE().start_engine().to_json(); },
             [this](const Json& res) { after_start(res); });
}

void MainWindow::after_start(const Json& res) {
  if (text_of(res.value("status", Json(""))) == "error") {
    // A missing or too old Node.js is mended by its Install: offer it right here.
    if (text_of(res.value("install", Json(""))) == "node" && allowed("protected", 2)) {
      tabs->setCurrentIndex(1);
      if (confirm(this, qtr("comp_node"),
                  qs(message_of(res) + "\n\n" + qv::tr("q_install_node")))) {
        const StatusReply r = COMPONENTS().install("node");
        notify(qs(r.message), !r.ok());
      }
      return;
    }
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

}  // namespace qv
