// Screenshots of the real main window for people to look at: a seeded demo data
// folder, one PNG per page, the lock and first-run screens and the main dialogs,
// in two themes and in English and Urdu (right to left). Runs on a real X
// server (xvfb-run). Usage: screenshots <out-dir>. Exits non-zero when an image
// is missing or blank.
#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/chrome/protected.hpp"
#include "gui/chrome/topic_dialog.hpp"
#include "gui/tabs/broadcast_tab.hpp"
#include "gui/tabs/credits_dialog.hpp"
#include "gui/tabs/members_tab.hpp"
#include "gui/tabs/rules_tab.hpp"
#include "gui/tabs/send_all_dialog.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/tabs/staff_dialogs.hpp"
#include "gui/window/about_dialog.hpp"
#include "gui/window/app_controller.hpp"
#include "gui/window/main_window.hpp"
#include "gui/window/setup_screen.hpp"
#include "gui/window_probe.hpp"
#include "records/settings_lookup.hpp"
#include "services/campaigns.hpp"
#include "store/database.hpp"
#include "support/accounts.hpp"
#include "text/languages.hpp"
#include "web/front/tunnel.hpp"
#include "web/sites/website.hpp"
#include "web/sites/website_services.hpp"

namespace fs = std::filesystem;
using qv::Json;

