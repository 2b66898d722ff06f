#pragma once
// Server mode's state, its information file and the first-run setup code.
#include <atomic>
#include <condition_variable>
#include <filesystem>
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

// Writes `text` so that only the owner can read it: the file is created 0600
// (an existing one is narrowed first), so the secret is never readable by others.
void write_private(const std::filesystem::path& path, const std::string& text);

// True while no staff user exists.
bool setup_needed();
// Installed by the staff user store; until then no staff user can exist.
void set_has_users_resolver(bool (*has_users)());

// A new six-digit code: stored, saved privately and printed.
std::string setup_new_code();

// server.json in .sys: pid, website ports, version, stop token. Never throws.
void write_server_info();

// The running server's website address from server.json ("http://127.0.0.1:" and
// its first port); empty when the file is missing, unreadable or names no port.
std::string local_base_address();

// 16 random bytes as 32 lower-case hexadecimal characters.
std::string new_stop_token();

}  // namespace qv
