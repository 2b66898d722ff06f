// Conversations already in progress: an admin's open panel session, a complaint
// the customer was asked to write, a voice note that came without text, and the
// expiry of a rule's wait for the customer's value.
#include "base/template_fill.hpp"
#include "bot/chain/chain.hpp"
#include "bot/chain/words.hpp"
#include "records/settings_lookup.hpp"
#include "rules/rule_tree.hpp"
#include "shop/complaints.hpp"
#include "text/matching.hpp"

namespace qv {

// Takes the tracker lock itself, so it must not be called from inside a trackers() call. Counting
// the reply and setting mark_read are left to the caller.
ReplyResult BotBrain::save_complaint_and_confirm(Json& d, const std::string& jid,
                                                 const std::string& channel,
                                                 const std::string& text, const std::string& audio,
                                                 const std::string& push_name, std::int64_t delay) {
  const std::string id = complaint_add(d, jid, channel, Json(text), Json(audio), push_name);
  // Without this the customer's next message would be saved as another complaint.
  trackers([&](Trackers& t) { t.complaint_wait.erase(jid); });
  const std::string msg = fill(setting_text(static_cast<const Json&>(d), "complaint_received_msg"),
                               {FillArg("id", Json(id))});
  return reply(false, {send_action(jid, msg, delay)}, "Complaint " + id + " saved");
}

BotBrain::Step BotBrain::step_admin_session(Json& d, Turn& t) {
  if (t.web() || !parts_.admin->active(t.jid)) return std::nullopt;
  // A menu word closes the panel and shows the customer menu, but a back word stays with the
  // panel, even when it also counts as a menu word.
  if (t.is_menu_word() && !word_in(BACK_WORDS, t.text_lower)) {
    parts_.admin->leave(t.jid);
    bump_stat(d, "replies");
    return reply(t.mark_read, parts_.menus->menu_actions(d, t.jid, t.delay));
  }
  // Asked before handle, which may move the session past the PIN question; the note must describe
  // the message just received.
  const bool secret = parts_.admin->asks_pin(t.jid);
  std::optional<std::string> answer = parts_.admin->handle(d, t.jid, t.text);
  if (!answer) return std::nullopt;  // no longer an admin: a customer message
  ReplyResult r = reply(t.mark_read, {send_action(t.jid, *answer, 0)},
                        std::string(secret ? NOTE_ADMIN_PIN : "WhatsApp admin"));
  // Taking the follow-up also removes it from the session, so a confirmed send-to-all is handed on
  // once.
  std::optional<AfterTask> after = parts_.admin->take_after(t.jid);
  if (after && !after->action.empty()) r.after = std::move(after);
  return r;
}

BotBrain::Step BotBrain::step_complaint(Json& d, Turn& t) {
  const bool waits = trackers([&](Trackers& tr) {
    auto it = tr.complaint_wait.find(t.jid);
    if (it == tr.complaint_wait.end()) return false;
    // A wait exactly INPUT_TIMEOUT old still counts; anything older is removed here, when the
    // customer next writes.
    if (t.now_s() - it->second > INPUT_TIMEOUT) {
      tr.complaint_wait.erase(it);
      return false;
    }
    return true;
  });
  // These cases only pass the message on and leave the wait stored; step_back and main_menu_reply
  // are the ones that erase it.
  if (!waits || t.is_menu_word() || word_in(BACK_WORDS, t.text_lower) ||
      !complaints_enabled(static_cast<const Json&>(d)))
    return std::nullopt;
  ReplyResult r =
      save_complaint_and_confirm(d, t.jid, t.channel, t.text, t.audio, t.push_name, t.delay);
  bump_stat(d, "replies");
  r.mark_read = t.mark_read;
  return r;
}

BotBrain::Step BotBrain::step_voice_error(Json& d, Turn& t) {
  if (t.audio.empty() || !t.text.empty()) return std::nullopt;
  bump_stat(d, "replies");
  return reply(
      t.mark_read,
      {send_action(t.jid, setting_text(static_cast<const Json&>(d), "voice_error_msg"), t.delay)});
}

// Fills waiting, ctx and token, which the later steps read, so it has to run before them.
void BotBrain::step_input_expiry(Json& d, Turn& t) {
  const Json& cd = d;
  t.waiting = trackers([&](Trackers& tr) -> std::optional<WaitingInput> {
    auto it = tr.waiting_input.find(t.jid);
    if (it == tr.waiting_input.end()) return std::nullopt;
    if (t.now_s() - it->second.since > INPUT_TIMEOUT) {
      tr.waiting_input.erase(it);
      return std::nullopt;
    }
    // A copy, because step_waiting_rule moves the rule out of t.waiting while a sticky rule's
    // tracker entry must stay whole.
    return it->second;
  });
  // Kept outside the trackers() call above, since ctx may take that lock itself.
  t.ctx = parts_.menus->ctx(cd, t.jid);
  t.token = trim(t.text);
}

const std::vector<const Json*>& BotBrain::Turn::level(const Json& d) {
  // Worked out once per turn from ctx, so ctx must be set before the first call; a later change of
  // level is not picked up. The pointers lead into the document's rules and hold only while those
  // stay unchanged.
  if (!level_) level_ = level_faqs(d, ctx);
  return *level_;
}

}  // namespace qv
