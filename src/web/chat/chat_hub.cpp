/*
 * Keeps one hub of typing marks and wake-up handles, all guarded by one mutex. A push updates the
 * marks, takes the customer's parked handles and raises the push count under the lock, then wakes
 * both kinds of waiter once it is released. Marks run out by time, so readers compare them with
 * the clock.
 */
#include "web/chat/chat_hub.hpp"

#include "base/clock.hpp"
#include "base/values.hpp"

namespace qv {

namespace {
double now_seconds() {
  return std::chrono::duration<double>(clock_now().time_since_epoch()).count();
}
}  // namespace

void ChatHub::push(const std::string& jid, const Json& event) {
  std::vector<HttpWake> wake;
  {
    std::lock_guard lk(mu_);
    const double now = now_seconds();
    // A null or empty event gives an empty type: it leaves the customer's mark as it is and still
    // wakes.
    const std::string type =
        event.is_object() && !event.empty() ? text_of(event.value("type", Json())) : "";
    if (type == "typing") {
      typing_[jid] = now + HUB_TYPING_SECONDS;
    } else if (type == "message") {
      const Json msg = event.value("message", Json::object());
      if (msg.is_object() && msg.value("from", Json()) == Json("bot")) typing_.erase(jid);
    }
    // Marks that have run out read as not typing; dropping them keeps the map small.
    std::erase_if(typing_, [&](const auto& e) { return e.second <= now; });
    if (auto it = waiters_.find(jid); it != waiters_.end()) {
      // The whole list is taken, so a poll that wants another wake must add a new handle.
      wake = std::move(it->second);
      waiters_.erase(it);
    }
    ++pushes_;
  }
  cond_.notify_all();
  for (const auto& w : wake) w.fire();
}

bool ChatHub::is_typing(const std::string& jid) const {
  std::lock_guard lk(mu_);
  auto it = typing_.find(jid);
  return it != typing_.end() && it->second > now_seconds();
}

void ChatHub::wait(double timeout) {
  if (timeout <= 0) return;
  std::unique_lock lk(mu_);
  // The wait ends on a changed count, not on the signal alone, so a spurious wake-up keeps
  // waiting. Pushes made before this line do not count.
  const auto seen = pushes_;
  cond_.wait_for(lk, std::chrono::duration<double>(timeout), [&] { return pushes_ != seen; });
}

void ChatHub::add_waiter(const std::string& jid, HttpWake wake) {
  std::lock_guard lk(mu_);
  auto& list = waiters_[jid];
  // Handles of polls that have ended already are of no use.
  std::erase_if(list, [](const HttpWake& w) { return w.fired(); });
  list.push_back(std::move(wake));
}

std::size_t ChatHub::marks() const {
  std::lock_guard lk(mu_);
  return typing_.size();
}

ChatHub& HUB() { return current_part<ChatHub>(AccountPart::hub); }

void register_hub_part() {
  register_account_part(AccountPart::hub, [](Account&) -> std::shared_ptr<AccountService> {
    return std::make_shared<ChatHub>();
  });
}

}  // namespace qv
