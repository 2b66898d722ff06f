/*
 * Turns the saved texts of the document into ready JSON parts and works out what a panel lacks, so
 * that a poll does work only for what moved. member_rows_of, list_part, spam_part and
 * add_log_parts each keep a cache behind a mutex and reuse rows whose saved text is still the same
 * object. state_part gives a part its text and hash, while member rows carry version stamps from
 * bring_up. admin_state_changes reads what a panel says it holds and answers with whole parts,
 * member and log changes, or nothing for a part that still matches.
 */
#include "web/admin/admin_state_parts.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/random.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "rules/members_service.hpp"
#include "rules/subscriptions.hpp"
#include "text/languages.hpp"

namespace qv {

namespace {

// Tombstones of removed members kept for panels that are behind.
constexpr std::size_t kRemovedKept = 4096;
constexpr std::int64_t kDayMs = 86400000;

std::int64_t clock_ms() { return clock_now().time_since_epoch().count(); }

Json parse_text(const std::string& text) { return Json::parse(text); }

// Each value of a top-level list or map as saved.
template <class F>
void each_value(const SavedEntry& e, F&& fn) {
  // An entry saved as one value is parsed whole and walked if it is a list or a map; a single
  // number or text in it yields nothing. Of a map the values are passed on, not the keys.
  if (e.kind() == SavedKind::none) return;
  if (e.kind() == SavedKind::value) {
    const Json v = parse_text(*e.value_text());
    if (v.is_array() || v.is_object())
      for (const auto& x : v) fn(x);
    return;
  }
  for (std::size_t i = 0; i < e.size(); ++i) fn(parse_text(*e.item_text(i)));
}

// The ids a top-level list or map holds, as text.
std::unordered_set<std::string> text_set_of(const SavedEntry& e) {
  // An item that is not a string still enters, as whatever text_of makes of it; string_set_of
  // below drops it. That is why a row keeps is_blocked and blocked_text apart.
  std::unordered_set<std::string> out;
  each_value(e, [&](const Json& x) { out.insert(text_of(x)); });
  return out;
}

// The texts among a top-level list's items (what send_all_count skips as blocked).
std::unordered_set<std::string> string_set_of(const SavedEntry& e) {
  std::unordered_set<std::string> out;
  if (e.kind() != SavedKind::list) return out;
  for (std::size_t i = 0; i < e.size(); ++i) {
    Json v = parse_text(*e.item_text(i));
    if (v.is_string()) out.insert(v.get<std::string>());
  }
  return out;
}

}  // namespace

// When the subscription texts of a row next read otherwise: at its end, and each
// time the days left drop by one (as sub_days_left counts them).
std::int64_t sub_turn_ms(std::int64_t until, std::int64_t now) {
  // Stands for "no turn to come". Minimums over rows can then be taken without a special case.
  constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max();
  // until is in seconds and now in milliseconds. The upper bound is tested before the
  // multiplication, so until * 1000 cannot overflow.
  if (until <= 0 || until > 253402300799 || until * 1000 <= now) return far;
  // Rounds the days left up. For until = 1000 and now = 0: left = 1000000 + 86399000 = 87399000,
  // so days = 1, and next = 87399000 - 86400000 + 1 = 999001, the first moment at which days
  // becomes 0.
  const std::int64_t left = until * 1000 - now + (kDayMs - 1000);
  const std::int64_t days = left / kDayMs;
  const std::int64_t next = until * 1000 + (kDayMs - 1000) - days * kDayMs + 1;
  // Not after the end, when the row turns inactive, and at least 1 ms ahead, so the result lies in
  // the future. Asked again at 999001 in the example above, it gives the end, 1000000.
  return std::max(now + 1, std::min(until * 1000, next));
}

namespace {

// Points into the sets of the MemberCache, which have to outlive it. The row functions use all
// three pointers without a test.
struct Flags {
  const std::unordered_set<std::string>* blocked;
  const std::unordered_set<std::string>* web;
  const std::unordered_set<std::string>* blocked_texts;
};

// A member's row as the panel lists it, from its stored record.
MemberRow member_row(const Json& m, const Flags& f, std::int64_t now) {
  // Leaves src and stamp to the caller: bring_up sets them once it knows the saved text and how
  // the row compares with the last look.
  MemberRow out;
  Json row = Json::object();
  for (const char* k :
       {"jid", "lid", "pn_jid", "name", "mobile_number", "wa_name", "registered_at", "source"}) {
    const Json& v = member_or_null(m, k);
    row[k] = v.is_null() ? Json("") : v;
  }
  out.id = text_of(member_or_null(m, "jid"));
  // A record without a source counts as verified; only the text "manual" does not.
  out.verified = text_or_empty(member_or_null(m, "source")) != "manual";
  const Json& jid = member_or_null(m, "jid");
  // Asks for a real, non-empty string, while the id above accepts whatever text_of gives. Such
  // rows are listed but not counted as recipients.
  out.sendable = jid.is_string() && !jid.get_ref<const std::string&>().empty();
  out.is_blocked = f.blocked->contains(out.id);
  out.web_blocked = f.web->contains(out.id);
  out.blocked_text = f.blocked_texts->contains(out.id);
  row["is_blocked"] = out.is_blocked;
  row["web_blocked"] = out.web_blocked;
  row["credits"] = stored_int(member_or_null(m, "credits"));
  const std::int64_t until = stored_int(member_or_null(m, "sub_until"));
  row["sub_until"] = until;
  row["sub_text"] = sub_text(until);
  // Compared as fractions of a second: until = 100 is active at 99999 ms (99.999) and no longer at
  // 100000 ms.
  row["sub_active"] = static_cast<double>(until) > static_cast<double>(now) / 1000.0;
  out.until = until;
  out.next_ms = sub_turn_ms(until, now);
  out.sweep_ms = sub_zero_from_ms(m);
  // Written after the last field is set, because the text is what the panel gets and what decides
  // whether the row changed.
  out.text = to_json_text(row, -1);
  out.row = std::move(row);
  return out;
}

// The same row again with new flags or subscription texts (the record is unchanged).
MemberRow member_row_again(const MemberRow& was, const Flags& f, std::int64_t now) {
  // Saves parsing the record. The id, the source text and the sweep time depend on the record
  // alone and are carried over by the copy.
  MemberRow out = was;
  out.is_blocked = f.blocked->contains(out.id);
  out.web_blocked = f.web->contains(out.id);
  out.blocked_text = f.blocked_texts->contains(out.id);
  out.row["is_blocked"] = out.is_blocked;
  out.row["web_blocked"] = out.web_blocked;
  out.row["sub_text"] = sub_text(out.until);
  out.row["sub_active"] = static_cast<double>(out.until) > static_cast<double>(now) / 1000.0;
  out.next_ms = sub_turn_ms(out.until, now);
  // Has to follow the changes to the row, or the old text would be compared and sent.
  out.text = to_json_text(out.row, -1);
  return out;
}

bool flags_hold(const MemberRow& r, const Flags& f) {
  return r.is_blocked == f.blocked->contains(r.id) && r.web_blocked == f.web->contains(r.id) &&
         r.blocked_text == f.blocked_texts->contains(r.id);
}

using Removed = std::vector<std::pair<std::string, std::uint64_t>>;
using BlockList = std::vector<RowBlockPtr>;

// The member rows of one database with what is needed to renew them cheaply. member_rows_of holds
// mu over both the renewal and the view.
struct MemberCache {
  std::mutex mu;
  bool built = false;
  SavedEntry users, blocked, web;  // what the rows were made from
  std::string context;
  std::unordered_set<std::string> blocked_set, web_set, blocked_texts;
  std::int64_t verified = 0, recipients = 0;
  // Replaced as a whole and not changed once shared, so a view handed out earlier keeps its own
  // list. The same goes for removed.
  std::shared_ptr<const BlockList> blocks = std::make_shared<BlockList>();
  std::size_t count = 0;
  std::shared_ptr<const Removed> removed = std::make_shared<Removed>();
  // A random list id, drawn once per cache and not zero. Versions start again at 0 in a new cache,
  // and the id keeps a panel's number from an earlier one from being taken for a number of this
  // list.
  std::uint64_t gen = (static_cast<std::uint64_t>(random_below(1u << 30)) << 20) + 1;
  // ver rises when the list changes. horizon is the oldest version from which the changes are
  // still fully known.
  std::uint64_t ver = 0, horizon = 0;
  // True while every id is filled and stands once. Otherwise changes cannot be given by id and the
  // list is sent whole.
  bool keyed = true;
  std::int64_t next_ms = std::numeric_limits<std::int64_t>::max();
  std::int64_t sweep_ms = std::numeric_limits<std::int64_t>::max();

