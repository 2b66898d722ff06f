#pragma once
// A real account store in a temporary folder, bound to the test's thread, and
// helpers to read the log lines a test caused.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "store/database.hpp"
#include "support/test_support.hpp"

namespace qvtest {

class TestAccount : public qv::AccountCore {
 public:
  TestAccount(const fs::path& dir, std::string id)
      : id_(std::move(id)), db_((fs::create_directories(dir / id_), dir / id_ / "bot_data.json")) {}
  const std::string& id() const override { return id_; }
  std::string name() const override { return id_; }
  qv::Database& db() override { return db_; }
  fs::path folder() const override { return db_.path().parent_path(); }
  fs::path media() const { return db_.path().parent_path() / "media"; }

 private:
  std::string id_;
  qv::Database db_;
};

// The machine's own zone for the life of the object (a POSIX TZ text).
class MachineZone {
 public:
  explicit MachineZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~MachineZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Log lines of one kind added after construction.
class LogWatch {
 public:
  explicit LogWatch(std::string kind = "error")
      : kind_(std::move(kind)), from_(qv::log_book().last_id()) {}
  std::vector<qv::LiveLogEntry> entries() const {
    return qv::log_book().entries_after(kind_, from_);
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.message);
    return out;
  }

 private:
  std::string kind_;
  std::int64_t from_;
};

// One account bound to the test's thread, the business zone "+05:00" and the
// clock pinned at Monday 2 March 2026 10:00 UTC.
class ShopFixture {
 public:
  ShopFixture() : acc(tmp.path(), "acc1"), bind(&acc), clock(qv::make_utc(2026, 3, 2, 10, 0)) {
    qv::set_business_zone_resolver([] { return std::string("+05:00"); });
  }
  ~ShopFixture() { qv::set_business_zone_resolver({}); }

  TempDir tmp;
  TestAccount acc;
  qv::using_account bind;
  qv::PinnedClock clock;
};

}  // namespace qvtest
