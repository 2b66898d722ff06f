#pragma once
// Contacts typed by staff: a phone number becomes a member of the current
// account (or names the member that already has it), and the number is queued
// to be saved as a WhatsApp contact.
#include <string_view>

#include "base/json.hpp"
#include "base/svc_result.hpp"

namespace qv {

// `name` may be empty (the member keeps its name or gets an automatic one) and
// is cut to 60 characters; `number` is read with the account's
// default_country_code. Answers m_bad_number, m_contact_updated or m_contact_added.
[[nodiscard]] SvcResult svc_add_contact(const Json& name, std::string_view number);

}  // namespace qv
