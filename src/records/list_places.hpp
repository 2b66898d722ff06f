#pragma once
// Where records were last put in the long lists of a live document (a campaign's
// recipients), by the text of one of their fields: finding one again is a check of
// that record instead of a pass over the list. A record never noted, or moved since,
// is searched for as before, so a stale place costs only that search.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/json.hpp"

namespace qv {

class ListPlaces {
 public:
  struct Place {
    std::size_t outer = 0;  // which list (the caller's own numbering: a campaign's position)
    std::size_t pos = 0;    // the record's position in it
  };
  explicit ListPlaces(std::string field) : field_(std::move(field)) {}

  // The record at `at.pos` of `list` now has `field` == `value`.
  void note(const Json& list, std::string_view value, Place at);
  // Notes the place of every record of `list` (the caller's list `outer`) that has
  // the field: for a pass that looks at them all anyway. True when done now, so the
  // places are whole for this list; false when this list was noted whole at this
  // size before (its records may have moved since: search it as before).
  bool note_all(const Json& list, std::size_t outer);
  // The place noted for `value` when the record there in `list` (the list the caller
  // finds at that place's `outer`) still has it; `list_at(outer)` gives that list or null.
  template <class ListAt>
  std::optional<Place> find(std::string_view value, ListAt&& list_at) const {
    std::optional<Noted> n = recall(value);
    if (!n) return std::nullopt;
    const Json* list = list_at(n->at.outer);
    if (!list || !holds(*list, *n, value)) return std::nullopt;
    return n->at;
  }

 private:
  struct Noted {
    const void* list;
    Place at;
  };
  std::optional<Noted> recall(std::string_view value) const;
  bool holds(const Json& list, const Noted& n, std::string_view value) const;

  const std::string field_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Noted> places_;
  std::unordered_map<const void*, std::size_t> whole_;  // lists noted whole, at their size
};

}  // namespace qv
