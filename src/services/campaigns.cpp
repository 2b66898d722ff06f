#include "services/campaigns.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/random.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "records/identity.hpp"
#include "records/send_all.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

// Loose input as clean text: invalid UTF-8 replaced, white space trimmed.
std::string clean_text(const Json& v) { return trim(sanitize_utf8(text_of(v))); }

// The digits that receipts of a list message name a person by: the id's user
// part, cut before a device number.
std::string list_digits(std::string_view jid) {
  jid = jid.substr(0, jid.find('@'));
  jid = jid.substr(0, jid.find(':'));
  return digits_of(jid);
}

bool active_state(std::string_view s) { return s == "running" || s == "paused" || s == "limit"; }

std::mutex g_probe_mu;
std::function<bool()> g_link_probe;

// Puts the new record first and keeps the newest CAMPAIGNS_KEPT; the names of
// unfinished campaigns that fell off, for the caller's warning.
std::vector<std::string> insert_campaign(Json& d, Json record) {
  Json& camps = d["campaigns"];
  if (!camps.is_array()) camps = Json::array();
  camps.insert(camps.begin(), std::move(record));
  std::vector<std::string> dropped;
  while (camps.size() > CAMPAIGNS_KEPT) {
    const Json& last = camps.back();
    const std::string state = text_of(member_or_null(last, "state"));
    if (last.is_object() && active_state(state))
      dropped.push_back("'" + text_of(member_or_null(last, "name")) + "' (" + state + ")");
    camps.erase(camps.end() - 1);
  }
  return dropped;
}

// A new running campaign, its keys in the record's order (list_jid for a broadcast).
Json new_record(const std::string& kind, const std::string& name, const std::string& target,
                const std::string* list_jid, const std::string& message, Json recipients) {
  Json rec{{"id", random_hex(5)}, {"kind", kind}, {"name", name}, {"target", target}};
  if (list_jid) rec["list_jid"] = *list_jid;
  rec["message"] = message;
  rec["created"] = fmt_datetime();
  rec["month"] = month_key();
  rec["state"] = "running";
  rec["sent"] = 0;
  rec["failed"] = 0;
  rec["recipients"] = std::move(recipients);
  return rec;
}

void warn_dropped(const std::vector<std::string>& dropped) {
  for (const std::string& what : dropped)
    add_log("broadcast",
            "Campaign " + what + " was removed unfinished: only the newest " +
                std::to_string(CAMPAIGNS_KEPT) + " campaigns are kept",
            "warn");
}

}  // namespace

// ---------------------------------------------------------------- limits

std::int64_t stored_setting_int(const Json& d, std::string_view key, std::int64_t fallback) {
  const Json& v = member_or_null(member_or_null(d, "settings"), key);
  if (!truthy(v)) return fallback;
  // A hand-edited or restored value that is no number reads as the fallback.
  return clamp_int(v, fallback, INT64_MIN / 4, INT64_MAX / 4);
}

std::string month_key() { return stats_day().substr(0, 7); }

Json sendall_usage(const Json& d) {
  return Json{{"today", day_stat(d, stats_day(), "sendall_sent")},
              {"day_limit", stored_setting_int(d, "bc_daily_limit", 0)}};
}

bool campaigns_linked() {
  std::function<bool()> probe;
  {
    std::lock_guard lock(g_probe_mu);
    probe = g_link_probe;
  }
  return !probe || probe();
}

void set_campaign_link_probe(std::function<bool()> probe) {
  std::lock_guard lock(g_probe_mu);
  g_link_probe = std::move(probe);
}

std::string campaign_shown_state(const Json& camp, bool linked) {
  std::string state = text_or_empty(member_or_null(camp, "state"));
  if (state.empty()) state = "running";
  return state == "running" && !linked ? "waiting" : state;
}

