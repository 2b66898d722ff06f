#pragma once
// Each account's meeting point between the writers of website chats and the
// browsers' long polls. It carries no chat content: a push wakes the waiters of the
// customer it names, who then read the account document themselves. Besides that it
// keeps the bot's typing mark per customer.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "accounts/account.hpp"
#include "base/json.hpp"
#include "net/http_server.hpp"

namespace qv {

inline constexpr double HUB_TYPING_SECONDS = 8;

class ChatHub : public AccountService {
 public:
  // "typing" sets the customer's mark to now + 8 s; a "message" from "bot" removes
  // it; anything else only wakes. Wakes the customer's parked polls and every
  // blocking waiter, after the hub's lock is released.
  void push(const std::string& jid, const Json& event = Json());
  bool is_typing(const std::string& jid) const;
  // Blocks until a push or `timeout` seconds.
  void wait(double timeout);
  // A parked poll of `jid` that the customer's next push wakes (once).
  void add_waiter(const std::string& jid, HttpWake wake);
  // How many typing marks are held (tests).
  std::size_t marks() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cond_;
  std::uint64_t pushes_ = 0;
  std::map<std::string, double, std::less<>> typing_;
  std::map<std::string, std::vector<HttpWake>, std::less<>> waiters_;
};

// The current account's hub.
ChatHub& HUB();
// Registers the hub as the account part `hub`.
void register_hub_part();

}  // namespace qv
