#pragma once
// What every service function (svc_*) answers: whether it worked and the message
// for the user. The window and the admin panel show both the same way.
#include <string>

namespace qv {

struct SvcResult {
  bool ok = false;
  std::string message;
};

}  // namespace qv
