#pragma once
// Messages the system sends by itself: the outgoing queue that the WhatsApp
// engine polls (pending_outgoing_messages, oldest first), the outbox history
// (outgoing_history, newest first) and the customer notices of order and
// complaint changes, which go over WhatsApp or into the customer's website chat.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/random.hpp"

namespace qv {

// Delivery statuses and their ranks; a status not listed ranks 0.
struct StatusRank {
  std::string_view status;
  int rank;
};
inline constexpr std::array<StatusRank, 6> STATUS_RANK{{
    {"failed", -1},
    {"queued", 0},
    {"sending", 1},
    {"sent", 2},
    {"delivered", 3},
    {"seen", 4},
}};
int status_rank(std::string_view status);

// While the engine is offline nothing takes messages out of the queue; past this
// many the oldest are dropped (with one warning line per spell of overflow).
inline constexpr std::size_t OUTGOING_QUEUE_CAP = 10000;

// Appends one entry to d["pending_outgoing_messages"], dropping the oldest past
// OUTGOING_QUEUE_CAP. Every writer of the queue (notices, staff messages,
// campaigns, website login codes) goes through it.
void queue_append(Json& d, Json entry);

// Queues `message` for the WhatsApp id `jid` with a history entry; returns the
// new 12-character id. Inside the caller's transaction.
std::string queue_message(Json& d, std::string_view jid, std::string_view message);

// Tells a customer `text`: a phone-number or linked id gets a queued WhatsApp
// message, any other id a website chat notice that waits for flush_web_pending.
// Empty id or text: nothing. Inside the caller's transaction.
void notify_customer(Json& d, std::string_view jid, std::string_view text);

// Stores the waiting website notices of this thread, each into the chat of the
// account it was made for. Call after the transaction has ended. A notice that
// cannot be stored is logged ("web", "warn") and dropped; the others still go.
void flush_web_pending();

// The waiting website notices of this thread: a mark to roll back to when the
// transaction that made them fails (its change was never saved).
std::size_t web_pending_mark();
void web_pending_rollback(std::size_t mark);
std::size_t web_pending_count();

// For a service: notices made after construction are flushed by flush(), or
// dropped when the scope ends without it (the transaction failed).
class WebPendingGuard {
 public:
  WebPendingGuard() : mark_(web_pending_mark()) {}
  ~WebPendingGuard() {
    if (!flushed_) web_pending_rollback(mark_);
  }
  WebPendingGuard(const WebPendingGuard&) = delete;
  WebPendingGuard& operator=(const WebPendingGuard&) = delete;
  void flush() {
    flushed_ = true;
    flush_web_pending();
  }

 private:
  std::size_t mark_;
  bool flushed_ = false;
};

// How a website notice is stored: web_store_message(jid, "bot", text) of the
// website chat, installed by the web layer. It runs with the notice's account
// bound and may throw. Until one is installed, notices fail (and are logged).
using WebNoticeStore = std::function<void(const std::string& jid, const std::string& text)>;
void set_web_notice_store(WebNoticeStore store);

}  // namespace qv
