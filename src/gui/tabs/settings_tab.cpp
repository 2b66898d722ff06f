/*
 * Shows the stored settings on thirteen pages and writes them back with one Save for all of them.
 * The constructor builds the widgets, refresh() fills them from one snapshot of the document, and
 * form() gathers them into one Json object that save() hands to svc_save_settings. The bot texts
 * share a single editor: dlg_values holds the text for each key and dlg_current names the one on
 * show, so the editor's text has to be folded into the map before it is used. Language and theme
 * stay out of form() and are applied after the save, because they need the window rebuilt. The
 * password boxes also stay out of it and go straight to the vault.
 */
#include "gui/tabs/settings_tab.hpp"

#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/paths.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/theme.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/settings_parts.hpp"
#include "gui/window/main_window.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "records/themes.hpp"
#include "rules/credits.hpp"
#include "services/appearance.hpp"
#include "services/settings_save.hpp"
#include "shop/hours.hpp"
#include "shop/money.hpp"
#include "store/database.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/sites/website.hpp"
#include "web/sites/website_services.hpp"

namespace qv {

using namespace settings_parts;

// Builds the widgets only; the stored values come with refresh(). Both refresh() and form() use
// widgets from all the pages without a null check, so each build step has to run before either is
// called.
SettingsTab::SettingsTab(MainWindow* w) : Tab(w) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(10, 10, 10, 10);
  nav = new NavTabs();
  lay->addWidget(nav, 1);

  build_general_tab(nav);
  build_verification_tab(nav);
  build_messages_tab(nav);
  build_identity_tab(nav);
  build_ai_tab(nav);
  build_complaints_tab(nav);
  build_credits_tab(nav);
  build_orders_tab(nav);
  build_closure_tab(nav);
  build_database_tab(nav);
  build_broadcast_tab(nav);
  build_website_tab(nav);
  build_security_tab(nav);

  // The bar sits below the pages and not inside one, so Reload and Save act on the whole form,
  // whichever page is open.
  auto* bar = new QHBoxLayout();
  bar->addStretch(1);
  saved = hint("");
  bar->addWidget(saved);
  // Reload runs refresh(), which puts the stored values over edits not yet saved.
  btn_reload = button(qtr("btn_reload"),
                      {.slot = [this] { refresh(); }, .icon = "SP_BrowserReload", .kind = "ghost"});
  btn_save_settings =
      button(qtr("btn_save_settings"),
             {.slot = [this] { save(); }, .icon = "SP_DialogSaveButton", .is_default = true});
  bar->addWidget(btn_reload);
  bar->addWidget(btn_save_settings);
  lay->addLayout(bar);
}

void SettingsTab::build_verification_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* f = group(lay, "grp_verification");
  s_cc = new QLineEdit();
  s_cc->setMaximumWidth(90);
  // The bounds 1 to 120 and 1 to 20 appear again in refresh(), which fits the stored number to
  // them. Change both places together, or a value allowed in one is pulled back by the other.
  s_exp = spin(1, 120, "unit_min");
  s_att = spin(1, 20);
  f->addRow(form_label("lbl_country"), s_cc);
  f->addRow("", hint(qtr("hint_country")));
  f->addRow("", example("ex_country"));
  f->addRow(form_label("lbl_otp_expiry"), s_exp);
  f->addRow("", example("ex_otp_expiry"));
  f->addRow(form_label("lbl_otp_attempts"), s_att);
  f->addRow("", example("ex_otp_attempts"));
  lay->addStretch(1);
  tabs->addTab(page, qtr("set_verification"), "SP_DialogApplyButton");
}

void SettingsTab::build_complaints_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* f = group(lay, "grp_complaints");
  c_on = new QCheckBox(qtr("opt_complaints_enabled"));
  f->addRow(c_on);
  f->addRow(hint(qtr("hint_complaints_on")));
  f->addRow(example("ex_complaints_enabled"));
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_complaints"), "SP_MessageBoxWarning");
}

