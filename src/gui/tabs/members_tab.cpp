#include "gui/tabs/members_tab.hpp"

#include <unistd.h>

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/status_cell.hpp"
#include "gui/window/main_window.hpp"
#include "rules/credits.hpp"
#include "rules/members_service.hpp"
#include "services/contacts.hpp"
#include "services/member_rename.hpp"
#include "services/member_tools.hpp"
#include "text/strings.hpp"
#include "web/admin/csv_guard.hpp"
#include "web/chat/web_chat.hpp"

namespace qv {

namespace {

// A stored text, or `dash` when it is missing or empty.
std::string text_or(const Json& rec, std::string_view key, const char* dash = "-") {
  std::string s = text_or_empty(member_or_null(rec, key));
  return s.empty() ? dash : s;
}

std::set<std::string> id_set(const Json& list) {
  std::set<std::string> out;
  if (list.is_array())
    for (const auto& v : list) out.insert(text_of(v));
  return out;
}

// Member records by chat id; the first record of an id wins.
std::unordered_map<std::string, const Json*> by_jid(const Json& users) {
  std::unordered_map<std::string, const Json*> out;
  if (users.is_array())
    for (const auto& u : users)
      if (u.is_object())
        if (std::string jid = text_or_empty(member_or_null(u, "jid")); !jid.empty())
          out.emplace(jid, &u);
  return out;
}

QWidget* plain_page(std::initializer_list<QWidget*> items, QPushButton* right_button) {
  auto* w = new QWidget();
  auto* l = new QVBoxLayout(w);
  for (QWidget* it : items) l->addWidget(it);
  if (right_button) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(right_button);
    l->addLayout(row);
  }
  return w;
}

}  // namespace

MembersTab::MembersTab(MainWindow* w) : Tab(w) {
  sub = sub_tabs_page(this);

  auto* page0 = new QWidget();
  auto* l0 = new QVBoxLayout(page0);
  l0->setContentsMargins(6, 6, 6, 6);
  auto* top = new QHBoxLayout();
  search = new QLineEdit();
  search->setClearButtonEnabled(true);
  search->setPlaceholderText(qtr("ph_search_members"));
  top->addWidget(search, 1);
  top->addWidget(button(qtr("btn_add_contact"), {.slot = guarded([this] { add_contact(); }),
                                                 .icon = "SP_FileDialogNewFolder",
                                                 .kind = "ghost"}));
  top->addWidget(button(qtr("btn_send_all"),
                        {.slot = guarded([this] { send_all(); }), .icon = "SP_ArrowForward"}));
  top->addWidget(button(
      qtr("btn_export_csv"),
      {.slot = guarded([this] { export_csv(); }), .icon = "SP_DialogSaveButton", .kind = "ghost"}));
  l0->addLayout(top);
  table = make_table(
      headers({"col_no", "col_name", "col_mobile", "col_wa_name", "col_registered", "col_status",
               "col_website", "col_credits", "col_subscription", "col_lid", "col_phone_jid"}),
      1);
  // Column widths from the rows on screen, not from the first thousand: a
  // keystroke that keeps every member would otherwise measure them all.
  table->horizontalHeader()->setResizeContentsPrecision(0);
  l0->addWidget(table, 1);
  // The count above the buttons, the buttons in as many lines as the page needs.
  auto* actions = new FlowLayout();
  count = hint("");
  l0->addWidget(count);
  b_msg = button(qtr("btn_message"),
                 {.slot = guarded([this] { message(); }), .icon = "SP_FileDialogDetailedView"});
  b_rename = button(qtr("btn_rename"), {.slot = guarded([this] { rename(); }),
                                        .icon = "SP_FileDialogContentsView",
                                        .kind = "ghost"});
  b_credits = button(
      qtr("btn_credits"),
      {.slot = guarded([this] { credits(); }), .icon = "SP_DialogYesButton", .kind = "ghost"});
  b_block = button(
      qtr("btn_block"),
      {.slot = guarded([this] { toggle_block(); }), .icon = "SP_DialogNoButton", .kind = "warn"});
  b_web = button(qtr("btn_web_block"), {.slot = guarded([this] { toggle_web(); }),
                                        .icon = "SP_DriveNetIcon",
                                        .tip = qtr("tip_web_block"),
                                        .kind = "ghost"});
  b_webchat = button(qtr("btn_web_chat_clear"), {.slot = guarded([this] { clear_web_chat(); }),
                                                 .icon = "SP_DialogResetButton",
                                                 .tip = qtr("q_web_chat_clear_text"),
                                                 .kind = "ghost"});
  b_delete = button(
      qtr("btn_delete"),
      {.slot = guarded([this] { delete_member(); }), .icon = "SP_TrashIcon", .kind = "danger"});
  for (auto* b : {b_msg, b_rename, b_credits, b_block, b_web, b_webchat, b_delete})
    actions->addWidget(b);
  l0->addLayout(actions);
  sub->addTab(page0, qtr("sub_members"));

  pending = make_table(headers({"col_jid", "col_step", "col_number"}), 0);
  sub->addTab(plain_page({hint(qtr("hint_pending")), pending},
                         button(qtr("btn_reset"), {.slot = guarded([this] { reset_pending(); }),
                                                   .icon = "SP_BrowserReload",
                                                   .kind = "ghost"})),
              qtr("sub_pending"));
  blocked = make_table(headers({"col_jid", "col_member"}), 0);
  sub->addTab(
      plain_page({hint(qtr("hint_blocked")), blocked},
                 button(qtr("btn_unblock"), {.slot = guarded([this] { unblock_selected(); }),
                                             .icon = "SP_DialogYesButton"})),
      qtr("sub_blocked"));
  outbox =
      make_table(headers({"col_time", "col_to", "col_message", "col_status", "col_updated"}), 2);
  sub->addTab(plain_page({hint(qtr("hint_status_ticks")), outbox}, nullptr), qtr("sub_outbox"));
  sendall = new CampaignView(w, "send_all");
  sub->addTab(sendall, qtr("sub_sendall"));
  keep_tabs_in_sight(sub);

  QObject::connect(search, &QLineEdit::textChanged, this,
                   guarded([this](const QString&) { render_members(); }));
  QObject::connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   guarded([this](const QModelIndex&, const QModelIndex&) { update_buttons(); }));
  QObject::connect(table, &QTableView::doubleClicked, this, guarded([this](const QModelIndex&) {
                     if (!view_only()) message();
                   }));
}

