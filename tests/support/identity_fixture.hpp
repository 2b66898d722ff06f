#pragma once
// Member records and ids shared by the id rules' tests and the member lookups' tests.
#include <string>

#include "base/json.hpp"

namespace identity_test {

inline const std::string kPn = "923001234567@s.whatsapp.net";
inline const std::string kLid = "12345678901234@lid";

inline qv::Json member(std::string jid, std::string mobile = "", std::string lid = "",
                       std::string pn = "") {
  return qv::Json{
      {"jid", jid},           {"lid", lid},   {"pn_jid", pn},  {"mobile_number", mobile},
      {"name", "Customer 1"}, {"credits", 0}, {"sub_until", 0}};
}

}  // namespace identity_test
