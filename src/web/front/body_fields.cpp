/*
 * Reads single fields from a posted JSON body without trusting its shape. The three readers share
 * one lookup that treats a body that is no map like a missing key, and differ in what they do with
 * the value found.
 */
#include "web/front/body_fields.hpp"

#include "base/values.hpp"
#include "base/whole_number.hpp"

namespace qv {

namespace {
// The pointer leads into `body` and is valid as long as that is unchanged.
const Json* find(const Json& body, std::string_view key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  return it == body.end() ? nullptr : &*it;
}
}  // namespace

std::string field_text(const Json& body, std::string_view key) {
  const Json* v = find(body, key);
  return v ? text_or_empty(*v) : std::string();
}

std::int64_t field_whole(const Json& body, std::string_view key, std::int64_t def) {
  const Json* v = find(body, key);
  if (!v) return def;
  auto n = whole_number(*v);
  if (!n) throw BadField("field '" + std::string(key) + "' is not a whole number");
  return *n;
}

Json field_sent(const Json& body, std::string_view key, Json def) {
  const Json* v = find(body, key);
  return v ? *v : def;
}

}  // namespace qv
