#pragma once
// Counts recent attempts per key and tells whether one more may proceed. One
// limiter (RATE) serves every account's website; counts live in memory only.
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv {

class RateLimiter {
 public:
  // `now`: the wall clock in epoch seconds with a fraction (tests pin it).
  explicit RateLimiter(std::function<double()> now = {});

  // Forgets the key's hits older than `window` seconds; with `limit` hits left in the
  // window answers false and records nothing; else records this hit and answers true.
  // Past 5000 keys the 1000 entered first are dropped.
  bool allow(std::string_view key, long long limit, double window);
  // Forgets the key's newest hit: a request that was allowed turned out not to count.
  void take_back(std::string_view key);
  std::size_t keys() const;

 private:
  std::function<double()> now_;
  mutable std::mutex mu_;
  // Keys in the order they were first entered, with their hit times.
  std::list<std::pair<std::string, std::deque<double>>> order_;
  std::unordered_map<std::string_view, decltype(order_)::iterator> index_;
};

RateLimiter& RATE();

}  // namespace qv
