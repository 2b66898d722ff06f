/*
 * Gives one member a new name and queues the matching contact save in the same transaction, then
 * reports by whether a match was found.
 */
#include "services/member_rename.hpp"

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/contact_saves.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

SvcResult svc_rename_member(const Json& jid_in, const Json& name_in) {
  // Invalid bytes are repaired first, so the trimming and the cut work on valid text.
  const std::string name =
      trimmed_text(Json(sanitize_utf8(text_or_empty(name_in))), MEMBER_NAME_CHARS);
  if (name.empty()) return {false, tr("m_name_required")};
  const std::string jid = jid_in.is_string() ? jid_in.get<std::string>() : text_of(jid_in);
  // Stays unset unless a member matched, which tells a missing member from one whose old name was
  // empty.
  std::optional<std::string> old;
  DB().tx([&](Json& d) {
    // Searched through a const view: operator[] on d would create a missing key.
    const Json& users = member_or_null(static_cast<const Json&>(d), "registered_users");
    if (!users.is_array() || jid.empty()) return;
    for (std::size_t i = 0; i < users.size(); ++i) {
      if (text_of(member_or_null(users[i], "jid")) != jid || !users[i].is_object()) continue;
      old = text_or_empty(member_or_null(users[i], "name"));
      Json& m = d["registered_users"][i];
      m["name"] = name;
      queue_contact_sync(d, m);
      return;
    }
  });
  if (!old) return {false, tr("m_member_missing")};
  log_activity("Contact renamed: " + *old + " -> " + name);
  return {true, tr("m_renamed")};
}

}  // namespace qv
