/*
 * Starts and stops the services of the accounts by walking the account manager's list. Both start
 * functions bind an account as the current one before touching its parts, while shutdown stops the
 * account services, then the bridge, then folds each store.
 */
#include "services/lifecycle.hpp"

#include <atomic>
#include <mutex>

#include "accounts/account_manager.hpp"
#include "base/log.hpp"
#include "base/values.hpp"
#include "engine/engine_manager.hpp"
#include "records/settings_lookup.hpp"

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
  // exchange sets the flag and returns its old value in one step, so of two threads arriving
  // together one goes on. shutdown_done() therefore turns true when the work begins, not when it
  // ends.
  if (g_shutdown_done.exchange(true)) return;
  add_log("app", "Shutting down...");
  for (const auto& acc : ACCOUNTS().all()) stop_account_services(*acc);
  // Copied under the lock and called without it, so a slow stopper does not block
  // set_bridge_stopper.
  std::function<void()> stop;
  {
    std::lock_guard lock(g_bridge_mu);
    stop = g_bridge_stop;
  }
  try {
    if (stop) stop();
  } catch (...) {
  }
  // Each document is left whole on disk, its journal folded in.
  for (const auto& acc : ACCOUNTS().all()) {
    // One try per account: a failed fold is logged and the next store is still folded.
    try {
      acc->db().fold();
    } catch (const std::exception& e) {
      add_log("db", std::string("Saving bot_data.json whole at shutdown failed: ") + e.what(),
              "error");
    }
  }
}

void auto_start_engine() {
  for (const auto& acc : ACCOUNTS().all()) {
    using_account bind(acc.get());
    try {
      const bool on =
          acc->db().read([](const Json& d) { return truthy(setting(d, "auto_start_bot")); });
      if (!on) continue;
      EngineManager& engine = ENGINE();
      if (!engine.has_session() || !engine.deps_ok() || !engine.node_path()) continue;
      add_log("app", "Saved session found, auto-starting bot...");
      auto r = engine.start_engine();
      if (!r.ok()) add_log("app", "Auto-start skipped: " + r.message, "warn");
    } catch (const std::exception& e) {
      add_log("app", std::string("Auto-start error: ") + e.what(), "error");
    }
  }
}

}  // namespace qv