bool MembersTab::view_only() const { return gui_level("members") < 2; }

void MembersTab::refresh() {
  try {
    svc_sub_sweep();
  } catch (...) {  // a failed sweep never keeps the page from showing
  }
  const Json snap = DB().snapshot();
  const Json& users = member_or_null(snap, "registered_users");
  const std::set<std::string> blocked_ids = id_set(member_or_null(snap, "blocked_users"));
  const std::set<std::string> web_ids = id_set(member_or_null(snap, "web_blocked"));
  const std::int64_t now = now_ms() / 1000;

  members.clear();
  // A new list: the table may still show the old one until the render below.
  rows_ = std::make_shared<std::vector<TableRow>>();
  search_texts_.clear();
  if (users.is_array()) {
    members.reserve(users.size());
    rows_->reserve(users.size());
    search_texts_.reserve(users.size());
    for (const auto& u : users) {
      if (!u.is_object()) continue;
      Json m = u;
      const std::string jid = text_or_empty(member_or_null(u, "jid"));
      m["is_blocked"] = blocked_ids.count(jid) > 0;
      m["web_blocked"] = web_ids.count(jid) > 0;
      const std::int64_t until = stored_int(member_or_null(u, "sub_until"));
      const bool is_blocked = m["is_blocked"].get<bool>();
      const bool web_blocked = m["web_blocked"].get<bool>();
      TableRow row{
          QString::fromStdString(jid),
          {TableCell(), TableCell(text_or(u, "name")), TableCell(text_or(u, "mobile_number", "")),
           TableCell(text_or(u, "wa_name")), TableCell(text_or(u, "registered_at", "")),
           is_blocked ? TableCell(qtr("st_blocked"), "bad") : TableCell(qtr("st_active"), "ok"),
           web_blocked ? TableCell(qtr("web_blocked_short"), "bad")
                       : TableCell(qtr("web_allowed_short"), "ok"),
           TableCell(static_cast<long long>(stored_int(member_or_null(u, "credits")))),
           TableCell(qs(sub_text(until)), until > now ? "ok" : "off"), TableCell(text_or(u, "lid")),
           TableCell(text_or(u, "pn_jid"))}};
      std::string hay;
      for (const char* key : {"name", "mobile_number", "wa_name", "jid", "lid", "pn_jid"}) {
        if (key != std::string_view("name")) hay += ' ';
        hay += text_or_empty(member_or_null(u, key));
      }
      search_texts_.push_back(to_lower(hay));
      rows_->push_back(std::move(row));
      members.push_back(std::move(m));
    }
  }
  render_members();

  std::vector<TableRow> prow;
  const Json& pv = member_or_null(snap, "pending_verifications");
  if (pv.is_object())
    for (auto it = pv.begin(); it != pv.end(); ++it) {
      const Json& e = it.value();
      const bool otp = text_is(member_or_null(e, "step"), "awaiting_otp");
      prow.push_back(
          {QString::fromStdString(it.key()),
           {TableCell(it.key()), TableCell(qtr(otp ? "step_code" : "step_number"), "wait"),
            TableCell(text_or(e, "phone"))}});
    }
  const auto npending = static_cast<long long>(prow.size());
  fill_table(pending, std::move(prow), qtr("empty_pending"));

  const auto index = by_jid(users);
  std::vector<TableRow> brow;
  const Json& bl = member_or_null(snap, "blocked_users");
  if (bl.is_array())
    for (const auto& idv : bl) {
      const std::string id = text_of(idv);
      std::string who_text;
      if (auto it = index.find(id); it != index.end()) {
        who_text = text_or_empty(member_or_null(*it->second, "name"));
        if (who_text.empty())
          who_text = text_or_empty(member_or_null(*it->second, "mobile_number"));
      }
      brow.push_back({QString::fromStdString(id),
                      {TableCell(id),
                       who_text.empty() ? TableCell(qtr("lbl_not_member")) : TableCell(who_text)}});
    }
  const auto nblocked = static_cast<long long>(brow.size());
  fill_table(blocked, std::move(brow), qtr("empty_blocked"));

  paint_outbox(snap);
  sendall->refresh(snap);

  auto title = [](const char* key, long long n) {
    return qtr(key) + " (" + QString::number(n) + ")";
  };
  sub->setTabText(0, title("sub_members", static_cast<long long>(members.size())));
  sub->setTabText(1, title("sub_pending", npending));
  sub->setTabText(2, title("sub_blocked", nblocked));
}