namespace {
// A stored pacing value as a whole number; `fallback` for none or 0 (also "0").
std::int64_t pacing(const Json& d, const char* key, std::int64_t fallback) {
  const auto v = whole_number(member_or_null(member_or_null(d, "settings"), key));
  return v && *v != 0 ? *v : fallback;
}
}  // namespace

std::int64_t send_all_minutes(std::int64_t n, const Json& d) {
  const double avg =
      static_cast<double>(pacing(d, "bc_delay_min", 8) + pacing(d, "bc_delay_max", 15)) / 2;
  const std::int64_t batch = pacing(d, "bc_batch_size", 0);
  const std::int64_t pauses = batch == 0 ? 0 : n / batch * pacing(d, "bc_batch_pause", 0);
  const double seconds = static_cast<double>(n) * avg + static_cast<double>(pauses);
  return static_cast<std::int64_t>(seconds / 60) + (n != 0 ? 1 : 0);
}

Json send_all_preview(const Json& d) {
  const auto n = static_cast<std::int64_t>(send_all_count(d));
  return Json{{"recipients", n}, {"minutes", send_all_minutes(n, d)}};
}

Json broadcast_quota(const Json& d) {
  const std::string month = month_key();
  std::int64_t used = 0;
  const Json& camps = member_or_null(d, "campaigns");
  if (camps.is_array())
    for (const Json& c : camps)
      // A broadcast cancelled before its message left gives its place back.
      if (text_of(member_or_null(c, "kind")) == "broadcast" &&
          text_of(member_or_null(c, "month")) == month &&
          text_of(member_or_null(c, "state")) != "cancelled_unsent")
        ++used;
  return Json{{"used", used},
              {"quota", stored_setting_int(d, "bc_monthly_quota", 0)},
              {"list_max", stored_setting_int(d, "bc_list_max", 256)}};
}

// ---------------------------------------------------------------- creation

SvcResult svc_create_campaign(const Json& name_in, const Json& target_in, const Json& message_in,
                              const Json& kind_in) {
  const std::string message = clean_text(message_in);
  if (message.empty()) return {false, tr("m_msg_empty")};
  const std::string name = clean_text(name_in);
  const std::string target = sanitize_utf8(text_of(target_in));
  std::string kind = sanitize_utf8(text_of(kind_in));
  if (kind.empty()) kind = "send_all";

  std::vector<std::string> dropped;
  std::string activity;
  SvcResult result;
  double avg_gap = 0;
  std::size_t count = 0;
  DB().tx([&](Json& d) {
    const Json& cd = d;
    if (kind == "broadcast") {
      const Json* list = nullptr;
      const Json& lists = member_or_null(cd, "wa_broadcast_lists");
      if (lists.is_array() && !target.empty())
        for (const Json& l : lists)
          if (l.is_object() && text_of(member_or_null(l, "jid")) == target) {
            list = &l;
            break;
          }
      if (!list) {
        result = {false, tr("m_list_missing")};
        return;
      }
      const Json q = broadcast_quota(cd);
      const std::int64_t quota = q["quota"].get<std::int64_t>();
      if (quota != 0 && q["used"].get<std::int64_t>() >= quota) {
        result = {false, tr("m_quota_reached", {{"q", quota}})};
        return;
      }
      Json recipients = Json::array();
      std::unordered_set<std::string> seen;
      const Json& ids = member_or_null(*list, "recipients");
      if (ids.is_array())
        for (const Json& id : ids) {
          // Only ids that name someone: a list WhatsApp could not read gives none.
          if (!id.is_string() || trim(id.get<std::string>()).empty()) continue;
          const std::string jid = sanitize_utf8(id.get<std::string>());
          if (!seen.insert(jid).second) continue;
          recipients.push_back(
              Json{{"jid", jid}, {"digits", list_digits(jid)}, {"status", "pending"}});
        }
      if (recipients.empty()) {
        result = {false, tr("m_list_empty_or_unread")};
        return;
      }
      const std::string list_name = text_of(member_or_null(*list, "name"));
      count = recipients.size();
      Json rec = new_record("broadcast", name.empty() ? list_name : name, list_name, &target,
                            message, std::move(recipients));
      activity = "Broadcast queued '" + text_of(rec["name"]) + "' to WhatsApp list " + list_name +
                 " (" + std::to_string(count) + " people)";
      dropped = insert_campaign(d, std::move(rec));
      result = {true, tr("m_broadcast_started", {{"n", count}})};
      return;
    }

    const std::string all = tr("bc_all_members");
    Json recipients = Json::array();
    for (std::string& jid : send_all_recipients(cd))
      recipients.push_back(Json{{"jid", std::move(jid)}, {"status", "pending"}});
    if (recipients.empty()) {
      result = {false, tr("m_no_recipients")};
      return;
    }
    count = recipients.size();
    Json rec =
        new_record(kind, name.empty() ? all : name, all, nullptr, message, std::move(recipients));
    activity = "Send to all started '" + text_of(rec["name"]) + "' to " + std::to_string(count) +
               " recipients";
    dropped = insert_campaign(d, std::move(rec));
    const auto gap = [&](std::string_view key, std::int64_t fallback) {
      return static_cast<double>(stored_setting_int(cd, key, fallback));
    };
    avg_gap = (gap("bc_delay_min", 8) + gap("bc_delay_max", 15)) / 2.0;
    result.ok = true;
  });
  warn_dropped(dropped);
  if (!activity.empty()) log_activity(activity);
  if (result.ok && kind != "broadcast") {
    const double minutes = std::floor(static_cast<double>(count) * avg_gap / 60.0) + 1;
    const auto m = static_cast<std::int64_t>(std::max(1.0, std::min(minutes, 1e15)));
    // Made while WhatsApp is not linked, it waits; the owner is told so now.
    result.message = tr(campaigns_linked() ? "m_campaign_started" : "m_campaign_waiting",
                        {{"n", count}, {"m", m}});
  }
  return result;
}