  // Copies pointers and numbers, not rows. The values are matched by position, so the order has to
  // follow the fields of MemberRows.
  MemberRows view() const {
    return MemberRows{blocks, count,   gen,      ver,        horizon,
                      keyed,  removed, verified, recipients, sweep_ms};
  }
};

// The rows of the last look by position, found through their blocks.
class OldRows {
 public:
  // Keeps a reference, so the blocks have to stay alive as long as this object.
  explicit OldRows(const BlockList& blocks) : blocks_(blocks) {
    for (const auto& b : blocks) size_ += b->rows.size();
  }
  std::size_t size() const { return size_; }
  const MemberRowPtr& at(std::size_t i) const {
    // Mostly asked in order: the block of the last answer is looked at first.
    if (last_ >= blocks_.size() || i < blocks_[last_]->from ||
        i >= blocks_[last_]->from + blocks_[last_]->rows.size()) {
      // Finds the first block that starts after i and goes one back. With blocks from 0, 100 and
      // 200 and i = 150 it stops at 200 and takes the one from 100. i has to be below size().
      auto it = std::upper_bound(blocks_.begin(), blocks_.end(), i,
                                 [](std::size_t v, const RowBlockPtr& b) { return v < b->from; });
      last_ = static_cast<std::size_t>(it - blocks_.begin()) - 1;
    }
    const RowBlock& b = *blocks_[last_];
    return b.rows[i - b.from];
  }

