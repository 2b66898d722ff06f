#pragma once
// Where the owner edits the selected account's settings: sub-pages in a
// navigation list, loaded as a whole by refresh() and saved as a whole by save().
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/json.hpp"
#include "gui/tabs/nav_tabs.hpp"
#include "gui/window/tab.hpp"

namespace qv {

class SettingsTab : public Tab {
 public:
  explicit SettingsTab(MainWindow* win);
  void refresh() override;
  void save();
  // The settings form: setting key to the value read from the pages.
  Json form() const;

  NavTabs* nav;
  QLabel* saved;
  QPushButton* btn_reload;
  QPushButton* btn_save_settings;

  // Verification
  QLineEdit* s_cc;
  QSpinBox* s_exp;
  QSpinBox* s_att;
  // Complaint box
  QCheckBox* c_on;
  // Broadcast & contacts
  QSpinBox* s_bc_min;
  QSpinBox* s_bc_max;
  QSpinBox* s_bc_batch;
  QSpinBox* s_bc_pause;
  QSpinBox* s_bc_day;
  QSpinBox* s_bc_quota;
  QSpinBox* s_bc_listmax;
  QLineEdit* s_prefix;
  QCheckBox* s_sync;
  // Credits
  QCheckBox* cr_on;
  QComboBox* cr_word;
  QSpinBox* cr_start;
  QLineEdit* cr_style;
  QLabel* cr_preview;
  QCheckBox* sb_on;
  QCheckBox* sb_zero;
  QSpinBox* sb_days;
  QLineEdit* sb_style;
  QLineEdit* sb_style_x;
  // Bot name, the credit line for 1000 and the start of the welcome text.
  void paint_credit_preview();
  // Database (MySQL); the password is write-only
  QCheckBox* m_on;
  QLineEdit* m_host;
  QSpinBox* m_port;
  QLineEdit* m_user;
  QLineEdit* m_pass;
  QLabel* m_pass_state;
  QCheckBox* m_pass_clear;
  // Website
  QLineEdit* w_business;
  QComboBox* w_theme;
  QCheckBox* w_allow_new;
  QSpinBox* w_port;
  QCheckBox* w_auto;
  QSpinBox* w_keep;
  QCheckBox* w_admin;
  QLabel* w_admin_pw;
  // Loads the Website page from the settings map `s`.
  void refresh_website(const Json& s);
  // Security
  QLabel* pw_state;
  QLineEdit* pw_cur;
  QLineEdit* pw_new;
  QLineEdit* pw_rep;
  QSpinBox* s_autolock;
  QCheckBox* s_lock_start;  // kept hidden

  // The signed-in user's line; the password fields emptied.
  void refresh_security();
  void change_password();

 private:
  void _build_verification_tab(NavTabs* tabs);
  void _build_complaints_tab(NavTabs* tabs);
  void _build_broadcast_tab(NavTabs* tabs);
  void _build_credits_tab(NavTabs* tabs);
  void _build_database_tab(NavTabs* tabs);
  void _build_website_tab(NavTabs* tabs);
  void _build_security_tab(NavTabs* tabs);
  // A sub-page whose fields are still to come: its title in the list, no fields.
  void _build_empty_tab(NavTabs* tabs, const char* title_key, const char* icon, bool scroll);
};

}  // namespace qv
