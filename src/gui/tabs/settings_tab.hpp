#pragma once
// Where the owner edits the selected account's settings: sub-pages in a
// navigation list, loaded as a whole by refresh() and saved as a whole by save().
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "gui/kit/hours_editor.hpp"
#include "gui/kit/picture_picker.hpp"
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

  // General
  QComboBox* lang;
  QComboBox* theme;
  QComboBox* tz;
  QComboBox* s_country;
  QLabel* s_topic;
  QPushButton* b_topic;
  QSpinBox* s_delay;
  QSpinBox* s_spam;
  QComboBox* s_seen_mode;
  QSpinBox* s_seen_fixed;
  QSpinBox* s_seen_min;
  QSpinBox* s_seen_max;
  QLineEdit* s_menu;
  std::vector<std::pair<std::string, QCheckBox*>> toggles;  // in page order
  HoursEditor* wa_hours;
  HoursEditor* web_hours;
  // Enables the seen-delay numbers that the chosen mode uses.
  std::function<void(int)> enable_seen_delays;
  void build_general_tab(NavTabs* tabs);
  void refresh_general(const Json& snap);
  Json toggle_values() const;
  // Name & logo
  QLineEdit* i_name;
  PicturePicker* i_logo;
  QCheckBox* i_menu_logo;
  QCheckBox* i_menu_poll;
  void build_identity_tab(NavTabs* tabs);
  void refresh_identity(const Json& snap);

  // Verification
  QLineEdit* s_cc;
  QSpinBox* s_exp;
  QSpinBox* s_att;
  // Bot messages: the edited texts wait in dlg_values until a save.
  QListWidget* dlg_list;
  QLabel* dlg_title;
  QLabel* dlg_desc;
  QLabel* dlg_tags;
  QPlainTextEdit* dlg_edit;
  Json dlg_values = Json::object();
  std::string dlg_current;  // empty: no message shown
  // Keeps the shown text, then shows `cur` (none: keeps showing the last one).
  void switch_dialog(QListWidgetItem* cur, QListWidgetItem* prev);
  // The built-in default text of the shown message into the editor.
  void use_default();
  // Assistant & voice; the Gemini key is write-only
  QCheckBox* a_on;
  QComboBox* a_engine;
  QLineEdit* a_key;
  QLabel* a_key_state;
  QCheckBox* a_key_clear;
  QComboBox* a_model;
  QPushButton* btn_load_models;
  QCheckBox* v_on;
  QComboBox* v_engine;
  QComboBox* v_model;
  QComboBox* v_lang;
  QSpinBox* v_menu_max;
  QSpinBox* v_comp_max;
  QLineEdit* t_in;
  QLabel* t_out;
  // What the assistant chosen on the page would do with the typed message.
  void ai_test();
  // The models the typed (else the stored) key may use, into a_model.
  void load_models();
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
  // Orders
  QCheckBox* or_on;
  QLabel* or_cur;
  QDoubleSpinBox* or_dlv;
  QCheckBox* or_ask_dlv;
  HoursEditor* order_hours;
  // Temporary closure
  QCheckBox* cl_on;
  QLabel* cl_state;
  QCheckBox* cl_wa;
  QCheckBox* cl_web;
  QCheckBox* cl_from_on;
  QDateTimeEdit* cl_from;
  QCheckBox* cl_to_on;
  QDateTimeEdit* cl_to;
  QComboBox* cl_tz;
  QPlainTextEdit* cl_msg;
  void refresh_closure(const Json& snap);
  // The closure keys as the page holds them; times "yyyy-MM-ddTHH:mm" or "".
  Json closure_values() const;
  // Database (MySQL); the password is write-only
  QLabel* m_detect;
  QCheckBox* m_on;
  QLineEdit* m_host;
  QSpinBox* m_port;
  QLineEdit* m_user;
  QLineEdit* m_pass;
  QLabel* m_pass_state;
  QCheckBox* m_pass_clear;
  QLabel* m_result;
  QLabel* m_dbs;
  bool detected_once_ = false;
  // Whether a MySQL server runs on this computer, found in the background.
  void detect_mysql();
  // A connection with the typed values (the stored password when none is typed).
  void test_mysql();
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
  void build_verification_tab(NavTabs* tabs);
  void build_messages_tab(NavTabs* tabs);
  void build_ai_tab(NavTabs* tabs);
  void build_orders_tab(NavTabs* tabs);
  void build_closure_tab(NavTabs* tabs);
  // Background work whose result is dropped once another number is shown.
  void work(std::function<Json()> fn, std::function<void(const Json&)> done);
  void build_complaints_tab(NavTabs* tabs);
  void build_broadcast_tab(NavTabs* tabs);
  void build_credits_tab(NavTabs* tabs);
  void build_database_tab(NavTabs* tabs);
  void build_website_tab(NavTabs* tabs);
  void build_security_tab(NavTabs* tabs);
};

}  // namespace qv
