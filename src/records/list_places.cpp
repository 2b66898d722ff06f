#include "records/list_places.hpp"

#include "base/values.hpp"

namespace qv {

namespace {

// Past this many (about 30 MB) all are forgotten: the places that matter are those of
// messages still waiting for results and receipts, and a record not found here is
// searched for as before.
constexpr std::size_t kMaxPlaces = 250'000;

const void* list_id(const Json& list) { return list.get_ptr<const Json::array_t*>(); }

}  // namespace

void ListPlaces::note(const Json& list, std::string_view value, Place at) {
  if (value.empty() || !list.is_array()) return;
  std::lock_guard lk(mu_);
  if (places_.size() >= kMaxPlaces) {
    places_.clear();
    whole_.clear();
  }
  places_.insert_or_assign(std::string(value), Noted{list_id(list), at});
}

bool ListPlaces::note_all(const Json& list, std::size_t outer) {
  if (!list.is_array()) return false;
  std::lock_guard lk(mu_);
  const void* id = list_id(list);
  if (auto w = whole_.find(id); w != whole_.end() && w->second == list.size()) return false;
  if (places_.size() + list.size() >= kMaxPlaces) {
    places_.clear();
    whole_.clear();
  }
  JsonQuietReads quiet;  // a look, not a change
  const auto& items = list.get_ref<const Json::array_t&>();
  // From the end, so a value carried twice keeps its first place, as a search finds it.
  for (std::size_t i = items.size(); i-- > 0;) {
    if (!items[i].is_object()) continue;
    const Json& v = member_or_null(items[i], field_);
    if (v.is_string() && !v.get_ref<const std::string&>().empty())
      places_.insert_or_assign(v.get_ref<const std::string&>(), Noted{id, {outer, i}});
  }
  whole_[id] = list.size();
  return true;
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
