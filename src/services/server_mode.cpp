/*
 * Holds the process-wide server state, its stop event and the check for a first staff user.
 */
#include "services/server_mode.hpp"

#include <chrono>

namespace qv {

namespace {
bool (*g_has_users)() = nullptr;
}  // namespace

void StopEvent::set() {
  {
    std::lock_guard lock(mu_);
    set_ = true;
  }
  cv_.notify_all();
}

bool StopEvent::is_set() const {
  std::lock_guard lock(mu_);
  return set_;
}

bool StopEvent::wait_for_ms(int ms) {
  std::unique_lock lock(mu_);
  // The predicate makes an event set before the wait return at once and ignores spurious wake-ups.
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return set_; });
}

ServerState& SERVER() {
  static ServerState* s = new ServerState();  // never destroyed: threads may read it at exit
  return *s;
}

void set_has_users_resolver(bool (*has_users)()) { g_has_users = has_users; }

// Without a resolver the answer is true.
bool setup_needed() { return !(g_has_users && g_has_users()); }

}  // namespace qv
