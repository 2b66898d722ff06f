/*
 * Turns permission maps into levels: clean_perms normalises a whole map, perm_level answers one
 * area for one user, and both use default_perm_level for an absent area.
 */
#include "accounts/permissions.hpp"

#include <limits>
#include <stdexcept>

#include "base/values.hpp"

namespace qv {

int default_perm_level(std::string_view area) { return area == "overview" ? 1 : 0; }

Json clean_perms(const Json& perms) {
  static const Json empty = Json::object();
  const Json* src = &empty;
  if (perms.is_object())
    src = &perms;
  else if (truthy(perms))
    throw std::invalid_argument("permissions must be a map of area to level");
  Json out = Json::object();
  for (std::string_view area : PERM_AREAS) {
    auto it = src->find(std::string(area));
    // Absent and unusable differ: without `overview` the level is 1, with `overview` null it is 0.
    // A 5 becomes 2.
    out[std::string(area)] = it == src->end() ? default_perm_level(area) : clamp_int(*it, 0, 0, 2);
  }
  return out;
}

int perm_level(const Json& user, std::string_view area) {
  if (!user.is_object() || user.empty()) return 0;
  if (text_of(member_or_null(user, "role")) == "master") return 2;
  // Decided ahead of the map, so an `admin` entry in a stored map has no effect.
  if (area == "admin" || area == "protected") return 0;
  const Json& perms = member_or_null(user, "perms");
  const Json& v = member_or_null(perms, area);
  if (!perms.is_object() || !perms.contains(std::string(area))) return default_perm_level(area);
  return static_cast<int>(
      clamp_int(v, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace qv
