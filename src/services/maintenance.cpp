/*
 * Serves the spam list, the clearing of logs and the dashboard summary. What is needed from the
 * store is copied out inside one read or transaction, and flags, labels and defaults are added to
 * the copies afterwards, which keeps the time in the store short.
 */
#include "services/maintenance.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_set>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {
namespace {

// Anything but a list or map counts as 0; size() alone would give 1 for a stray text or number.
std::int64_t entries(const Json& d, const char* key) {
  const Json& v = member_or_null(d, key);
  return v.is_array() || v.is_object() ? static_cast<std::int64_t>(v.size()) : 0;
}

// Members who proved their number: a contact typed in by the staff did not.
std::int64_t verified_members(const Json& d) {
  const Json& users = member_or_null(d, "registered_users");
  if (!users.is_array()) return 0;
  // A member with no source at all counts as verified, since its empty text differs from "manual".
  return std::count_if(users.begin(), users.end(), [](const Json& m) {
    return text_or_empty(member_or_null(m, "source")) != "manual";
  });
}

std::int64_t counter(const Json& row, const char* key) {
  return clamp_int(member_or_null(row, key), 0, INT64_MIN, INT64_MAX);
}

}  // namespace

Json svc_spam_logs() {
  Json copies = Json::array();
  std::unordered_set<std::string> blocked;
  DB().tx([&](Json& d) {
    const Json& spam = member_or_null(d, "spam_logs");
    if (spam.is_array()) copies = spam;
    for (const auto& j : member_or_null(d, "blocked_users"))
      if (j.is_string()) blocked.insert(j.get<std::string>());
  });
  // Set on the copies after the transaction has ended, so is_blocked is not written to the store.
  for (auto& e : copies)
    if (e.is_object()) {
      const Json& jid = member_or_null(e, "jid");
      e["is_blocked"] = jid.is_string() && blocked.count(jid.get<std::string>()) > 0;
    }
  return copies;
}

SvcResult svc_clear_spam() {
  DB().tx([](Json& d) { d["spam_logs"] = Json::array(); });
  log_activity("Spam log cleared");
  return {true, tr("m_spam_cleared")};
}

SvcResult svc_clear_log(const Json& kind) {
  // The kind only selects one of the three known logs; it never names a file.
  if (!kind.is_string() || log_kind_index(kind.get_ref<const std::string&>()) < 0)
    return {false, "?"};
  const std::string k = kind.get<std::string>();
  std::string file_error;
  // A file that cannot be cleared is reported through file_error and logged as a warning; the
  // answer to the user stays ok.
  log_book().clear(k, &file_error);
  if (!file_error.empty()) add_log("app", "Log file could not be cleared: " + file_error, "warn");
  // Written after the clearing, so emptying the system log itself still leaves this entry in it.
  add_log("security", "Log '" + k + "' cleared by the user", "info", "system");
  return {true, tr("m_log_cleared")};
}

Json svc_dashboard(std::optional<std::int64_t> members) {
  using namespace std::chrono;
  // The clock is read once for the keys and the labels, so midnight passing during the call cannot
  // shift them apart. i = 0 is six days back and i = 6 is today.
  const auto today = floor<days>(machine_now());
  std::array<std::string, 7> keys;  // oldest first
  for (int i = 0; i < 7; ++i)
    keys[static_cast<std::size_t>(i)] =
        format_datetime(LocalDateTime(today - days(6 - i)), "%Y-%m-%d");

  Json out = Json::object();
  Json today_row, rows = Json::array(), recent = Json::array();
  DB().read([&](const Json& d) {
    out["members"] = members ? *members : verified_members(d);
    out["rules"] = entries(d, "faqs");
    out["spam_24h"] = entries(d, "spam_logs");
    out["pending"] = entries(d, "pending_verifications");
    out["blocked"] = entries(d, "blocked_users");
    const Json& stats = member_or_null(d, "stats");
    for (const auto& key : keys) {
      const Json& row = member_or_null(stats, key);
      rows.push_back(
          Json{{"incoming", counter(row, "incoming")}, {"replies", counter(row, "replies")}});
    }
    today_row = member_or_null(stats, keys[6]);
    const Json& users = member_or_null(d, "registered_users");
    // New members are appended, so the newest sit at the end: with 8 members this takes indexes 7
    // down to 2.
    if (users.is_array())
      for (std::size_t n = 0; n < users.size() && n < 6; ++n)
        recent.push_back(users[users.size() - 1 - n]);
  });

  // The known fields start at 0, so a day without a stored row still has them; stored values then
  // overwrite them, and further stored keys are passed on too.
  Json t = Json::object();
  for (auto field : DAY_STATS_FIELDS) t[std::string(field)] = 0;
  if (today_row.is_object())
    for (auto& [k, v] : today_row.items()) t[k] = v;
  out["today"] = std::move(t);
  Json week = Json::array();
  for (int i = 0; i < 7; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const std::string label =
        i == 6 ? "Today" : format_datetime(LocalDateTime(today - days(6 - i)), "%a");
    week.push_back(Json{
        {"short", label}, {"incoming", rows[ui]["incoming"]}, {"replies", rows[ui]["replies"]}});
  }
  out["week"] = std::move(week);
  out["recent"] = std::move(recent);
  return out;
}

}  // namespace qv
