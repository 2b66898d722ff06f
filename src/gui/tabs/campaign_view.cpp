#include "gui/tabs/campaign_view.hpp"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QVBoxLayout>
#include <unordered_map>

#include "base/context.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "bot/admin/wa_pin.hpp"
#include "gui/chrome/dialogs.hpp"
#include "gui/kit/widgets.hpp"
#include "gui/tabs/page_parts.hpp"
#include "gui/tabs/status_cell.hpp"
#include "gui/window/main_window.hpp"
#include "services/campaigns.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

std::string field(const Json& rec, std::string_view key) {
  return text_or_empty(member_or_null(rec, key));
}

QTableView* table_with(std::initializer_list<const char*> keys, int min_height) {
  QTableView* t = make_table(headers(keys), 0);
  t->setMinimumHeight(min_height);
  return t;
}

}  // namespace

const Json& doc_or_fresh(const Json& snap, Json& fresh) {
  if (snap.is_object() && !snap.empty()) return snap;
  fresh = DB().snapshot();
  return fresh;
}

const std::map<std::string, std::string, std::less<>> CampaignView::STATE_TONE = {
    {"running", "ok"}, {"limit", "wait"},    {"paused", "wait"},
    {"done", "info"},  {"cancelled", "off"}, {"waiting", "wait"},
};

CampaignView::CampaignView(MainWindow* w, std::string k) : win(w), kind(std::move(k)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 6);
  table = table_with({"col_campaign", "col_target", "col_sent", "col_delivered", "col_seen",
                      "col_failed", "col_status", "col_created"},
                     150);
  v->addWidget(table, 1);
  detail = table_with({"col_name", "col_mobile", "col_status", "col_time"}, 120);
  v->addWidget(detail, 1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  struct Btn {
    const char *key, *word, *icon, *kind;
  };
  for (const Btn& b : {Btn{"btn_pause", "pause", "SP_MediaPause", "ghost"},
                       Btn{"btn_resume", "resume", "SP_MediaPlay", "ghost"},
                       Btn{"btn_cancel_campaign", "cancel", "SP_MediaStop", "warn"},
                       Btn{"btn_delete", "delete", "SP_TrashIcon", "danger"}}) {
    const std::string word = b.word;
    row->addWidget(
        button(qtr(b.key),
               {.slot = guarded([this, word] { action(word); }), .icon = b.icon, .kind = b.kind}));
  }
  v->addLayout(row);
  QObject::connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   guarded([this](const QModelIndex&, const QModelIndex&) {
                     if (!refilling_) show_detail();
                   }));
}

std::vector<const Json*> CampaignView::of_kind(const Json& doc) const {
  std::vector<const Json*> out;
  const Json& all = member_or_null(doc, "campaigns");
  if (!all.is_array()) return out;
  for (const auto& c : all) {
    if (!c.is_object()) continue;
    std::string k = field(c, "kind");
    if (k.empty()) k = "send_all";
    if (k == kind) out.push_back(&c);
  }
  return out;
}

std::vector<Json> CampaignView::camps(const Json& snap) const {
  Json fresh;
  std::vector<Json> out;
  for (const Json* c : of_kind(doc_or_fresh(snap, fresh))) out.push_back(*c);
  return out;
}

void CampaignView::refresh(const Json& snap) {
  Json fresh;
  const Json& doc = doc_or_fresh(snap, fresh);
  std::vector<TableRow> rows;
  const bool linked = campaigns_linked();
  for (const Json* c : of_kind(doc)) {
    const Json n = campaign_counts(*c);
    auto count = [&n](const char* key) { return stored_int(member_or_null(n, key)); };
    const std::string state = campaign_shown_state(*c, linked);
    const auto tone = STATE_TONE.find(state);
    rows.push_back(
        {qs(field(*c, "id")),
         {TableCell(field(*c, "name")), TableCell(field(*c, "target")),
          TableCell(std::to_string(count("reached")) + "/" + std::to_string(count("total"))),
          TableCell(static_cast<long long>(count("delivered") + count("seen"))),
          TableCell(static_cast<long long>(count("seen"))),
          TableCell(static_cast<long long>(count("failed"))),
          TableCell(qs(qv::tr("cs_" + state)), qs(tone == STATE_TONE.end() ? "off" : tone->second)),
          TableCell(field(*c, "created"))}});
  }
  const QVariant keep = selected_data(table);
  refilling_ = true;
  fill_table(table, std::move(rows), qtr("empty_campaigns"));
  select_row_by_data(table, keep);
  refilling_ = false;
  show_detail(doc);
}

void CampaignView::show_detail(const Json& snap) {
  Json fresh;
  const Json& doc = doc_or_fresh(snap, fresh);
  const QVariant key = selected_data(table);
  const Json* camp = nullptr;
  if (key.isValid()) {
    const std::string id = key.toString().toStdString();
    for (const Json* c : of_kind(doc))
      if (field(*c, "id") == id) {
        camp = c;
        break;
      }
  }
  if (!camp) {
    fill_table(detail, {}, qtr("hint_select_campaign"));
    return;
  }
  // Members by chat id and by the digits of their number; a later member wins.
  std::unordered_map<std::string, const Json*> by_jid, by_digits;
  const Json& users = member_or_null(doc, "registered_users");
  if (users.is_array())
    for (const auto& u : users) {
      if (!u.is_object()) continue;
      if (std::string j = field(u, "jid"); !j.empty()) by_jid[j] = &u;
      if (std::string d = pin_digits(field(u, "mobile_number")); !d.empty()) by_digits[d] = &u;
    }
  std::vector<TableRow> rows;
  const Json& recips = member_or_null(*camp, "recipients");
  if (recips.is_array())
    for (const auto& r : recips) {
      const std::string jid = field(r, "jid");
      const Json* m = nullptr;
      if (auto it = by_jid.find(jid); it != by_jid.end()) m = it->second;
      if (!m) {
        std::string digits = field(r, "digits");
        if (digits.empty()) digits = jid.substr(0, jid.find('@'));
        if (auto it = by_digits.find(pin_digits(digits)); it != by_digits.end()) m = it->second;
      }
      std::string name = m ? field(*m, "name") : "";
      if (name.empty()) name = jid;
      std::string when = field(r, "status_time");
      if (when.empty()) when = field(r, "time");
      const auto [st_text, st_tone] = status_cell(member_or_null(r, "status"));
      rows.push_back({qs(jid),
                      {TableCell(name), TableCell(m ? field(*m, "mobile_number") : ""),
                       TableCell(qs(st_text), qs(st_tone)), TableCell(when)}});
    }
  fill_table(detail, std::move(rows), qtr("empty_campaigns"));
}

void CampaignView::action(const std::string& word) {
  const QVariant key = selected_data(table);
  if (!key.isValid()) {
    win->notify(qtr("m_select_row"), true);
    return;
  }
  if (!win->may_change(kind == "broadcast" ? "broadcast" : "members")) return;
  if ((word == "cancel" || word == "delete") &&
      !confirm(this, qtr(word == "cancel" ? "q_campaign_cancel" : "q_campaign_delete"), QString(),
               true))
    return;
  const SvcResult res = svc_campaign_action(key.toString().toStdString(), word);
  if (!res.message.empty()) win->notify(qs(res.message), !res.ok);
  refresh();
}

}  // namespace qv
