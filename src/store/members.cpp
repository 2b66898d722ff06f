#include "store/members.hpp"

#include <iterator>

#include "base/values.hpp"
#include "store/database.hpp"

namespace qv {

namespace {

// Position of the first member holding one of the ids, or -1.
std::ptrdiff_t member_meeting(const Json& d, const std::vector<std::string>& ids) {
  std::ptrdiff_t best = -1;
  for (const auto& id : ids) {
    std::ptrdiff_t at = member_position(d, id, false);
    if (at >= 0 && (best < 0 || at < best)) best = at;
  }
  return best;
}

// The target of the first id that is an alias.
std::optional<std::string> alias_target(const Json& alias, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    auto t = alias.find(id);
    if (t != alias.end()) return text_of(*t);
  }
  return std::nullopt;
}

}  // namespace

std::string resolve_identity(Json& d, std::string_view jid, const std::vector<std::string>& alts) {
  // The message's own id first, then its alternatives: a fixed order makes the
  // choice between several alias targets the same every time.
  const std::vector<std::string> ids = message_ids(jid, alts);
  if (ids.empty()) return std::string(jid);

  std::string result;
  bool found = false;
  if (std::ptrdiff_t at = member_meeting(d, ids); at >= 0) {
    Json& u = d["registered_users"][static_cast<std::size_t>(at)];
    fill_member_ids(u, ids);
    result = member_jid(u);
    found = true;
  }

  auto alias_it = d.find("jid_alias");
  if (!found && alias_it != d.end() && alias_it->is_object()) {
    if (auto target = alias_target(*alias_it, ids)) {
      result = std::move(*target);
      found = true;
    }
  }
  if (!found) result = std::string(jid);

  if (alias_it == d.end() || !alias_it->is_object()) d["jid_alias"] = Json::object();
  Json& alias = d["jid_alias"];
  for (const auto& id : ids) {
    if (id == result) continue;
    auto t = alias.find(id);
    if (t != alias.end() && t->is_string() && t->get_ref<const std::string&>() == result) continue;
    alias[id] = result;
  }
  if (alias.size() > ALIAS_CAP)
    alias.erase(alias.begin(), std::next(alias.begin(), static_cast<std::ptrdiff_t>(ALIAS_TRIM)));
  return result;
}

std::optional<std::string> resolve_identity_unchanged(const Json& d, std::string_view jid,
                                                      const std::vector<std::string>& alts) {
  const std::vector<std::string> ids = message_ids(jid, alts);
  if (ids.empty()) return std::string(jid);
  if (!d.is_object()) return std::nullopt;
  auto alias = d.find("jid_alias");
  if (alias == d.end() || !alias->is_object() || alias->size() > ALIAS_CAP) return std::nullopt;

  std::optional<std::string> result;
  if (std::ptrdiff_t at = member_meeting(d, ids); at >= 0) {
    const Json& u = d["registered_users"][static_cast<std::size_t>(at)];
    Json probe = u;
    if (fill_member_ids(probe, ids)) return std::nullopt;
    result = member_jid(u);
  }
  if (!result) result = alias_target(*alias, ids);
  if (!result) result = std::string(jid);
  for (const auto& id : ids) {
    if (id == *result) continue;
    auto t = alias->find(id);
    if (t == alias->end() || !t->is_string() || t->get_ref<const std::string&>() != *result)
      return std::nullopt;
  }
  return result;
}

std::ptrdiff_t member_position(const Json& d, std::string_view id, bool exact) {
  if (const Database* db = Database::owner_of(d)) return db->find_member(d, id, exact);
  return Database::find_member_scan(d, id, exact);
}

Json* member_at(Json& d, std::size_t at) {
  if (!d.is_object()) return nullptr;
  if (const Database* db = Database::owner_of(d))
    if (Json* m = db->member_for_change(d, at)) return m;
  // The caller may change the record through the pointer: the list counts as
  // reached, as any other way to it would make it.
  auto list = d.find("registered_users");
  if (list == d.end() || !list->is_array() || at >= list->size()) return nullptr;
  return &(*list)[at];
}

Json* member_of(Json& d, std::string_view jid) {
  if (!d.is_object()) return nullptr;
  // Asked before the list counts as reached, the index answers on its own.
  std::ptrdiff_t at = member_position(d, jid, true);
  return at < 0 ? nullptr : member_at(d, static_cast<std::size_t>(at));
}

const Json* member_of(const Json& d, std::string_view jid) {
  std::ptrdiff_t at = member_position(d, jid, true);
  if (at < 0) return nullptr;
  JsonQuietReads quiet;
  return &d.get_ref<const Json::object_t&>()
              .find("registered_users")
              ->second.get_ref<const Json::array_t&>()[static_cast<std::size_t>(at)];
}

}  // namespace qv
