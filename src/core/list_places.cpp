#include "core/list_places.hpp"

#include "core/values.hpp"

namespace qv {

namespace {

// Past this many the oldest places are not worth their memory: all are forgotten.
constexpr std::size_t kMaxPlaces = 1'000'000;

const void* list_id(const Json& list) { return list.get_ptr<const Json::array_t*>(); }

}  // namespace

void ListPlaces::note(const Json& list, std::string_view value, Place at) {
  if (value.empty() || !list.is_array()) return;
  std::lock_guard lk(mu_);
  if (places_.size() >= kMaxPlaces) places_.clear();
  places_.insert_or_assign(std::string(value), Noted{list_id(list), at});
}

std::optional<ListPlaces::Noted> ListPlaces::recall(std::string_view value) const {
  std::lock_guard lk(mu_);
  auto it = places_.find(std::string(value));
  if (it == places_.end()) return std::nullopt;
  return it->second;
}

bool ListPlaces::holds(const Json& list, const Noted& n, std::string_view value) const {
  if (!list.is_array() || list_id(list) != n.list || n.at.pos >= list.size()) return false;
  JsonQuietReads quiet;  // a look, not a change
  const Json& rec = std::as_const(list)[n.at.pos];
  return rec.is_object() && text_is(member_or_null(rec, field_), value);
}

}  // namespace qv
