#pragma once
// Small stand-ins for the runtime tests: accounts without a store, a machine
// time zone set for one test, and a business zone setting.
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/clock.hpp"
#include "base/context.hpp"

namespace qvtest {

class FakeAccount : public qv::AccountCore {
 public:
  FakeAccount(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
  const std::string& id() const override { return id_; }
  std::string name() const override { return name_; }
  qv::Database& db() override { throw std::logic_error("no document store in this test"); }
  std::filesystem::path folder() const override {
    throw std::logic_error("no document store in this test");
  }

 private:
  std::string id_, name_;
};

// The account manager as the context sees it: a selected account and a count.
class FakeAccounts {
 public:
  FakeAccounts(qv::AccountCore* selected, int count) : selected_(selected), count_(count) {
    qv::set_selected_account_resolver([this] { return selected_.load(); });
    qv::set_account_count_resolver([this] { return count_.load(); });
  }
  ~FakeAccounts() {
    qv::set_selected_account_resolver({});
    qv::set_account_count_resolver({});
  }
  void select(qv::AccountCore* acc) { selected_ = acc; }
  void set_count(int n) { count_ = n; }

 private:
  std::atomic<qv::AccountCore*> selected_;
  std::atomic<int> count_;
};

// The machine's zone (POSIX TZ text, e.g. "UTC0" or "<-0330>3:30") for one test.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTz() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// The app-wide time_zone setting for one test.
class ScopedZone {
 public:
  explicit ScopedZone(std::string value) {
    qv::set_business_zone_resolver([value] { return value; });
  }
  ~ScopedZone() { qv::set_business_zone_resolver({}); }
};

}  // namespace qvtest