 private:
  const BlockList& blocks_;
  std::size_t size_ = 0;
  mutable std::size_t last_ = 0;
};

// Sums up a block so that later steps can skip it whole: the highest stamp for changes_since, the
// earliest times for bring_up and due_for_sweep, and the two counts.
void count_block(RowBlock& b) {
  b.stamp = 0;
  b.next_ms = std::numeric_limits<std::int64_t>::max();
  b.sweep_ms = std::numeric_limits<std::int64_t>::max();
  b.verified = b.recipients = 0;
  for (const auto& r : b.rows) {
    b.stamp = std::max(b.stamp, r->stamp);
    b.next_ms = std::min(b.next_ms, r->next_ms);
    b.sweep_ms = std::min(b.sweep_ms, r->sweep_ms);
    if (r->verified) ++b.verified;
    if (r->sendable && !r->blocked_text) ++b.recipients;
  }
}

// Brings the cached rows up to the saved state. A row keeps its stamp when its text is the same
// and its order holds; otherwise it gets the next version, which is how changes_since knows what
// to send.
void bring_up(MemberCache& c, const SavedState& state) {
  const std::int64_t now = clock_ms();
  SavedEntry users = state.entry("registered_users");
  SavedEntry blocked = state.entry("blocked_users");
  SavedEntry web = state.entry("web_blocked");
  std::string context = current_lang() + '\n' + business_tz_label();
  if (c.built && users.same(c.users) && blocked.same(c.blocked) && web.same(c.web) &&
      context == c.context && now < c.next_ms)
    return;
  // Subscription texts depend on the language and the time zone, so a change of either makes every
  // row anew.
  const bool texts_turn = !c.built || context != c.context;
  const bool flags_move = !c.built || !blocked.same(c.blocked) || !web.same(c.web);
  // The sets have to be renewed before flags is used, as the row functions read them through it.
  if (!c.built || !blocked.same(c.blocked)) {
    c.blocked_set = text_set_of(blocked);
    c.blocked_texts = string_set_of(blocked);
  }
  if (!c.built || !web.same(c.web)) c.web_set = text_set_of(web);
  const Flags flags{&c.blocked_set, &c.web_set, &c.blocked_texts};

  // Records mostly stay where they were: a stretch the store kept in place keeps its
  // rows, a record is first looked for at its own position, and the maps of the old
  // rows are made only when one is not there.
  const BlockList& old_blocks = *c.blocks;
  const OldRows old(old_blocks);
  // Keyed by the address of the saved text. The old rows hold those texts, so an address cannot
  // have been given to another one.
  std::unordered_map<const std::string*, std::size_t> old_by_src;
  std::unordered_map<std::string_view, std::size_t> old_by_id;
  bool maps_made = false;
  auto make_maps = [&] {
    if (maps_made) return;
    maps_made = true;
    old_by_src.reserve(old.size());
    old_by_id.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
      // emplace keeps the first entry, so for a repeated id the earliest position counts.
      old_by_src.emplace(old.at(i)->src.get(), i);
      old_by_id.emplace(old.at(i)->id, i);
    }
  };
  // The version this pass will have if anything changed. c.ver itself moves only at the end, so a
  // pass without changes uses up no number.
  const std::uint64_t stamp = c.ver + 1;
  bool changed = false;
  auto blocks = std::make_shared<BlockList>();
  const bool listed = users.kind() == SavedKind::list;
  const std::size_t n = listed ? users.size() : 0;
  // Rounded up: 250 rows in blocks of 100 would give (250 + 99) / 100 = 3.
  if (listed) blocks->reserve((n + kRowBlock - 1) / kRowBlock);
  // The old rows were made from c.users record by record: the records that kept
  // their saved texts in place since then are in these runs.
  const std::vector<SavedRun> runs =
      listed && c.built ? users.runs_since(c.users) : std::vector<SavedRun>();
  bool same_ids = n == old.size();  // every id where it was: nothing removed, no repeats new
  // The old position of the last row that kept its stamp. 0 is a real position, so any_kept tells
  // whether it is set.
  std::size_t last_kept = 0;
  bool any_kept = false;

  // One row against the last look (as a record's row made again or kept).
  auto one_row = [&](std::size_t i, const PartText& src) -> MemberRowPtr {
    const MemberRowPtr* was = nullptr;
    if (i < old.size() && old.at(i)->src == src) {
      was = &old.at(i);
    } else if (!maps_made && i < old.size()) {
      // A record changed where it stands keeps its place without the maps.
    } else {
      make_maps();
      if (auto s = old_by_src.find(src.get()); s != old_by_src.end()) was = &old.at(s->second);
    }
    MemberRowPtr row;
    if (was) {
      // The old row serves as it is only if the language held, no subscription turn has come and
      // its three flags still match.
      if (!texts_turn && now < (*was)->next_ms && (!flags_move || flags_hold(**was, flags)))
        row = *was;
      else
        row = std::make_shared<MemberRow>(member_row_again(**was, flags, now));
    } else {
      // Reached when no old row was found by its text. With the maps already made that search was
      // complete; without them only this position was tried, so a moved record is still looked for
      // below.
      Json record = parse_text(*src);
      // Another text at a position whose id is the record's own: no move to look for.
      if (!maps_made &&
          !(i < old.size() && old.at(i)->id == text_of(member_or_null(record, "jid")))) {
        make_maps();
        if (auto s = old_by_src.find(src.get()); s != old_by_src.end()) {
          const MemberRowPtr& moved = old.at(s->second);
          if (!texts_turn && now < moved->next_ms && (!flags_move || flags_hold(*moved, flags)))
            row = moved;
          else
            row = std::make_shared<MemberRow>(member_row_again(*moved, flags, now));
        }
      }
      if (!row) {
        auto made = std::make_shared<MemberRow>(member_row(record, flags, now));
        made->src = src;
        row = std::move(made);
      }
    }
    if (row->src != src) {
      // The row may already be part of a view in use, so it is copied before it is changed; the
      // stamps below are set the same way.
      auto copy = std::make_shared<MemberRow>(*row);
      copy->src = src;
      row = std::move(copy);
    }
    // Against the row of the same id last time: the same text keeps its version,
    // unless the row moved before one that stayed.
    std::size_t o = old.size();
    if (i < old.size() && old.at(i)->id == row->id) {
      o = i;
    } else {
      same_ids = false;
      make_maps();
      if (auto f = old_by_id.find(row->id); f != old_by_id.end()) o = f->second;
    }
    const MemberRow* prev = o < old.size() ? old.at(o).get() : nullptr;
    bool same = prev && (prev == row.get() || prev->text == row->text);
    // Old order A, B, C and new order C, A, B: C is found at 2 and stays, then A (0) and B (1) lie
    // before 2 and get the new stamp. The answer carries A and B with positions 1 and 2, and C
    // need not be sent.
    if (same && any_kept && o < last_kept) same = false;
    if (same) {
      last_kept = o;
      any_kept = true;
      // A row made again with the same text takes over the old version, so it is not sent once
      // more.
      if (row->stamp != prev->stamp) {
        auto copy = std::make_shared<MemberRow>(*row);
        copy->stamp = prev->stamp;
        row = std::move(copy);
      }
    } else {
      if (row->stamp != stamp) {
        auto copy = std::make_shared<MemberRow>(*row);
        copy->stamp = stamp;
        row = std::move(copy);
      }
      changed = true;
    }
    return row;
  };

