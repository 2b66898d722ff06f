#include "gui/tabs/admin_tab.hpp"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

#include "accounts/password_vault.hpp"
#include "base/context.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/chrome/notices.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/staff_dialogs.hpp"
#include "gui/window/main_window.hpp"
#include "services/wa_admin_service.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// A stored text, or the fallback when it is missing or empty.
std::string field_or(const Json& rec, std::string_view key, const std::string& fallback) {
  std::string s = text_or_empty(member_or_null(rec, key));
  return s.empty() ? fallback : s;
}

TableCell user_status(const Json& u) {
  if (truthy(member_or_null(u, "blocked"))) return {qtr("st_user_blocked"), "bad"};
  if (truthy(member_or_null(u, "banned_until")))
    return {qs(qv::tr("st_user_banned", {{"m", member_or_null(u, "ban_minutes_left")}})), "bad"};
  return {qtr("st_user_active"), "ok"};
}

}  // namespace

AdminTab::AdminTab(MainWindow* w) : Tab(w) {
  // Scrolled: the three groups are taller than a small window.
  auto* lay = new QVBoxLayout(scrolled_body(this));
  lay->setContentsMargins(10, 10, 10, 10);

  // ---- staff users ----
  auto* g_users = new QGroupBox(qtr("grp_users"));
  auto* ul = new QVBoxLayout(g_users);
  users =
      make_table({qtr("col_user"), qtr("col_role"), qtr("col_status"), qtr("col_last_login")}, 0);
  users->setMinimumHeight(150);
  ul->addWidget(users);
  auto* urow = new QHBoxLayout();
  urow->addWidget(button(qtr("btn_add_user"),
                         {.slot = [this] { add_user(); }, .icon = "SP_FileDialogNewFolder"}));
  b_edit = button(
      qtr("btn_edit_user"),
      {.slot = [this] { edit_user(); }, .icon = "SP_FileDialogContentsView", .kind = "ghost"});
  b_block = button(qtr("btn_block"),
                   {.slot = [this] { block_user(); }, .icon = "SP_DialogNoButton", .kind = "warn"});
  b_unban =
      button(qtr("btn_unban"),
             {.slot = [this] { unban_user(); }, .icon = "SP_DialogYesButton", .kind = "ghost"});
  b_del = button(qtr("btn_delete"),
                 {.slot = [this] { delete_user(); }, .icon = "SP_TrashIcon", .kind = "danger"});
  for (auto* b : {b_edit, b_block, b_unban, b_del}) urow->addWidget(b);
  urow->addStretch(1);
  ul->addLayout(urow);
  ul->addWidget(hint(qtr("hint_perms")));
  lay->addWidget(g_users);

  // ---- login protection ----
  auto* g_guard = new QGroupBox(qtr("grp_login_guard"));
  auto* gf = new QFormLayout(g_guard);
  max_fails = new QSpinBox();
  max_fails->setRange(1, 20);
  ban_min = new QSpinBox();
  ban_min->setRange(1, 10080);
  ban_min->setSuffix(" " + qtr("unit_min"));
  gf->addRow(form_label("lbl_max_fails"), max_fails);
  gf->addRow(form_label("lbl_ban_minutes"), ban_min);
  gf->addRow(new QLabel(), example("ex_login_guard"));
  gf->addRow(new QLabel(), button(qtr("btn_save"), {.slot = [this] { save_guard(); },
                                                    .icon = "SP_DialogSaveButton",
                                                    .kind = "ghost"}));
  lay->addWidget(g_guard);

  // ---- WhatsApp admins ----
  auto* g_wa = new QGroupBox(qtr("grp_wa_admins"));
  auto* wl = new QVBoxLayout(g_wa);
  wl->addWidget(hint(qtr("hint_wa_admins")));
  wa = make_table({qtr("col_name"), qtr("col_mobile"), qtr("col_role"), qtr("col_pin")}, 0);
  wa->setMinimumHeight(110);
  wl->addWidget(wa);
  auto* wrow = new QHBoxLayout();
  wrow->addWidget(button(qtr("btn_add_wa_admin"),
                         {.slot = [this] { add_wa(); }, .icon = "SP_FileDialogNewFolder"}));
  wrow->addWidget(button(
      qtr("btn_edit_user"),
      {.slot = [this] { edit_wa(); }, .icon = "SP_FileDialogContentsView", .kind = "ghost"}));
  wrow->addWidget(
      button(qtr("btn_remove"),
             {.slot = [this] { remove_wa(); }, .icon = "SP_TrashIcon", .kind = "danger"}));
  wrow->addStretch(1);
  wl->addLayout(wrow);
  lay->addWidget(g_wa);
  lay->addStretch(1);

  QObject::connect(
      users->selectionModel(), &QItemSelectionModel::selectionChanged, this,
      guarded([this](const QItemSelection&, const QItemSelection&) { update_buttons(); }, "admin"));
  update_buttons();
}

