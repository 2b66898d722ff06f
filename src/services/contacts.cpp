/*
 * Turns a phone number typed by staff into a member record, or updates the member that already
 * holds that number. The number is normalised before the transaction opens; the search, the change
 * and the queued contact save then share one transaction, so they are stored together.
 */
#include "services/contacts.hpp"

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/chain/verification.hpp"
#include "records/identity.hpp"
#include "records/phone.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "rules/subscriptions.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace qv {

SvcResult svc_add_contact(const Json& name, std::string_view number) {
  Database& db = DB();
  std::string cc =
      db.read([](const Json& d) { return text_or_empty(setting(d, "default_country_code")); });
  // A number that cannot be normalised ends the call here, before anything is written.
  auto digits = normalize_phone(number, cc);
  if (!digits) return {false, tr("m_bad_number")};
  const std::string clean = trimmed_text(name, 60);
  std::string key = db.tx([&](Json& d) {
    Json& members = d["registered_users"];
    if (!members.is_array()) members = Json::array();
    for (Json& m : members) {
      // Folded as the typed number was: a number stored in Urdu digits is the same member.
      if (!m.is_object() || digits_of(text_or_empty(member_or_null(m, "mobile_number"))) != *digits)
        continue;
      // A typed name replaces the stored one; a blank one only fills a gap, so leaving the field
      // empty does not wipe a name.
      if (!clean.empty())
        m["name"] = clean;
      else if (text_or_empty(member_or_null(m, "name")).empty())
        m["name"] = next_customer_name(d);
      queue_contact_sync(d, m);
      return std::string("m_contact_updated");
    }
    Json m = Json::object();
    std::string jid = phone_jid(*digits);
    m["jid"] = jid;
    m["pn_jid"] = jid;
    m["lid"] = "";
    m["mobile_number"] = "+" + *digits;
    m["name"] = clean.empty() ? next_customer_name(d) : clean;
    m["registered_at"] = fmt_datetime();
    // verified_members in maintenance.cpp leaves records with this source out of the dashboard
    // count.
    m["source"] = "manual";
    m["wa_name"] = "";
    m["credits"] = new_member_credits(d);
    m["sub_until"] = new_member_sub(d);
    members.push_back(std::move(m));
    // m was moved from, so the queue is given the element now in the list.
    queue_contact_sync(d, members.back());
    return std::string("m_contact_added");
  });
  log_activity("Contact saved: " + (clean.empty() ? *digits : clean) + " (+" + *digits + ")");
  return {true, tr(key)};
}

}  // namespace qv
