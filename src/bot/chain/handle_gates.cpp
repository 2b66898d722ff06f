// The chain's first steps: blocked senders, empty messages, the day counters and
// the bot switch; then who may come in at all: the WhatsApp admin door, a
// temporary closure, the opening hours of the channel and the verification of
// senders who are no members; then the member's touch and the shared values.
#include "base/clock.hpp"
#include "base/template_fill.hpp"
#include "base/unicode.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/chain/chain.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "rules/credits.hpp"
#include "rules/subscriptions.hpp"
#include "shop/closure.hpp"
#include "shop/hours.hpp"
#include "store/members.hpp"

namespace qv {

namespace {

// A top-level number of the document: `def` when the key is missing, 0 when it
// holds nothing usable, else held within lo..hi.
std::int64_t top_level_int(const Json& d, std::string_view key, std::int64_t def, std::int64_t lo,
                           std::int64_t hi) {
  auto it = d.find(key);
  if (it == d.end()) return def;
  return clamp_int(*it, 0, lo, hi);
}

bool blocked(const Json& d, const std::string& jid) {
  auto it = d.find("blocked_users");
  if (it == d.end() || !it->is_array()) return false;
  for (const Json& b : *it)
    if (b.is_string() && b.get_ref<const std::string&>() == jid) return true;
  return false;
}

}  // namespace

BotBrain::Step BotBrain::step_entry(Json& d, Turn& t) {
  const Json& cd = d;  // reads must not mark the document's entries as changed
  if (blocked(cd, t.jid)) return reply(false, {}, "Ignored (blocked)");
  if (t.text.empty() && t.audio.empty()) return reply(false, {});
  bump_stat(d, "incoming");
  if (!t.audio.empty()) bump_stat(d, "voice");
  t.mark_read = truthy(setting(cd, "mark_as_read"));
  if (!truthy(setting(cd, "bot_enabled"))) return reply(false, {});
  t.text_lower = to_lower(t.text);
  t.delay = t.web() ? 0 : top_level_int(cd, "delay_seconds", 5, 0, 86400);
  t.spam_delay = top_level_int(cd, "spam_delay", 15, -1, 86400 * 365);
  t.now = now_ms();
  return std::nullopt;
}

BotBrain::Step BotBrain::step_admin_door(Json& d, Turn& t) {
  if (t.web()) return std::nullopt;
  if (!wa_admin_of(static_cast<const Json&>(d), t.jid)) return std::nullopt;
  t.admin_active = parts_.admin->active(t.jid);
  const bool asks = admin_door_word(t.text_lower);
  if (!t.admin_active && !asks) return std::nullopt;
  t.admin_door = true;
  if (t.admin_active) return std::nullopt;  // the open session takes the message later
  std::optional<std::string> first = parts_.admin->open(d, t.jid);
  if (first && !first->empty())
    return reply(t.mark_read, {send_action(t.jid, *first, t.delay)}, "WhatsApp admin");
  return std::nullopt;
}

BotBrain::Step BotBrain::step_closed(Json& d, Turn& t) {
  const Json& cd = d;
  if (t.admin_door) return std::nullopt;
  ClosureInfo info = closure_info(cd);
  if (info.state == "active" && truthy(setting(cd, t.web() ? "closure_web" : "closure_wa"))) {
    bump_stat(d, "replies");
    std::string text =
        fill(setting_text(cd, "closure_msg"), {FillArg("until", Json(closure_until_text(info)))});
    return reply(t.mark_read, {send_action(t.jid, text, t.delay)}, "Temporary closure, told");
  }
  HoursGroup hours = settings_hours(cd, t.web() ? "web_hours" : "wa_hours");
  if (hours.on && !hours_open(hours)) {
    bump_stat(d, "replies");
    std::string text = hours_fill(setting_text(cd, "shop_closed_msg"), hours);
    return reply(t.mark_read, {send_action(t.jid, text, t.delay)}, "Closed (timing), told");
  }
  return std::nullopt;
}

BotBrain::Step BotBrain::step_verify(Json& d, Turn& t) {
  const Json& cd = d;
  t.member_pos = member_position(cd, t.jid, true);
  t.registered = t.member_pos >= 0;
  if (t.registered || !truthy(setting(cd, "otp_enabled"))) return std::nullopt;
  if (t.text.empty())
    return reply(t.mark_read, {send_action(t.jid, setting_text(cd, "otp_request_msg"), t.delay)});
  ReplyResult r = parts_.menus->otp_flow(d, t.jid, t.text, t.push_name, t.delay);
  r.mark_read = t.mark_read;
  bump_stat(d, "replies", static_cast<std::int64_t>(r.actions.size()));
  return r;
}

void BotBrain::step_member_touch(Json& d, Turn& t) {
  if (!t.registered) return;
  const Json& cd = d;
  // The sweep may add the credit log, which moves the document's values: make it
  // first so the member reference below stays good.
  if (auto log = cd.find("credit_log"); log == cd.end() || !log->is_array()) ensure_credit_log(d);
  // The transaction holds the store's lock since the gate found the record;
  // handed out alone, so later lookups in this message need not walk the list.
  Json* mp = member_at(d, static_cast<std::size_t>(t.member_pos));
  if (!mp) return;
  Json& m = *mp;
  if (!t.web() && !t.push_name.empty() && t.push_name != text_of(m.value("wa_name", Json())))
    m["wa_name"] = t.push_name;
  m["last_seen"] = fmt_datetime();
  sub_sweep(d, &m);
}

void BotBrain::step_shared_values(Json& d, Turn& t) {
  t.menu_words = menu_words_of(static_cast<const Json&>(d));
}

}  // namespace qv