namespace {

// Seeds a throw-away account, signs in a master user and drives one controller through four
// rounds, one per theme and language pair. Each round rebuilds the window, photographs it locked,
// then unlocks it and steps through pages, states and dialogs by way of the window probe. Every
// picture passes through `save`, which notes its path here; at the end `main` reads those files
// back and turns the result into the exit status. Later steps lean on the seeded rows and their
// order, so seed data and selected row numbers must change together.
std::vector<fs::path> saved;

// Runs pending events first, so a resize, tab change or new text made just before the call is in
// the picture. The path is noted whether or not the write worked; a failed write therefore turns
// up as missing in the final check.
void save(QWidget* w, const fs::path& file) {
  QApplication::processEvents();
  fs::create_directories(file.parent_path());
  w->grab().save(QString::fromStdString(file.string()));
  saved.push_back(file);
}

// Uses `show()`, which returns at once, so no modal loop has to be broken from a timer. The dialog
// object remains the caller's.
void save_dialog(QWidget* d, const fs::path& file) {
  d->show();
  save(d, file);
  d->close();
}

// A seeded account: members, rules and a staff store with a Master Admin.
void seed(const fs::path& root) {
  // Installed before the accounts are loaded, so a setting looked up during loading is already
  // answered from APP_CFG.
  qv::set_app_setting_reader(
      [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
  qvtest::load_program_accounts(root, {qv::register_engine_part, qv::register_bot_part,
                                       qv::register_website_part, qv::register_tunnel_part});
  qv::DB().tx([](Json& d) {
    Json members = Json::array();
    // The number is the prefix with i appended, while the name counts from one: i = 0 gives
    // 92300000000 and "Customer 1", i = 11 gives 923000000011 and "Customer 12". The credits
    // dialog in `main` uses the first of them.
    for (int i = 0; i < 12; ++i)
      members.push_back(Json{{"jid", "9230000000" + std::to_string(i) + "@s.whatsapp.net"},
                             {"name", "Customer " + std::to_string(i + 1)}});
    d["registered_users"] = members;
    d["settings"]["web_port"] = 0;
    // A chosen topic: the window's own topic prompt would otherwise open a modal
    // dialog in the middle of a slow run and wait there.
    d["settings"]["business_topic"] = "own";
    // Order matters: `main` selects rule 2, counted from zero, to show the MySQL rule.
    d["faqs"] = Json::array(
        {Json{{"question", "Opening hours?"}, {"answer", "9 to 5"}, {"keywords", "hours,time"}},
         Json{{"question", "Where are you?"}, {"answer", "Main Street 4"}, {"keywords", "address"}},
         Json{{"question", "Order status?"},
              {"answer", "Order: {result}"},
              {"source", "mysql"},
              {"mysql_db", "shop"},
              {"mysql_table", "orders"},
              {"mysql_column", "order_no"},
              {"mysql_skip", "note"}}});
  });
}

// Two broadcast lists and a send-to-all and a broadcast campaign on their way.
void seed_campaigns() {
  qv::DB().tx([](Json& d) {
    // Builds n recipients whose numbers start at `first`; the status depends on the position
    // alone. `people(10, 0)` gives three seen, three delivered, two sent and two pending, while
    // `people(3, 0)` gives three seen, which suits a finished campaign.
    auto people = [](int n, int first) {
      Json out = Json::array();
      for (int i = 0; i < n; ++i)
        out.push_back(Json{{"jid", "9230000000" + std::to_string(first + i) + "@s.whatsapp.net"},
                           {"status", i < 3   ? "seen"
                                      : i < 6 ? "delivered"
                                      : i < 8 ? "sent"
                                              : "pending"},
                           {"time", "18/12/2026 10:0" + std::to_string(i % 10) + ":00 AM"}});
      return out;
    };
    d["wa_broadcast_lists"] =
        Json::array({Json{{"jid", "1@broadcast"},
                          {"name", "Regulars"},
                          {"readable", true},
                          {"updated", "18/12/2026 09:00:00 AM"},
                          {"recipients", Json::array({"923000000001@s.whatsapp.net",
                                                      "923000000002:3@s.whatsapp.net",
                                                      "923009999999@s.whatsapp.net"})}},
                     Json{{"jid", "2@broadcast"}, {"name", "Old list"}, {"readable", false}}});
    // One campaign of each kind, so both the send-to-all history and the broadcast history have a
    // row 0 to select.
    d["campaigns"] = Json::array({Json{{"id", "s1"},
                                       {"name", "All members"},
                                       {"kind", "send_all"},
                                       {"target", "All members"},
                                       {"state", "running"},
                                       {"created", "18/12/2026 10:00:00 AM"},
                                       {"recipients", people(10, 0)}},
                                  Json{{"id", "b1"},
                                       {"name", "Regulars"},
                                       {"kind", "broadcast"},
                                       {"target", "Regulars"},
                                       {"state", "done"},
                                       {"month", qv::month_key()},
                                       {"created", "17/12/2026 06:30:00 PM"},
                                       {"recipients", people(3, 0)}}});
  });
}

// True for an image that did not load, is under 8 pixels on a side, or shows at most three
// colours. It samples every fourth pixel both ways: a 780 x 500 picture has 195 x 125 = 24,375
// samples, but the scan ends at the fourth colour found.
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

// Exits with 2 when no folder is given, 3 when the master user cannot be created, 1 when a picture
// is bad and 0 otherwise. Environment, application, data, vault and tray hook are set up in that
// order before the controller exists.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  // Deletes everything in the folder given, so it must not hold anything worth keeping.
  fs::remove_all(out);
  // These three are set before Qt and the accounts start, so keys and settings land under the
  // output folder and not in the user's own home. `setenv` copies the text, so the temporary path
  // may go.
  setenv("QEL_KEY_DIR", (out / "data" / "keys").c_str(), 1);
  setenv("HOME", (out / "data" / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (out / "data" / "xdg").c_str(), 1);
  QApplication app(argc, argv);
  seed(out / "data");
  seed_campaigns();
  qv::PasswordVault::set_iter(1000);
  qv::PasswordVault vault;
  // Hands out the address of a local object, so the vault has to outlive its use by the window; it
  // is taken back near the end.
  qv::set_vault(&vault);
  if (!vault.setup_master("boss", "secret12", "secret12").ok) return 3;
  // Set before the first window is built, so the run does not depend on the desktop having a tray.
  qv::window_hooks().tray_available = [] { return false; };

  qv::AppController ctrl(&app);
  for (const char* theme : {"midnight_gold", "pearl_white"}) {
    for (const char* lang : {"en", "ur"}) {
      // Theme and language are stored before the window is built or rebuilt below, so the new
      // widgets start with them.
      qv::APP_CFG().set("ui_theme", theme);
      qv::APP_CFG().set("ui_language", lang);
      qv::set_current_lang(lang);
      const fs::path dir = out / (std::string(theme) + "-" + lang);
      // Set ahead of the build, so that the window comes up locked for the first two pictures.
      ctrl.locked = true;
      if (ctrl.window) {
        // Only the first round lacks a window. Later rounds ask for a rebuild, which finishes
        // through the event loop; the loop below pumps events until it has.
        ctrl.rebuild_window(ctrl.window);
        while (ctrl.rebuild_pending()) QApplication::processEvents();
      } else {
        ctrl.show_window();
      }
      // Read only after the rebuild is over, as a pointer kept from the previous round may no
      // longer be the current window.
      qv::MainWindow* w = ctrl.window;
      // The first window's size too: what a new owner sees first.
      w->resize(780, 500);
      save(w, dir / "first_lock_screen.png");
      w->resize(1100, 680);
      save(w, dir / "lock_screen.png");
      // The user goes in before the window is unlocked and access is applied. The dereference
      // relies on "boss" having been created above.
      qv::CURRENT_USER().set(*vault.get("boss"));
      w->set_locked(false);
      w->apply_access();
      w->resize(780, 500);
      for (int i : {0, 4}) {
        window_parts(w).tabs->setCurrentIndex(i);
        save(w, dir / ("first_tab_" + std::to_string(i) + "_" +
                       std::string(qv::MainWindow::TAB_AREAS[i]) + ".png"));
      }
      w->resize(1100, 680);
      // Tab positions and TAB_AREAS share one index, which also goes into the file name and keeps
      // the pictures in tab order.
      for (int i = 0; i < qv::MainWindow::TAB_COUNT; ++i) {
        window_parts(w).tabs->setCurrentIndex(i);
        save(w, dir / ("tab_" + std::to_string(i) + "_" +
                       std::string(qv::MainWindow::TAB_AREAS[i]) + ".png"));
      }
      // The send-to-all history and the Broadcast page's lists and history, a row chosen.
      window_parts(w).tabs->setCurrentIndex(2);
      // `pages` uses the tab's index too. If the page is of another type the cast gives null, and
      // its pictures are neither taken nor expected by the final check.
      if (auto* members = dynamic_cast<qv::MembersTab*>(window_parts(w).pages[2])) {
        members->sub->setCurrentIndex(4);
        qv::select_row(members->sendall->table, 0);
        save(w, dir / "members_sendall_history.png");
        members->sub->setCurrentIndex(0);
      }
      window_parts(w).tabs->setCurrentIndex(3);
      if (auto* bc = dynamic_cast<qv::BroadcastTab*>(window_parts(w).pages[3])) {
        bc->sub->setCurrentIndex(1);
        qv::select_row(bc->lists, 0);
        save(w, dir / "broadcast_lists.png");
        bc->sub->setCurrentIndex(2);
        qv::select_row(bc->history->table, 0);
        save(w, dir / "broadcast_history.png");
        bc->sub->setCurrentIndex(0);
      }
      // Every sub-page of Settings.
      window_parts(w).tabs->setCurrentIndex(5);
      if (auto* settings = dynamic_cast<qv::SettingsTab*>(window_parts(w).pages[5])) {
        static const char* const SUB_PAGES[] = {
            "general",    "verification", "messages", "identity", "assistant",
            "complaints", "credits",      "orders",   "closure",  "database",
            "broadcast",  "website",      "security"};
        // Bounded by both the pages present and the names listed, so neither is read past its end.
        // File numbers start at one: index 0 becomes settings_01_general.png, index 12
        // settings_13_security.png.
        for (int i = 0; i < settings->nav->count() && i < std::ssize(SUB_PAGES); ++i) {
          settings->nav->setCurrentIndex(i);
          char name[64];
          std::snprintf(name, sizeof name, "settings_%02d_%s.png", i + 1, SUB_PAGES[i]);
          save(w, dir / name);
        }
        settings->nav->setCurrentIndex(0);
      }
      // The Connection page in three states: a QR code to scan, a linked number,
      // and the website running.
      qv::Protected::set_all(true);
      window_parts(w).tabs->setCurrentIndex(1);
      // A made-up status is fed to the engine, so the page can show a code without a real link to
      // the service.
      qv::ENGINE().update_status(
          {{"state", "qr"}, {"qr", "2@Qv8kLmN0pQ,rStUvWxYz0123456789==,AbCdEf"}});
      // The tab was already current when the status changed, and selecting it again would emit no
      // signal; calling the handler directly brings the page up to date.
      w->on_tab(1);
      save(w, dir / "connection_qr.png");
      qv::ENGINE().update_status(
          {{"state", "connected"},
           {"me", {{"id", "923001234567:4@s.whatsapp.net"}, {"name", "Shop"}}}});
      (void)qv::svc_website_start();
      w->on_tab(1);
      save(w, dir / "connection_connected_website_on.png");
      (void)qv::svc_website_stop();
      // Returns to the unlinked state, with the website stopped just before, so nothing from this
      // round's connection pictures carries into the next.
      qv::ENGINE().update_status({{"state", "logged_out"}});
      qv::Protected::set_all(false);
      // The rule editor on a MySQL rule, and the HTTP test's result dialog.
      if (auto* rules = dynamic_cast<qv::RulesTab*>(window_parts(w).pages[4])) {
        window_parts(w).tabs->setCurrentIndex(4);
        rules->select(2);
        save(w, dir / "rules_mysql_rule.png");
        // Armed before `show_test_result`, which holds this thread in a modal loop; the timer
        // fires inside that loop, saves the dialog and closes it so the call can return.
        QTimer::singleShot(300, [&] {
          if (QWidget* d = QApplication::activeModalWidget()) {
            save(d, dir / "rules_http_test_dialog.png");
            d->close();
          }
        });
        rules->show_test_result(Json::array(
            {"Your order 1001: delivered", true, "{\"data\": {\"status\": \"delivered\"}}"}));
      }
      // Brought up by hand, since a master user already exists at this point.
      window_parts(w).body_stack->setCurrentWidget(window_parts(w).setup_screen);
      save(w, dir / "setup_screen.png");
      window_parts(w).body_stack->setCurrentIndex(0);
      {
        // These dialogs are locals with the window as parent. The block ends their life before the
        // next round replaces that window, so the parent never deletes an object on the stack.
        qv::AboutDialog about(w);
        save_dialog(&about, dir / "about_dialog.png");
        qv::NoticesDialog notices(w);
        save_dialog(&notices, dir / "notices_dialog.png");
        qv::TopicDialog topic(w, true);
        save_dialog(&topic, dir / "topic_dialog.png");
        qv::UserDialog user_dialog(w, *vault.get("boss"));
        save_dialog(&user_dialog, dir / "user_dialog.png");
        qv::WaAdminDialog wa_dialog(w);
        save_dialog(&wa_dialog, dir / "wa_admin_dialog.png");
        auto* members = dynamic_cast<qv::MembersTab*>(window_parts(w).pages[2]);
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
  // Reads each file back from disk, so a picture that was grabbed but not written counts as bad
  // too. All failures are listed before the run ends.
  for (const auto& f : saved)
    if (!fs::exists(f) || blank(QImage(QString::fromStdString(f.string())))) {
      std::fprintf(stderr, "missing or blank: %s\n", f.c_str());
      ++bad;
    }
  std::printf("%zu screenshots in %s\n", saved.size(), out.c_str());
  qv::set_vault(nullptr);
  // `_Exit` does not flush stdio buffers, so without this the summary could be lost when output
  // goes to a pipe or file.
  std::fflush(stdout);
  // The count is reduced to 0 or 1 because an exit status keeps only its low eight bits: 256 bad
  // pictures would otherwise read as success.
  std::_Exit(bad ? 1 : 0);  // worker threads of the accounts may still run
}
