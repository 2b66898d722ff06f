// The repeat filter: a text is answered once and the same text from the same
// sender is dropped while its window is open. The window of a message comes
// from `repeat_window_seconds`; the memory of accepted texts is the spam tracker.
#include <algorithm>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/chain/chain.hpp"
#include "bot/chain/words.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "shop/records.hpp"
#include "store/members.hpp"
#include "text/matching.hpp"

namespace qv {

namespace {

// No window is ever longer than `spam_delay`, and the settings keep that within
// 600 s: a time older than this can turn no message into a repeat.
std::int64_t spam_horizon_ms(std::int64_t spam_delay) {
  return std::max<std::int64_t>(spam_delay, 600) * 1000;
}

}  // namespace

std::int64_t BotBrain::repeat_window_seconds(const Json& d, const std::string& jid,
                                             const std::string& low, std::int64_t spam_delay) {
  static const Regex& kShortNumber = Regex::cached(R"(\d{1,4})");
  if (spam_delay <= 0) return 0;
  if (cur_tap()) return 0;
  if (low.starts_with('#')) return 0;
  if (kShortNumber.matches(low)) return 0;
  // An admin's door word always gets its answer (a lock-out says how long).
  if (admin_door_word(low) && wa_admin_of(d, jid)) return 0;
  if (word_in(YES_WORDS, low) || word_in(NO_WORDS, low) || word_in(SKIP_WORDS, low) ||
      word_in(BACK_WORDS, low) || cart_word_token(low) || low == "home" || low == "main menu")
    return 0;
  bool open_question = trackers([&](Trackers& t) {
    return t.order_wait.contains(jid) || t.waiting_input.contains(jid) ||
           t.complaint_wait.contains(jid);
  });
  if (open_question) return 0;
  if (auto pv = d.find("pending_verifications");
      pv != d.end() && pv->is_object() && pv->contains(jid))
    return 0;
  std::vector<std::string> menu = menu_keywords_of(d);
  if (low == "menu" || std::find(menu.begin(), menu.end(), low) != menu.end())
    return cur_channel() == "web" ? 0 : std::min<std::int64_t>(spam_delay, 3);
  return spam_delay;
}

BotBrain::Step BotBrain::step_repeat(Json& d, Turn& t) {
  if (t.text.empty()) return std::nullopt;  // a voice note without a transcript
  const Json& cd = d;
  // Asked before the tracker lock is taken: it takes the lock itself.
  const std::int64_t window = repeat_window_seconds(cd, t.jid, t.text_lower, t.spam_delay);
  const std::int64_t horizon = spam_horizon_ms(t.spam_delay);
  const bool repeat = trackers([&](Trackers& tr) {
    SpamTrack& track = tr.spam_tracker[t.jid];
    for (auto it = track.begin(); it != track.end();)
      it = t.now - it->second >= horizon ? track.erase(it) : ++it;
    auto hit = track.find(t.text_lower);
    const std::int64_t last = hit == track.end() ? 0 : hit->second;
    const bool rep = window > 0 && t.now - last < window * 1000;
    if (!rep && window > 0) track[t.text_lower] = t.now;
    prune_locked(t.now_s(), horizon);
    return rep;
  });
  if (!repeat) return std::nullopt;

  const Json* member = member_of(cd, t.jid);  // a look: the member list stays unreached
  Json entry = Json::object();
  entry["jid"] = t.jid;
  entry["number"] =
      member ? text_of(member->value("mobile_number", Json())) + " (" + t.jid + ")" : t.jid;
  entry["name"] = t.push_name;
  entry["message"] = cut_chars(t.text, 500);
  entry["time"] = fmt_datetime();
  entry["timestamp"] = t.now;
  front_insert(d, "spam_logs", std::move(entry));
  bump_stat(d, "spam");
  return reply(t.mark_read, {}, "Spam ignored");
}

}  // namespace qv
