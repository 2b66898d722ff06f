/*
 * Finds a member's record through a remembered map from jid to position, trusting an entry only
 * after the record there shows the same jid, and otherwise scanning the list.
 */
#include "bot/member_index.hpp"

namespace qv {

namespace {

// The view points into the record and must not outlive it; empty means no usable jid.
std::string_view jid_of(const Json& u) {
  if (!u.is_object()) return {};
  auto it = u.find("jid");
  if (it == u.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace

void MemberIndex::rebuild_locked(const Json& users) {
  pos_.clear();
  pos_.reserve(users.size());
  for (std::size_t i = 0; i < users.size(); ++i) {
    std::string_view j = jid_of(users[i]);
    if (!j.empty()) pos_.try_emplace(std::string(j), i);  // the first record wins
  }
}

std::ptrdiff_t MemberIndex::find(const Json& d, std::string_view jid) {
  if (jid.empty() || !d.is_object()) return -1;
  auto list = d.find("registered_users");
  if (list == d.end() || !list->is_array()) return -1;
  const Json& users = *list;
  std::lock_guard g(mu_);
  auto known = pos_.find(jid);
  if (known != pos_.end() && known->second < users.size() && jid_of(users[known->second]) == jid)
    return static_cast<std::ptrdiff_t>(known->second);
  // A sender who is no member costs a full walk each time, since a miss is not remembered.
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (jid_of(users[i]) != jid) continue;
    // Found where the index did not say: the list has moved, so learn it anew.
    if (known != pos_.end() || pos_.size() > users.size() || pos_.empty())
      rebuild_locked(users);
    else
      pos_.emplace(std::string(jid), i);
    return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

}  // namespace qv
