#pragma once
// What the handling chain asks of its neighbours: the menus and rule answers,
// the cart and order steps, the WhatsApp admin chat, the AI router, the live
// lookups and the send-to-all campaign. Each is a small interface; the brain
// gets one set of them (BotParts) when it is built. The chain calls only these
// interfaces, so the chain's own tests can run on small test doubles while the
// program gets the real neighbours from the parts factory (bot/chain/parts.cpp).
//
// Lock order for every implementation: the customer's lock (held by the
// intake), then the account document's transaction, then the brain's tracker
// lock. Methods that receive `d` run inside the chain's transaction (or on a
// snapshot, where said); they may take the tracker lock themselves but must not
// be called while it is held, and must not take a customer's lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/svc_result.hpp"
#include "bot/chain/reply.hpp"
#include "bot/chain/trackers.hpp"
#include "rules/http_rules.hpp"
#include "text/offline_assistant.hpp"

namespace qv {

class BotBrain;
class Database;

// What opening a rule produced: the reply itself ("done"), or the rule to answer
// by a live lookup after the transaction ("lookup", with a private copy).
struct OpenResult {
  std::string kind;  // "done" or "lookup"
  Actions actions;   // "done"
  Json faq;          // "lookup"
};

// Menus, rule answers, the navigation footer and the verification of new members.
class MenuSteps {
 public:
  virtual ~MenuSteps() = default;
  // The customer's current menu level: a rule id, or "" for the main menu.
  virtual std::string ctx(const Json& d, const std::string& jid) = 0;
  // Sets the level (an empty pid removes it: back to the main menu).
  virtual void set_ctx(const std::string& jid, const std::string& pid,
                       const std::string& shown = "menu") = 0;
  // The main menu (resets the level to the top).
  virtual Actions menu_actions(Json& d, const std::string& jid, std::int64_t delay) = 0;
  // The sub-menu of `pid` when that rule has child rules, else the main menu.
  virtual Actions level_menu_actions(Json& d, const std::string& jid, const std::string& pid,
                                     std::int64_t delay) = 0;
  // One option line per entry (a rule, or the text "complaint"), numbered as on
  // the menu of `level` shown to `jid`; "" for no entries.
  virtual std::string options_list(const Json& d, const std::vector<Json>& entries,
                                   const std::string& level, const std::string& jid) = 0;
  // What choosing rule `f` shows; sets the menu level and may start a wait.
  virtual OpenResult open_rule(Json& d, const std::string& jid, const Json& f, std::int64_t delay,
                               const std::string& channel) = 0;
  // The actions that deliver `answer` for the rule (with its picture when usable).
  virtual Actions answer_actions(const std::string& jid, const Json& faq, const std::string& answer,
                                 std::int64_t delay) = 0;
  // The one-time-code verification of a sender who is no member.
  virtual ReplyResult otp_flow(Json& d, const std::string& jid, const std::string& text,
                               const std::string& push_name, std::int64_t delay) = 0;
  // The navigation footer for a reply that has actions. `d` is read under the
  // store's lock, outside any transaction.
  virtual ReplyResult with_nav(const Json& d, const std::string& jid, ReplyResult result) = 0;
};

// The cart and the order questions.
class CartSteps {
 public:
  virtual ~CartSteps() = default;
  // Answers the pending order question; nullopt when it does not take the message.
  virtual std::optional<Actions> order_step(Json& d, const std::string& jid, const OrderWait& ow,
                                            const std::string& text, std::int64_t delay) = 0;
  // After order_step took no answer from the message: the yes/no question of
  // `ow` asked once more, or nullopt to go on. `understood` tells whether the
  // chain's later steps make something of the message; asked only when needed.
  virtual std::optional<Actions> order_reask(Json&, const std::string&, const OrderWait&,
                                             const std::string&, std::int64_t,
                                             const std::function<bool()>&) {
    return std::nullopt;
  }
  // Puts `qty` pieces of the rule into the cart; returns the cart's items after.
  virtual std::vector<CartItem> cart_add(Json& d, const std::string& jid, const Json& faq,
                                         const std::string& channel, std::int64_t qty) = 0;
  // The cart's items (an expired cart is dropped first).
  virtual std::vector<CartItem> cart_items(const std::string& jid) = 0;
  // The reply to one control token (#o, #k, #x, #d, #d:N, #a); the main menu for
  // any other, or one whose feature is off.
  virtual Actions extra_token(Json& d, const std::string& jid, const std::string& token,
                              std::int64_t delay, const std::string& channel) = 0;
  // The rule's answer actions with the order offer added when it applies. Reads
  // `d` only.
  virtual Actions order_offer(const Json& d, const std::string& jid, const Json& faq,
                              Actions actions, const std::string& channel) = 0;
};

// The WhatsApp admin panel inside the chat. Its sessions are shared by every
// customer thread of the account, so an implementation guards them with a lock
// of its own (never the brain's tracker lock).
class AdminChat {
 public:
  virtual ~AdminChat() = default;
  // The chat id has a session whose last message is recent.
  virtual bool active(const std::string& jid) = 0;
  // Starts (or restarts) the session of an admin and returns its first screen;
  // nullopt when the chat id is no WhatsApp admin of the account.
  virtual std::optional<std::string> open(Json& d, const std::string& jid) = 0;
  // The panel's reply; nullopt (after ending the session) when the sender is no
  // longer an admin or has no session.
  virtual std::optional<std::string> handle(Json& d, const std::string& jid,
                                            const std::string& text) = 0;
  // Removes and returns the session's follow-up ("send_all", text), if any.
  virtual std::optional<AfterTask> take_after(const std::string& jid) = 0;
  virtual void leave(const std::string& jid) = 0;
  // The session waits for a PIN: the message's text must reach no log.
  virtual bool asks_pin(const std::string&) { return false; }
  // Runs before the message's transaction while the session waits for a PIN:
  // the slow PIN derivation happens here, on a copy of the admin's record that
  // `read_record` gives, so it never holds other customers' messages.
  virtual void prepare_pin(const std::string&, const std::string&, const std::function<Json()>&) {}
  // Runs before the message's transaction of a chat id with a session: what the
  // screen will read of a long list is taken from the store's saved text here,
  // outside its lock, so a look at thousands of members never holds other
  // customers' messages.
  virtual void prepare_reads(const std::string&, const std::string&, const Database&) {}
};

// Routes a message the built-in matching could not place.
class AiRouter {
 public:
  virtual ~AiRouter() = default;
  virtual bool enabled(const Json& d) = 0;
  // Runs outside every transaction; reports no failure of its own. `view` is a
  // copy of the document's settings and other top-level values, its rules
  // (`faqs`) and the sender's member record alone in registered_users.
  virtual AiDecision decide(const Json& view, const std::string& text) = 0;
};

// Live answers of rules, run outside every transaction. `view` is a copy of the
// document's settings and other top-level values and the sender's member record
// alone in registered_users (a full snapshot of a large account would hold the
// store's lock for milliseconds). None of them raises for a failed lookup: the
// failure text is in the reply.
class LiveLookups {
 public:
  virtual ~LiveLookups() = default;
  virtual RuleLookup mysql(const Json& view, const Json& faq,
                           const std::optional<std::string>& value) = 0;
  virtual RuleLookup http(const Json& view, const Json& faq,
                          const std::optional<std::string>& value) = 0;
  // A rule of source "api": the reply text only.
  virtual std::string api_reply(const Json& faq, const std::optional<std::string>& query,
                                const std::string& api_error_msg) = 0;
};

// Starts a send-to-all campaign with a WhatsApp admin's confirmed text.
using SendAllFn = std::function<SvcResult(const std::string& text)>;
// The campaign service installs the real start at start-up (it sits above the
// bot); until then a send-to-all is refused.
void set_send_all_starter(SendAllFn fn);

struct BotParts {
  std::shared_ptr<MenuSteps> menus;
  std::shared_ptr<CartSteps> cart;
  std::shared_ptr<AdminChat> admin;
  std::shared_ptr<AiRouter> ai;
  std::shared_ptr<LiveLookups> lookups;
  SendAllFn send_all;
};

// The parts every new brain gets (bot/chain/parts.cpp): the real neighbours.
BotParts default_bot_parts(BotBrain& brain);

}  // namespace qv
