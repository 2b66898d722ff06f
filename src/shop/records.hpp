#pragma once
// What complaint and order records share: numbering from the account counters,
// the customer's phone from the id, and finding a record by its id.
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// Raises d["app"][counter] by one (the map made when missing, a missing or
// unreadable value counted as 0) and returns the new number with at least four
// digits ("0007", "10000").
std::string next_record_number(Json& d, std::string_view counter);

// The value of a short run of decimal digits of any script (what "\d" matched).
int digit_number(std::string_view digits);

// "+" and the user part of an id: the text before "@", and of that before ":".
std::string phone_of_jid(std::string_view jid);

// Puts `rec` at the front of the list d[key] (made when missing).
void front_insert(Json& d, std::string_view key, Json rec);

// Whether `r` is a record whose "id" is exactly the text `id`.
bool record_has_id(const Json& r, std::string_view id);

// The first record of the list d[key] whose "id" equals `id`, or nullptr.
Json* find_record(Json& d, std::string_view key, std::string_view id);

}  // namespace qv
