// Screenshots of the real main window for people to look at: a seeded demo data
// folder, one PNG per page, the lock and first-run screens and the main dialogs,
// in two themes and in English and Urdu (right to left). Runs on a real X
// server (xvfb-run). Usage: screenshots <out-dir>. Exits non-zero when an image
// is missing or blank.
#include <QApplication>
#include <QImage>
#include <QSet>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "bot/brain.hpp"
#include "core/context.hpp"
#include "core/database.hpp"
#include "core/paths.hpp"
#include "core/settings_lookup.hpp"
#include "engine/engine_manager.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/tabs/credits_dialog.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs/send_all_dialog.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window/setup_screen.hpp"
#include "support/accounts.hpp"
#include "text/languages.hpp"
#include "web/tunnel.hpp"
#include "web/website.hpp"
#include "web/website_services.hpp"

namespace fs = std::filesystem;
using qv::Json;

namespace {

std::vector<fs::path> saved;

void save(QWidget* w, const fs::path& file) {
  QApplication::processEvents();
  fs::create_directories(file.parent_path());
  w->grab().save(QString::fromStdString(file.string()));
  saved.push_back(file);
}

void save_dialog(QWidget* d, const fs::path& file) {
  d->show();
  save(d, file);
  d->close();
}

// A seeded account: members, rules and a staff store with a Master Admin.
void seed(const fs::path& root) {
  qv::set_app_setting_reader([](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
  qvtest::load_program_accounts(root, {qv::register_engine_part, qv::register_bot_part,
                                      qv::register_website_part, qv::register_tunnel_part});
  qv::DB().tx([](Json& d) {
    Json members = Json::array();
    for (int i = 0; i < 12; ++i)
      members.push_back(Json{{"jid", "9230000000" + std::to_string(i) + "@s.whatsapp.net"},
                             {"name", "Customer " + std::to_string(i + 1)}});
    d["registered_users"] = members;
    d["settings"]["web_port"] = 0;
    // A chosen topic: the window's own topic prompt would otherwise open a modal
    // dialog in the middle of a slow run and wait there.
    d["settings"]["business_topic"] = "own";
    d["faqs"] = Json::array({Json{{"question", "Opening hours?"}, {"answer", "9 to 5"},
                                  {"keywords", "hours,time"}},
                             Json{{"question", "Where are you?"}, {"answer", "Main Street 4"},
                                  {"keywords", "address"}}});
  });
}

bool blank(const QImage& img) {
  if (img.isNull() || img.width() < 8 || img.height() < 8) return true;
  QSet<QRgb> colours;
  for (int y = 0; y < img.height(); y += 4)
    for (int x = 0; x < img.width(); x += 4) {
      colours.insert(img.pixel(x, y));
      if (colours.size() > 3) return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  fs::remove_all(out);
  setenv("QEL_KEY_DIR", (out / "data" / "keys").c_str(), 1);
  setenv("HOME", (out / "data" / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (out / "data" / "xdg").c_str(), 1);
  QApplication app(argc, argv);
  seed(out / "data");
  qv::PasswordVault::set_iter(1000);
  qv::PasswordVault vault;
  qv::set_vault(&vault);
  if (!vault.setup_master("boss", "secret12", "secret12").ok) return 3;
  qv::window_hooks().tray_available = [] { return false; };

  qv::AppController ctrl(&app);
  for (const char* theme : {"midnight_gold", "pearl_white"}) {
    for (const char* lang : {"en", "ur"}) {
      qv::APP_CFG().set("ui_theme", theme);
      qv::APP_CFG().set("ui_language", lang);
      qv::set_current_lang(lang);
      const fs::path dir = out / (std::string(theme) + "-" + lang);
      ctrl.locked = true;
      if (ctrl.window) {
        ctrl.rebuild_window(ctrl.window);
        while (ctrl.rebuild_pending()) QApplication::processEvents();
      } else {
        ctrl.show_window();
      }
      qv::MainWindow* w = ctrl.window;
      w->resize(1100, 680);
      save(w, dir / "lock_screen.png");
      qv::CURRENT_USER().set(*vault.get("boss"));
      w->set_locked(false);
      w->apply_access();
      for (int i = 0; i < qv::MainWindow::TAB_COUNT; ++i) {
        w->tabs->setCurrentIndex(i);
        save(w, dir / ("tab_" + std::to_string(i) + "_" +
                       std::string(qv::MainWindow::TAB_AREAS[i]) + ".png"));
      }
      // The Connection page in three states: a QR code to scan, a linked number,
      // and the website running.
      qv::Protected::set_all(true);
      w->tabs->setCurrentIndex(1);
      qv::ENGINE().update_status({{"state", "qr"}, {"qr", "2@Qv8kLmN0pQ,rStUvWxYz0123456789==,AbCdEf"}});
      w->on_tab(1);
      save(w, dir / "connection_qr.png");
      qv::ENGINE().update_status(
          {{"state", "connected"}, {"me", {{"id", "923001234567:4@s.whatsapp.net"}, {"name", "Shop"}}}});
      (void)qv::svc_website_start();
      w->on_tab(1);
      save(w, dir / "connection_connected_website_on.png");
      (void)qv::svc_website_stop();
      qv::ENGINE().update_status({{"state", "logged_out"}});
      qv::Protected::set_all(false);
      w->body_stack->setCurrentWidget(w->setup_screen);
      save(w, dir / "setup_screen.png");
      w->body_stack->setCurrentIndex(0);
      {
        qv::AboutDialog about(w);
        save_dialog(&about, dir / "about_dialog.png");
        qv::NoticesDialog notices(w);
        save_dialog(&notices, dir / "notices_dialog.png");
        qv::TopicDialog topic(w, true);
        save_dialog(&topic, dir / "topic_dialog.png");
        auto* members = dynamic_cast<qv::MembersTab*>(w->pages[2]);
        qv::CreditsDialog credits(members, "92300000000@s.whatsapp.net", "Customer 1");
        save_dialog(&credits, dir / "credits_dialog.png");
        qv::SendAllDialog send_all(members);
        save_dialog(&send_all, dir / "send_all_dialog.png");
      }
    }
  }
  if (ctrl.window) ctrl.window->dispose();
  QApplication::processEvents();

  int bad = 0;
  for (const auto& f : saved)
    if (!fs::exists(f) || blank(QImage(QString::fromStdString(f.string())))) {
      std::fprintf(stderr, "missing or blank: %s\n", f.c_str());
      ++bad;
    }
  std::printf("%zu screenshots in %s\n", saved.size(), out.c_str());
  qv::set_vault(nullptr);
  std::fflush(stdout);
  std::_Exit(bad ? 1 : 0);  // worker threads of the accounts may still run
}
