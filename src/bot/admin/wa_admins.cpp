/*
 * Looks up an admin record by exact chat id and recognises the texts that open the panel.
 */
#include "bot/admin/wa_admins.hpp"

#include "bot/chain/reply.hpp"

namespace qv {

const Json* wa_admin_of(const Json& d, std::string_view jid) {
  if (jid.empty() || !d.is_object()) return nullptr;
  auto it = d.find("wa_admins");
  if (it == d.end() || !it->is_array()) return nullptr;
  // Entries that are not objects are skipped, so later ones are still found; the result points
  // into `d`.
  for (const Json& a : *it) {
    if (!a.is_object()) continue;
    auto j = a.find("jid");
    if (j != a.end() && j->is_string() && j->get_ref<const std::string&>() == jid) return &a;
  }
  return nullptr;
}

bool admin_door_word(std::string_view low) {
  return low == "admin" || low == "admin panel" || low == TOKEN_ADMIN;
}

}  // namespace qv
