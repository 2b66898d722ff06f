#include "gui/tabs/complaints_tab.hpp"

#include "base/values.hpp"
#include "gui/tabs/page_parts.hpp"
#include "records/media.hpp"
#include "shop/complaints.hpp"

namespace qv {

namespace {

RecordsLayout complaints_layout() {
  RecordsLayout l{
      .area = "complaints",
      .status_prefix = "cst_",
      .statuses = {},
      .all_key = "cf_all",
      .start_filter = 0,
      .header_keys = {"col_complaint", "col_time", "col_name", "col_mobile", "col_channel",
                      "col_status", "col_message"},
      .stretch_col = 6,
      .group_key = "grp_complaint",
      .text_min_height = 70,
      .empty_key = "empty_complaints",
      .tab_key = "tab_complaints",
      .select_key = "lbl_select_complaint",
      .delete_key = "q_delete_complaint",
      .example_key = "ex_complaints",
      .note_field = "note",
      .done_button = false,
  };
  const char* tones[] = {"bad", "wait", "ok"};
  for (std::size_t i = 0; i < COMPLAINT_STATES.size(); ++i)
    l.statuses.push_back({COMPLAINT_STATES[i].data(), tones[i]});
  return l;
}

}  // namespace

ComplaintsTab::ComplaintsTab(MainWindow* w)
    : RecordsTab(w, complaints_layout()), player(new AudioPlayer()) {
  detail->insertWidget(detail->indexOf(d_text) + 1, player);
  load();
}

QString ComplaintsTab::state_text(const Json& snap) const {
  return qtr(complaints_enabled(snap) ? "hint_complaints_on" : "hint_complaints_off");
}

std::vector<TableCell> ComplaintsTab::cells(const Json& rec) const {
  QString msg = one_line(text_at(rec, "text"));
  if (!text_or_empty(member_or_null(rec, "audio")).empty()) msg = QString::fromUtf8("🎤 ") + msg;
  return {text_at(rec, "id"),
          text_at(rec, "created"),
          text_at(rec, "name", "-"),
          text_at(rec, "phone"),
          channel_text(rec),
          status_cell(member_or_null(rec, "status")),
          msg};
}

void ComplaintsTab::show_record(const Json& rec) {
  const QString name = text_at(rec, "name");
  d_title->setText(text_at(rec, "id") + " - " + (name.isEmpty() ? text_at(rec, "phone") : name));
  d_meta->setText(text_at(rec, "phone") + QString::fromUtf8(" · ") + channel_text(rec) +
                  QString::fromUtf8(" · ") + text_at(rec, "created"));
  const std::string audio = text_or_empty(member_or_null(rec, "audio"));
  QString text = text_at(rec, "text");
  if (text.isEmpty() && !audio.empty()) text = qtr("lbl_voice_only");
  d_text->setPlainText(text);
  player->set_file(qs(media_path(audio)));
}

void ComplaintsTab::show_nothing() { player->set_file(QString()); }

QString ComplaintsTab::delete_text() const { return qtr("q_delete_complaint_text"); }

SvcResult ComplaintsTab::update_svc(const std::string& id, const Json& status, const Json& note) {
  return svc_complaint_update(id, status, note);
}

SvcResult ComplaintsTab::delete_svc(const std::string& id) { return svc_complaint_delete(id); }

}  // namespace qv