void AdminTab::refresh() {
  list = VAULT().users();
  std::vector<TableRow> rows;
  for (const Json& u : list) {
    const std::string name = text_of(member_or_null(u, "username"));
    rows.push_back({qs(name),
                    {name, qv::tr("role_" + text_of(member_or_null(u, "role"))), user_status(u),
                     field_or(u, "last_login", "-")}});
  }
  fill_table(users, std::move(rows), "-");

  const Json c = VAULT().cfg();
  max_fails->setValue(static_cast<int>(clamp_int(member_or_null(c, "max_fails"), 3, 1, 20)));
  ban_min->setValue(static_cast<int>(clamp_int(member_or_null(c, "ban_minutes"), 60, 1, 10080)));

  wa_list.clear();
  const Json snap = DB().snapshot();
  const Json& admins = member_or_null(snap, "wa_admins");
  if (admins.is_array())
    for (const Json& a : admins)
      if (a.is_object()) wa_list.push_back(a);
  rows.clear();
  for (const Json& a : wa_list) {
    const std::string jid = text_of(member_or_null(a, "jid"));
    rows.push_back({qs(jid),
                    {field_or(a, "name", "-"), field_or(a, "number", jid),
                     qv::tr("role_" + field_or(a, "role", "employee")),
                     truthy(member_or_null(a, "pin")) ? "\u2713" : "-"}});
  }
  fill_table(wa, std::move(rows), "-");
  update_buttons();
}

void AdminTab::tick(const WindowStatus& st) {
  (void)st;
  if (++ticks_ % 10 == 0) refresh();
}

std::optional<Json> AdminTab::sel() const {
  const QVariant key = selected_data(users);
  if (!key.isValid() || key.toString().isEmpty()) return std::nullopt;
  const std::string name = key.toString().toStdString();
  for (const Json& u : list)
    if (text_is(member_or_null(u, "username"), name)) return u;
  return std::nullopt;
}

std::string AdminTab::me() {
  const Json u = CURRENT_USER().user();
  return u.is_object() ? text_or_empty(member_or_null(u, "username")) : std::string();
}

void AdminTab::update_buttons() {
  const auto u = sel();
  for (auto* b : {b_edit, b_block, b_unban, b_del}) b->setEnabled(u.has_value());
  b_block->setText(qtr(u && truthy(member_or_null(*u, "blocked")) ? "btn_unblock" : "btn_block"));
}

bool AdminTab::master() const {
  if (gui_level("admin") >= 2) return true;
  win->notify(qtr("m_master_only"), true);
  return false;
}

bool AdminTab::refuse_self(const Json& u) const {
  const std::string mine = me();
  if (mine.empty() || to_lower(text_of(member_or_null(u, "username"))) != to_lower(mine))
    return false;
  win->notify(qtr("m_not_self"), true);
  return true;
}

void AdminTab::finish(const SvcResult& result) {
  run(result);
  refresh();
}

void AdminTab::save_guard() {
  if (!master()) return;
  const SvcResult r = VAULT().set_cfg(max_fails->value(), ban_min->value());
  // A store that cannot be written keeps the values only in memory: say so.
  if (!r.ok) {
    win->notify(qs(qv::tr("m_guard_not_saved", {{"e", r.message}})), true);
    return;
  }
  run(r);
}

