#pragma once
// The store's test fixture: a temporary data folder with a pinned clock, the
// document's files, the store's log lines and the damaged copies kept aside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "core/clock.hpp"
#include "core/faq_record.hpp"
#include "core/identity.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/settings_lookup.hpp"
#include "core/settings_table.hpp"
#include "store/database.hpp"
#include "store/members.hpp"
#include "support/test_support.hpp"

namespace store_test {

using qv::Database;
using qv::Json;
namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1741010709000;  // 2025-03-03 14:05:09 UTC
constexpr std::int64_t kDay = 86'400'000;

class Store : public ::testing::Test {
 protected:
  Store() : clock_(qv::SysTime(std::chrono::milliseconds(kNow))) {
    qv::init_program_paths(tmp_ / "quelvane");
    log_mark_ = qv::log_book().last_id();
  }
  ~Store() override { Database::set_save_step_hook({}); }

  fs::path doc() const { return tmp_ / "acc" / "bot_data.json"; }
  fs::path bak() const { return tmp_ / "acc" / "bot_data.json.bak"; }
  std::string file() const { return qvtest::read_file(doc()); }
  fs::path journal() const { return tmp_ / "acc" / "bot_data.json.journal"; }
  // Everything a save may have written: the document and its journal.
  std::string disk() const { return file() + "\n--\n" + qvtest::read_file(journal()); }
  // The document as a fresh load would find it on disk.
  Json saved() const { return Database::saved_state(doc()).value_or(Json()); }
  void put(const std::string& text) const { qvtest::write_file(doc(), text); }
  void put_doc(const Json& d) const { put(d.dump()); }

  // "level: message" of the store's log entries since the test began.
  std::vector<std::string> db_logs() const {
    std::vector<std::string> out;
    for (auto kind : qv::LOG_KINDS)
      for (const auto& e : qv::log_book().entries_after(kind, log_mark_))
        if (e.source == "db") out.push_back(e.level + ": " + e.message);
    return out;
  }
  std::vector<fs::path> damaged_copies() const {
    std::vector<fs::path> out;
    if (fs::exists(tmp_ / "backups"))
      for (const auto& e : fs::directory_iterator(tmp_ / "backups")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The files must hold exactly the document as the store holds it.
  void expect_file_matches(Database& db) const { EXPECT_EQ(saved(), db.snapshot()); }
  // After a whole save, the document's text alone is the document.
  // The document and its journal as a store left them holding three records
  // ("n" set to 1, 2, 3), before a shutdown folds them in.
  std::pair<std::string, std::string> files_with_three_records() const {
    Database db(doc());
    for (int i = 1; i <= 3; ++i) db.tx([&](Json& d) { d["n"] = i; });
    return {file(), qvtest::read_file(journal())};
  }
  void expect_text_matches(Database& db) const {
    db.fold();
    EXPECT_EQ(file(), qv::to_json_text(db.snapshot(), 4));
  }

  qvtest::TempDir tmp_;
  qv::PinnedClock clock_;
  std::int64_t log_mark_ = 0;
};

inline Json minimal() { return qv::default_db(); }

// Waits for a forked child; one that hangs is killed so the test fails instead.
inline int finish(pid_t pid) {
  int status = 0;
  bool done = qvtest::wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                               std::chrono::seconds(30));
  if (!done) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "child process hung";
  }
  return status;
}

}  // namespace store_test
