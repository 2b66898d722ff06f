// New account documents, the repair every loaded or restored document passes
// (repair_document) and the trimming of saves (clean_doc): the rules of what a
// document holds, apart from how it is stored.
#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <set>
#include <string_view>

#include "base/clock.hpp"
#include "base/values.hpp"
#include "records/faq_record.hpp"
#include "records/secrets.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "store/database.hpp"
#include "store/files.hpp"

namespace qv {

using store::machine_stamp;

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::size_t kSpamLogMax = 2000;
constexpr std::size_t kHistoryMax = 300;
constexpr std::size_t kStatsDays = 60;

// Former default texts of the website login-code message.
const std::array<std::string_view, 1> OLD_WEB_OTP_DEFAULTS{
    "🔐 *{site}* website login code: *{otp}*\n\n"
    "Yeh code kisi ko na batayein. 10 minute mein expire ho jayega."};

// The highest number of an automatic member name ("<prefix> <n>") in use; 0
// when there is none.
std::int64_t highest_automatic_name(const Json& members, const std::string& prefix) {
  std::int64_t best = 0;
  const std::string head = prefix + " ";
  for (const Json& m : members) {
    auto name = m.find("name");
    if (name == m.end() || !name->is_string()) continue;
    std::string_view text = name->get_ref<const std::string&>();
    if (text.size() <= head.size() || text.substr(0, head.size()) != head) continue;
    std::string_view digits = text.substr(head.size());
    // At most 18 digits: the number and the next one stay within range.
    if (digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    best = std::max<std::int64_t>(best, std::stoll(std::string(digits)));
  }
  return best;
}

bool same_kind(const Json& value, const Json& reference) {
  if (reference.is_number_integer()) return value.is_number_integer() || value.is_boolean();
  if (reference.is_object()) return value.is_object();
  if (reference.is_array()) return value.is_array();
  if (reference.is_string()) return value.is_string();
  return value.type() == reference.type();
}

}  // namespace

// ---- new documents ------------------------------------------------------------

Json new_document_settings() {
  Json doc = Json::object();
  doc["settings"] = DEFAULT_SETTINGS;
  apply_new_document_texts(doc);
  Json settings = std::move(doc["settings"]);
  return settings.is_object() ? settings : Json(DEFAULT_SETTINGS);
}

Json default_db() {
  Json d = Json::object();
  d["faqs"] = Json::array({Json{{"emoji", "📌"},
                                {"question", "Sample Question"},
                                {"answer", "Sample Answer"},
                                {"target_url", ""},
                                {"json_key", ""},
                                {"keywords", ""}}});
  d["delay_seconds"] = 5;
  d["spam_delay"] = 15;
  d["spam_logs"] = Json::array();
  d["registered_users"] = Json::array();
  d["pending_verifications"] = Json::object();
  d["blocked_users"] = Json::array();
  d["pending_outgoing_messages"] = Json::array();
  d["outgoing_history"] = Json::array();
  d["settings"] = new_document_settings();
  d["stats"] = Json::object();
  d["broadcast_lists"] = Json::array();
  d["wa_broadcast_lists"] = Json::array();
  d["campaigns"] = Json::array();
  d["pending_contact_saves"] = Json::array();
  d["web_blocked"] = Json::array();
  d["complaints"] = Json::array();
  d["credit_log"] = Json::array();
  d["orders"] = Json::array();
  d["topic_rules"] = Json::object();
  d["wa_admins"] = Json::array();
  d["web_sessions"] = Json::object();
  d["web_chats"] = Json::object();
  d["app"] = Json{{"installed_at", fmt_datetime()}, {"customer_seq", 0}};
  return d;
}

// ---- repair and trimming ------------------------------------------------------

Json& Database::repair_document(Json& d, std::vector<std::string>* replaced) {
  if (!d.is_object()) d = Json::object();
  // The entries a new document has, and their kinds, read once; a new document
  // (its texts and stamps of now) is built only for an entry that is missing or
  // of another kind, which a sound document never has.
  static const Json& kinds = *new Json(default_db());  // never destroyed
  std::optional<Json> base;
  for (const auto& [key, kind] : kinds.items()) {
    auto it = d.find(key);
    if (it != d.end() && same_kind(*it, kind)) continue;
    if (it != d.end() && replaced && truthy(*it)) replaced->push_back(key);
    if (!base) base = default_db();
    d[key] = std::move((*base)[key]);
  }

  Json& settings = d["settings"];
  for (const auto& [key, value] : DEFAULT_SETTINGS.items())
    if (settings.find(key) == settings.end()) settings[key] = value;
  hide_plain_secrets(settings);  // the save after a load then holds no secret in the clear
  if (auto otp = settings.find("web_otp_msg"); otp != settings.end() && otp->is_string()) {
    const auto& text = otp->get_ref<const std::string&>();
    if (std::find(OLD_WEB_OTP_DEFAULTS.begin(), OLD_WEB_OTP_DEFAULTS.end(), text) !=
        OLD_WEB_OTP_DEFAULTS.end())
      *otp = DEFAULT_SETTINGS["web_otp_msg"];
  }

  for (const char* key : {"delay_seconds", "spam_delay"})
    d[key] = clamp_int(d[key], kinds[key].get<std::int64_t>(), 0, INT64_MAX);

  Json rules = Json::array();
  for (const Json& f : d["faqs"])
    if (f.is_object() && !trimmed_text(f.contains("question") ? f["question"] : Json()).empty())
      rules.push_back(clean_faq_input(f));
  d["faqs"] = std::move(rules);

  Json& members = d["registered_users"];
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const Json& m) {
                                 return !m.is_object() || !m.contains("jid") || !truthy(m["jid"]);
                               }),
                members.end());

  const Json& prefix_value =
      settings.contains("customer_prefix") ? settings["customer_prefix"] : Json();
  const std::string prefix = truthy(prefix_value) ? text_of(prefix_value) : "Customer";

  Json& app = d["app"];
  if (!app.contains("customer_seq")) {
    app["customer_seq"] = 0;
  } else {
    // A counter that cannot count on (not a number, negative, or at the end of
    // the range) would repeat names: it goes on from the highest name in use.
    const std::int64_t seq = clamp_int(app["customer_seq"], -1, -1, INT64_MAX);
    if (seq < 0 || seq == INT64_MAX)
      app["customer_seq"] = highest_automatic_name(members, prefix);
    else if (!app["customer_seq"].is_number_integer())
      app["customer_seq"] = seq;
  }
  for (Json& m : members) {
    if (m.contains("wa_name")) continue;
    m["wa_name"] = m.contains("name") ? m["name"] : Json("");
    std::int64_t seq = clamp_int(app["customer_seq"], 0, INT64_MIN, INT64_MAX - 1) + 1;
    app["customer_seq"] = seq;
    m["name"] = prefix + " " + std::to_string(seq);
  }

  std::set<std::string, std::less<>> pending_ids;
  for (const Json& msg : d["pending_outgoing_messages"])
    if (msg.is_object() && msg.contains("id")) pending_ids.insert(text_of(msg["id"]));
  const std::string month = machine_stamp("%Y-%m");
  for (Json& c : d["campaigns"]) {
    if (!c.is_object()) continue;  // left as found: not ours to judge
    if (!c.contains("kind")) c["kind"] = "send_all";
    if (!c.contains("month")) c["month"] = month;
    auto recipients = c.find("recipients");
    if (recipients == c.end() || !recipients->is_array()) continue;
    // A list message names no recipient by id: while it waits in the queue, its
    // recipients wait with it.
    if (c.value("kind", Json()) == "broadcast" && c.contains("msg_id") &&
        pending_ids.count(text_of(c["msg_id"])))
      continue;
    for (Json& r : *recipients) {
      if (!r.is_object()) continue;
      auto status = r.find("status");
      if (status == r.end() || *status != "queued") continue;
      auto msg_id = r.find("msg_id");
      if (msg_id == r.end() || msg_id->is_null() || !pending_ids.count(text_of(*msg_id)))
        *status = "unknown";
    }
  }

  Json& blocked = d["blocked_users"];
  blocked.erase(
      std::remove_if(blocked.begin(), blocked.end(), [](const Json& b) { return !b.is_string(); }),
      blocked.end());

  trim_document(d);
  return d;
}

