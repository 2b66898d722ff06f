/*
 * Helpers that number, insert and look up records in the account's document, changing it in place,
 * and that read numbers and phones from text.
 */
#include "shop/records.hpp"

#include <cstdio>

#include "base/values.hpp"
#include "base/whole_number.hpp"

namespace qv {

std::string next_record_number(Json& d, std::string_view counter) {
  Json& app = d["app"];
  if (!app.is_object()) app = Json::object();
  const std::string key(counter);
  // A stored 41 becomes 42 and is returned as "0042".
  std::int64_t n = stored_int(app.value(key, Json())) + 1;
  app[key] = n;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(n));
  return buf;
}

int digit_number(std::string_view digits) {
  return static_cast<int>(parse_whole_number(digits).value_or(0));
}

std::string phone_of_jid(std::string_view jid) {
  // "12345:7@host" gives "+12345"; where a separator is missing, find gives npos and the whole
  // text is kept.
  std::string_view user = jid.substr(0, jid.find('@'));
  return "+" + std::string(user.substr(0, user.find(':')));
}

void front_insert(Json& d, std::string_view key, Json rec) {
  Json& list = d[std::string(key)];
  if (!list.is_array()) list = Json::array();
  list.insert(list.begin(), std::move(rec));
}

bool record_has_id(const Json& r, std::string_view id) {
  if (!r.is_object()) return false;
  auto it = r.find("id");
  return it != r.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

Json* find_record(Json& d, std::string_view key, std::string_view id) {
  auto it = d.find(std::string(key));
  if (it == d.end() || !it->is_array()) return nullptr;
  // The returned pointer leads into the list itself, so inserting or erasing records there makes
  // it invalid.
  for (Json& r : *it)
    if (record_has_id(r, id)) return &r;
  return nullptr;
}

}  // namespace qv
