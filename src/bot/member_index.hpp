#pragma once
// Where each member's record stands in the document's registered_users, so the
// chain finds its sender without walking every record (an account may hold tens
// of thousands). A position is checked against the record before it is used; a
// sender the index does not know is looked for in the whole list, so the answer
// is always that of member_of.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/json.hpp"

namespace qv {

class MemberIndex {
 public:
  // The position of the sender's record in d's registered_users, or -1.
  std::ptrdiff_t find(const Json& d, std::string_view jid);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void rebuild_locked(const Json& users);

  std::mutex mu_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> pos_;
};

}  // namespace qv
