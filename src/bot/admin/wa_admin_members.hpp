#pragma once
// The members as the admin panel's member screens read them: one line per
// record of registered_users with the texts the screens show and search.
//
// Made by a walk of a document, or brought up to a store's saved text outside
// the store's lock: a record whose saved text is the same object as at the last
// look keeps its line, so on a large account a look costs what changed.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "store/saved_view.hpp"

namespace qv {

struct MemberLine {
  bool record = false;   // the item is a map (others are never listed by a search)
  std::string jid;       // its `jid` as the screens show it (text_or_empty)
  std::string jid_text;  // its `jid` when that is a string, else empty
  std::string name;      // `name` as shown
  std::string number;    // `mobile_number` as shown
  std::int64_t credits = 0;
  std::string low_name;  // `name` (a string only) lower-cased, for a search by name
  std::string digits;    // the digits of `mobile_number` then of `jid`, for a search by number
  bool operator==(const MemberLine&) const = default;
};
using MemberLinePtr = std::shared_ptr<const MemberLine>;
using MemberLineList = std::vector<MemberLinePtr>;
using MemberLinesPtr = std::shared_ptr<const MemberLineList>;

// Appends the decimal digits of `s` (any script), folded to ASCII.
void append_digits(std::string& out, std::string_view s);

MemberLine member_line_of(const Json& m);
// Every member of `d`, in list order (empty when registered_users is no list).
MemberLinesPtr member_lines_of(const Json& d);

// The members a search for `q` (lower-cased, trimmed) finds: by four digits or
// more in the number or chat id, by a part of the name when `q` has no digit,
// and by the exact chat id.
MemberLineList find_member_lines(const MemberLineList& all, const std::string& q);
// The record of `d` line `l` stands for: the member of its chat id, or for a
// record without one, the first whose line is the same; nullptr when none.
const Json* record_of(const Json& d, const MemberLine& l);
// Of `listed`, the members `all` still holds (by chat id), in `listed`'s order.
MemberLineList lines_still_there(const MemberLineList& all, const MemberLineList& listed);

// What the member screens read for one message, made before its transaction
// (outside the store's lock) from the store's saved text: every member, and
// for a search or a page of search results (`low`, the typed text) the members
// it lists.
struct MemberReads {
  MemberLinesPtr all;
  std::string low;
  std::optional<MemberLineList> found;
  // Lists the screens let go of meanwhile: freed with the reads, at the next
  // message's read-ahead, and not under the store's lock (a list of thousands).
  std::vector<MemberLinesPtr> spent;
};

// The lines of one store's members, brought up to its saved text on each look.
class MemberLineCache {
 public:
  MemberLinesPtr bring_up(const SavedState& state);

 private:
  std::mutex mu_;
  SavedEntry users_;  // the saved text the lines were made from, record by record
  MemberLinesPtr lines_ = std::make_shared<MemberLineList>();
};

}  // namespace qv
