#include "services/lifecycle.hpp"

#include <atomic>
#include <mutex>

#include "accounts/account_manager.hpp"
#include "core/log.hpp"

namespace qv {

namespace {
std::atomic<bool> g_shutdown_done{false};
std::mutex g_bridge_mu;
std::function<void()> g_bridge_stop;
}  // namespace

void start_all_campaigns() {
  for (const auto& acc : ACCOUNTS().all()) {
    using_account bind(acc.get());
    if (auto c = acc->part(AccountPart::campaigns)) c->start();
  }
}

void set_bridge_stopper(std::function<void()> stop) {
  std::lock_guard lock(g_bridge_mu);
  g_bridge_stop = std::move(stop);
}

bool shutdown_done() { return g_shutdown_done.load(); }

void shutdown() {
  if (g_shutdown_done.exchange(true)) return;
  add_log("app", "Shutting down...");
  for (const auto& acc : ACCOUNTS().all()) stop_account_services(*acc);
  std::function<void()> stop;
  {
    std::lock_guard lock(g_bridge_mu);
    stop = g_bridge_stop;
  }
  try {
    if (stop) stop();
  } catch (...) {
  }
}

}  // namespace qv