void SettingsTab::build_broadcast_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* safety = group(lay, "grp_sendall_safety");
  safety->addRow(hint(qtr("hint_bc_safety")));
  safety->addRow(example("ex_bc_safety"));
  // The two delay boxes do not limit each other while the user types. With 40 as the minimum and
  // 10 as the maximum, form() sends 40 for both.
  s_bc_min = spin(3, 300, "unit_sec");
  s_bc_max = spin(3, 600, "unit_sec");
  // Batch, pause and daily limit may be set to 0, while neither delay can go below 3.
  s_bc_batch = spin(0, 500);
  s_bc_pause = spin(0, 3600, "unit_sec");
  s_bc_day = spin(0, 100000);
  safety->addRow(form_label("lbl_bc_delay_min"), s_bc_min);
  safety->addRow(form_label("lbl_bc_delay_max"), s_bc_max);
  safety->addRow(form_label("lbl_bc_batch"), s_bc_batch);
  safety->addRow(form_label("lbl_bc_pause"), s_bc_pause);
  safety->addRow(form_label("lbl_bc_day"), s_bc_day);

  auto* rules = group(lay, "grp_broadcast_rules");
  rules->addRow(hint(qtr("hint_broadcast_rules")));
  rules->addRow(example("ex_bc_quota"));
  s_bc_quota = spin(0, 10000);
  // Starts at 1, so unlike the quota above it a list limit of 0 cannot be entered.
  s_bc_listmax = spin(1, 5000);
  rules->addRow(form_label("lbl_bc_quota"), s_bc_quota);
  rules->addRow("", hint(qtr("hint_bc_quota")));
  rules->addRow(form_label("lbl_bc_list_max"), s_bc_listmax);

  auto* contacts = group(lay, "grp_contacts");
  s_prefix = new QLineEdit();
  contacts->addRow(form_label("lbl_customer_prefix"), s_prefix);
  contacts->addRow("", hint(qtr("hint_customer_prefix")));
  contacts->addRow("", example("ex_customer_prefix"));
  s_sync = new QCheckBox(qtr("opt_sync_contacts"));
  contacts->addRow(s_sync);
  contacts->addRow(hint(qtr("hint_sync_contacts")));
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_broadcast"), "SP_ArrowForward");
}

void SettingsTab::build_credits_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* cr = group(lay, "grp_credits");
  cr_on = new QCheckBox(qtr("opt_credits_enabled"));
  cr->addRow(cr_on);
  cr->addRow(hint(qtr("hint_credits")));
  cr->addRow(example("ex_credits_enabled"));
  cr_word = new QComboBox();
  // Editable, so the four words are only suggestions. The value is therefore the text itself:
  // refresh() sets it with setEditText() and form() reads currentText(), not item data.
  cr_word->setEditable(true);
  cr_word->addItems({"Credit", "Coin", "Token", "Points"});
  // lineEdit() is null until the box is editable, so this has to come after setEditable(true).
  cr_word->lineEdit()->setMaxLength(30);
  cr->addRow(form_label("lbl_credit_word"), cr_word);
  cr->addRow("", example("ex_credit_word"));
  cr_start = spin(0, 100000000);
  cr->addRow(form_label("lbl_credit_start"), cr_start);
  cr->addRow("", example("ex_credit_start"));
  cr_style = new QLineEdit();
  // QLineEdit cuts text to this length also when code sets it, so a longer stored style is
  // shortened as soon as refresh() loads it.
  cr_style->setMaxLength(300);
  cr->addRow(form_label("lbl_credit_style"), cr_style);
  cr->addRow("", example("ex_credit_style"));
  cr_preview = new QLabel();
  // The name, the style and the welcome are free text. Left to guess the format, QLabel could take
  // tags typed in them for markup and not show them as written.
  cr_preview->setTextFormat(Qt::PlainText);
  // The welcome's first characters are as wide as the shop typed them.
  cr_preview->setWordWrap(true);
  cr->addRow(form_label("lbl_credit_preview"), cr_preview);

  auto* sb = group(lay, "grp_subs");
  sb_on = new QCheckBox(qtr("opt_subs_enabled"));
  sb->addRow(sb_on);
  sb->addRow(example("ex_subs_enabled"));
  sb_zero = new QCheckBox(qtr("opt_subs_zero_credits"));
  sb->addRow(sb_zero);
  sb->addRow(example("ex_subs_zero_credits"));
  sb_days = spin(0, 3650);
  sb->addRow(form_label("lbl_subs_start_days"), sb_days);
  sb->addRow("", example("ex_subs_start_days"));
  auto line = [] {
    auto* e = new QLineEdit();
    e->setMaxLength(300);
    return e;
  };
  sb_style = line();
  sb_style_x = line();
  sb->addRow(form_label("lbl_subs_style"), sb_style);
  sb->addRow("", example("ex_subs_style"));
  sb->addRow(form_label("lbl_subs_expired_style"), sb_style_x);
  lay->addStretch(1);
  // Both signals also fire when refresh() changes the text, so the preview can repaint in the
  // middle of a load. All the widgets paint_credit_preview() reads exist by this point.
  connect(cr_word, &QComboBox::editTextChanged, this,
          guarded([this](const QString&) { paint_credit_preview(); }, "ui"));
  connect(cr_style, &QLineEdit::textChanged, this,
          guarded([this](const QString&) { paint_credit_preview(); }, "ui"));
  tabs->addTab(page_scroll(page), qtr("set_credits"), "SP_DialogYesButton");
}