Json campaign_counts(const Json& camp) {
  Json out = Json::object();
  for (const char* k : {"pending", "queued", "sent", "delivered", "seen", "failed", "skipped"})
    out[k] = 0;
  std::int64_t total = 0;
  const Json& recipients = member_or_null(camp, "recipients");
  if (recipients.is_array())
    for (const Json& r : recipients) {
      const Json& s = member_or_null(r, "status");
      const std::string status = s.is_null() ? "pending" : text_of(s);
      Json& slot = out[status];
      slot = (slot.is_number_integer() ? slot.get<std::int64_t>() : 0) + 1;
      ++total;
    }
  out["total"] = total;
  out["reached"] = out["sent"].get<std::int64_t>() + out["delivered"].get<std::int64_t>() +
                   out["seen"].get<std::int64_t>();
  return out;
}

// ---------------------------------------------------------------- actions

SvcResult svc_campaign_action(const Json& cid_in, const Json& action_in) {
  const std::string cid = text_of(cid_in);
  const std::string action = action_in.is_string() ? action_in.get<std::string>() : "";
  bool missing = false, done = false;
  std::string name;
  DB().tx([&](Json& d) {
    const Json& camps = member_or_null(static_cast<const Json&>(d), "campaigns");
    std::size_t at = 0;
    const std::size_t n = camps.is_array() ? camps.size() : 0;
    if (!cid.empty())
      for (; at < n; ++at)
        if (camps[at].is_object() && text_of(member_or_null(camps[at], "id")) == cid) break;
    if (cid.empty() || at >= n) {
      missing = true;
      return;
    }
    const Json& camp = camps[at];
    // The runner writes no state on a campaign it has not touched yet: it is running.
    std::string state = text_of(member_or_null(camp, "state"));
    if (state.empty()) state = "running";
    name = text_of(member_or_null(camp, "name"));
    if (action == "pause" && (state == "running" || state == "limit")) {
      d["campaigns"][at]["state"] = "paused";
    } else if (action == "resume" && state == "paused") {
      d["campaigns"][at]["state"] = "running";
    } else if (action == "cancel" && state != "done" && state != "cancelled") {
      Json& c = d["campaigns"][at];
      c["state"] = "cancelled";
      Json& rs = c["recipients"];
      if (rs.is_array())
        for (Json& r : rs)
          if (r.is_object() && text_of(member_or_null(r, "status")) == "pending")
            r["status"] = "cancelled";
    } else if (action == "delete") {
      Json& cs = d["campaigns"];
      cs.erase(cs.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      return;
    }
    done = true;
  });
  if (missing) return {false, tr("m_campaign_missing")};
  if (!done) return {false, ""};
  log_activity("Broadcast " + action + ": " + name);
  return {true, tr("m_campaign_" + action)};
}

// ---------------------------------------------------------------- lists

SvcResult svc_save_list(const Json& list_id_in, const Json& name_in, const Json& members_in) {
  const std::string name = clean_text(name_in);
  if (name.empty()) return {false, tr("m_list_name_required")};
  if (!members_in.is_null() && !members_in.is_array())
    throw std::invalid_argument("the list's members must be a list");
  Json members = Json::array();
  {
    std::unordered_set<std::string> seen;
    if (members_in.is_array())
      for (const Json& m : members_in)
        if (seen.insert(m.dump()).second) members.push_back(m);
  }
  Database& db = DB();
  const std::int64_t cap = db.read([](const Json& d) {
    const Json v = setting(d, "bc_list_max");
    return truthy(v) ? clamp_int(v, 256, INT64_MIN, INT64_MAX) : 256;
  });
  if (static_cast<std::int64_t>(members.size()) > cap)
    return {false, tr("m_list_too_big", {{"n", cap}})};

  const std::string list_id = list_id_in.is_null() ? "" : text_of(list_id_in);
  const std::size_t stored = members.size();
  const bool found = db.tx([&](Json& d) {
    const Json& lists = member_or_null(static_cast<const Json&>(d), "broadcast_lists");
    if (!list_id.empty()) {
      const std::size_t n = lists.is_array() ? lists.size() : 0;
      for (std::size_t i = 0; i < n; ++i)
        if (lists[i].is_object() && text_of(member_or_null(lists[i], "id")) == list_id) {
          Json& rec = d["broadcast_lists"][i];
          rec["name"] = name;
          rec["members"] = std::move(members);
          return true;
        }
      return false;
    }
    Json& all = d["broadcast_lists"];
    if (!all.is_array()) all = Json::array();
    all.push_back(Json{{"id", random_hex(5)},
                       {"name", name},
                       {"members", std::move(members)},
                       {"created", fmt_datetime()}});
    return true;
  });
  if (!found) return {false, tr("m_list_missing")};
  log_activity("Broadcast list saved: " + name + " (" + std::to_string(stored) + " members)");
  return {true, tr("m_list_saved")};
}

SvcResult svc_delete_list(const Json& list_id_in) {
  const std::string list_id = list_id_in.is_null() ? "" : text_of(list_id_in);
  const bool removed = DB().tx([&](Json& d) {
    const Json& lists = member_or_null(static_cast<const Json&>(d), "broadcast_lists");
    if (!lists.is_array()) return false;
    for (std::size_t i = 0; i < lists.size(); ++i)
      if (lists[i].is_object() && text_of(member_or_null(lists[i], "id")) == list_id) {
        Json& all = d["broadcast_lists"];
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const Json& l) {
                                   return l.is_object() &&
                                          text_of(member_or_null(l, "id")) == list_id;
                                 }),
                  all.end());
        return true;
      }
    return false;
  });
  if (!removed) return {false, tr("m_list_missing")};
  log_activity("Broadcast list deleted");
  return {true, tr("m_list_deleted")};
}

}  // namespace qv