  std::size_t run = 0;  // the first run that does not end before the stretch
  for (std::size_t b = 0, from = 0; from < n; ++b, from += kRowBlock) {
    const std::size_t size = std::min(kRowBlock, n - from);
    // A stretch whose every record kept its saved text in place: its rows hold
    // unless their texts turn or their flags move, and none stands before a row
    // already kept.
    if (b < old_blocks.size()) {
      const RowBlockPtr& ob = old_blocks[b];
      while (run < runs.size() && runs[run].from + runs[run].size <= from) ++run;
      // The run has to cover the stretch completely and must not have moved. With a run of 250
      // records from 0 and blocks of 100, the stretches 0 to 99 and 100 to 199 pass, while 200 to
      // 299 goes row by row.
      const bool in_place = run < runs.size() && runs[run].was == runs[run].from &&
                            runs[run].from <= from &&
                            from + size <= runs[run].from + runs[run].size;
      bool keep = in_place && ob->from == from && ob->rows.size() == size && !texts_turn &&
                  now < ob->next_ms && !(any_kept && from < last_kept);
      // Moved block lists need not concern this block, so its rows are tested one by one and the
      // first mismatch ends the reuse.
      if (keep && flags_move)
        for (const auto& r : ob->rows)
          if (!flags_hold(*r, flags)) {
            keep = false;
            break;
          }
      if (keep) {
        if (size) {
          // Kept blocks take part in the order rule of one_row, so a later row that came from
          // before this point gets a new stamp.
          last_kept = from + size - 1;
          any_kept = true;
        }
        blocks->push_back(ob);
        continue;
      }
    }
    auto rb = std::make_shared<RowBlock>();
    rb->from = from;
    rb->rows.reserve(size);
    for (std::size_t j = 0; j < size; ++j)
      rb->rows.push_back(one_row(from + j, users.item_text(from + j)));
    // Has to wait until the rows have their final stamps, and to come before the block is shared.
    count_block(*rb);
    blocks->push_back(std::move(rb));
  }
  bool keyed = c.keyed || !c.built;
  auto removed = c.removed;
  // With every id where it was, nothing was removed and no new repeat can have come up, so this
  // walk over all rows is skipped.
  if (!same_ids || !c.built) {
    std::unordered_set<std::string_view> ids;
    ids.reserve(n);
    keyed = true;
    for (const auto& b : *blocks)
      for (const auto& r : b->rows)
        if (r->id.empty() || !ids.insert(r->id).second) keyed = false;
    // The old list may be in use by a view, so the new removals go into a copy.
    auto more = std::make_shared<Removed>(*c.removed);
    for (const auto& b : old_blocks)
      for (const auto& r : b->rows)
        if (!ids.contains(r->id)) {
          more->emplace_back(r->id, stamp);
          changed = true;
        }
    // Drops the oldest first and raises the horizon to the version of the last one dropped. With
    // 4100 entries, 4 go; a panel below the fourth one's version gets the whole list, and one at
    // or above it does not need them.
    if (more->size() > kRemovedKept) {
      const std::size_t drop = more->size() - kRemovedKept;
      c.horizon = std::max(c.horizon, (*more)[drop - 1].second);
      more->erase(more->begin(), more->begin() + static_cast<std::ptrdiff_t>(drop));
    }
    removed = std::move(more);
  }
  if (changed || n != old.size()) c.ver = stamp;
  // Also shuts out versions from this time later on, when the ids are unique again.
  if (!keyed) c.horizon = c.ver;
  // The counts other parts show, made here instead of a walk under the lock at
  // every poll (the rules of verified_members and send_all_count); a block kept
  // keeps its counts.
  c.verified = 0;
  c.recipients = 0;
  c.next_ms = std::numeric_limits<std::int64_t>::max();
  c.sweep_ms = std::numeric_limits<std::int64_t>::max();
  for (const auto& b : *blocks) {
    c.verified += b->verified;
    c.recipients += b->recipients;
    c.next_ms = std::min(c.next_ms, b->next_ms);
    c.sweep_ms = std::min(c.sweep_ms, b->sweep_ms);
  }
  if (!keyed) {
    // An id listed twice is reached once.
    c.recipients = 0;
    std::unordered_set<std::string_view> seen;
    seen.reserve(n);
    for (const auto& b : *blocks)
      for (const auto& r : b->rows)
        if (r->sendable && !r->blocked_text && seen.insert(r->id).second) ++c.recipients;
  }
  // Stored only at the end: if parsing a record throws above, the old entries stay in place and
  // the next call does the work again. users has to match blocks, because runs_since is asked
  // against it next time.
  c.keyed = keyed;
  c.removed = std::move(removed);
  c.blocks = std::move(blocks);
  c.count = n;
  c.users = std::move(users);
  c.blocked = std::move(blocked);
  c.web = std::move(web);
  c.context = std::move(context);
  c.built = true;
}

std::mutex& caches_mu() {
  static auto* m = new std::mutex;
  return *m;
}

// Each type T has its own map, all behind one mutex that is held for the lookup only. The caller
// then locks the mutex inside the cache.
template <class T>
std::shared_ptr<T> cache_for(const std::string& key) {
  static auto* all = new std::map<std::string, std::shared_ptr<T>>;
  std::lock_guard lk(caches_mu());
  auto& slot = (*all)[key];
  if (!slot) slot = std::make_shared<T>();
  return slot;
}

struct ListCache {
  std::mutex mu;
  bool built = false;
  SavedEntry entry;
  std::string context;
  // A finished row with the saved text it was made from. Holding src keeps its address from being
  // reused, so the address can identify the record.
  struct Item {
    PartText src;
    std::shared_ptr<const Json> row;
    PartText text;
  };
  std::vector<Item> items;
  StatePart part;
};

}  // namespace

