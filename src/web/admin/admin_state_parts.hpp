#pragma once
// The big parts of the panel's state (the member rows and the long lists), kept per
// account and brought up to the store's saved text outside its lock: a record whose
// saved text is the same object as last time keeps its built row, so a poll costs
// what changed since the one before.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "store/database.hpp"
#include "store/saved_view.hpp"

namespace qv {

using PartText = std::shared_ptr<const std::string>;

// One top-level key of the state document: its value, its compact text and a hash
// of that text (the version the panel holds).
struct StatePart {
  std::string key;
  std::shared_ptr<const Json> value;
  PartText text;
  std::uint64_t hash = 0;
  // A member of the value that moves by itself (the clock in the choices): left out
  // of the hash and sent on its own while the rest holds. It must be the value's last
  // member: `value` holds it as null, `own` holds it, and `rest` is the text up to it,
  // so a kept part takes a new one without writing the rest again.
  std::string own_key;
  Json own;
  PartText rest;
  // The compact text (`text`, or for a part with its own member the rest and it).
  void append_text(std::string& out) const;
};
StatePart state_part(std::string key, Json value, std::string own_key = {});
// A kept part with its own member's value now (its text is made when it is sent).
StatePart with_own(StatePart p, Json own);
std::uint64_t text_hash(std::string_view text);
// When the subscription texts of a member whose subscription ends at `until` (seconds)
// next read otherwise.
std::int64_t sub_turn_ms(std::int64_t until, std::int64_t now);

struct MemberRow {
  std::string id;  // the record's jid as text: rows are keyed by it
  Json row;
  std::string text;         // the row, compact
  std::uint64_t stamp = 0;  // the version at which the row last read otherwise or moved
  std::int64_t until = 0;
  std::int64_t next_ms =
      std::numeric_limits<std::int64_t>::max();  // when its subscription texts turn
  // From when the sweep of ended subscriptions has this member to zero (its end
  // passed and not yet zeroed).
  std::int64_t sweep_ms = std::numeric_limits<std::int64_t>::max();
  PartText src;           // the record's saved text it was made from
  bool verified = false;  // not added by hand
  bool sendable = false;  // its jid is text, not empty
  bool is_blocked = false, web_blocked = false;
  bool blocked_text = false;  // its id is among the blocked list's texts
};
using MemberRowPtr = std::shared_ptr<const MemberRow>;

// The rows of one stretch of the member list (kRowBlock of them, the last one
// fewer): a stretch whose records all kept their saved texts and places since the
// last look keeps its rows without a look at each.
inline constexpr std::size_t kRowBlock = 256;
struct RowBlock {
  std::vector<MemberRowPtr> rows;
  std::size_t from = 0;     // the first row's position
  std::uint64_t stamp = 0;  // the newest of the rows' versions
  std::int64_t next_ms = std::numeric_limits<std::int64_t>::max();
  std::int64_t sweep_ms = std::numeric_limits<std::int64_t>::max();
  std::int64_t verified = 0, recipients = 0;  // recipients as counted without repeats
};
using RowBlockPtr = std::shared_ptr<const RowBlock>;

// The member rows as of one look, with what is remembered of their changes.
struct MemberRows {
  std::shared_ptr<const std::vector<RowBlockPtr>> blocks;
  std::size_t count = 0;
  std::uint64_t gen = 0;      // which list the versions count in
  std::uint64_t ver = 0;      // the newest change
  std::uint64_t horizon = 0;  // changes are known for versions from here on
  bool keyed = true;          // every id present and once: changes can go by id
  std::shared_ptr<const std::vector<std::pair<std::string, std::uint64_t>>> removed;
  std::int64_t verified = 0;    // members not added by hand (the dashboard's count)
  std::int64_t recipients = 0;  // whom a send to all reaches (send_all_count)
  std::int64_t sweep_ms = std::numeric_limits<std::int64_t>::max();

  // The members whose ended subscriptions the sweep has to zero at `now`: only the
  // blocks that hold one are looked at.
  std::vector<std::string> due_for_sweep(std::int64_t now) const;

  // {"rows": [[position, row]...], "removed": [ids], "count": n} for a panel that
  // holds version `since`; false when that is not known (the list goes whole).
  bool changes_since(std::uint64_t since, std::string& out) const;
  std::string text() const;
  Json json() const;
};
MemberRows member_rows_of(const Database& db, const SavedState& state);

// A list part built item by item from one top-level key's saved text: the first
// `limit` items of a list or entries of a map (`kind`), each through `row`
// (which gets the entry's key); an empty list when the key holds no such value.
using PartRow = Json (*)(const std::string& key, Json item);
StatePart list_part(const Database& db, const SavedState& state, std::string_view doc_key,
                    std::string part_key, SavedKind kind, std::size_t limit, PartRow row);

// The first `limit` entries of the spam log, each marked whether its sender is
// blocked, from the saved text.
StatePart spam_part(const Database& db, const SavedState& state, std::size_t limit);

struct StateBuild;
// The live log rings as the logs part, the kinds whose bit is in `shown` filled
// (the others empty), and the log counts; built again only when a line came or a
// ring was emptied.
void add_log_parts(StateBuild& b, unsigned shown);

// The state document as its parts in order (members held as rows).
struct StateBuild {
  std::vector<StatePart> parts;  // the members' place holds no value
  MemberRows members;
  bool has_members = false;
  std::uintptr_t root = 0;  // which document it was read from
  // The live log lines as the logs part holds them, per kind (oldest first): new
  // lines go to a panel as what it lacks at the end, by their ids.
  struct LogLine {
    std::int64_t id;
    std::string text;
  };
  using LogLines = std::vector<LogLine>;
  std::vector<std::shared_ptr<const LogLines>> logs;
};
// Built for the user, then cut to what the user may see (admin_state's keys).
StateBuild admin_state_parts(bool revealed, const Json& user);
void admin_state_cut(StateBuild& b, bool revealed, const Json& user);
Json admin_state_json(const StateBuild& b);
// The document's compact text with the session's CSRF token as its last key.
std::string admin_state_text(const StateBuild& b, std::string_view csrf);

// The panel's versioned answer: the parts whose versions differ from those the
// panel holds (`have`, as the X-State-Have header carries them), the members as
// changes where that is known, and under "_q" the versions of what was sent. A
// panel of another view (`view`), or holding nothing, gets every part.
std::string admin_state_changes(const StateBuild& b, std::string_view have, std::uint64_t view);

}  // namespace qv
