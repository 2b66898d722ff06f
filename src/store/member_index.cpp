// See member_index.hpp: bringing the index up to date and asking it.
#include "store/member_index.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace qv {

using namespace store;

void Database::mend_members(const Entry* old, const Entry& now, const Json& users) {
  JsonQuietReads quiet;
  MemberIds& ix = *members_;
  const auto& arr = users.get_ref<const Json::array_t&>();
  if (!old || old->kind != 'a' || now.count < old->count || ix.maps.size() < old->count) {
    members_.reset();  // learnt anew when next asked
    return;
  }
  ix.list = &arr;
  for (std::size_t b = 0; b < now.blocks.size(); ++b) {
    const std::size_t from = now.block_start(b);
    // A block shared with the old list holds the same records where it starts alike.
    if (b < old->blocks.size() && now.blocks[b] == old->blocks[b] && old->block_start(b) == from)
      continue;
    const std::size_t to = std::min(now.count, from + now.blocks[b]->size());
    for (std::size_t i = from; i < to; ++i)
      if (i >= old->count || i >= ix.maps.size() || !now.item(i).same(old->item(i)) ||
          now.item(i).id != ix.maps[i])
        ix.set(i, arr[i]);
  }
}

std::ptrdiff_t Database::find_member(const Json& d, std::string_view jid, bool exact) const {
  if (&d != &data_ || jid.empty()) return find_member_scan(d, jid, exact);
  JsonQuietReads quiet;
  const auto& root = d.get_ref<const Json::object_t&>();
  auto list = root.find("registered_users");
  if (list == root.end() || !list->second.is_array()) return -1;
  const auto& arr = list->second.get_ref<const Json::array_t&>();
  auto* self = const_cast<Database*>(this);
  if (!members_ || members_->list != &arr) {
    members_ = std::make_unique<MemberIds>();
    members_->list = &arr;
    for (std::size_t i = 0; i < arr.size(); ++i) members_->set(i, arr[i]);
  }
  const MemberIds& ix = *members_;
  const auto& table = exact ? ix.by_jid : ix.by_id;
  auto hit = table.find(jid);
  const JsonMapTouches* reached = root.touches();
  const bool list_reached = reached && reached->touched("registered_users");
  if (!list_reached && handed_.empty()) {
    // Nothing reached the list since the index was brought up to date.
    return hit == table.end() ? -1 : static_cast<std::ptrdiff_t>(hit->second.front());
  }
  if (arr.size() < ix.maps.size()) return find_member_scan(d, jid, exact);
  const DirtySet dirty(self->log_.maps);
  std::vector<std::size_t> changed;
  auto look = [&](std::size_t i) {
    const void* id = map_id(arr[i]);
    if (i >= ix.maps.size() || id != ix.maps[i] || (id && dirty.has(id))) changed.push_back(i);
  };
  if (list_reached) {
    for (std::size_t i = 0; i < arr.size(); ++i) look(i);
  } else {
    // Only the records handed out for changes can differ from the index.
    for (const auto& h : handed_)
      if (h.first < arr.size()) look(h.first);
    for (std::size_t i = ix.maps.size(); i < arr.size(); ++i) look(i);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  }
  std::ptrdiff_t best = -1;
  if (hit != table.end())
    for (std::uint32_t pos : hit->second)
      if (!std::binary_search(changed.begin(), changed.end(), pos)) {
        best = pos;
        break;
      }
  for (std::size_t i : changed) {
    if (best >= 0 && static_cast<std::ptrdiff_t>(i) >= best) break;
    if (MemberIds::matches(arr[i], jid, exact)) return static_cast<std::ptrdiff_t>(i);
  }
  return best;
}

Json* Database::member_for_change(Json& d, std::size_t at) const {
  // Past a few records the list counts as reached again: lookups then walk it
  // once each, as they would, instead of going through a long list of places.
  constexpr std::size_t kMostHanded = 64;
  if (&d != &data_ || depth_ == 0 || handed_.size() >= kMostHanded) return nullptr;
  JsonQuietReads quiet;
  const auto& root = std::as_const(d).get_ref<const Json::object_t&>();
  auto list = root.find("registered_users");
  if (list == root.end() || !list->second.is_array() || at >= list->second.size()) return nullptr;
  Json& m = const_cast<Json&>(list->second[at]);
  if (!m.is_object()) return nullptr;
  handed_.emplace_back(at, map_id(m));
  return &m;
}

std::ptrdiff_t Database::find_member_scan(const Json& d, std::string_view jid, bool exact) {
  if (!d.is_object()) return -1;
  JsonQuietReads quiet;
  const auto& root = d.get_ref<const Json::object_t&>();
  auto list = root.find("registered_users");
  if (list == root.end() || !list->second.is_array()) return -1;
  const auto& arr = list->second.get_ref<const Json::array_t&>();
  for (std::size_t i = 0; i < arr.size(); ++i)
    if (MemberIds::matches(arr[i], jid, exact)) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

}  // namespace qv