// Mixes two sources: the word and style come from the boxes as typed, the bot name and welcome
// from the store. An unsaved edit to the name or the welcome text on another page does not show
// here.
void SettingsTab::paint_credit_preview() {
  std::string name, welcome;
  // Both texts are copied into local strings, so the painting below does not need the document
  // handed to the callback.
  DB().read([&](const Json& d) {
    name = text_or_empty(setting(d, "bot_name"));
    welcome = text_or_empty(setting(d, "welcome_msg"));
  });
  // A name of blanks alone counts as empty and gives APP_NAME; any other name is shown with its
  // blanks kept.
  if (trim(name).empty()) name = APP_NAME;
  std::string label = trim(cr_word->currentText().toStdString());
  if (label.empty()) label = "Credit";
  // 1000 is a sample balance, not one looked up. With "Coin" typed as the word, the style is
  // filled with label Coin and credits 1000.
  const std::string line =
      fill(cr_style->text().toStdString(), {{"label", Json(label)}, {"credits", Json(1000)}});
  // The dots are added whatever the length of the welcome, so a short one gets them too and an
  // empty one shows as the dots alone.
  cr_preview->setText(
      QString::fromStdString(name + "\n" + line + "\n" + cut_chars(welcome, 60) + "..."));
}

void SettingsTab::build_website_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* f = group(lay, "grp_web_site");
  w_business = new QLineEdit();
  w_business->setMaxLength(60);
  w_business->setPlaceholderText(qtr("ph_web_business"));
  f->addRow(form_label("lbl_web_business"), w_business);
  f->addRow("", example("ex_web_business"));
  w_theme = new QComboBox();
  // Has to stay the first item: refresh_website() falls back to index 0 when the stored theme is
  // not in the list.
  w_theme->addItem(qtr("web_theme_auto"), "auto");
  // Keys without a palette are left out. The length is passed with each pointer, so the conversion
  // does not depend on a terminating zero.
  for (auto key : THEME_ORDER)
    if (const ThemePalette* t = find_theme(key))
      w_theme->addItem(QString::fromUtf8(t->name.data(), static_cast<int>(t->name.size())),
                       QString::fromUtf8(key.data(), static_cast<int>(key.size())));
  f->addRow(form_label("lbl_web_theme"), w_theme);
  w_allow_new = new QCheckBox(qtr("opt_web_allow_new"));
  f->addRow(w_allow_new);
  w_port = spin(1024, 65535);
  f->addRow(form_label("lbl_web_port"), w_port);
  f->addRow("", hint(qtr("hint_web_port")));
  f->addRow("", example("ex_web_port"));
  w_keep = spin(0, 3650);
  f->addRow(form_label("lbl_web_chat_keep"), w_keep);
  f->addRow("", example("ex_web_chat_keep"));
  w_auto = new QCheckBox(qtr("opt_web_autostart"));
  f->addRow(w_auto);
  w_admin = new QCheckBox(qtr("opt_web_admin_enabled"));
  f->addRow(w_admin);
  w_admin_pw = hint(qtr("m_web_admin_needs_pw"));
  f->addRow(w_admin_pw);
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_website"), "SP_DriveNetIcon");
}

