/*
 * Turns the records of registered_users into immutable shared lines, then searches and matches on
 * those lines instead of on JSON. Both the document walk and MemberLineCache build a line through
 * member_line_of, so the same record gives equal lines by either path. The cache keeps users_ and
 * lines_ as a pair under mu_: line i was made from item i of users_. A look replaces the list and
 * does not edit it, so a caller may go on reading a list it got earlier.
 */
#include "bot/admin/wa_admin_members.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/unicode.hpp"
#include "base/values.hpp"
#include "store/members.hpp"

namespace qv {

namespace {

// The view points into `rec`, so `rec` must outlive it unchanged. A missing key and a value that
// is not a string both give an empty view.
std::string_view text_view(const Json& rec, const char* key) {
  auto it = rec.find(key);
  return it != rec.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                            : std::string_view();
}

// Lower case of a name; ASCII names (the common case) without the Unicode tables.
void lower_into(std::string& out, std::string_view s) {
  out.assign(s);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      // The result starts over from `s`, dropping the bytes lowered so far, because the Unicode
      // conversion needs the whole text.
      out = to_lower(s);
      return;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

// Adds to `out` without clearing it, which lets member_line_of collect two fields in one string.
// "+92 300" adds "92300".
void append_digits(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Everything before `i` was ASCII, so `i` is the start of a code point and the cut splits no
    // character.
    if (c >= 0x80) {  // another script from here on: read code points
      for_each_code_point(s.substr(i), [&](char32_t cp) {
        if (is_decimal_digit(cp)) out.push_back(static_cast<char>('0' + digit_value(cp)));
      });
      return;
    }
    if (c >= '0' && c <= '9') out.push_back(static_cast<char>(c));
  }
}

MemberLine member_line_of(const Json& m) {
  JsonQuietReads quiet;  // a look changes no member
  MemberLine l;
  l.record = m.is_object();
  l.jid = text_or_empty(member_or_null(m, "jid"));
  l.name = text_or_empty(member_or_null(m, "name"));
  l.number = text_or_empty(member_or_null(m, "mobile_number"));
  l.credits = clamp_int(member_or_null(m, "credits"), 0, INT64_MIN, INT64_MAX);
  // The search fields are filled from string values only; a `jid` of another type leaves jid_text
  // empty, and record_of then compares whole lines.
  if (l.record) {
    l.jid_text = std::string(text_view(m, "jid"));
    lower_into(l.low_name, text_view(m, "name"));
    append_digits(l.digits, text_view(m, "mobile_number"));
    append_digits(l.digits, l.jid_text);
  }
  return l;
}

MemberLinesPtr member_lines_of(const Json& d) {
  JsonQuietReads quiet;
  auto out = std::make_shared<MemberLineList>();
  const Json& users = member_or_null(d, "registered_users");
  // A missing or wrong-typed list gives an empty list, not a null pointer, so callers can iterate
  // at once.
  if (!users.is_array()) return out;
  out->reserve(users.size());
  for (const Json& m : users) out->push_back(std::make_shared<const MemberLine>(member_line_of(m)));
  return out;
}

// With four digits or more the number decides, with none the name does; one to three digits match
// only as an exact chat id. An empty `q` is found in every name, so it lists every record.
MemberLineList find_member_lines(const MemberLineList& all, const std::string& q) {
  std::string digits;
  append_digits(digits, q);
  // Only the last nine digits are compared, so country and trunk prefixes may differ: "+92 300
  // 1234567" becomes "001234567", which is also found in "03001234567".
  const std::string want = digits.size() > 9 ? digits.substr(digits.size() - 9) : digits;
  MemberLineList hits;
  for (const MemberLinePtr& l : all) {
    if (!l->record) continue;
    bool hit = false;
    if (digits.size() >= 4)
      hit = l->digits.find(want) != std::string::npos;
    else if (digits.empty())
      hit = l->low_name.find(q) != std::string::npos;
    if (hit || q == l->jid_text) hits.push_back(l);
  }
  return hits;
}

// The pointer leads into `d` and is good only while `d` lives unchanged.
const Json* record_of(const Json& d, const MemberLine& l) {
  JsonQuietReads quiet;
  if (!l.jid_text.empty()) return member_of(d, l.jid_text);
  const Json& users = member_or_null(d, "registered_users");
  if (users.is_array())
    for (const Json& m : users)
      if (m.is_object() && member_line_of(m) == l) return &m;
  return nullptr;
}

MemberLineList lines_still_there(const MemberLineList& all, const MemberLineList& listed) {
  // One pass over the members, not one lookup per listed id; the first record
  // of a chat id stands for it.
  std::unordered_map<std::string_view, const MemberLinePtr*> by_jid;
  // Keys are views into the lines of `all` and values point at its elements; both hold because
  // `all` does not change during the call. emplace ignores a later duplicate, which keeps the
  // first record.
  by_jid.reserve(all.size());
  for (const MemberLinePtr& l : all)
    if (l->record) by_jid.emplace(l->jid_text, &l);
  MemberLineList still;
  // The line pushed comes from `all`, not from `listed`, so a name or credit balance changed since
  // the listing shows its new value.
  for (const MemberLinePtr& l : listed)
    if (auto it = by_jid.find(l->jid); it != by_jid.end()) still.push_back(*it->second);
  return still;
}

MemberLinesPtr MemberLineCache::bring_up(const SavedState& state) {
  SavedEntry users = state.entry("registered_users");
  std::lock_guard g(mu_);
  // An unchanged entry returns the very same list, without reading a record.
  if (users.same(users_)) return lines_;
  auto lines = std::make_shared<MemberLineList>();
  if (users.kind() == SavedKind::list) {
    // The lines were made from users_ record by record when it was a list.
    const bool had = users_.kind() == SavedKind::list;
    const std::size_t n = users.size();
    // The records the store kept keep their lines; another record keeps its line
    // when its text is one no kept record took from the last look (it moved by
    // itself), and only the others are read.
    const std::vector<SavedRun> runs = had ? users.runs_since(users_) : std::vector<SavedRun>();
    // Keyed by the address of the saved text, not its content. The map is filled at most once, and
    // only if some record lies outside the runs.
    std::unordered_map<const std::string*, std::size_t> old_at;
    bool old_at_made = false;
    auto line_of = [&](std::size_t i) -> MemberLinePtr {
      const SavedText& text = users.item_text(i);
      if (had && !old_at_made) {
        old_at_made = true;
        // The main loop needs the runs in order of `from`, so a copy is sorted by `was` to walk
        // the gaps in the old list. With six old items and runs covering 0 and 3 to 4, the map
        // receives 1, 2 and 5.
        std::vector<SavedRun> by_was = runs;
        std::sort(by_was.begin(), by_was.end(),
                  [](const SavedRun& a, const SavedRun& b) { return a.was < b.was; });
        std::size_t j = 0;
        auto add_up_to = [&](std::size_t to) {
          for (; j < to; ++j) old_at.emplace(users_.item_text(j).get(), j);
        };
        for (const SavedRun& r : by_was) {
          add_up_to(r.was);
          j = std::max(j, r.was + r.size);
        }
        add_up_to(users_.size());
      }
      if (auto it = old_at.find(text.get()); it != old_at.end()) return (*lines_)[it->second];
      return std::make_shared<const MemberLine>(member_line_of(Json::parse(*text)));
    };
    lines->reserve(n);
    std::size_t i = 0;
    for (const SavedRun& r : runs) {
      for (; i < r.from; ++i) lines->push_back(line_of(i));
      const auto from = lines_->begin() + static_cast<std::ptrdiff_t>(r.was);
      lines->insert(lines->end(), from, from + static_cast<std::ptrdiff_t>(r.size));
      i = r.from + r.size;
    }
    for (; i < n; ++i) lines->push_back(line_of(i));
  }
  // Both are replaced only after every line is made: line_of still reads the old pair, and an
  // exception from parsing leaves that pair matching.
  users_ = std::move(users);
  lines_ = std::move(lines);
  return lines_;
}

}  // namespace qv
