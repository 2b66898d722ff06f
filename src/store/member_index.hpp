#pragma once
// The member index: where each id of each member record stands in
// registered_users, kept up to date from the saved text's changes so a lookup
// by id needs no walk of the list. Only the store includes it.
#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/identity.hpp"
#include "store/database.hpp"
#include "store/tracking.hpp"

namespace qv {

// ---- finding members ---------------------------------------------------------
//
// Where each id of each member record stands in registered_users, for the
// store's live document. It is brought up to date whenever a save's text of the
// list changes; inside a transaction that reached the list, the records that
// may have changed since (another map in the place, or a map reached for
// writing) are looked at directly, so an answer is always that of a full walk.

struct Database::MemberIds {
  const void* list = nullptr;                    // the list the positions are of
  std::vector<const void*> maps;                 // the record at each position when indexed
  std::vector<std::string> jid_at;               // its `jid` text
  std::vector<std::vector<std::string>> ids_at;  // its member_ids
  // Positions of each id, ascending; nearly always one, kept in place.
  using Positions = boost::container::small_vector<std::uint32_t, 2>;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Table = std::unordered_map<std::string, Positions, Hash, std::equal_to<>>;
  Table by_jid, by_id;

  static void add(Positions& v, std::uint32_t i) {
    auto it = std::lower_bound(v.begin(), v.end(), i);
    if (it == v.end() || *it != i) v.insert(it, i);
  }
  static void remove(Table& m, const std::string& key, std::uint32_t i) {
    auto it = m.find(key);
    if (it == m.end()) return;
    auto& v = it->second;
    auto at = std::lower_bound(v.begin(), v.end(), i);
    if (at != v.end() && *at == i) v.erase(at);
    if (v.empty()) m.erase(it);
  }
  void set(std::size_t i, const Json& u) {
    const auto pos = static_cast<std::uint32_t>(i);
    if (i >= maps.size()) {
      maps.resize(i + 1);
      jid_at.resize(i + 1);
      ids_at.resize(i + 1);
    } else {
      if (!jid_at[i].empty()) remove(by_jid, jid_at[i], pos);
      for (const auto& id : ids_at[i]) remove(by_id, id, pos);
    }
    maps[i] = store::map_id(u);
    jid_at[i].clear();
    ids_at[i].clear();
    if (!u.is_object()) return;
    if (auto j = u.find("jid"); j != u.end() && j->is_string()) {
      jid_at[i] = j->get<std::string>();
      if (!jid_at[i].empty()) add(by_jid[jid_at[i]], pos);
    }
    ids_at[i] = member_ids(u);
    for (const auto& id : ids_at[i]) add(by_id[id], pos);
  }
  static bool matches(const Json& u, std::string_view key, bool exact) {
    if (!u.is_object()) return false;
    if (exact) {
      auto j = u.find("jid");
      return j != u.end() && j->is_string() && j->get_ref<const std::string&>() == key;
    }
    auto ids = member_ids(u);
    return std::find(ids.begin(), ids.end(), key) != ids.end();
  }
};

}  // namespace qv
