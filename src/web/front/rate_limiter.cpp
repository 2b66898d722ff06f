/*
 * Limits attempts per key with a sliding window of hit times. The list owns the keys in order of
 * entry and the index finds them quickly, so both must change together under the one mutex.
 */
#include "web/front/rate_limiter.hpp"

#include <chrono>

namespace qv {

namespace {
constexpr std::size_t kMaxKeys = 5000;
constexpr std::size_t kDropKeys = 1000;

double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

// An empty function falls back to the wall clock, so now_ can be called without a check.
RateLimiter::RateLimiter(std::function<double()> now)
    : now_(now ? std::move(now) : std::function<double()>(wall_seconds)) {}

bool RateLimiter::allow(std::string_view key, long long limit, double window) {
  double now = now_();
  std::lock_guard lock(mu_);
  auto it = index_.find(key);
  if (it == index_.end()) {
    order_.emplace_back(std::string(key), std::deque<double>{});
    auto last = std::prev(order_.end());
    // The index key is a view of the string inside the list node, which stays in place while other
    // nodes come and go.
    it = index_.emplace(std::string_view(last->first), last).first;
  }
  auto& hits = it->second->second;
  std::erase_if(hits, [&](double t) { return !(now - t < window); });
  if (static_cast<long long>(hits.size()) >= limit) return false;
  hits.push_back(now);
  if (order_.size() > kMaxKeys) {
    for (std::size_t i = 0; i < kDropKeys; ++i) {
      // The index entry goes first, since its key points into the node removed next.
      index_.erase(std::string_view(order_.front().first));
      order_.pop_front();
    }
  }
  return true;
}

void RateLimiter::take_back(std::string_view key) {
  std::lock_guard lock(mu_);
  auto it = index_.find(key);
  if (it != index_.end() && !it->second->second.empty()) it->second->second.pop_back();
}

std::size_t RateLimiter::keys() const {
  std::lock_guard lock(mu_);
  return order_.size();
}

RateLimiter& RATE() {
  static auto* r = new RateLimiter();  // never destroyed: request threads use it at exit
  return *r;
}

}  // namespace qv
