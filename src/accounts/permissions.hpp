#pragma once
// Permission areas and levels of staff users and WhatsApp admins: 0 hidden,
// 1 view only, 2 view and change. `admin` and `protected` are areas outside
// every map: only the Master Admin has a level there.
#include <array>
#include <string_view>

#include "base/json.hpp"

namespace qv {

inline constexpr std::array<std::string_view, 11> PERM_AREAS = {
    "overview", "connection", "members", "broadcast", "rules", "settings",
    "spam",     "complaints", "logs",    "orders",    "backup"};

// Level of an area a map does not mention: 1 for overview, else 0.
int default_perm_level(std::string_view area);

// A new map with exactly the 11 areas, each held between 0 and 2; a value that
// is not a whole number (null, "x", "1.5", a list) gives 0. null, {} and []
// count as an empty map. Throws std::invalid_argument for any other value that
// is not a map.
Json clean_perms(const Json& perms);

// The level of a user record (stored, public view, or any map with `role` and
// `perms`) in `area`: 0 without a user; 2 everywhere for role "master"; 0 for
// `admin` and `protected`; else the map's entry or the area's default.
int perm_level(const Json& user, std::string_view area);

}  // namespace qv