void MembersTab::render_members() {
  const std::string query = to_lower(trim(search->text().toStdString()));
  std::vector<std::size_t> shown;
  shown.reserve(query.empty() ? rows_->size() : 0);
  for (std::size_t i = 0; i < rows_->size(); ++i)
    if (query.empty() || search_texts_[i].find(query) != std::string::npos) shown.push_back(i);
  // Column 0 numbers the shown rows.
  show_rows(table, rows_, std::move(shown), 0,
            qtr(members.empty() ? "empty_members" : "empty_nomatch"));
  count->setText(qs(qv::tr_count("lbl_total_members", static_cast<long long>(members.size()))));
  update_buttons();
}

void MembersTab::paint_outbox(const Json& snap) {
  const auto index = by_jid(member_or_null(snap, "registered_users"));
  std::vector<TableRow> rows;
  const Json& hist = member_or_null(snap, "outgoing_history");
  if (hist.is_array())
    for (const auto& e : hist) {
      if (rows.size() >= 60) break;
      std::string to;
      if (auto it = index.find(text_or_empty(member_or_null(e, "jid"))); it != index.end())
        to = text_or_empty(member_or_null(*it->second, "name"));
      if (to.empty()) to = text_or_empty(member_or_null(e, "to"));
      QString msg = qs(text_or_empty(member_or_null(e, "message")));
      msg.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
      const auto [st_text, st_tone] = status_cell(member_or_null(e, "status"));
      rows.push_back({qs(text_or_empty(member_or_null(e, "id"))),
                      {TableCell(text_or_empty(member_or_null(e, "time"))), TableCell(to),
                       TableCell(msg), TableCell(qs(st_text), qs(st_tone)),
                       TableCell(text_or_empty(member_or_null(e, "status_time")))}});
    }
  fill_table(outbox, std::move(rows), qtr("empty_outbox"));
}