// std::hash promises equal results only within one run of the program. A panel that holds a hash
// from an earlier run simply does not match and is sent the part again.
std::uint64_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

StatePart state_part(std::string key, Json value, std::string own_key) {
  StatePart p;
  p.key = std::move(key);
  const auto* map = value.get_ptr<const Json::object_t*>();
  // The split needs own_key to be the last entry. If it is not, the name is ignored and the whole
  // value is written and hashed as usual.
  if (!own_key.empty() && map && !map->entries().empty() &&
      map->entries().back().first == own_key) {
    p.own = std::move(value[own_key]);
    // With null in place the text surely ends in null}, which is cut off: {"a": 1, "now": null}
    // leaves {"a": 1, "now": and append_text adds the real value and the brace.
    value[own_key] = nullptr;
    std::string rest = to_json_text(value, -1);
    // Taken with the null in place, so a new own value does not change the hash.
    p.hash = text_hash(rest);
    rest.resize(rest.size() - std::string_view("null}").size());
    p.rest = std::make_shared<const std::string>(std::move(rest));
    p.own_key = std::move(own_key);
    p.value = std::make_shared<const Json>(std::move(value));
    Json own = std::move(p.own);
    return with_own(std::move(p), std::move(own));
  }
  p.text = std::make_shared<const std::string>(to_json_text(value, -1));
  p.hash = text_hash(*p.text);
  p.value = std::make_shared<const Json>(std::move(value));
  return p;
}

StatePart with_own(StatePart p, Json own) {
  // A part that was not split has no place for the value and comes back unchanged.
  if (!p.rest) return p;
  p.text = nullptr;
  p.own = std::move(own);
  return p;
}

// A whole text is used as it is, a split part is put together from rest and own, and a part with
// neither, such as the members placeholder, adds nothing.
void StatePart::append_text(std::string& out) const {
  if (text) {
    out += *text;
    return;
  }
  if (!rest) return;
  out += *rest;
  out += to_json_text(own, -1);
  out += '}';
}

bool MemberRows::changes_since(std::uint64_t since, std::string& out) const {
  // false means the whole list has to be sent: ids that repeat, a version too old for the removals
  // kept, or one that was not given out yet. out is left untouched then.
  if (!keyed || since < horizon || since > ver) return false;
  out = "{\"rows\":[";
  bool first = true;
  for (const auto& b : *blocks) {
    // The block's stamp is the highest of its rows, so nothing in it can be newer. For since = 5 a
    // row stamped 6 is sent as [position, row], one stamped 5 is not.
    if (b->stamp <= since) continue;
    for (std::size_t j = 0; j < b->rows.size(); ++j) {
      const MemberRow& r = *b->rows[j];
      if (r.stamp <= since) continue;
      out += first ? "[" : ",[";
      first = false;
      out += std::to_string(b->from + j);
      out += ',';
      out += r.text;
      out += ']';
    }
  }
  out += "],\"removed\":[";
  first = true;
  // A member who was removed and came back after since stands both here and among the rows, so the
  // removals have to be applied before the rows.
  for (const auto& [id, stamp] : *removed) {
    if (stamp <= since) continue;
    if (!first) out += ',';
    first = false;
    out += to_json_text(Json(id), -1);
  }
  out += "],\"count\":" + std::to_string(count) + "}";
  return true;
}

std::string MemberRows::text() const {
  // Two characters for the brackets and two per row for the separator, which is one separator more
  // than needed, so the text is built without growing.
  std::size_t size = 2;
  for (const auto& b : *blocks)
    for (const auto& r : b->rows) size += r->text.size() + 2;
  std::string out;
  out.reserve(size);
  out += '[';
  bool first = true;
  for (const auto& b : *blocks)
    for (const auto& r : b->rows) {
      if (!first) out += ", ";
      first = false;
      out += r->text;
    }
  out += ']';
  return out;
}