// ---- staff users ----------------------------------------------------------------

void AdminTab::add_user() {
  if (!master()) return;
  UserDialog dlg(this);
  if (!dlg.exec()) return;
  Json v = dlg.values();
  dlg.pw->clear();
  const SvcResult r =
      VAULT().create_user(text_of(v["username"]), text_of(v["password"]), v["role"], v["perms"]);
  wipe(v["password"].get_ref<std::string&>());
  finish(r);
}

void AdminTab::edit_user() {
  if (!master()) return;
  const auto u = sel();
  if (!u) return;
  UserDialog dlg(this, *u);
  if (!dlg.exec()) return;
  Json v = dlg.values();
  dlg.pw->clear();
  std::string& pw = v["password"].get_ref<std::string&>();
  if (!text_is(v["role"], "master") && refuse_self(*u)) {
    wipe(pw);
    return;
  }
  const SvcResult r =
      VAULT().update_user(text_of((*u)["username"]), v["role"], v["perms"],
                          pw.empty() ? std::nullopt : std::optional<std::string>(pw));
  wipe(pw);
  finish(r);
}

void AdminTab::block_user() {
  if (!master()) return;
  const auto u = sel();
  if (!u || refuse_self(*u)) return;
  finish(VAULT().update_user(text_of((*u)["username"]), std::nullopt, std::nullopt, std::nullopt,
                             !truthy(member_or_null(*u, "blocked"))));
}

void AdminTab::unban_user() {
  if (!master()) return;
  const auto u = sel();
  if (!u) return;
  finish(VAULT().unban(text_of((*u)["username"])));
}

void AdminTab::delete_user() {
  if (!master()) return;
  const auto u = sel();
  if (!u || refuse_self(*u)) return;
  const std::string name = text_of((*u)["username"]);
  if (!confirm(this, qtr("btn_delete") + ": " + qs(name), QString(), true)) return;
  finish(VAULT().delete_user(name));
}

// ---- WhatsApp admins --------------------------------------------------------------

void AdminTab::add_wa() {
  if (!master()) return;
  WaAdminDialog dlg(this);
  if (!dlg.exec()) return;
  Json v = dlg.values();
  dlg.pin->clear();
  // An empty field on Add means no PIN (a record the member had loses its PIN).
  Json pin = v["pin"].is_string() ? v["pin"] : Json("");
  const SvcResult r = svc_wa_admin_save(text_of(v["jid"]), text_of(v["role"]), v["perms"], pin,
                                        text_of(v["number"]));
  if (v["pin"].is_string()) wipe(v["pin"].get_ref<std::string&>());
  if (pin.is_string()) wipe(pin.get_ref<std::string&>());
  finish(r);
}

void AdminTab::edit_wa() {
  if (!master()) return;
  const QVariant key = selected_data(wa);
  if (!key.isValid()) return;
  const std::string jid = key.toString().toStdString();
  const Json* entry = nullptr;
  for (const Json& a : wa_list)
    if (text_is(member_or_null(a, "jid"), jid)) {
      entry = &a;
      break;
    }
  if (!entry) return;
  const Json rec = *entry;
  WaAdminDialog dlg(this, rec);
  if (!dlg.exec()) return;
  Json v = dlg.values();
  dlg.pin->clear();
  // The record's own id: the dialog shows "-" for a member that was deleted.
  const SvcResult r =
      svc_wa_admin_save(text_of(rec["jid"]), text_of(v["role"]), v["perms"], v["pin"]);
  if (v["pin"].is_string()) wipe(v["pin"].get_ref<std::string&>());
  finish(r);
}

void AdminTab::remove_wa() {
  if (!master()) return;
  const QVariant key = selected_data(wa);
  const QString jid = key.isValid() ? key.toString() : QString();
  if (jid.isEmpty()) return;
  if (!confirm(this, qtr("btn_remove"), jid, true)) return;
  finish(svc_wa_admin_remove(jid.toStdString()));
}

}  // namespace qv
