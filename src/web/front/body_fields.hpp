#pragma once
// The three readings of a field of a posted JSON map: text (false-like values give
// ""), whole number (an unreadable value is an error the front answers with 500),
// and as sent.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qv {

// Raised for a whole-number field that cannot be read.
struct BadField : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// text_or_empty of the field; "" when the body is no map or lacks the key.
std::string field_text(const Json& body, std::string_view key);
// The field as a whole number, `def` when missing; throws BadField otherwise.
std::int64_t field_whole(const Json& body, std::string_view key, std::int64_t def);
// The field unchanged (null stays null), `def` when missing.
Json field_sent(const Json& body, std::string_view key, Json def = nullptr);

}  // namespace qv
