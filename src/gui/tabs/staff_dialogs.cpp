#include "gui/tabs/staff_dialogs.hpp"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "accounts/permissions.hpp"
#include "base/context.hpp"
#include "base/values.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// The permission group, scrolled, taking the height the form leaves.
void add_perm_group(ThemedDialog* dlg, PermEditor* perms, bool with_help) {
  auto* group = new QGroupBox(qtr("grp_perms"));
  auto* gl = new QVBoxLayout(group);
  gl->addWidget(perms);
  if (with_help) {
    gl->addWidget(hint(qtr("hint_perms")));
    gl->addWidget(example("ex_perms"));
  }
  dlg->body->addWidget(page_scroll(group), 1);
}

void add_save_cancel(ThemedDialog* dlg) {
  dlg->button_row({button(qtr("btn_save"), {.slot = [dlg] { dlg->accept(); }, .is_default = true}),
                   button(qtr("btn_cancel"), {.slot = [dlg] { dlg->reject(); }, .kind = "ghost"})});
}

// Stored permissions are loose: anything but a map loads as an empty one.
Json perms_of(const Json& rec) {
  const Json& p = member_or_null(rec, "perms");
  return p.is_object() ? p : Json::object();
}

}  // namespace

void wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

// ---- PermEditor ----------------------------------------------------------------

PermEditor::PermEditor() {
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  for (std::string_view area : PERM_AREAS) {
    auto* box = new QComboBox();
    for (int level = 0; level <= 2; ++level)
      box->addItem(qtr("perm_" + std::to_string(level)), level);
    // The Master Admin's rights are not a choice: a plain locked text, not a
    // drop-down that looks editable.
    auto* fixed = new QLabel(QString::fromUtf8("\U0001F512 ") + qtr("perm_2"));
    fixed->setToolTip(qtr("m_one_master"));
    fixed->hide();
    auto* field = new QWidget();
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box, 1);
    row->addWidget(fixed, 1);
    form->addRow(form_label("area_" + std::string(area)), field);
    boxes.emplace_back(std::string(area), box);
    fixed_rows.push_back(fixed);
  }
}

void PermEditor::set(const Json& perms, bool master) {
  const Json clean = clean_perms(perms.is_object() ? perms : Json::object());
  for (auto& [area, box] : boxes) {
    box->setCurrentIndex(master ? 2 : static_cast<int>(clamp_int(clean[area], 0, 0, 2)));
    box->setEnabled(!master);
    box->setVisible(!master);
  }
  for (QLabel* fixed : fixed_rows) fixed->setVisible(master);
}

Json PermEditor::get() const {
  Json out = Json::object();
  for (const auto& [area, box] : boxes) out[area] = box->currentData().toInt();
  return out;
}

// ---- UserDialog ----------------------------------------------------------------

UserDialog::UserDialog(QWidget* parent, const Json& user)
    : ThemedDialog(parent, qtr(user.is_object() ? "btn_edit_user" : "btn_add_user"), WIDTH,
                   HEIGHT) {
  const bool editing = user.is_object();
  // Exact and case-sensitive: only the stored Master Admin's record says "master".
  const bool master = editing && member_or_null(user, "role") == Json("master");

  auto* form = new QFormLayout();
  name = new QLineEdit(editing ? qs(text_of(member_or_null(user, "username"))) : QString());
  name->setReadOnly(editing);
  form->addRow(form_label("ph_username"), name);

  role = new QComboBox();
  if (master)
    role->addItem(qtr("role_master"), "master");
  else
    role->addItem(qtr("role_employee"), "employee");
  role->setEnabled(false);
  role->setToolTip(qtr("m_one_master"));
  form->addRow(form_label("lbl_role"), role);

  pw = new QLineEdit();
  pw->setEchoMode(QLineEdit::Password);
  form->addRow(form_label(editing ? "lbl_new_password_opt" : "ph_password"), pw);
  body->addLayout(form);

  perms = new PermEditor();
  add_perm_group(this, perms, true);
  perms->set(editing ? perms_of(user) : Json::object(), master);
  add_save_cancel(this);
}

Json UserDialog::values() const {
  Json v = Json::object();
  v["username"] = trim(name->text().toStdString());
  v["role"] = role->currentData().toString().toStdString();
  v["password"] = pw->text().toStdString();
  v["perms"] = perms->get();
  return v;
}

// ---- WaAdminDialog -------------------------------------------------------------

WaAdminDialog::WaAdminDialog(QWidget* parent, const Json& entry)
    : ThemedDialog(parent, qtr("btn_add_wa_admin"), UserDialog::WIDTH, UserDialog::HEIGHT) {
  const bool editing = entry.is_object() && !entry.empty();

  member = new QComboBox();
  member->addItem("-", QString());
  const Json snap = DB().snapshot();
  const Json& members = member_or_null(snap, "registered_users");
  if (members.is_array())
    for (const Json& m : members) {
      std::string name = text_or_empty(member_or_null(m, "name"));
      std::string text = (name.empty() ? "-" : name) + " \u00B7 " +
                         text_or_empty(member_or_null(m, "mobile_number"));
      member->addItem(qs(text), qs(text_of(member_or_null(m, "jid"))));
    }

  number = new QLineEdit();
  number->setPlaceholderText("03001234567");

  role = new QComboBox();
  role->addItem(qtr("role_employee"), "employee");
  role->setEnabled(false);

  pin = new QLineEdit();
  pin->setMaxLength(PIN_MAX);
  pin->setEchoMode(QLineEdit::Password);
  pin->setPlaceholderText("1234");

  auto* form = new QFormLayout();
  form->addRow(form_label("lbl_choose_member"), member);
  form->addRow(form_label("lbl_new_number"), number);
  form->addRow(form_label("lbl_role"), role);
  form->addRow(form_label("lbl_pin"), pin);
  body->addLayout(form);
  body->addWidget(hint(qtr("hint_wa_admins")));

  perms = new PermEditor();
  add_perm_group(this, perms, false);
  add_save_cancel(this);

  if (editing) {
    const int at = member->findData(qs(text_of(member_or_null(entry, "jid"))));
    member->setCurrentIndex(at > 0 ? at : 0);
    member->setEnabled(false);
    number->setEnabled(false);
    if (truthy(member_or_null(entry, "pin")))
      pin->setPlaceholderText(QString::fromUtf8("\u2022\u2022\u2022\u2022"));
  }
  Json levels = Json::object();
  if (editing && member_or_null(entry, "role") == Json("master")) {
    for (std::string_view area : PERM_AREAS) levels[std::string(area)] = 2;
  } else if (editing) {
    levels = perms_of(entry);
  }
  perms->set(levels, false);
}

Json WaAdminDialog::values() const {
  Json v = Json::object();
  v["jid"] = member->currentData().toString().toStdString();
  v["number"] = trim(number->text().toStdString());
  v["role"] = role->currentData().toString().toStdString();
  std::string p = trim(pin->text().toStdString());
  v["pin"] = p.empty() ? Json(nullptr) : Json(p);
  wipe(p);
  v["perms"] = perms->get();
  return v;
}

}  // namespace qv
