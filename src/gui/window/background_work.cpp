// The main window's background work: a job runs in its own thread, bound to the
// account shown when it started, and its result waits in the UI queue until the
// GUI thread's 120 ms timer runs it (dropped once the window is disposed).
#include <exception>
#include <thread>

#include "accounts/account_manager.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "gui/window/main_window.hpp"

namespace qv {

void MainWindow::background(std::function<Json()> fn, std::function<void(const Json&)> done) {
  // The work stays with the account shown now, whatever is selected later.
  std::shared_ptr<Account> acc;
  try {
    acc = ACCOUNTS().get(current_account().id());
  } catch (const std::exception&) {
  }
  std::thread([q = ui_queue_, acc, fn = std::move(fn), done = std::move(done)]() mutable {
    Json result;
    try {
      using_account bind(acc.get());
      result = fn();
    } catch (const std::exception& e) {
      add_log("app", std::string("Background error: ") + e.what(), "error");
      result = Json{{"status", "error"}, {"message", e.what()}};
    } catch (...) {
      add_log("app", "Background error: unknown error", "error");
      result = Json{{"status", "error"}, {"message", "unknown error"}};
    }
    if (!done) return;
    std::lock_guard lock(q->mu);
    if (!q->closed) q->items.emplace_back(std::move(done), std::move(result));
  }).detach();
}

void MainWindow::drain_ui_queue() {
  std::vector<std::pair<std::function<void(const Json&)>, Json>> batch;
  auto q = ui_queue_;  // the window may be disposed by a callback
  {
    std::lock_guard lock(q->mu);
    batch.swap(q->items);
  }
  for (auto& [cb, res] : batch) {
    {
      std::lock_guard lock(q->mu);
      if (q->closed) return;
    }
    try {
      cb(res);
    } catch (const std::exception& e) {
      add_log("app", std::string("UI callback error: ") + e.what(), "error");
    } catch (...) {
      add_log("app", "UI callback error: unknown error", "error");
    }
  }
}

}  // namespace qv