// Takes the settings object, not the whole document as refresh_general() and refresh_closure() do.
void SettingsTab::refresh_website(const Json& s) {
  w_business->setText(stored_text(s, "web_business_name"));
  // A missing theme reads as "auto". One that is stored but not in the list gives -1 here and
  // becomes index 0 on the next line.
  const int theme = w_theme->findData(stored_text(s, "web_theme", "auto"));
  w_theme->setCurrentIndex(theme < 0 ? 0 : theme);
  w_allow_new->setChecked(truthy(member_or_null(s, "web_allow_new")));
  // stored_port() accepts 1 to 65535, but the box starts at 1024. A stored 80 therefore shows as
  // 1024, while an empty or zero port shows as 8765.
  w_port->setValue(stored_port(s, "web_port", 8765));
  w_keep->setValue(stored_int(s, "web_chat_keep_days", 30, 0, 3650));
  w_auto->setChecked(truthy(member_or_null(s, "web_autostart_tunnel")));
  // The panel's login is a staff password: without one it cannot be switched on.
  const bool has_pw = VAULT().has_password();
  // Without a staff password the box shows off even when the stored switch is on, and form() sends
  // what the box shows, so the next save sends it as off.
  w_admin->setChecked(truthy(member_or_null(s, "web_admin_enabled")) && has_pw);
  w_admin->setEnabled(has_pw);
  w_admin_pw->setVisible(!has_pw);
}

void SettingsTab::build_security_tab(NavTabs* tabs) {
  auto* page = new QWidget();
  auto* lay = new QVBoxLayout(page);
  auto* me = group(lay, "grp_my_account");
  // A view-only user still changes their own password here, as on the admin panel.
  keep_at_view_only(me->parentWidget());
  pw_state = bold("-");
  me->addRow(pw_state);
  auto secret = [] {
    auto* e = new QLineEdit();
    e->setEchoMode(QLineEdit::Password);
    return e;
  };
  // These three boxes are not part of form(). Only the button below uses them, so the Save bar
  // does not change a password.
  pw_cur = secret();
  pw_new = secret();
  pw_rep = secret();
  me->addRow(form_label("lbl_pw_current"), pw_cur);
  me->addRow(form_label("lbl_pw_new"), pw_new);
  me->addRow(form_label("lbl_pw_repeat"), pw_rep);
  me->addRow("", hint(qtr("hint_password")));
  me->addRow("", example("ex_password"));
  me->addRow("", button(qtr("btn_set_password"), {.slot = [this] { change_password(); }}));

  auto* lock = group(lay, "grp_autolock");
  s_autolock = spin(0, 240, "unit_min");
  lock->addRow(form_label("lbl_autolock"), s_autolock);
  lock->addRow("", hint(qtr("hint_autolock")));
  lock->addRow("", example("ex_autolock"));
  auto* lock_btn =
      button(qtr("act_lock_now"), {.slot = [this] { win->lock_now(); }, .kind = "ghost"});
  keep_at_view_only(lock_btn);  // locking changes no data
  lock->addRow("", lock_btn);
  s_lock_start = new QCheckBox(qtr("opt_lock_on_start"));
  // Hidden, yet still loaded by refresh() and sent by form(), so a save passes the loaded value
  // on. Dropping the widget means changing both of those methods too.
  s_lock_start->setVisible(false);
  lock->addRow(s_lock_start);
  lay->addStretch(1);
  tabs->addTab(page_scroll(page), qtr("set_security"), "SP_DialogCloseButton");
}

// Also empties the three password boxes, so a reload discards a password that is half typed.
void SettingsTab::refresh_security() {
  const Json user = CURRENT_USER().user();
  if (user.is_object()) {
    // The role name comes from a text key built from the stored role: "admin" looks up
    // "role_admin". A missing role looks up the bare "role_".
    const std::string role = qv::tr("role_" + text_or_empty(user.value("role", Json(""))));
    const std::string name = text_or_empty(user.value("username", Json("")));
    pw_state->setText(
        QString::fromStdString(qv::tr("lbl_logged_in", {TrArg("u", name), TrArg("r", role)})));
  } else {
    pw_state->setText("-");
  }
  pw_cur->clear();
  pw_new->clear();
  pw_rep->clear();
}

