// The decision chain's frame: the three phases and the order of the steps.
//
// Phase 1 runs every check in one transaction of the account document and ends
// with a reply or a hand-over; the AI router (phase 2) and the live lookups
// (phase 3) wait on outside services, so they run between transactions, on
// snapshots, and write their counters in short transactions of their own.
#include <stdexcept>

#include "base/unicode.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/chain/chain.hpp"
#include "records/settings_lookup.hpp"
#include "text/matching.hpp"

namespace qv {

std::string setting_text(const Json& d, std::string_view key) { return text_of(setting(d, key)); }

std::vector<std::string> menu_keywords_of(const Json& d) {
  std::vector<std::string> words;
  const std::string raw = setting_text(d, "menu_keywords");
  std::size_t pos = 0;
  while (pos <= raw.size()) {
    std::size_t comma = raw.find(',', pos);
    if (comma == std::string::npos) comma = raw.size();
    std::string w = to_lower(trim(std::string_view(raw).substr(pos, comma - pos)));
    if (!w.empty()) words.push_back(std::move(w));
    pos = comma + 1;
  }
  return words;
}

std::vector<std::string> menu_words_of(const Json& d) {
  std::vector<std::string> words = menu_keywords_of(d);
  for (std::string_view w : EXIT_WORDS) words.emplace_back(w);
  return words;
}

bool BotBrain::Turn::is_menu_word() const {
  for (const std::string& w : menu_words)
    if (w == text_lower) return true;
  return false;
}

ReplyResult BotBrain::run_decision_chain(const std::string& jid, const std::string& text,
                                         const std::string& push_name, const std::string& channel,
                                         const std::string& audio, double voice_secs) {
  Turn t;
  t.jid = jid;
  t.text = text;
  t.push_name = push_name;
  t.channel = channel;
  t.audio = audio;
  t.voice_secs = voice_secs;

  if (channel != "web" && parts_.admin->asks_pin(jid))
    parts_.admin->prepare_pin(jid, text, [&] {
      return db_.read([&](const Json& d) {
        const Json* a = wa_admin_of(d, jid);
        return a ? *a : Json();
      });
    });
  else if (channel != "web")
    parts_.admin->prepare_reads(jid, text, db_);
  if (Step r = phase_checks(t)) return std::move(*r);
  if (t.ai_text) {
    if (Step r = phase_ai(t)) return std::move(*r);
  }
  if (!t.lookup_faq) throw std::logic_error("the chain ended without a reply");
  return phase_lookup(t);
}

BotBrain::Step BotBrain::phase_checks(Turn& t) {
  return run_tx([&](Json& d) -> Step {
    // Entry gates (blocked, empty, counters, bot switch, working values).
    if (Step r = step_entry(d, t)) return r;
    if (Step r = step_repeat(d, t)) return r;
    // Who may come in.
    if (Step r = step_admin_door(d, t)) return r;
    if (Step r = step_closed(d, t)) return r;
    if (Step r = step_verify(d, t)) return r;
    step_member_touch(d, t);
    step_shared_values(d, t);
    // Only the message right after an ambiguity reply may answer it.
    trackers([&](Trackers& tr) {
      if (auto it = tr.pick_wait.find(t.jid); it != tr.pick_wait.end()) {
        t.pick = std::move(it->second);
        tr.pick_wait.erase(it);
      }
    });
    // Conversations in progress.
    if (Step r = step_admin_session(d, t)) return r;
    if (Step r = step_complaint(d, t)) return r;
    if (Step r = step_voice_error(d, t)) return r;
    step_input_expiry(d, t);
    if (Step r = step_order_wait(d, t)) return r;
    if (Step r = step_cart_tokens(d, t)) return r;
    if (Step r = step_back(d, t)) return r;
    // Tokens, voice menus, values, menu words and the menu matcher.
    if (Step r = step_rule_token(d, t)) return r;
    if (!t.settled) {
      if (Step r = step_long_voice(d, t)) return r;
      step_direct_value(d, t);
      if (!t.lookup_faq) step_waiting_rule(d, t);
      if (!t.lookup_faq) {
        if (Step r = step_menu_word(d, t)) return r;
        if (Step r = step_understand(d, t)) return r;
      }
    }
    // Hand-over: the lookup or the AI router runs after this transaction.
    t.api_error_msg = setting_text(d, "api_error_msg");
    return std::nullopt;
  });
}

}  // namespace qv
