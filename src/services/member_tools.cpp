/*
 * Carries out staff actions on one chat id. Each action cleans its input, changes the store in one
 * transaction and writes its log line afterwards; blocking and deleting also make the bot drop its
 * own memory of the chat, which lives outside the document.
 */
#include "services/member_tools.hpp"

#include <string>
#include <vector>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "records/settings_lookup.hpp"
#include "shop/outgoing.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {
namespace {

// A chat id as stored: the caller's text, made valid UTF-8 so the document
// always saves (a real chat id is unchanged).
std::string chat_id(std::string_view jid) { return sanitize_utf8(jid); }

// Returns the map under key, creating it when absent. A value of another type is replaced by an
// empty map, so callers can erase and iterate without checking, but the old value is lost.
Json& map_at(Json& d, const char* key) {
  Json& m = d[key];
  if (!m.is_object()) m = Json::object();
  return m;
}

Json& list_of(Json& d, const char* key) {
  Json& l = d[key];
  if (!l.is_array()) l = Json::array();
  return l;
}

// Erasing a chat id that is not there does nothing, so callers need not look first.
void drop_pending(Json& d, const std::string& jid) {
  Json& p = d["pending_verifications"];
  if (p.is_object()) p.erase(jid);
}

}  // namespace

SvcResult svc_send_message(const Json& jid_in, const Json& message_in) {
  // An absent value is empty; any other value that is no text reads in its text form.
  auto as_text = [](const Json& v) { return v.is_null() ? std::string() : text_of(v); };
  const std::string jid = trim(sanitize_utf8(as_text(jid_in)));
  const std::string text = trim(sanitize_utf8(as_text(message_in)));
  if (jid.empty() || text.empty()) return {false, tr("m_msg_empty")};
  // Counted in characters, not bytes: 4000 Urdu letters of two bytes each still pass.
  if (char_count(text) > STAFF_MESSAGE_MAX_CHARS) return {false, tr("m_msg_long")};

  std::string to;
  DB().tx([&](Json& d) {
    queue_message(d, jid, text);
    // The entry just queued is the first one in the history. It is read in the same transaction,
    // before another message can take that place, and gives the recipient as the history shows it.
    to = text_or_empty(d["outgoing_history"][0].value("to", Json()));
    bump_stat(d, "panel_messages");
  });
  log_activity("Message queued to " + to);
  // The state picks the wording of the answer only; the message is queued either way.
  const bool connected = ENGINE().state() == "connected";
  return {true, tr(connected ? "m_msg_sending" : "m_msg_queued")};
}

SvcResult svc_block(std::string_view jid_in) {
  const std::string jid = chat_id(jid_in);
  DB().tx([&](Json& d) {
    Json& list = list_of(d, "blocked_users");
    bool listed = false;
    for (const auto& e : list)
      listed = listed || (e.is_string() && e.get_ref<const std::string&>() == jid);
    if (!listed) list.push_back(jid);
    drop_pending(d, jid);
  });
  BRAIN().forget_user(jid);
  log_activity("Blocked " + jid);
  return {true, tr("m_blocked")};
}

SvcResult svc_unblock(std::string_view jid_in) {
  const std::string jid = chat_id(jid_in);
  DB().tx([&](Json& d) {
    Json kept = Json::array();
    // Goes through the whole list, so duplicates of the id go too, while entries that are no text
    // are kept.
    for (auto& e : list_of(d, "blocked_users"))
      if (!(e.is_string() && e.get_ref<const std::string&>() == jid)) kept.push_back(std::move(e));
    d["blocked_users"] = std::move(kept);
  });
  log_activity("Unblocked " + jid);
  return {true, tr("m_unblocked")};
}

SvcResult svc_delete_member(std::string_view jid_in) {
  const std::string jid = chat_id(jid_in);
  bool removed = false;
  DB().tx([&](Json& d) {
    Json& users = list_of(d, "registered_users");
    const auto before = users.size();
    Json kept = Json::array();
    for (auto& u : users)
      if (text_or_empty(member_or_null(u, "jid")) != jid) kept.push_back(std::move(u));
    removed = kept.size() != before;
    d["registered_users"] = std::move(kept);
    drop_pending(d, jid);
    map_at(d, "web_chats").erase(jid);
    Json& sessions = map_at(d, "web_sessions");
    // The keys are collected first, because erasing inside the loop would invalidate the iterator
    // it stands on.
    std::vector<std::string> gone;
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
      if (text_or_empty(member_or_null(it.value(), "jid")) == jid) gone.push_back(it.key());
    for (const auto& key : gone) sessions.erase(key);
  });
  BRAIN().forget_user(jid);
  if (!removed) return {false, tr("m_member_missing")};
  log_activity("Member deleted: " + jid);
  return {true, tr("m_member_deleted")};
}

SvcResult svc_clear_pending(std::string_view jid_in) {
  const std::string jid = chat_id(jid_in);
  DB().tx([&](Json& d) { drop_pending(d, jid); });
  // Answers ok whether or not a verification was pending.
  return {true, tr("m_pending_reset")};
}

}  // namespace qv