// Open at every level, as on the admin panel: it changes only the user's own
// password, which the vault checks against the current one.
void SettingsTab::change_password() {
  // With nobody signed in the name is empty and the call is still made; the vault's answer decides
  // what happens.
  const Json user = CURRENT_USER().user();
  const std::string name = user.is_object() ? text_or_empty(user.value("username", Json(""))) : "";
  if (!run(VAULT().change_own_password(name, pw_cur->text().toStdString(),
                                       pw_new->text().toStdString(), pw_rep->text().toStdString())))
    return;
  // Reached only on success. After a refusal the boxes keep their text, so the user can correct
  // one entry without typing all three again.
  pw_cur->clear();
  pw_new->clear();
  pw_rep->clear();
}

// Overwrites each page with the stored state. The readers come in two kinds: member_or_null()
// takes the settings object `s`, setting() takes the whole document `snap`. Both are Json, so the
// compiler will not notice if they are swapped.
void SettingsTab::refresh() {
  // One copy of the document: every page shows the same state of it.
  const Json snap = DB().snapshot();
  // When the document has no settings this is null, and the readers below then show their
  // defaults.
  const Json& s = member_or_null(snap, "settings");
  refresh_general(snap);
  refresh_identity(snap);
  // A stored value of the wrong kind or out of range shows as its default or
  // nearest bound, never stops the load.
  s_cc->setText(stored_text(s, "default_country_code"));
  s_exp->setValue(stored_int(s, "otp_expiry_minutes", 10, 1, 120));
  s_att->setValue(stored_int(s, "otp_max_attempts", 5, 1, 20));
  // Assistant & voice: the stored key never reaches a widget.
  a_on->setChecked(truthy(member_or_null(s, "ai_enabled")));
  // select_data() picks the first item for a value not in the list, and form() would then send
  // that first item on the next save.
  select_data(a_engine, stored_text(s, "ai_engine", "builtin"));
  a_key->clear();
  // A tick left from earlier would be sent again as gemini_key_clear with the next save.
  a_key_clear->setChecked(false);
  a_key_state->setText(
      qtr(truthy(member_or_null(s, "gemini_key")) ? "lbl_secret_saved" : "lbl_secret_none"));
  // A model of blanks alone counts as missing and shows the default one.
  QString model = stored_text(s, "gemini_model").trimmed();
  a_model->setEditText(model.isEmpty() ? stored_text(DEFAULT_SETTINGS, "gemini_model") : model);
  v_on->setChecked(truthy(member_or_null(s, "voice_enabled")));
  select_data(v_engine, stored_text(s, "voice_engine", "offline"));
  select_data(v_model, stored_text(s, "voice_model", "small"));
  // Uses filled_text() because an empty stored language should show "ur". With stored_text() the
  // empty text would be searched for in the list.
  select_data(v_lang, filled_text(s, "voice_language", "ur"));
  // int_or() reads a stored 0 as nothing set, so 0 shows as 15 here and as 60 on the next line.
  v_menu_max->setValue(int_or(member_or_null(s, "voice_menu_max_seconds"), 15));
  v_comp_max->setValue(int_or(member_or_null(s, "voice_complaint_max_seconds"), 60));
  c_on->setChecked(truthy(member_or_null(s, "complaints_enabled")));
  s_bc_min->setValue(stored_int(s, "bc_delay_min", 8, 3, 300));
  s_bc_max->setValue(stored_int(s, "bc_delay_max", 15, 3, 600));
  s_bc_batch->setValue(stored_int(s, "bc_batch_size", 20, 0, 500));
  s_bc_pause->setValue(stored_int(s, "bc_batch_pause", 60, 0, 3600));
  s_bc_day->setValue(stored_int(s, "bc_daily_limit", 150, 0, 100000));
  s_bc_quota->setValue(stored_int(s, "bc_monthly_quota", 35, 0, 10000));
  s_bc_listmax->setValue(stored_int(s, "bc_list_max", 256, 1, 5000));
  // "Customer" stands in only when the prefix is missing or of the wrong kind; a prefix stored as
  // empty stays empty.
  s_prefix->setText(stored_text(s, "customer_prefix", "Customer"));
  s_sync->setChecked(truthy(member_or_null(s, "sync_contacts")));
  cr_on->setChecked(truthy(setting(snap, "credits_enabled")));
  cr_word->setEditText(QString::fromStdString(credit_label(snap)));
  cr_start->setValue(static_cast<int>(clamp_int(setting(snap, "credit_start"), 0, 0, 100000000)));
  // The default comes from setting() on an empty document. Its c_str() pointer is good only within
  // this statement, which is enough because stored_text() copies the text into a QString.
  cr_style->setText(stored_text(s, "credit_menu_style",
                                text_or_empty(setting(Json(), "credit_menu_style")).c_str()));
  sb_on->setChecked(truthy(setting(snap, "subs_enabled")));
  sb_zero->setChecked(truthy(setting(snap, "subs_zero_credits")));
  sb_days->setValue(static_cast<int>(clamp_int(setting(snap, "subs_start_days"), 0, 0, 3650)));
  sb_style->setText(
      stored_text(s, "subs_menu_style", text_or_empty(setting(Json(), "subs_menu_style")).c_str()));
  sb_style_x->setText(stored_text(s, "subs_expired_style",
                                  text_or_empty(setting(Json(), "subs_expired_style")).c_str()));
  // Called outright because the boxes send no signal when their text stays the same, while the
  // stored name or welcome may have changed.
  paint_credit_preview();
  or_on->setChecked(truthy(setting(snap, "orders_enabled")));
  refresh_closure(snap);
  or_cur->setText(qs(qv::tr("lbl_currency_from_country", {{"c", shop_currency(snap)}})));
  or_dlv->setValue(decimal_of(setting(snap, "delivery_charge")));
  or_ask_dlv->setChecked(truthy(setting(snap, "order_ask_delivery")));
  // Missing hours keys show their defaults.
  Json hsrc = DEFAULT_SETTINGS;
  // update() throws when given anything but an object, so the check lets a missing settings object
  // fall through to plain defaults. Stored keys replace default ones whole.
  if (s.is_object()) hsrc.update(s);
  order_hours->set(hsrc, "order_hours");
  m_on->setChecked(truthy(member_or_null(s, "mysql_enabled")));
  m_host->setText(filled_text(s, "mysql_host", "127.0.0.1"));
  m_port->setValue(stored_port(s, "mysql_port", 3306));
  m_user->setText(stored_text(s, "mysql_user"));
  // The stored password never reaches a widget: only whether there is one.
  m_pass->clear();
  m_pass_clear->setChecked(false);
  m_pass_state->setText(
      qtr(truthy(member_or_null(s, "mysql_password")) ? "lbl_secret_saved" : "lbl_secret_none"));
  // Detection runs on the first load only, not at each reload. The flag is set before the call, so
  // a failure or a nested refresh does not start it again.
  if (!detected_once_) {
    detected_once_ = true;
    detect_mysql();
  }
  // App-wide: the same for every account.
  s_autolock->setValue(
      static_cast<int>(clamp_int(setting(Json(), "auto_lock_minutes"), 0, 0, 240)));
  s_lock_start->setChecked(truthy(setting(Json(), "lock_on_start")));
  refresh_security();
  refresh_website(s);
  // Bot messages last: the fresh texts replace any unsaved edit, and nothing
  // from the editor may flow into the new map.
  dlg_values = Json::object();
  // Each bot text key gets an entry, empty when nothing is stored, so form() sends the full set.
  for (auto key : DIALOG_KEYS) {
    const std::string k(key);
    dlg_values[k] = stored_text(s, k.c_str()).toStdString();
  }
  // Must be emptied before the row changes: a name left here would mark the old editor text as
  // belonging to the new map.
  dlg_current.clear();
  // Choosing the row that is already current sends no change signal, so in that case
  // switch_dialog() is called directly to load the fresh text.
  if (dlg_list->currentRow() < 0)
    dlg_list->setCurrentRow(0);
  else
    switch_dialog(dlg_list->currentItem(), nullptr);
}

