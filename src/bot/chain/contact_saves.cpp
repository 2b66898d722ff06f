#include "bot/chain/contact_saves.hpp"

#include <algorithm>
#include <climits>

#include "base/values.hpp"
#include "records/identity.hpp"

namespace qv {

std::string next_customer_name(Json& d) {
  Json& app = d["app"];
  if (!app.is_object()) app = Json::object();
  const std::int64_t seq = clamp_int(member_or_null(app, "customer_seq"), 0, 0, INT64_MAX - 1) + 1;
  app["customer_seq"] = seq;
  // The stored value itself: the language default of `setting` must not name members.
  const Json& settings = member_or_null(static_cast<const Json&>(d), "settings");
  std::string prefix = trim(text_or_empty(member_or_null(settings, "customer_prefix")));
  if (prefix.empty()) prefix = "Customer";
  return prefix + " " + std::to_string(seq);
}

void queue_contact_sync(Json& d, const Json& member) {
  const std::string digits = digits_of(text_of(member_or_null(member, "mobile_number")));
  const std::string name = text_of(member_or_null(member, "name"));
  if (digits.empty() || name.empty()) return;
  Json& saves = d["pending_contact_saves"];
  if (!saves.is_array()) saves = Json::array();
  saves.erase(std::remove_if(saves.begin(), saves.end(),
                             [&](const Json& s) {
                               return s.is_object() &&
                                      text_of(member_or_null(s, "phone")) == digits;
                             }),
              saves.end());
  saves.push_back(Json{{"phone", digits}, {"jid", phone_jid(digits)}, {"name", name}});
}

}  // namespace qv