void MembersTab::tick(const WindowStatus& st) {
  (void)st;
  if (++ticks_ % 3 != 0) return;
  if (sub->currentIndex() == 3) paint_outbox(DB().snapshot());
  if (sub->currentIndex() == 4) sendall->refresh();
}

std::optional<Json> MembersTab::current_member() const {
  const QVariant key = selected_data(table);
  if (!key.isValid()) return std::nullopt;
  const std::string jid = key.toString().toStdString();
  for (const auto& m : members)
    if (text_or_empty(member_or_null(m, "jid")) == jid) return m;
  return std::nullopt;
}

void MembersTab::update_buttons() {
  const auto m = current_member();
  const bool on = m.has_value() && !view_only();
  for (auto* b : {b_msg, b_rename, b_credits, b_block, b_web, b_webchat, b_delete})
    b->setEnabled(on);
  b_block->setText(qtr(m && truthy((*m)["is_blocked"]) ? "btn_unblock" : "btn_block"));
  b_web->setText(qtr(m && truthy((*m)["web_blocked"]) ? "btn_web_allow" : "btn_web_block"));
}

std::string MembersTab::who(const Json& m) {
  for (const char* key : {"name", "mobile_number", "jid"}) {
    std::string s = text_or_empty(member_or_null(m, key));
    if (!s.empty()) return s;
  }
  return {};
}

void MembersTab::after_member_action(const SvcResult& result) {
  run(result);
  refresh();
  win->refresh_status_counts();
}

namespace {
std::string jid_of(const Json& m) { return text_or_empty(member_or_null(m, "jid")); }
}  // namespace

namespace {

// One CSV field: quoted only when it holds a comma, a quote or a line end.
void csv_field(std::string& out, std::string_view v) {
  bool plain = true;
  for (char c : v) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    out += v;
    return;
  }
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Written beside and renamed, so a failure never leaves half a file under the
// name. Not synced to disk: an export is made again at will, and a sync costs
// many times the writing.
void write_beside_then_rename(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int err = errno;
  if (std::fclose(f) != 0 || !written) {
    ::unlink(tmp.c_str());
    throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(written ? errno : err));
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int rename_err = errno;
    ::unlink(tmp.c_str());
    throw std::runtime_error("cannot replace " + path + ": " + std::strerror(rename_err));
  }
}

}  // namespace

std::string MembersTab::members_csv(const std::vector<Json>& list, const std::string& credit_word) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(256 + list.size() * 128);
  bool row_start = true;
  const auto& formula_lead = csv_formula_lead_table();
  auto put = [&out, &row_start, &formula_lead](std::string_view v, bool guard = false) {
    if (!row_start) out += ',';
    row_start = false;
    if (guard && !v.empty() && formula_lead[static_cast<unsigned char>(v.front())])
      csv_field(out, csv_guard_formula(v));
    else
      csv_field(out, v);
  };
  for (const char* h : {"Name", "Mobile number", "WhatsApp name", "WhatsApp ID", "LID", "Phone ID",
                        "Registered", "Blocked"})
    put(h);
  put(credit_word);
  put("Subscription");
  auto end_row = [&out, &row_start] {
    out += "\r\n";
    row_start = true;
  };
  end_row();
  const std::string none = sub_text(0);  // most members have no subscription
  std::string scratch;
  for (const auto& m : list) {
    // A view of the stored text; valid until the next call.
    auto text = [&m, &scratch](const char* key) -> std::string_view {
      const Json& v = member_or_null(m, key);
      if (v.is_string()) return v.get_ref<const std::string&>();
      scratch = text_or_empty(v);
      return scratch;
    };
    put(text("name"), true);
    put(text("mobile_number"));
    put(text("wa_name"), true);
    for (const char* key : {"jid", "lid", "pn_jid", "registered_at"}) put(text(key));
    put(truthy(member_or_null(m, "is_blocked")) ? "yes" : "no");
    put(std::to_string(stored_int(member_or_null(m, "credits"))));
    const std::int64_t until = stored_int(member_or_null(m, "sub_until"));
    put(until == 0 ? none : sub_text(until));
    end_row();
  }
  return out;
}