// Gathers the values without changing any widget or dlg_values. On a repeated key the later
// update() wins, so the order of the blocks matters if two of them ever share a key.
Json SettingsTab::form() const {
  // The bot texts first, the shown one as it stands in the editor.
  Json f = dlg_values;
  // Written into the copy, so the result is right even when the shown text has not been put back
  // into dlg_values.
  if (!dlg_current.empty()) f[dlg_current] = dlg_edit->toPlainText().toStdString();
  f.update(toggle_values());
  // Each entry must be a pair that starts with a text key. One that is not turns the whole list
  // into a JSON array, and update() throws on that.
  f.update(Json{{"seen_delay_mode", s_seen_mode->currentData().toString().toStdString()},
                {"seen_delay_fixed", s_seen_fixed->value()},
                {"seen_delay_min", s_seen_min->value()},
                {"seen_delay_max", s_seen_max->value()},
                {"menu_keywords", s_menu->text().toStdString()}});
  f.update(Json{{"default_country_code", s_cc->text().toStdString()},
                {"otp_expiry_minutes", s_exp->value()},
                {"otp_max_attempts", s_att->value()},
                {"bc_delay_min", s_bc_min->value()},
                // never a maximum below the minimum
                {"bc_delay_max", std::max(s_bc_min->value(), s_bc_max->value())},
                {"bc_batch_size", s_bc_batch->value()},
                {"bc_batch_pause", s_bc_pause->value()},
                {"bc_daily_limit", s_bc_day->value()},
                {"bc_monthly_quota", s_bc_quota->value()},
                {"bc_list_max", s_bc_listmax->value()},
                {"customer_prefix", s_prefix->text().toStdString()},
                {"sync_contacts", s_sync->isChecked()},
                {"auto_lock_minutes", s_autolock->value()},
                {"lock_on_start", s_lock_start->isChecked()},
                {"web_business_name", w_business->text().toStdString()},
                {"web_theme", w_theme->currentData().toString().toStdString()},
                {"web_allow_new", w_allow_new->isChecked()},
                {"web_port", w_port->value()},
                {"web_autostart_tunnel", w_auto->isChecked()},
                {"web_chat_keep_days", w_keep->value()},
                {"web_admin_enabled", w_admin->isChecked()},
                {"time_zone", tz->currentData().toString().toStdString()},
                {"bot_name", i_name->text().toStdString()},
                {"bot_logo", i_logo->name},
                {"menu_with_logo", i_menu_logo->isChecked()},
                {"menu_poll", i_menu_poll->isChecked()},
                {"ai_enabled", a_on->isChecked()},
                {"ai_engine", a_engine->currentData().toString().toStdString()},
                {"gemini_key", trim(a_key->text().toStdString())},
                {"gemini_key_clear", a_key_clear->isChecked()},
                {"gemini_model", a_model->currentText().toStdString()},
                {"voice_enabled", v_on->isChecked()},
                {"voice_engine", v_engine->currentData().toString().toStdString()},
                {"voice_model", v_model->currentData().toString().toStdString()},
                {"complaints_enabled", c_on->isChecked()},
                {"voice_language", v_lang->currentData().toString().toStdString()},
                {"voice_menu_max_seconds", v_menu_max->value()},
                {"voice_complaint_max_seconds", v_comp_max->value()},
                {"credits_enabled", cr_on->isChecked()},
                {"credit_word", cr_word->currentText().toStdString()},
                {"credit_start", cr_start->value()},
                {"credit_menu_style", cr_style->text().toStdString()},
                {"subs_enabled", sb_on->isChecked()},
                {"subs_zero_credits", sb_zero->isChecked()},
                {"orders_enabled", or_on->isChecked()},
                {"subs_start_days", sb_days->value()},
                {"subs_menu_style", sb_style->text().toStdString()},
                {"subs_expired_style", sb_style_x->text().toStdString()},
                {"mysql_enabled", m_on->isChecked()},
                {"mysql_host", m_host->text().toStdString()},
                {"mysql_port", m_port->value()},
                {"mysql_user", m_user->text().toStdString()},
                {"mysql_password", m_pass->text().toStdString()},  // as typed: blanks kept
                {"mysql_password_clear", m_pass_clear->isChecked()}});
  f["shop_country"] = s_country->currentData().toString().toStdString();
  f["delivery_charge"] = or_dlv->value();
  f["order_ask_delivery"] = or_ask_dlv->isChecked();
  f.update(closure_values());
  // Each editor writes its keys under its own prefix; these are the names save() later uses to
  // read the hours back.
  f.update(order_hours->values("order_hours"));
  f.update(wa_hours->values("wa_hours"));
  f.update(web_hours->values("web_hours"));
  return f;
}

