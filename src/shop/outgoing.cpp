/*
 * Passes on the messages the system sends by itself, along two paths that notify_customer picks by
 * the ending of the customer's id. WhatsApp messages go into the queue and history inside the
 * document, so they belong to the caller's transaction. Website notices wait in a per-thread list
 * outside it, which has to be flushed after the transaction or rolled back to a mark when it
 * fails. The overflow set and the installed store are shared between threads, each behind its own
 * mutex.
 */
#include "shop/outgoing.hpp"

#include <openssl/rand.h>

#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "records/identity.hpp"
#include "store/members.hpp"

namespace qv {

int status_rank(std::string_view status) {
  for (const auto& s : STATUS_RANK)
    if (s.status == status) return s.rank;
  return 0;
}

namespace {

// The account the running code works for, or nullptr when none is loaded.
AccountCore* account_or_null() {
  if (AccountCore* acc = bound_account()) return acc;
  try {
    return &current_account();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Accounts whose queue is overflowing right now: one warning per spell.
std::mutex g_full_mu;
std::set<std::string>& g_full = *new std::set<std::string>;  // never destroyed: sends at exit

Json& list_at(Json& d, const char* key) {
  Json& l = d[key];
  if (!l.is_array()) l = Json::array();
  return l;
}

}  // namespace

void queue_append(Json& d, Json entry) {
  Json& q = list_at(d, "pending_outgoing_messages");
  q.push_back(std::move(entry));
  AccountCore* acc = account_or_null();
  std::string key = acc ? acc->id() : std::string();
  // The comparison comes first because the sizes are unsigned and a short queue would wrap to a
  // huge number. With 10001 entries, over is 1.
  std::size_t over = q.size() > OUTGOING_QUEUE_CAP ? q.size() - OUTGOING_QUEUE_CAP : 0;
  bool warn = false;
  {
    std::lock_guard lock(g_full_mu);
    // A queue at or below the cap ends the spell; the first drop of a spell warns.
    if (over == 0)
      g_full.erase(key);
    else
      warn = g_full.insert(key).second;
  }
  if (over == 0) return;
  q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(over));
  // Once trimmed, the queue sits at the cap, so the next append overflows again; the key is
  // already in g_full then and no second warning is logged.
  if (warn)
    add_log("engine",
            "Outgoing queue full (" + std::to_string(OUTGOING_QUEUE_CAP) +
                " messages waiting while WhatsApp is not connected): the oldest messages are "
                "dropped",
            "warn");
}

std::string queue_message(Json& d, std::string_view jid, std::string_view message) {
  // The queue entry and the history entry carry this same id, which links the two.
  std::string id = random_hex(6);
  const Json* member = member_of(static_cast<const Json&>(d), jid);
  std::string to =
      member ? text_or_empty(member->value("mobile_number", Json())) : std::string(jid);
  Json entry = Json::object();
  entry["id"] = id;
  entry["jid"] = jid;
  entry["message"] = message;
  entry["created"] = now_ms();
  queue_append(d, std::move(entry));

  Json hist = Json::object();
  hist["id"] = id;
  hist["to"] = to;
  hist["jid"] = jid;
  hist["message"] = message;
  hist["time"] = fmt_datetime();
  hist["status"] = "queued";
  hist["error"] = "";
  Json& h = list_at(d, "outgoing_history");
  h.insert(h.begin(), std::move(hist));
  return id;
}

namespace {

// Remembers the account the notice was made for, since another may be bound when it is flushed.
// The pointer is not owned.
struct WebNotice {
  AccountCore* account;
  std::string jid;
  std::string text;
};

// Per thread: each operation fills it inside its transaction and flushes it
// right after in the same thread, so operations running at the same time (for
// the same or other accounts) never see each other's notices.
thread_local std::vector<WebNotice> t_web_pending;

std::mutex g_store_mu;
WebNoticeStore g_store;

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

void notify_customer(Json& d, std::string_view jid, std::string_view text) {
  if (jid.empty() || text.empty()) return;
  const std::string pn = "@" + std::string(PN_SERVER), lid = "@" + std::string(LID_SERVER);
  if (ends_with(jid, pn) || ends_with(jid, lid)) {
    queue_message(d, jid, text);
    return;
  }
  t_web_pending.push_back({account_or_null(), std::string(jid), std::string(text)});
}

void flush_web_pending() {
  WebNoticeStore store;
  {
    // A copy is called below, so the mutex is not held while the store runs, and a store that
    // calls set_web_notice_store does not deadlock.
    std::lock_guard lock(g_store_mu);
    store = g_store;
  }
  while (!t_web_pending.empty()) {
    // Taken off the list before the attempt: a notice that fails is not tried again, and one added
    // while the store runs is still picked up by the loop.
    WebNotice n = std::move(t_web_pending.front());
    t_web_pending.erase(t_web_pending.begin());
    try {
      if (!store) throw std::runtime_error("the website chat is not available");
      using_account bind(n.account ? n.account : bound_account());
      store(n.jid, n.text);
    } catch (const std::exception& e) {
      add_log("web", std::string("Website order message not stored: ") + e.what(), "warn");
    } catch (...) {
      add_log("web", "Website order message not stored: unknown error", "warn");
    }
  }
}

std::size_t web_pending_mark() { return t_web_pending.size(); }

void web_pending_rollback(std::size_t mark) {
  // With a mark of 2 and 5 notices waiting, the last three go and the two from before the mark
  // stay. After a flush the list can be shorter than the mark, and nothing is erased.
  if (mark < t_web_pending.size())
    t_web_pending.erase(t_web_pending.begin() + static_cast<std::ptrdiff_t>(mark),
                        t_web_pending.end());
}

std::size_t web_pending_count() { return t_web_pending.size(); }

void set_web_notice_store(WebNoticeStore store) {
  std::lock_guard lock(g_store_mu);
  g_store = std::move(store);
}

}  // namespace qv
