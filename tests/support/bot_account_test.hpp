#pragma once
// A test on the program's real account a1 in a temporary data folder, bound to
// the test's thread, with its BotBrain, the clock pinned at start_time() and the
// business zone and the machine zone at UTC.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/values.hpp"
#include "support/accounts.hpp"
#include "support/runtime_fixtures.hpp"
#include "support/test_support.hpp"

namespace qvtest {

class BotAccountTest : public ::testing::Test {
 protected:
  static qv::SysTime start_time() { return qv::make_utc(2025, 3, 3, 10, 0, 0); }

  void SetUp() override {
    acc = open_bot_account(tmp.path());
    bind = std::make_unique<qv::using_account>(acc);
    brain = &qv::BRAIN();
  }
  void TearDown() override { bind.reset(); }

  // Changes the account document in one transaction.
  void edit(const std::function<void(qv::Json&)>& fn) {
    acc->db().tx([&](qv::Json& d) { fn(d); });
  }
  qv::Json doc() { return acc->db().snapshot(); }

  // Texts of the reply's send and image actions, joined by " | ".
  static std::string texts(const qv::ReplyResult& r) {
    std::string out;
    for (const qv::Json& a : r.actions) {
      if (!out.empty()) out += " | ";
      out += qv::text_of(a.value("text", a.value("caption", qv::Json())));
    }
    return out;
  }

  TempDir tmp;
  ScopedTz tz{"UTC0"};
  ScopedZone zone{"+00:00"};
  qv::PinnedClock clock{start_time()};
  qv::Account* acc = nullptr;
  std::unique_ptr<qv::using_account> bind;
  qv::BotBrain* brain = nullptr;
};

}  // namespace qvtest
