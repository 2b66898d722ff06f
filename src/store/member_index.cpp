// See member_index.hpp: bringing the index up to date and asking it.
#include "store/member_index.hpp"

#include <memory>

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
    if (b < old->blocks.size() && now.blocks[b] == old->blocks[b]) continue;
    const std::size_t from = b * kBlock, to = std::min(now.count, from + kBlock);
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
  if (!reached || !reached->touched("registered_users")) {
    // Nothing reached the list since the index was brought up to date.
    return hit == table.end() ? -1 : static_cast<std::ptrdiff_t>(hit->second.front());
  }
  if (arr.size() < ix.maps.size()) return find_member_scan(d, jid, exact);
  const DirtySet dirty(self->log_.maps);
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < arr.size(); ++i) {
    const void* id = map_id(arr[i]);
    if (i >= ix.maps.size() || id != ix.maps[i] || (id && dirty.has(id))) changed.push_back(i);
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
