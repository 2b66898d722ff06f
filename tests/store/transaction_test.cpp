// Transactions: saved changes, isolated snapshots, rollback of a failing block
// (nested ones too), nothing rewritten for no change, replace_all, and whom a
// shared save waits for.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

TEST_F(Store, TransactionSavesAndSnapshotIsIsolated) {
  Database db(doc());
  int r = db.tx([](Json& d) {
    d["settings"]["bot_name"] = "Zoya";
    return 7;
  });
  EXPECT_EQ(r, 7);
  EXPECT_EQ(saved()["settings"]["bot_name"], "Zoya");
  expect_file_matches(db);

  Json snap = db.snapshot();
  snap["settings"]["bot_name"] = "changed";
  snap["registered_users"].push_back({{"jid", "x"}});
  EXPECT_EQ(db.snapshot()["settings"]["bot_name"], "Zoya");
  EXPECT_EQ(saved()["settings"]["bot_name"], "Zoya");
}

TEST_F(Store, FailingBlockLeavesMemoryAndFileAsBefore) {
  Database db(doc());
  db.tx([](Json& d) { d["settings"]["bot_name"] = "before"; });
  std::string before = disk();
  Json mem = db.snapshot();
  EXPECT_THROW(db.tx([](Json& d) {
    d["settings"]["bot_name"] = "half";
    d["registered_users"].push_back({{"jid", "1@s"}});
    d["new_key"] = 1;
    d.erase("web_chats");
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_EQ(db.snapshot(), mem);
  EXPECT_EQ(disk(), before) << "a rolled-back block leaves nothing on disk";
  // The next transaction saves only its own change.
  db.tx([](Json& d) { d["spam_delay"] = 20; });
  mem["spam_delay"] = 20;
  EXPECT_EQ(db.snapshot(), mem);
  expect_file_matches(db);

  // A block that replaces the whole document is undone too.
  EXPECT_THROW(db.tx([](Json& d) {
    d = Json::array();
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_EQ(db.snapshot(), mem);
  // A block may not leave something that is no document behind.
  EXPECT_THROW(db.tx([](Json& d) { d = 5; }), std::runtime_error);
  EXPECT_EQ(db.snapshot(), mem);
  expect_file_matches(db);
  expect_text_matches(db);
}

TEST_F(Store, NestedTransactionsBothSaveAndFailuresUndoTheirOwnPart) {
  Database db(doc());
  db.tx([&](Json& d) {
    Json& settings = d["settings"];
    settings["bot_name"] = "outer";
    db.tx([](Json& inner) { inner["spam_delay"] = 30; });
    // The inner save already holds the outer change made so far.
    Json now = saved();
    EXPECT_EQ(now["spam_delay"], 30);
    EXPECT_EQ(now["settings"]["bot_name"], "outer");

    EXPECT_THROW(db.tx([](Json& inner) {
      inner["delay_seconds"] = 99;
      inner["settings"]["bot_name"] = "inner";
      throw std::runtime_error("inner fails");
    }),
                 std::runtime_error);
    EXPECT_EQ(d["delay_seconds"], 5);
    EXPECT_EQ(d["settings"]["bot_name"], "outer");
    // A reference taken before the inner transactions still works and counts.
    settings["bot_logo"] = "logo.png";
  });
  Json now = saved();
  EXPECT_EQ(now["settings"]["bot_logo"], "logo.png");
  EXPECT_EQ(now["spam_delay"], 30);
  EXPECT_EQ(now["delay_seconds"], 5);
  expect_file_matches(db);
}

TEST_F(Store, FailingOuterTransactionTakesBackWhatItsInnerOneSaved) {
  Database db(doc());
  Json before = saved();
  EXPECT_THROW(db.tx([&](Json& d) {
    d["settings"]["bot_name"] = "outer";
    db.tx([](Json& inner) { inner["spam_delay"] = 30; });
    throw std::runtime_error("outer fails");
  }),
               std::runtime_error);
  EXPECT_EQ(saved(), before);
  EXPECT_EQ(db.snapshot()["spam_delay"], 15);
}

TEST_F(Store, TransactionThatChangesNothingDoesNotRewriteTheFile) {
  Database db(doc());
  db.tx([](Json& d) { d["spam_delay"] = 16; });
  struct stat before {};
  ASSERT_EQ(::stat(doc().c_str(), &before), 0);
  const std::string journal_before = qvtest::read_file(journal());
  db.tx([](Json& d) { d["spam_delay"] = 16; });
  db.tx([](Json& d) { (void)d["settings"]["bot_name"]; });
  db.tx([](Json& d) { (void)d["registered_users"].size(); });
  db.read([](const Json& d) { return d["settings"].size(); });
  struct stat after {};
  ASSERT_EQ(::stat(doc().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(qvtest::read_file(journal()), journal_before);
}

TEST_F(Store, ReplaceAllRepairsAndSaves) {
  Database db(doc());
  std::string previous = file();
  Json backup = minimal();
  backup["delay_seconds"] = -4;
  backup["registered_users"] = Json::array({{{"jid", "1@s"}, {"name", "Ali"}}});
  db.replace_all(backup);
  Json d = db.snapshot();
  EXPECT_EQ(d["delay_seconds"], 0);
  EXPECT_EQ(d["registered_users"][0]["name"], "Customer 1");
  // Whole on disk at once: whatever reads the file next sees the new document.
  EXPECT_EQ(file(), qv::to_json_text(d, 4));
  EXPECT_EQ(qvtest::read_file(bak()), previous);
}

// A save waits a moment for the callers the last one released, so that one write
// carries them all; one that is inside no transaction (an admin reading members
// ahead of his next message) is busy elsewhere and must not hold the others up.
// One that is inside a transaction, or waiting for the lock, is waited for.
TEST_F(Store, ASaveWaitsOnlyForCallersUnderWayInATransaction) {
  using namespace std::chrono_literals;
  // Long waits, so that a wait shows plainly beside the disk's own time.
  Database::set_gather_waits(3s, 3s);
  struct Reset {
    ~Reset() { Database::set_gather_waits(300us, 2ms); }
  } reset;
  for (bool under_way : {false, true}) {
    SCOPED_TRACE(under_way ? "a caller inside a transaction" : "no caller inside one");
    Database db(doc());
    std::atomic<int> appends{0};
    // The first write lasts until the others have staged behind it.
    Database::set_save_step_hook([&](std::string_view s) {
      if (s == "appended" && appends++ == 0) std::this_thread::sleep_for(300ms);
    });
    // W's save releases W, who then leaves: the next save would wait for him.
    std::thread w([&] { db.tx([](Json& d) { d["stats"]["w"] = 1; }); });
    ASSERT_TRUE(qvtest::wait_for([&] { return appends == 1; }, 5s));
    std::atomic<bool> m_in{false}, v_in{false}, v_go{false};
    std::chrono::steady_clock::duration m_took{};
    std::thread m([&] {
      const auto t0 = std::chrono::steady_clock::now();
      db.tx([&](Json& d) {
        d["stats"]["m"] = 1;
        m_in = true;
      });
      m_took = std::chrono::steady_clock::now() - t0;
    });
    std::thread v;
    if (under_way) {
      ASSERT_TRUE(qvtest::wait_for([&] { return m_in.load(); }, 5s));
      // V takes the lock after M staged and stays in its block until let go.
      v = std::thread([&] {
        db.tx([&](Json& d) {
          v_in = true;
          while (!v_go) std::this_thread::sleep_for(1ms);
          d["stats"]["v"] = 1;
        });
      });
      ASSERT_TRUE(qvtest::wait_for([&] { return v_in.load(); }, 5s));
      std::this_thread::sleep_for(600ms);  // W's write is over, M's save is waiting
      v_go = true;
    }
    w.join();
    m.join();
    if (v.joinable()) v.join();
    Database::set_save_step_hook({});
    if (under_way)
      EXPECT_EQ(appends.load(), 2) << "V's change joins M's write";
    else
      EXPECT_LT(m_took, 1500ms) << "M's save waited for W, who was inside no transaction";
    expect_file_matches(db);
    fs::remove_all(tmp_ / "acc");
  }
}

}  // namespace
