#include "services/wa_admin_service.hpp"

#include "accounts/permissions.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/admin/wa_pin.hpp"
#include "records/identity.hpp"
#include "records/phone.hpp"
#include "records/settings_lookup.hpp"
#include "services/contacts.hpp"
#include "store/database.hpp"
#include "store/members.hpp"
#include "text/strings.hpp"

namespace qv {

SvcResult svc_wa_admin_save(std::string_view jid_in, std::string_view role, const Json& perms,
                            const Json& pin, std::string_view number) {
  Database& db = DB();
  std::string jid(jid_in);
  if (jid.empty() && !number.empty()) {
    SvcResult added = svc_add_contact("", number);
    std::string cc =
        db.read([](const Json& d) { return text_or_empty(setting(d, "default_country_code")); });
    auto digits = normalize_phone(number, cc);
    jid = digits ? phone_jid(*digits) : "";
    bool member =
        !jid.empty() && db.read([&](const Json& d) { return member_of(d, jid) != nullptr; });
    if (!member) return {false, added.ok ? tr("m_pick_member") : added.message};
  }
  if (jid.empty()) return {false, tr("m_pick_member")};
  // Worked out before the transaction: a bad map refuses with nothing changed,
  // and the PIN's derivation does not hold the account's lock.
  Json cleaned = clean_perms(perms);
  Json new_pin = pin.is_null() ? Json() : make_pin_record(text_of(pin));
  bool saved = db.tx([&](Json& d) {
    const Json* m = member_of(static_cast<const Json&>(d), jid);
    if (!m) return false;
    std::string name = text_or_empty(member_or_null(*m, "name"));
    std::string mobile = text_or_empty(member_or_null(*m, "mobile_number"));
    Json& list = d["wa_admins"];
    if (!list.is_array()) list = Json::array();
    Json* a = const_cast<Json*>(wa_admin_of(d, jid));
    if (!a) {
      Json rec = Json::object();
      rec["jid"] = jid;
      list.push_back(std::move(rec));
      a = &list.back();
    }
    (*a)["role"] = "employee";
    (*a)["perms"] = cleaned;
    (*a)["name"] = name.empty() ? mobile : name;
    (*a)["number"] = mobile;
    if (!pin.is_null()) {
      if (new_pin.is_null())
        a->erase("pin");
      else
        (*a)["pin"] = new_pin;
    }
    return true;
  });
  if (!saved) return {false, tr("m_member_missing")};
  log_activity("WhatsApp admin saved: " + jid + " (" + std::string(role) + ")");
  return {true, tr("m_wa_admin_saved")};
}

SvcResult svc_wa_admin_remove(std::string_view jid) {
  DB().tx([&](Json& d) {
    Json kept = Json::array();
    const Json& list = member_or_null(d, "wa_admins");
    if (list.is_array())
      for (const Json& a : list)
        if (!(a.is_object() && a.contains("jid") && a["jid"].is_string() &&
              a["jid"].get_ref<const std::string&>() == jid))
          kept.push_back(a);
    d["wa_admins"] = std::move(kept);
  });
  log_activity("WhatsApp admin removed: " + std::string(jid));
  return {true, tr("m_wa_admin_removed")};
}

}  // namespace qv
