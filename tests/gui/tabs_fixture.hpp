#pragma once
// The real main window with the website parts and a stand-in website-name
// service, the Master Admin "boss" signed in and the hidden panels open; the
// window belongs to its controller, so a rebuild replaces it as in the program.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/plugins.hpp"
#include "engine/engine_manager.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/gui_support.hpp"
#include "gui/kit/theme.hpp"
#include "gui/tabs/connection_tab.hpp"
#include "gui/tabs/overview_tab.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window_fixture.hpp"
#include "records/settings_lookup.hpp"
#include "text/languages.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website.hpp"

namespace qvtest {

using qv::Json;

class TabsFixture : public WindowTest {
 protected:
  void SetUp() override {
    qv::register_website_part();
    qv::register_tunnel_part();
    WindowTest::SetUp();
    give_topic("a1");
    qv::SITE_NAMES().reset();
    qv::SITE_NAMES().set_transport([this](const Json& req) -> std::optional<Json> {
      {
        std::lock_guard lock(sent_mu);
        sent.push_back(req);
      }
      return names(req);
    });
    users();
    open();  // locked: staff users exist
    sign_in("boss");
    qv::Protected::set_all(true);
  }
  void TearDown() override {
    close_window();
    for (const auto& a : qv::ACCOUNTS().all()) qv::stop_account_services(*a);
    qv::SITE_NAMES().set_transport(nullptr);
    WindowTest::TearDown();
  }
  // A chosen business topic keeps the window from asking for one.
  void give_topic(const std::string& id) {
    qv::ACCOUNTS().get(id)->db().tx([](Json& d) { d["settings"]["business_topic"] = "own"; });
  }
  qv::OverviewTab* overview() {
    return dynamic_cast<qv::OverviewTab*>(window_parts(win()).pages[0]);
  }
  qv::ConnectionTab* conn() {
    return dynamic_cast<qv::ConnectionTab*>(window_parts(win()).pages[1]);
  }
  qv::Account& acc(const std::string& id = "a1") { return *qv::ACCOUNTS().get(id); }
  QString note() { return window_parts(win()).status_bar->currentMessage(); }
  // How a test answers one modal dialog.
  using Answer = std::function<void(QWidget*)>;
  static void click(QWidget* box, const QString& text) {
    for (auto* b : box->findChildren<QPushButton*>())
      if (b->text() == text) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << text.toStdString();
  }
  static Answer press(const QString& text) {
    return [text](QWidget* box) { click(box, text); };
  }
  // Types `values` into the dialog's line edits in order, then presses `ok`.
  static Answer type(const QStringList& values, const QString& ok) {
    return [values, ok](QWidget* box) {
      auto edits = box->findChildren<QLineEdit*>();
      for (int i = 0; i < values.size() && i < edits.size(); ++i) edits[i]->setText(values[i]);
      click(box, ok);
    };
  }
  // Runs `action`, answering the modal dialogs it opens one after another with
  // `answers` (a box beyond them is closed with its first button). `boxes` gets
  // each dialog's texts: its word-wrapped labels and edits, joined by "|".
  // With `wait_for`, the event loop runs until that many dialogs were seen (for
  // dialogs that background results open).
  void run_with(const std::function<void()>& action, std::vector<Answer> answers = {},
                int wait_for = 0) {
    boxes.clear();
    std::size_t next = 0;
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box || !box->isVisible() || box->property("qvtest_seen").toBool()) return;
      box->setProperty("qvtest_seen", true);
      QStringList parts;
      for (auto* l : box->findChildren<QLabel*>())
        if (!l->text().isEmpty()) parts << l->text();
      for (auto* e : box->findChildren<QLineEdit*>()) parts << "[" + e->text() + "]";
      boxes << parts.join("|");
      if (next < answers.size()) {
        answers[next++](box);
      } else {
        auto buttons = box->findChildren<QPushButton*>();
        if (!buttons.isEmpty()) buttons.front()->click();
      }
    });
    t.start();
    action();
    QApplication::processEvents();
    if (wait_for > 0) {
      EXPECT_TRUE(spin_until([&] { return boxes.size() >= wait_for; }, 10000));
    }
  }
  // The messages (a box's last text) of the boxes `action` opened.
  QString error_of(const std::function<void()>& action) {
    run_with(action);
    QStringList out;
    for (const auto& b : boxes) out << b.split('|').last();
    return out.join("\n");
  }
  // Lets the window's rebuild happen; true when a new window replaced `old`.
  bool rebuilt_from(qv::MainWindow* old) {
    return spin_until([&] { return ctrl->window && ctrl->window.data() != old; }, 2000);
  }

  QStringList boxes;
  // The website-name service's stand-in: what it answers to each request.
  std::function<std::optional<Json>(const Json&)> names = [](const Json&) { return std::nullopt; };
  std::mutex sent_mu;
  std::vector<Json> sent;
};

}  // namespace qvtest