void Database::trim_document(Json& d) { clean_doc(d, nullptr); }

void Database::clean_doc(Json& d, CleanScan* scan) {
  if (!d.is_object()) return;
  const std::int64_t cutoff = now_ms() - kDayMs;
  // Everything is looked at through the const map first: a save only rewrites
  // the entries this actually changes.
  const auto& root = std::as_const(d).get_ref<const Json::object_t&>();
  auto peek = [&](std::string_view key) -> const Json* {
    auto it = root.find(key);
    return it == root.end() ? nullptr : &it->second;
  };
  // On the store's live document a list that no transaction reached since the
  // last trimming is as that trimming left it: only time can age its entries.
  const JsonMapTouches* top = root.touches();
  const bool every = !scan || scan->root != &root || !top || top->all;
  auto reached_since = [&](std::string_view key) { return every || top->touched(key); };
  if (scan) scan->root = &root;
  // A stamp that cannot be read as a number cannot be aged; it counts as too old.
  auto stamp = [](const Json& v) { return clamp_int(v, INT64_MIN, INT64_MIN, INT64_MAX); };

  auto spam_goes = [&](const Json& e) {
    if (!e.is_object()) return true;
    auto ts = e.find("timestamp");
    return ts == e.end() || stamp(*ts) < cutoff;
  };
  if (reached_since("spam_logs") || (scan && cutoff >= scan->spam_oldest)) {
    const Json* spam = peek("spam_logs");
    if (!spam || !spam->is_array()) {
      d["spam_logs"] = Json::array();
    } else if (spam->size() > kSpamLogMax || std::any_of(spam->begin(), spam->end(), spam_goes)) {
      auto& arr = d["spam_logs"].get_ref<Json::array_t&>();
      arr.erase(std::remove_if(arr.begin(), arr.end(), spam_goes), arr.end());
      if (arr.size() > kSpamLogMax) arr.erase(arr.begin() + kSpamLogMax, arr.end());
    }
    if (scan) {
      // Every entry kept is in time; the oldest says when the next one ages out.
      JsonQuietReads quiet;
      std::int64_t oldest = INT64_MAX;
      for (const Json& e : std::as_const(*peek("spam_logs")))
        if (auto ts = e.find("timestamp"); ts != e.end()) oldest = std::min(oldest, stamp(*ts));
      scan->spam_oldest = oldest;
    }
  }

  if (const Json* pv = peek("pending_verifications");
      pv && pv->is_object() &&
      (reached_since("pending_verifications") ||
       scan->map != pv->get_ptr<const Json::object_t*>() || cutoff >= scan->oldest)) {
    const auto& map = pv->get_ref<const Json::object_t&>();
    // Entries no transaction reached since the last full look are all at least
    // as young as the oldest seen then: while that one is in time, only the
    // entries reached since need a look (a busy shop has thousands waiting).
    const JsonMapTouches* reached = map.touches();
    const bool full =
        !scan || scan->map != &map || cutoff >= scan->oldest || !reached || reached->all;
    std::vector<std::string> gone;
    std::int64_t oldest = full ? INT64_MAX : scan->oldest;
    auto look = [&](const std::string& key, const Json& entry) {
      if (!entry.is_object()) {
        gone.push_back(key);
        return;
      }
      auto created = entry.find("created");
      if (created == entry.end() || created->is_null()) return;  // counts as now
      const std::int64_t t = stamp(*created);
      if (t < cutoff)
        gone.push_back(key);
      else
        oldest = std::min(oldest, t);
    };
    {
      JsonQuietReads quiet;
      if (full) {
        for (const auto& [key, entry] : map.entries()) look(key, entry);
      } else {
        for (const auto& key : reached->keys)
          if (auto it = map.find(key); it != map.end()) look(key, it->second);
      }
    }
    if (!gone.empty()) {
      Json& live = d["pending_verifications"];
      for (const auto& key : gone) live.erase(key);
    }
    if (scan) {
      scan->map = &map;
      scan->oldest = oldest;
    }
  }

  if (reached_since("outgoing_history")) {
    const Json* history = peek("outgoing_history");
    if (!history || !history->is_array()) {
      d["outgoing_history"] = Json::array();
    } else if (history->size() > kHistoryMax) {
      auto& arr = d["outgoing_history"].get_ref<Json::array_t&>();
      arr.erase(arr.begin() + kHistoryMax, arr.end());
    }
  }

  if (const Json* stats = reached_since("stats") ? peek("stats") : nullptr;
      stats && stats->is_object() && stats->size() > kStatsDays) {
    std::vector<std::string> days;
    for (const auto& [key, _] : stats->get_ref<const Json::object_t&>().entries())
      days.push_back(key);
    std::sort(days.begin(), days.end());
    Json& live = d["stats"];
    for (std::size_t i = 0; i + kStatsDays < days.size(); ++i) live.erase(days[i]);
  }
}

}  // namespace qv