void MembersTab::export_csv() {
  const QString path = window_hooks().save_file(
      this, qtr("btn_export_csv"), QDir::home().filePath("members.csv"), "CSV (*.csv)");
  if (path.isEmpty()) return;
  try {
    const std::string word = DB().read([](const Json& d) { return credit_label(d); });
    write_beside_then_rename(path.toStdString(), members_csv(members, word));
  } catch (const std::exception& e) {
    add_log("crash", std::string("CSV export failed: ") + e.what(), "error");
    win->notify(QString::fromStdString(e.what()), true);
    return;
  }
  win->notify(qs(qv::tr_count("m_exported", static_cast<long long>(members.size()))));
}

void MembersTab::message() {
  const auto m = current_member();
  if (!m || !win->may_change("members")) return;
  MessageDialog dlg(this, qs(who(*m)));
  if (dlg.exec() != QDialog::Accepted) return;
  const std::string text = trim(dlg.message().toStdString());
  if (text.empty()) {
    win->notify(qtr("m_msg_empty"), true);
    return;
  }
  after_member_action(svc_send_message(jid_of(*m), text));
}

void MembersTab::rename() {
  const auto m = current_member();
  if (!m || !win->may_change("members")) return;
  InputDialog dlg(
      this, qtr("btn_rename"),
      {{"name", qtr("col_name"), qs(text_or_empty(member_or_null(*m, "name"))), "Customer 1"}},
      qtr("btn_save"));
  if (dlg.exec() != QDialog::Accepted) return;
  after_member_action(svc_rename_member(jid_of(*m), dlg.value("name").toStdString()));
}

void MembersTab::add_contact() {
  if (!win->may_change("members")) return;
  InputDialog dlg(this, qtr("btn_add_contact"),
                  {{"name", qtr("col_name"), "", qtr("ph_contact_name")},
                   {"number", qtr("col_mobile"), "", "+923001234567"}},
                  qtr("btn_save"));
  // A refused number keeps the dialog open with what was typed.
  std::optional<SvcResult> saved;
  dlg.check = [&] {
    SvcResult r =
        svc_add_contact(dlg.value("name").toStdString(), dlg.value("number").toStdString());
    if (!r.ok) {
      win->notify(qs(r.message), true);
      return false;
    }
    saved = std::move(r);
    return true;
  };
  if (dlg.exec() != QDialog::Accepted || !saved) return;
  after_member_action(*saved);
}

void MembersTab::toggle_block() {
  const auto m = current_member();
  if (!m || !win->may_change("members")) return;
  if (truthy((*m)["is_blocked"])) {
    after_member_action(svc_unblock(jid_of(*m)));
    return;
  }
  if (!confirm(this, qs(qv::tr("q_block_title", {{"who", who(*m)}})), qtr("q_block_text"), true))
    return;
  after_member_action(svc_block(jid_of(*m)));
}

void MembersTab::toggle_web() {
  const auto m = current_member();
  if (!m || !win->may_change("members")) return;
  after_member_action(svc_web_block(jid_of(*m), !truthy((*m)["web_blocked"])));
}

void MembersTab::clear_web_chat() {
  const auto m = current_member();
  if (!m || !win->may_change("members")) return;
  if (!confirm(this, qs(qv::tr("q_web_chat_clear", {{"who", who(*m)}})),
               qtr("q_web_chat_clear_text"), true))
    return;
  after_member_action(svc_web_chat_clear(jid_of(*m)));
}

void MembersTab::delete_member() {
  const auto m = current_member();
  if (!m || !win->may_change("members")) return;
  if (!confirm(this, qs(qv::tr("q_delete_title", {{"who", who(*m)}})), qtr("q_delete_text"), true))
    return;
  after_member_action(svc_delete_member(jid_of(*m)));
}

void MembersTab::reset_pending() { act_on_row(pending, svc_clear_pending); }

void MembersTab::unblock_selected() { act_on_row(blocked, svc_unblock); }

void MembersTab::act_on_row(QTableView* t, SvcResult (*service)(std::string_view)) {
  const QVariant key = selected_data(t);
  if (!key.isValid()) {
    win->notify(qtr("m_select_row"), true);
    return;
  }
  if (!win->may_change("members")) return;
  after_member_action(service(key.toString().toStdString()));
}

}  // namespace qv
