#include "records/send_all.hpp"

#include <string_view>
#include <unordered_set>

#include "base/values.hpp"

namespace qv {

namespace {

// Calls `fn` with each receiving id once; the ids stay in the document.
template <class Fn>
void each_recipient(const Json& d, Fn&& fn) {
  const Json& users = member_or_null(d, "registered_users");
  if (!users.is_array()) return;
  std::unordered_set<std::string_view> skip;
  if (const Json& bl = member_or_null(d, "blocked_users"); bl.is_array())
    for (const Json& b : bl)
      if (b.is_string()) skip.insert(b.get_ref<const std::string&>());
  for (const Json& m : users) {
    const Json& j = member_or_null(m, "jid");
    if (!j.is_string() || j.get_ref<const std::string&>().empty()) continue;
    const std::string& jid = j.get_ref<const std::string&>();
    if (!skip.insert(jid).second) continue;  // blocked, or listed already
    fn(jid);
  }
}

}  // namespace

std::vector<std::string> send_all_recipients(const Json& d) {
  std::vector<std::string> out;
  each_recipient(d, [&](const std::string& jid) { out.push_back(jid); });
  return out;
}

std::size_t send_all_count(const Json& d) {
  std::size_t n = 0;
  each_recipient(d, [&](const std::string&) { ++n; });
  return n;
}

}  // namespace qv
