#pragma once
// A real account store in a temporary folder, bound to the test's thread, with
// the clock pinned and the log lines written since the test began at hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "store/database.hpp"
#include "support/accounts.hpp"
#include "support/test_support.hpp"

namespace qvtest {

// 16/12/2026 12:00:00 UTC.
inline const qv::SysTime kCampaignNow = qv::make_utc(2026, 12, 16, 12, 0, 0);

inline qv::Json member(const std::string& jid, const std::string& name,
                       const std::string& mobile = "") {
  return qv::Json{{"jid", jid}, {"name", name}, {"mobile_number", mobile}, {"wa_name", ""}};
}

class CampaignStore : public ::testing::Test {
 protected:
  TempDir tmp;
  qv::PinnedClock clock{kCampaignNow};
  std::unique_ptr<StoreAccount> acc;
  std::unique_ptr<qv::using_account> bind;
  std::int64_t log_mark = 0;

  void SetUp() override {
    qv::set_account_count_resolver([] { return 1; });  // log lines carry no account name
    acc = std::make_unique<StoreAccount>(tmp / "acc");
    bind = std::make_unique<qv::using_account>(acc.get());
    log_mark = qv::log_book().last_id();
  }
  void TearDown() override { bind.reset(); }

  qv::Database& db() { return acc->db(); }
  qv::Json doc() { return db().snapshot(); }
  void edit(const std::function<void(qv::Json&)>& fn) { db().tx(fn); }

  // Messages of one log kind since the test began (or since the last call with
  // `consume`).
  std::vector<std::string> logs(const std::string& kind, bool consume = false) {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after(kind, log_mark)) out.push_back(e.message);
    if (consume) log_mark = qv::log_book().last_id();
    return out;
  }
};

}  // namespace qvtest
