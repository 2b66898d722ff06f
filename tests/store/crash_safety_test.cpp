// Saves that survive a crash at any step, readers that keep the state they
// opened, and saves shared by many threads.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

TEST_F(Store, BackupCopyFailingDoesNotStopTheSave) {
  Database db(doc());
  fs::remove(bak());
  qvtest::write_file(bak() / "blocker", "x");  // a folder where the copy should go
  db.tx([](Json& d) { d["spam_delay"] = 44; });
  db.fold();
  EXPECT_EQ(Json::parse(file())["spam_delay"], 44);
}

// A process killed at any step of a save leaves a document that loads as one
// of the two states, never as damage; a change whose transaction returned is
// always there.
TEST_F(Store, CrashAtEveryStepOfASaveLeavesALoadableDocument) {
  for (const char* step :
       {"appended", "written", "synced", "backed_up", "replaced", "journal_replaced"}) {
    SCOPED_TRACE(step);
    fs::remove_all(tmp_ / "acc");
    fs::remove_all(tmp_ / "backups");
    { Database db(doc()); }
    const bool in_append = std::string(step) == "appended";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string when = step;
      Database db(doc());
      Database::set_save_step_hook([when](std::string_view s) {
        if (s == when) ::_exit(3);
      });
      db.tx([](Json& d) { d["spam_delay"] = 77; });
      db.fold();
      ::_exit(0);
    }
    int status = finish(pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3);
    log_mark_ = qv::log_book().last_id();
    Database db(doc());
    EXPECT_TRUE(db_logs().empty()) << db_logs()[0];
    Json spam = db.snapshot()["spam_delay"];
    if (in_append)
      EXPECT_TRUE(spam == 15 || spam == 77) << spam;
    else
      EXPECT_EQ(spam, 77) << "the transaction had returned";
    // The save after the restart leaves the document whole too (a backup copy
    // that is still the document itself must not be written over).
    db.tx([](Json& d) { d["delay_seconds"] = 8; });
    expect_file_matches(db);
    expect_text_matches(db);
  }
}

TEST_F(Store, KilledWriterAtRandomMomentsLeavesALoadableDocument) {
  { Database db(doc()); }
  std::mt19937 rng(7);
  for (int round = 0; round < 6; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Database db(doc());
      db.tx([](Json& d) {
        d["n"] = 0;
        d["registered_users"] = Json::array();
      });
      for (int i = 1;; ++i)
        db.tx([&](Json& d) {
          d["n"] = i;
          d["registered_users"].push_back({{"jid", std::to_string(i) + "@s"}, {"wa_name", "x"}});
        });
    }
    ::usleep(20000 + rng() % 60000);
    ::kill(pid, SIGKILL);
    finish(pid);
    log_mark_ = qv::log_book().last_id();
    Database db(doc());
    for (const auto& line : db_logs())  // at most a record cut short by the kill
      EXPECT_NE(line.find("ends early (the last record is incomplete)"), std::string::npos) << line;
    Json d = db.snapshot();
    EXPECT_EQ(d["registered_users"].size(), static_cast<std::size_t>(d.value("n", 0)))
        << "the files hold one whole state";
  }
}

// A reader that opened the document or its backup copy goes on reading the
// whole state it opened, however many saves follow.
TEST_F(Store, OpenFilesKeepTheirStateThroughLaterSaves) {
  Database db(doc());
  db.tx([](Json& d) { d["spam_delay"] = 1; });
  db.fold();
  const std::string doc_text = file(), bak_text = qvtest::read_file(bak());
  int doc_fd = ::open(doc().c_str(), O_RDONLY | O_CLOEXEC);
  int bak_fd = ::open(bak().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(doc_fd, 0);
  ASSERT_GE(bak_fd, 0);
  for (int i = 2; i <= 5; ++i) {
    db.tx([&](Json& d) { d["spam_delay"] = i; });
    db.fold();
  }
  auto read_all = [](int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()))) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
  };
  // (Compared whole but reported briefly: the texts are long.)
  EXPECT_TRUE(read_all(doc_fd) == doc_text) << "the open document was written over";
  EXPECT_TRUE(read_all(bak_fd) == bak_text) << "the open backup copy was written over";
  EXPECT_EQ(Json::parse(file())["spam_delay"], 5);
}

// Transactions from many threads share saves, and each returns only once its
// change is on disk.
TEST_F(Store, ConcurrentTransactionsAreAllSavedInOrder) {
  Database db(doc());
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 1; i <= kEach; ++i) {
        db.tx([&](Json& d) {
          d["stats"]["t" + std::to_string(t)] = i;
          d["spam_logs"].push_back({{"timestamp", kNow}, {"t", t}});
        });
        // Our change is on disk now (the files may already hold later ones).
        Json now = saved();
        if (now["stats"]["t" + std::to_string(t)].get<int>() < i) ++bad;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  Json now = saved();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(now["stats"]["t" + std::to_string(t)], kEach);
  EXPECT_EQ(now["spam_logs"].size(), static_cast<std::size_t>(kThreads * kEach));
  expect_file_matches(db);
}

}  // namespace
