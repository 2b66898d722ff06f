// Stopping everything at the end: order, errors and running once.
#include "services/lifecycle.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/paths.hpp"
#include "support/test_support.hpp"

namespace {

// Checks that shutdown stops the services of both accounts in a fixed order, goes on when one of
// them throws, and does its work once. Each account part is built as a recorder that appends its
// account id and name to one global list. The bridge stopper appends to the same list, so the list
// shows the whole order across accounts.
std::mutex g_mu;
std::vector<std::string> g_stops;

void record(const std::string& what) {
  std::lock_guard lock(g_mu);
  g_stops.push_back(what);
}

// Records its stop under the account's id; the tunnel's stop fails.
struct Recorder : qv::AccountService {
  Recorder(std::string id, std::string what) : id_(std::move(id)), what_(std::move(what)) {}
  void stop() override {
    // Noted before the throw, so the failed stop is still in the list and the entries after it
    // show that shutdown went on.
    record(id_ + " " + what_);
    if (what_ == "tunnel") throw std::runtime_error("tunnel would not close");
  }
  std::string id_, what_;
};

}  // namespace

TEST(Shutdown, StopsEveryAccountsServicesInOrderThenTheBridgeOnce) {
  qvtest::TempDir tmp;
  qv::init_program_paths(tmp.path() / "quelvane");
  qv::init_app_cfg(qv::paths().APP_CFG_FILE);
  // Registered from engine to campaigns; the stops expected below run the other way, campaigns
  // first and engine last.
  for (auto [part, what] : {std::pair{qv::AccountPart::engine, "engine"},
                            std::pair{qv::AccountPart::website, "website"},
                            std::pair{qv::AccountPart::tunnel, "tunnel"},
                            std::pair{qv::AccountPart::campaigns, "campaigns"}})
    qv::register_account_part(part, [what = std::string(what)](qv::Account& acc) {
      return std::make_shared<Recorder>(acc.id(), what);
    });
  qv::init_accounts();
  qv::ACCOUNTS().load();
  // The added account becomes a2 beside the loaded a1, so the order is checked across two
  // accounts.
  ASSERT_TRUE(qv::ACCOUNTS().add("two").ok);
  qv::set_bridge_stopper([] { record("bridge"); });

  EXPECT_FALSE(qv::shutdown_done());
  qv::shutdown();
  qv::shutdown();  // a second call (signal and normal end) does nothing
  EXPECT_TRUE(qv::shutdown_done());
  EXPECT_EQ(g_stops, (std::vector<std::string>{"a1 campaigns", "a1 tunnel", "a1 website",
                                               "a1 engine", "a2 campaigns", "a2 tunnel",
                                               "a2 website", "a2 engine", "bridge"}));
}
