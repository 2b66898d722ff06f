#pragma once
// Where a WhatsApp number is linked and run: the QR code, the bot's buttons, the
// optional components, the numbers of the installation and the account's website
// with its public link, website name and custom domain.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "gui/chrome/painted.hpp"
#include "gui/tabs/accounts_group.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class ConnectionTab : public Tab {
 public:
  static constexpr std::array<const char*, 6> COMPS = {"node",        "engine", "qrcode",
                                                       "cloudflared", "voice",  "mysql"};
  struct CompRow {
    QLabel* status;
    QProgressBar* bar;
    QPushButton* btn;
    QLabel* note;
  };

  explicit ConnectionTab(MainWindow* win);
  void tick(const WindowStatus& st) override;

  // components
  void refresh() override;
  void take_node_versions(const Json& res);
  void paint_components();
  void install(const std::string& key);

  // website group
  QGroupBox* build_website_group();
  void paint_website();
  void toggle_website();
  void toggle_tunnel();
  void after_tunnel_start(const Json& r);
  void ask_subdomain_name(const std::string& base, const std::string& prev);
  void copy_public();
  void open_url(const QString& url);
  void open_admin();
  void sub_action();
  void apply_domain();

  QRWidget* qr;
  AccountsGroup* accounts;
  QLabel* st;
  QLabel* sub;
  QPushButton* b_start;
  QPushButton* b_stop;
  QPushButton* b_logout;
  QGridLayout* comp_grid;
  std::map<std::string, CompRow> rows;
  QLabel* session_lbl;
  std::pair<std::optional<std::string>, int> node_versions_{std::nullopt, 0};
  bool was_busy_ = false;

  QLabel* web_state;
  QPushButton* b_web;
  QLabel* web_local;
  QPushButton* b_local_open;
  QLabel* web_public;
  QPushButton* b_tunnel;
  QPushButton* b_pub_copy;
  QPushButton* b_pub_open;
  QLabel* sub_info;
  QPushButton* b_sub;
  QLabel* web_admin;
  QPushButton* b_admin_open;
  QLineEdit* web_domain;
  QPushButton* b_domain;
  QLabel* domain_info;

  // Background work for the shown number; dropped when another is shown by then.
  void work(std::function<Json()> fn, std::function<void(const Json&)> done);

  // Opens an address in the browser (tests record instead).
  std::function<void(const QString&)> browser;
};

}  // namespace qv