std::vector<std::string> MemberRows::due_for_sweep(std::int64_t now) const {
  std::vector<std::string> out;
  // The earliest sweep time of all rows is enough to answer most polls at once; the one kept per
  // block narrows the search after that. Rows without an id cannot be named and are left out.
  if (!blocks || now < sweep_ms) return out;
  for (const auto& b : *blocks) {
    if (now < b->sweep_ms) continue;
    for (const auto& r : b->rows)
      if (r->sweep_ms <= now && !r->id.empty()) out.push_back(r->id);
  }
  return out;
}

Json MemberRows::json() const {
  Json out = Json::array();
  for (const auto& b : *blocks)
    for (const auto& r : b->rows) out.push_back(r->row);
  return out;
}

MemberRows member_rows_of(const Database& db, const SavedState& state) {
  auto c = cache_for<MemberCache>(db.path().string());
  // Held through the renewal, so polls that come together wait and then find the rows already
  // made.
  std::lock_guard lk(c->mu);
  bring_up(*c, state);
  return c->view();
}

StatePart list_part(const Database& db, const SavedState& state, std::string_view doc_key,
                    std::string part_key, SavedKind kind, std::size_t limit, PartRow row) {
  // The key holds the path and the part key alone. kind, limit and row are not compared, so one
  // part key has to come with the same ones each time.
  auto c = cache_for<ListCache>(db.path().string() + '\n' + part_key);
  std::lock_guard lk(c->mu);
  SavedEntry e = state.entry(doc_key);
  // Rows may carry texts of the interface (none do yet) and links to media files.
  std::string context = current_lang();
  if (c->built && c->entry.same(e) && c->context == context) return c->part;
  std::unordered_map<const std::string*, std::size_t> old;
  old.reserve(c->items.size());
  // After a change of language no old row is offered, so every row is made again.
  if (c->context == context)
    for (std::size_t i = 0; i < c->items.size(); ++i) old.emplace(c->items[i].src.get(), i);
  std::vector<ListCache::Item> items;
  // An entry of another kind than expected gives an empty list, as an absent one does.
  const bool iterate = e.kind() == kind;
  const std::size_t n = iterate ? std::min(limit, e.size()) : 0;
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const PartText& src = e.item_text(i);  // a large record is put together once
    // The same saved text means the same row, so neither parsing nor writing is repeated, even if
    // the record moved to another position.
    if (auto o = old.find(src.get()); o != old.end() && c->items[o->second].src == src) {
      items.push_back(c->items[o->second]);
      continue;
    }
    Json r = row(e.item_key(i), parse_text(*src));
    auto text = std::make_shared<std::string>(to_json_text(r, -1));
    items.push_back({src, std::make_shared<const Json>(std::move(r)), std::move(text)});
  }
  StatePart p;
  p.key = std::move(part_key);
  auto text = std::make_shared<std::string>();
  Json value = Json::array();
  *text += '[';
  // Joined with ", " like the text of the JSON writer, so the text and the value stay two forms of
  // the same list.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) *text += ", ";
    *text += *items[i].text;
    value.push_back(*items[i].row);
  }
  *text += ']';
  p.hash = text_hash(*text);
  p.text = std::move(text);
  p.value = std::make_shared<const Json>(std::move(value));
  c->items = std::move(items);
  c->entry = std::move(e);
  c->context = std::move(context);
  c->part = p;
  c->built = true;
  return p;
}

namespace {

struct SpamCache {
  std::mutex mu;
  bool built = false;
  SavedEntry spam, blocked;
  StatePart part;
};

// Has no mutex of its own: add_log_parts holds one lock over all of these. The arrays have one
// slot per log kind, in the order of LOG_KINDS.
struct LogsCache {
  bool built = false;
  std::int64_t last_id = 0;
  LogCounts counts;
  std::array<std::shared_ptr<const StateBuild::LogLines>, 3> lines;
  std::array<std::shared_ptr<const std::vector<Json>>, 3> json;
  StatePart logs, log_counts;
};

bool same_counts(const LogCounts& a, const LogCounts& b) {
  return a.by_kind == b.by_kind && a.errors == b.errors;
}

}  // namespace

StatePart spam_part(const Database& db, const SavedState& state, std::size_t limit) {
  auto c = cache_for<SpamCache>(db.path().string());
  std::lock_guard lk(c->mu);
  SavedEntry spam = state.entry("spam_logs");
  SavedEntry blocked = state.entry("blocked_users");
  // limit is not compared, so calls for the same database have to pass the same one.
  if (c->built && c->spam.same(spam) && c->blocked.same(blocked)) return c->part;
  // As svc_spam_logs marks them: a sender is blocked when his jid is among the texts.
  std::unordered_set<std::string> names;
  each_value(blocked, [&](const Json& j) {
    if (j.is_string()) names.insert(j.get<std::string>());
  });
  Json list = Json::array();
  if (spam.kind() == SavedKind::list)
    for (std::size_t i = 0; i < spam.size() && i < limit; ++i) {
      Json e = parse_text(*spam.item_text(i));
      // Entries that are not objects go out unmarked, as there is nowhere to put the flag.
      if (e.is_object()) {
        const Json& jid = member_or_null(e, "jid");
        const bool is_blocked = jid.is_string() && names.contains(jid.get<std::string>());
        e["is_blocked"] = is_blocked;
      }
      list.push_back(std::move(e));
    }
  c->part = state_part("spam", std::move(list));
  c->spam = std::move(spam);
  c->blocked = std::move(blocked);
  c->built = true;
  return c->part;
}

