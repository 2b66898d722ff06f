#pragma once
// The bot engine of one account: takes one customer message (WhatsApp or the
// website chat), decides what to do with it and returns the reply. It keeps the
// customers' conversation state in memory (trackers) and one lock per customer,
// so one customer's messages are handled one at a time while different
// customers run in parallel.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "accounts/account.hpp"
#include "base/json.hpp"
#include "bot/chain/neighbours.hpp"
#include "bot/chain/reply.hpp"
#include "bot/chain/trackers.hpp"
#include "store/database.hpp"
#include "store/members.hpp"

namespace qv {

// Where the time of the chain's transactions went on this thread (benchmarks).
struct ChainTiming {
  std::int64_t block_ns = 0;  // inside the transaction blocks: the handling
  std::int64_t tx_ns = 0;     // the whole transactions: handling, lock wait and save
  void reset() { *this = {}; }
};
ChainTiming& chain_timing();

class BotBrain : public AccountService {
 public:
  static constexpr double INPUT_TIMEOUT = 600;   // waiting_input, complaint_wait
  static constexpr double MENU_TIMEOUT = 1800;   // menu_ctx
  static constexpr double ORDER_TIMEOUT = 900;   // order_wait
  static constexpr double CART_TIMEOUT = 10800;  // cart
  static constexpr int POLL_MAX = 12;            // options in one WhatsApp poll

  explicit BotBrain(Database& db);
  BotBrain(Database& db, BotParts parts);

  Database& db() { return db_; }
  const BotParts& parts() const { return parts_; }
  // Replaces the neighbours; only before the brain handles messages.
  void set_parts(BotParts parts) { parts_ = std::move(parts); }

  // The one door for a customer message. Never throws.
  ReplyResult handle_incoming(const std::string& jid, const std::string& text,
                              const std::string& push_name = "",
                              const std::string& channel = "whatsapp",
                              const std::string& audio = "", double voice_secs = 0.0);
  // The same for loosely typed fields (a transport's JSON): null is empty, other
  // values their text; a voice length that is no number counts as 0.
  ReplyResult handle_incoming_value(const Json& jid, const Json& text, const Json& push_name,
                                    const Json& channel, const Json& audio, const Json& voice_secs);

  // Drops the customer's repeat memory, rule input wait and complaint wait.
  void forget_user(const std::string& jid);

  // The customer's own lock (the same object while anybody holds a copy).
  std::shared_ptr<std::mutex> customer_lock(const std::string& jid);

  // Runs fn(Trackers&) under the tracker lock. Do only map work inside.
  template <class F>
  decltype(auto) trackers(F&& fn) {
    std::lock_guard g(lock_);
    return std::forward<F>(fn)(t_);
  }

  // The repeat window in whole seconds for a message (0: never a repeat).
  std::int64_t repeat_window_seconds(const Json& d, const std::string& jid, const std::string& low,
                                     std::int64_t spam_delay);

  // Stores a complaint and builds its confirmation (without mark_read).
  ReplyResult save_complaint_and_confirm(Json& d, const std::string& jid,
                                         const std::string& channel, const std::string& text,
                                         const std::string& audio, const std::string& push_name,
                                         std::int64_t delay);

  // (rule, value) when the text is "N<sep>value" and the N-th rule asks for a value.
  static std::optional<std::pair<const Json*, std::string>> match_direct_value(
      const std::vector<const Json*>& faqs, std::string_view text);

  // Whether d holds a member record of `jid` (member_of's answer, found through
  // the index of the senders' records rather than a walk of every member).
  bool is_member(const Json& d, const std::string& jid);

  std::vector<CartItem> cart_items(const std::string& jid);
  std::int64_t cart_count(const std::string& jid);  // pieces in the cart

  // The decision chain; called only by handle_incoming under the customer's lock.
  ReplyResult run_decision_chain(const std::string& jid, const std::string& text,
                                 const std::string& push_name,
                                 const std::string& channel = "whatsapp",
                                 const std::string& audio = "", double voice_secs = 0.0);

  // Entry counts of the trackers and locks (tests and diagnostics).
  struct Sizes {
    std::size_t spam = 0, spam_texts = 0, waiting = 0, complaint = 0, menu = 0, order = 0, cart = 0,
                locks = 0;
  };
  Sizes sizes();

 private:
  struct Turn;  // the values one message carries from step to step (bot/chain/chain.hpp)
  using Step = std::optional<ReplyResult>;

  // Runs one transaction; a failure leaves the document and the queued website
  // notices as they were before it.
  template <class F>
  auto run_tx(F&& fn);

  // Phases.
  Step phase_checks(Turn& t);
  Step phase_ai(Turn& t);
  ReplyResult phase_lookup(Turn& t);

  // Entry gates and repeat filter.
  Step step_entry(Json& d, Turn& t);
  Step step_repeat(Json& d, Turn& t);
  // Admin door, closures, hours, verification gate, member touch, shared values.
  Step step_admin_door(Json& d, Turn& t);
  Step step_closed(Json& d, Turn& t);
  Step step_verify(Json& d, Turn& t);
  void step_member_touch(Json& d, Turn& t);
  void step_shared_values(Json& d, Turn& t);
  // Admin session, complaint capture, voice error, input expiry.
  Step step_admin_session(Json& d, Turn& t);
  Step step_complaint(Json& d, Turn& t);
  Step step_voice_error(Json& d, Turn& t);
  void step_input_expiry(Json& d, Turn& t);
  // Order wait, cart tokens, back navigation.
  Step step_order_wait(Json& d, Turn& t);
  Step step_cart_tokens(Json& d, Turn& t);
  Step step_back(Json& d, Turn& t);
  // Rule tokens, voice menus, direct values, waiting rule, menu words.
  Step step_rule_token(Json& d, Turn& t);
  Step step_long_voice(Json& d, Turn& t);
  void step_direct_value(Json& d, Turn& t);
  void step_waiting_rule(Json& d, Turn& t);
  Step step_menu_word(Json& d, Turn& t);
  // The main menu, any input or complaint wait ended (a menu word, a request for the menu).
  Step main_menu_reply(Json& d, Turn& t);
  // Acting on the understanding.
  Step step_understand(Json& d, Turn& t);

  // Tracker memory that nobody will read within its time limit, dropped now and
  // then as the maps are read so they do not grow without bound: a sweep starts
  // every PRUNE_EVERY reads and goes on a few buckets of every map per read.
  void prune_locked(double now_s, std::int64_t spam_horizon_ms);

  Database& db_;
  BotParts parts_;
  std::mutex lock_;  // guards t_, user_locks_ and the sweep; never re-entered
  Trackers t_;
  std::unordered_map<std::string, std::shared_ptr<std::mutex>> user_locks_;
  std::size_t reads_since_prune_ = 0;
  bool sweeping_ = false;
  // The bucket of each map the sweep looks at next.
  struct SweepAt {
    std::size_t spam = 0, waiting = 0, complaint = 0, pick = 0, menu = 0, order = 0, cart = 0,
                locks = 0;
  };
  SweepAt sweep_at_;
};

// The current account's bot engine (throws when the account has none).
BotBrain& BRAIN();

// Installs how each account builds its BotBrain, and the menu services that the
// menus ask of the bot layer (cart count, admin check, switches). Call once at
// start, before the accounts are loaded.
void register_bot_part();

}  // namespace qv