// Works in a fixed order: permission, the key check, the store, then the steps that depend on
// stored values. A return before the store leaves the settings as they were.
void SettingsTab::save() {
  // The shown bot text is kept even when the save stops below.
  if (!dlg_current.empty()) dlg_values[dlg_current] = dlg_edit->toPlainText().toStdString();
  if (!win->may_change("settings")) return;
  const Json incoming = form();
  // The engine choice alone decides, even with the assistant or voice switched off. `incoming` is
  // const, and reading a missing key from a const object is undefined, so form() must always
  // supply the keys read here.
  const bool needs_key =
      text_is(incoming["ai_engine"], "gemini") || text_is(incoming["voice_engine"], "gemini");
  // An empty key box is normal, since refresh() never fills it, so the stored key is looked up
  // before the save is turned down.
  if (needs_key && text_or_empty(incoming["gemini_key"]).empty()) {
    std::string stored;
    DB().read([&](const Json& d) { stored = text_or_empty(setting(d, "gemini_key")); });
    if (stored.empty()) {
      win->notify(qtr("m_gemini_key_first"), true);
      return;
    }
  }
  // Read before the save, which may replace it; the comparison below needs the port from before.
  Json old_port;
  DB().read([&](const Json& d) { old_port = setting(d, "web_port"); });
  const std::string new_lang = lang->currentData().toString().toStdString();
  // The delay and the spam value travel as arguments of their own and are not in form().
  const SettingsSaveResult saved_r = svc_save_settings(s_delay->value(), s_spam->value(), incoming);
  // A refused save ends here, so the time label, the website and the look stay untouched.
  if (!run(SvcResult{saved_r.ok, with_corrections(saved_r)})) return;
  // AP makes the clock a twelve-hour one: 15:04:05 shows as 03:04:05 PM.
  saved->setText(QString::fromStdString(
      qv::tr("lbl_saved_at",
             {{"t", QDateTime::currentDateTime().toString("hh:mm:ss AP").toStdString()}})));
  // The status lines tell the hours as stored now.
  const Json snap = DB().snapshot();
  for (auto [editor, kind] : {std::pair{order_hours, "order_hours"},
                              std::pair{wa_hours, "wa_hours"}, std::pair{web_hours, "web_hours"}})
    editor->status->setText(QString::fromStdString(hours_status(settings_hours(snap, kind))));
  // A running website moves to a new port only by a restart; nothing else
  // of the website needs one.
  Json new_port;
  // Read back from the store and not from the box, so the comparison uses the port that was really
  // kept.
  DB().read([&](const Json& d) { new_port = setting(d, "web_port"); });
  // From here on the settings are stored: a step that fails says what did not
  // happen, and the rest still runs.
  if (WEBSITE().running() && clamp_int(new_port, 0, 0, 65535) != clamp_int(old_port, 0, 0, 65535)) {
    // Reached, for example, when a running site goes from 8765 to 9000. The result of run() is
    // dropped on purpose, because a failed restart must not hold back the language and theme.
    try {
      (void)run(svc_website_restart());
    } catch (const std::exception& e) {
      win->notify(qs(qv::tr("m_web_restart_fail", {{"e", std::string(e.what())}})), true);
    }
  }
  // Language and look apply to every window: one rebuild serves both.
  const std::string new_theme = theme->currentData().toString().toStdString();
  bool changed = false;
  try {
    // Only a known code that differs from the current one counts, so saving with the same language
    // causes no rebuild.
    if (is_lang_code(new_lang) && new_lang != current_lang()) {
      svc_set_language(new_lang);
      changed = true;
    }
    // An unknown theme key is passed over, and so is the one already in use.
    if (find_theme(new_theme) && new_theme != text_or_empty(member_or_null(CUR(), "key"))) {
      svc_set_theme(new_theme);
      changed = true;
    }
  } catch (const std::exception& e) {
    // One handler covers both changes: if the language fails, the theme is not tried in this save.
    win->notify(qs(qv::tr("m_look_fail", {{"e", std::string(e.what())}})), true);
  }
  // Still runs when the language was set and the theme then failed, so the windows match what did
  // change. Keep it last, and touch no widget of this tab after it.
  if (changed) win->rebuild_window({});
}

}  // namespace qv