void add_log_parts(StateBuild& b, unsigned shown) {
  static auto* mu = new std::mutex;
  static auto* caches = new std::map<unsigned, LogsCache>;
  std::lock_guard lk(*mu);
  // One cache per mask of shown kinds, so a panel that may see fewer logs does not get lines built
  // for another.
  LogsCache& c = (*caches)[shown];
  LogBook& book = log_book();
  // Every new line takes the next id and emptying a ring resets its count: with
  // both as they were, the rings are those last built.
  const std::int64_t last = book.last_id();
  if (!c.built || last != c.last_id || !same_counts(book.counts(), c.counts)) {
    const LiveLogView live = book.view(200);
    Json logs = Json::object();
    std::string text = "{";
    for (std::size_t k = 0; k < LOG_KINDS.size(); ++k) {
      auto lines = std::make_shared<StateBuild::LogLines>();
      auto json = std::make_shared<std::vector<Json>>();
      if (shown & (1u << k)) {
        // Lines kept from the last build are not written again.
        const StateBuild::LogLines* was = c.lines[k].get();
        // Both lists rise by id, so one walk is enough. With 5, 6, 7 kept and 6, 7, 8 live, 5 is
        // skipped, 6 and 7 are reused and only 8 is written. A hidden kind still gets an empty
        // list.
        std::size_t o = 0;
        for (const auto& e : live.rings[k]) {
          while (was && o < was->size() && (*was)[o].id < e.id) ++o;
          if (was && o < was->size() && (*was)[o].id == e.id) {
            lines->push_back((*was)[o]);
            json->push_back((*c.json[k])[o]);
            continue;
          }
          Json line = e.to_json();
          lines->push_back({e.id, to_json_text(line, -1)});
          json->push_back(std::move(line));
        }
      }
      Json list = Json::array();
      for (const auto& j : *json) list.push_back(j);
      const std::string kind(LOG_KINDS[k]);
      logs[kind] = std::move(list);
      if (k) text += ", ";
      text += to_json_text(Json(kind), -1) + ": [";
      for (std::size_t i = 0; i < lines->size(); ++i) {
        if (i) text += ", ";
        text += (*lines)[i].text;
      }
      text += ']';
      // Replaced only here, since was points into the old lines until the walk is done.
      c.lines[k] = std::move(lines);
      c.json[k] = std::move(json);
    }
    text += '}';
    c.logs.key = "logs";
    c.logs.hash = text_hash(text);
    c.logs.text = std::make_shared<const std::string>(std::move(text));
    c.logs.value = std::make_shared<const Json>(std::move(logs));
    c.log_counts = state_part("log_counts", live.counts.to_json());
    c.counts = live.counts;
    c.last_id = last;
    c.built = true;
  }
  b.parts.push_back(c.logs);
  b.parts.push_back(c.log_counts);
  b.logs.assign(c.lines.begin(), c.lines.end());
}

}  // namespace qv

