#pragma once
// Inside the decision chain: the values one message carries from step to step,
// and the small helpers the steps share. Only the bot/handle_*.cpp files use it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "records/settings_lookup.hpp"
#include "shop/outgoing.hpp"
#include "text/understand.hpp"

namespace qv {

struct BotBrain::Turn {
  // The message as the intake handed it over.
  std::string jid, text, push_name, channel, audio;
  double voice_secs = 0.0;

  // Working values (entry gates).
  bool mark_read = false;
  std::string text_lower;
  std::int64_t delay = 0;       // typing seconds of every action; 0 on the website
  std::int64_t spam_delay = 0;  // repeat window setting, seconds
  std::int64_t now = 0;         // epoch ms, read once per message
  double now_s() const { return static_cast<double>(now) / 1000.0; }
  bool web() const { return channel == "web"; }

  // Admin door, member, shared values.
  bool admin_door = false;
  bool admin_active = false;
  bool registered = false;
  std::ptrdiff_t member_pos = -1;  // the sender's record in registered_users
  std::vector<std::string> menu_words;
  bool is_menu_word() const;

  // After the input expiry.
  std::optional<WaitingInput> waiting;
  // The options of the ambiguity reply before, taken whatever this message is.
  std::optional<PickWait> pick;
  std::string ctx;
  std::string token;
  // The rules of `ctx`, pointing into the live document: worked out on first use,
  // once per message (a walk of every rule that many messages never need).
  const std::vector<const Json*>& level(const Json& d);

  // Hand-over to the phases outside the first transaction.
  std::optional<std::string> ai_text;
  std::optional<Json> lookup_faq;
  std::optional<std::string> lookup_query;
  std::string api_error_msg;
  bool settled = false;  // a rule token handed a lookup on

 private:
  std::optional<std::vector<const Json*>> level_;
};

// A reply of the chain: the flag, the actions and an optional note.
inline ReplyResult reply(bool mark_read, Actions actions,
                         std::optional<std::string> note = std::nullopt) {
  ReplyResult r;
  r.mark_read = mark_read;
  r.actions = std::move(actions);
  r.note = std::move(note);
  return r;
}

// A setting's text (a blank bot text already falls back to the language default).
std::string setting_text(const Json& d, std::string_view key);
// The menu words: `menu_keywords` split at commas, trimmed, lower-cased, empty
// pieces dropped; then EXIT_WORDS.
std::vector<std::string> menu_words_of(const Json& d);
// The `menu_keywords` words alone.
std::vector<std::string> menu_keywords_of(const Json& d);
// What the customer's menu at `ctx` shows, for the menu matcher: the entries'
// tokens in menu_items order and the switches.
MenuView menu_view(const Json& d, const std::string& ctx, const std::vector<const Json*>& level,
                   const std::string& jid, std::int64_t cart_pieces);

// The menu matcher's reading of a message at the customer's current level
// (`cart_pieces`: what the customer's cart holds, for its menu entry).
Understanding understand_for(const Json& d, const std::string& text,
                             const std::vector<const Json*>& level, const std::string& ctx,
                             const std::string& jid, std::int64_t cart_pieces);

// A copy of the parts of the document that the work outside the transactions
// reads: the settings and other top-level values, the sender's member record
// alone in registered_users, and (when asked) the rules. Much cheaper than a
// snapshot of an account with many members, and taken under the store's lock.
Json lookup_view(const Database& db, const std::string& jid, bool with_rules);

// A deep copy of a rule for a hand-over or a wait.
inline Json rule_copy(const Json& f) { return Json(f); }

// Adds the time of its scope to a counter.
class ScopeTimer {
 public:
  explicit ScopeTimer(std::int64_t& sink) : sink_(sink), t0_(std::chrono::steady_clock::now()) {}
  ~ScopeTimer() {
    sink_ +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0_)
            .count();
  }
  ScopeTimer(const ScopeTimer&) = delete;
  ScopeTimer& operator=(const ScopeTimer&) = delete;

 private:
  std::int64_t& sink_;
  std::chrono::steady_clock::time_point t0_;
};

template <class F>
auto BotBrain::run_tx(F&& fn) {
  ChainTiming& timing = chain_timing();
  ScopeTimer whole(timing.tx_ns);
  // Website notices queued by a transaction that fails were never saved: drop them.
  const std::size_t mark = web_pending_mark();
  try {
    return db_.tx([&](Json& d) {
      ScopeTimer block(timing.block_ns);
      return fn(d);
    });
  } catch (...) {
    web_pending_rollback(mark);
    throw;
  }
}

}  // namespace qv
