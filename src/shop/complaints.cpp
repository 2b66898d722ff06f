#include "shop/complaints.hpp"

#include <exception>
#include <set>
#include <vector>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/identity.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "shop/outgoing.hpp"
#include "shop/records.hpp"
#include "store/database.hpp"
#include "store/members.hpp"
#include "text/strings.hpp"

namespace qv {

bool is_complaint_state(std::string_view s) {
  for (auto st : COMPLAINT_STATES)
    if (st == s) return true;
  return false;
}

bool complaints_enabled(const Json& d) { return truthy(setting(d, "complaints_enabled")); }

std::string complaint_add(Json& d, std::string_view jid, std::string_view channel, const Json& text,
                          const Json& audio, std::string_view push_name) {
  std::string id = "C-" + next_record_number(d, "complaint_seq");
  const Json* member = member_of(static_cast<const Json&>(d), jid);
  std::string member_name = member ? text_or_empty(member->value("name", Json())) : "";
  std::string mobile = member ? text_or_empty(member->value("mobile_number", Json())) : "";

  Json c = Json::object();
  c["id"] = id;
  c["jid"] = jid;
  c["name"] = !member_name.empty() ? member_name : std::string(push_name);
  c["phone"] = !mobile.empty() ? mobile : phone_of_jid(jid);
  c["channel"] = channel;
  c["text"] = cut_chars(text_or_empty(text), COMPLAINT_TEXT_CHARS);
  c["audio"] = text_or_empty(audio);
  c["status"] = "new";
  c["note"] = "";
  std::string now = fmt_datetime();
  c["created"] = now;
  c["updated"] = now;
  front_insert(d, "complaints", std::move(c));
  bump_stat(d, "complaints");
  log_activity("New complaint " + id + " from " +
               (!member_name.empty() ? member_name : std::string(jid)) + " (" +
               (channel == "web" ? "website" : "WhatsApp") + ")");
  return id;
}

void complaint_set_status(Json& d, Json& c, const Json& status) {
  if (!status.is_string() || !is_complaint_state(status.get_ref<const std::string&>())) return;
  const std::string& st = status.get_ref<const std::string&>();
  std::string old = text_or_empty(c.value("status", Json()));
  c["status"] = st;
  c["updated"] = fmt_datetime();
  if (old == st || st == "new") return;
  std::string key = st == "resolved" ? "complaint_resolved_msg" : "complaint_progress_msg";
  std::string text = fill(text_of(setting(d, key)), {{"id", c.value("id", Json(""))}});
  notify_customer(d, text_or_empty(c.value("jid", Json())), text);
}

SvcResult svc_complaint_update(std::string_view cid, const Json& status, const Json& note) {
  WebPendingGuard pending;
  bool found = DB().tx([&](Json& d) {
    Json* c = find_record(d, "complaints", cid);
    if (!c) return false;
    complaint_set_status(d, *c, status);
    if (!note.is_null()) (*c)["note"] = cut_chars(text_of(note), COMPLAINT_NOTE_CHARS);
    (*c)["updated"] = fmt_datetime();
    return true;
  });
  if (!found) return {false, tr("m_complaint_missing")};
  pending.flush();
  log_activity("Complaint " + std::string(cid) + " updated (" +
               (truthy(status) ? text_of(status) : std::string("note")) + ")");
  return {true, tr("m_complaint_saved")};
}

SvcResult svc_complaint_delete(std::string_view cid) {
  std::vector<std::string> audio;
  bool found = DB().tx([&](Json& d) {
    if (!find_record(d, "complaints", cid)) return false;
    // Every record with this id goes, and with it every voice file that no
    // remaining complaint names (the clean-up spares files complaints name).
    std::set<std::string> kept;
    Json rest = Json::array();
    for (Json& c : d["complaints"]) {
      if (record_has_id(c, cid)) {
        std::string a = text_or_empty(c.value("audio", Json()));
        if (!a.empty()) audio.push_back(a);
      } else {
        if (c.is_object()) kept.insert(text_or_empty(c.value("audio", Json())));
        rest.push_back(std::move(c));
      }
    }
    d["complaints"] = std::move(rest);
    std::erase_if(audio, [&](const std::string& a) { return kept.count(a) > 0; });
    return true;
  });
  if (!found) return {false, tr("m_complaint_missing")};
  for (const auto& a : audio) delete_media(a);
  log_activity("Complaint " + std::string(cid) + " deleted");
  return {true, tr("m_complaint_deleted")};
}

}  // namespace qv