namespace qv {

namespace {

// Padded to 16 digits: 255 becomes fourteen zeros followed by ff.
std::string hex64(std::uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
  return out;
}

std::optional<std::uint64_t> read_hex(std::string_view s) {
  // 16 digits are exactly 64 bits, so nothing is shifted out below. "1f" gives 1, then 1 * 16 + 15
  // = 31; capital letters are refused.
  if (s.empty() || s.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  return v;
}

// "v=<view>;m=<list>.<version>;<key>=<hash>;..." (hexadecimal); anything unreadable
// is simply not held.
struct Held {
  // The keys in hashes are views into the text given to read_held, so that text has to outlive
  // this object.
  std::optional<std::uint64_t> view, mgen, mver;
  std::unordered_map<std::string_view, std::uint64_t> hashes;
  // Per log kind: the id of the newest line held and how many are held.
  std::unordered_map<std::size_t, std::pair<std::int64_t, std::size_t>> logs;
};

Held read_held(std::string_view have) {
  Held h;
  while (!have.empty()) {
    const std::size_t semi = have.find(';');
    std::string_view item = have.substr(0, semi);
    have = semi == std::string_view::npos ? std::string_view() : have.substr(semi + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = item.substr(0, eq), val = item.substr(eq + 1);
    // "v", "m" and "l" with a digit are taken before the hashes, so no part may have such a key:
    // its hash would not be recorded.
    if (key == "v") {
      h.view = read_hex(val);
    } else if (key == "m") {
      const std::size_t dot = val.find('.');
      if (dot == std::string_view::npos) continue;
      h.mgen = read_hex(val.substr(0, dot));
      h.mver = read_hex(val.substr(dot + 1));
    } else if (key.size() == 2 && key[0] == 'l' && key[1] >= '0' && key[1] <= '9') {
      const std::size_t dot = val.find('.');
      if (dot == std::string_view::npos) continue;
      auto last = read_hex(val.substr(0, dot));
      auto count = read_hex(val.substr(dot + 1));
      // A half-readable pair is dropped whole; log_changes then finds nothing for the kind and the
      // logs are sent in full.
      if (last && count)
        h.logs[static_cast<std::size_t>(key[1] - '0')] = {static_cast<std::int64_t>(*last),
                                                          static_cast<std::size_t>(*count)};
    } else if (auto v = read_hex(val)) {
      h.hashes[key] = *v;
    }
  }
  return h;
}

}  // namespace

namespace {

// The lines of each log kind a panel lacks, as {"<kind index>": {"drop": n, "add": [lines]}},
// or "" when what it holds is not a window of the lines now (it takes the part whole).
std::string log_changes(const StateBuild& b, const Held& held) {
  std::string out = "{";
  for (std::size_t k = 0; k < b.logs.size(); ++k) {
    auto h = held.logs.find(k);
    if (h == held.logs.end()) return "";
    const auto& lines = *b.logs[k];
    const auto [last, count] = h->second;
    // Lines only come at the end and leave at the front: the panel's newest line is
    // found by its id, and what stands before it is what the panel holds.
    std::size_t at = 0;
    // A panel that holds no lines skips the search, drops 0 and gets all lines.
    if (count > 0) {
      auto it =
          std::lower_bound(lines.begin(), lines.end(), last,
                           [](const StateBuild::LogLine& l, std::int64_t id) { return l.id < id; });
      if (it == lines.end() || it->id != last) return "";
      // The number of present lines up to the panel's newest. If it holds 5 lines ending at id 9
      // and the lines are now 6 to 11, at is 4, so it drops 5 - 4 = 1 and adds 10 and 11. More
      // than it claims to hold cannot be a window.
      at = static_cast<std::size_t>(it - lines.begin()) + 1;
      if (at > count) return "";
    }
    // A kind without changes is left out. If that is true of all, the result is "{}", which
    // differs from the "" that asks for the whole part.
    if (at == lines.size() && at == count) continue;
    if (out.size() > 1) out += ", ";
    out +=
        "\"" + std::to_string(k) + "\": {\"drop\": " + std::to_string(count - at) + ", \"add\": [";
    for (std::size_t i = at; i < lines.size(); ++i) {
      if (i > at) out += ", ";
      out += lines[i].text;
    }
    out += "]}";
  }
  return out + "}";
}

}  // namespace

std::string admin_state_changes(const StateBuild& b, std::string_view have, std::uint64_t view) {
  const Held held = read_held(have);
  // Also true when the panel named no readable view. Nothing it holds is then trusted to match,
  // and every part is sent.
  const bool full = held.view != view;
  std::string out = "{";
  std::string sent = "{";
  std::string delta, logs, own;
  bool first = true;
  for (const auto& p : b.parts) {
    const bool members = p.key == "members";
    std::string_view text;
    std::string members_text;
    if (members) {
      // Versions count only within the same list id, so both are compared before the members are
      // left out or sent as changes.
      if (!full && held.mgen == b.members.gen && held.mver == b.members.ver) continue;
      if (!full && held.mgen == b.members.gen && held.mver &&
          b.members.changes_since(*held.mver, delta))
        continue;
      delta.clear();
      members_text = b.members.text();
      text = members_text;
    } else {
      if (!full)
        if (auto h = held.hashes.find(p.key); h != held.hashes.end() && h->second == p.hash) {
          // The hash does not cover the split-off value, so that value is sent by itself even
          // though the part is held.
          if (!p.own_key.empty()) {
            if (own.size() > 0) own += ", ";
            own += to_json_text(Json(p.key), -1) + ": {" + to_json_text(Json(p.own_key), -1) +
                   ": " + to_json_text(p.own, -1) + "}";
          }
          continue;
        }
      // If the changes cannot be told, the empty result falls through and the part is sent whole.
      // Otherwise its new hash is still reported, so the panel matches next time.
      if (!full && p.key == "logs" && b.logs.size() == 3) {
        logs = log_changes(b, held);
        if (!logs.empty()) {
          if (sent.size() > 1) sent += ',';
          sent += "\"logs\":\"" + hex64(p.hash) + '"';
          continue;
        }
      }
      if (p.text) {
        text = *p.text;
      } else {
        // Used as a buffer here; text is a view into it, so it has to live until the part is
        // appended.
        p.append_text(members_text);
        text = members_text;
      }
      if (sent.size() > 1) sent += ',';
      sent += to_json_text(Json(p.key), -1) + ":\"" + hex64(p.hash) + '"';
    }
    if (!first) out += ',';
    first = false;
    out += to_json_text(Json(p.key), -1);
    out += ':';
    out += text;
  }
  if (!first) out += ',';
  // What the panel needs for its next request follows the parts under "_q": the view, the list
  // version, the hashes of what was sent, and the changes themselves.
  out += "\"_q\":{\"full\":";
  out += full ? "true" : "false";
  out += ",\"view\":\"" + hex64(view) + '"';
  if (b.has_members) out += ",\"m\":\"" + hex64(b.members.gen) + '.' + hex64(b.members.ver) + '"';
  out += ",\"h\":" + sent + '}';
  if (!delta.empty()) out += ",\"members\":" + delta;
  if (!logs.empty()) out += ",\"logs\":" + logs;
  if (!own.empty()) out += ",\"own\":{" + own + '}';
  // What the panel holds of each log kind after this answer.
  if (b.logs.size() == 3) {
    out += ",\"l\":{";
    for (std::size_t k = 0; k < 3; ++k) {
      const auto& lines = *b.logs[k];
      if (k) out += ',';
      // Written in the form read_held expects: the newest id and the number of lines. A kind
      // without lines reports 0 for both.
      out += "\"l" + std::to_string(k) + "\":\"" +
             hex64(static_cast<std::uint64_t>(lines.empty() ? 0 : lines.back().id)) + '.' +
             hex64(lines.size()) + '"';
    }
    out += '}';
  }
  out += "}}";
  return out;
}

}  // namespace qv
