#pragma once
// Whether this process runs as the headless server, and whether its first staff
// user still has to be made. Kept in the core because the website and the start
// with the computer read them as well as the server itself.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace qv {

// A thread-safe one-shot event.
class StopEvent {
 public:
  void set();
  bool is_set() const;
  // True when set within the wait.
  bool wait_for_ms(int ms);

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool set_ = false;
};

struct ServerState {
  std::atomic<bool> on{false};
  std::mutex code_mu;  // guards code and fails
  std::string code;
  int fails = 0;
  std::string stop_token;
  StopEvent stop_event;
};

ServerState& SERVER();

// True while no staff user exists.
bool setup_needed();
// Installed by the staff user store; until then no staff user can exist.
void set_has_users_resolver(bool (*has_users)());

}  // namespace qv
