// The journal: damaged or foreign journals replayed as far as they check, and
// kept aside.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

// Where each record of a journal starts (after the 32-byte header).
std::vector<std::size_t> record_starts(const std::string& j) {
  std::vector<std::size_t> out;
  for (std::size_t at = 32; at + 16 <= j.size();) {
    out.push_back(at);
    std::uint32_t len = 0;
    for (int i = 0; i < 4; ++i)
      len |= std::uint32_t(static_cast<unsigned char>(j[at + i])) << (8 * i);
    at += 16 + len;
  }
  return out;
}

// A damaged or foreign journal: what loads, what is kept aside in backups/
// (whole, private) and what one line of the log says. Where no copy can be
// kept, nothing is touched and the account is not loaded.
TEST_F(Store, DamagedJournalsAreReplayedAsFarAsTheyCheckAndKeptAside) {
  const auto [doc_text, journal_text] = files_with_three_records();
  ASSERT_EQ(record_starts(journal_text).size(), 3u);
  const std::size_t second = record_starts(journal_text)[1];
  struct Case {
    const char* name;
    std::function<void(std::string& doc, std::string& journal)> damage;
    bool blocked_backups;
    int n;             // what a load finds; -1: the account is not loaded
    bool copy_kept;    // the journal as found is in backups/
    std::string line;  // the log line holds this (empty: no line)
  };
  const std::string of = "The journal of bot_data.json of account acc ";
  const std::vector<Case> cases = {
      {"torn last record", [](std::string&, std::string& j) { j.resize(j.size() - 5); }, false, 2,
       false, of + "ends early (the last record is incomplete)"},
      {"bad checksum in the middle", [&](std::string&, std::string& j) { j[second + 20] ^= 1; },
       false, 1, true,
       of + "is damaged (a record fails its checksum at byte " + std::to_string(second) +
           "); 2 records from there on were not replayed"},
      {"journal of another base", [](std::string& d, std::string&) { d += "\n"; }, false, -2, true,
       of + "belongs to another version of the document; it was not replayed"},
      {"empty journal", [](std::string&, std::string& j) { j.clear(); }, false, -2, false, ""},
      {"damaged header, records still check", [](std::string&, std::string& j) { j[9] ^= 1; },
       false, 3, true, of + "has a damaged header; its records check against the document"},
      {"missing document", [](std::string& d, std::string&) { d.clear(); }, false, -1, false,
       "bot_data.json of account acc is missing but its journal is there"},
      {"backups/ cannot be written", [&](std::string&, std::string& j) { j[second + 20] ^= 1; },
       true, -1, false,
       of + "is damaged (a record fails its checksum at byte " + std::to_string(second) +
           "), and no copy of it could be kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "acc");
    fs::remove_all(tmp_ / "backups");
    std::string d = doc_text, j = journal_text;
    c.damage(d, j);
    if (!d.empty()) put(d);
    qvtest::write_file(journal(), j);
    if (c.blocked_backups) qvtest::write_file(tmp_ / "backups", "a file where the folder is");
    log_mark_ = qv::log_book().last_id();
    if (c.n == -1) {
      EXPECT_THROW(Database db(doc()), std::runtime_error);
      EXPECT_EQ(qvtest::read_file(journal()), j) << "the journal is left as it was";
      if (!d.empty()) EXPECT_EQ(file(), d) << "the document is left as it was";
    } else {
      Database db(doc());
      Json n = db.snapshot().value("n", Json(-2));
      EXPECT_EQ(n, c.n);
      expect_file_matches(db);
    }
    auto logs = db_logs();
    if (c.line.empty()) {
      EXPECT_TRUE(logs.empty()) << logs[0];
    } else {
      ASSERT_EQ(logs.size(), 1u) << logs[0];
      EXPECT_NE(logs[0].find(c.line), std::string::npos) << logs[0];
      EXPECT_EQ(logs[0].find("Copy saved") != std::string::npos, c.copy_kept) << logs[0];
    }
    if (c.copy_kept && !c.blocked_backups) {
      auto copies = damaged_copies();
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_NE(logs[0].find(copies[0].string()), std::string::npos) << logs[0];
      EXPECT_NE(copies[0].filename().string().find("-acc"), std::string::npos) << copies[0];
      EXPECT_TRUE(qvtest::read_file(copies[0]) == j) << "the copy is the whole journal";
      EXPECT_EQ(fs::status(copies[0]).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
    } else if (!c.blocked_backups) {
      EXPECT_TRUE(damaged_copies().empty());
    }
  }
}

// Files an earlier version of the store left (fixtures/journal_v1: a
// document and a journal of every kind of operation, never folded, and the
// live document they stood for) load at the first start into that document.
TEST_F(Store, AJournalOfTheEarlierStoreReplaysAtTheFirstStart) {
  const fs::path fixture = fs::path(QV_SOURCE_DIR) / "tests/store/fixtures/journal_v1";
  fs::create_directories(doc().parent_path());
  fs::copy_file(fixture / "bot_data.json", doc());
  fs::copy_file(fixture / "bot_data.json.journal", journal());
  Json expected = Json::parse(qvtest::read_file(fixture / "expected.json"));
  ASSERT_NE(Json::parse(file()), expected) << "the journal holds changes the document does not";
  Database::_normalize(expected);
  Database db(doc());
  EXPECT_EQ(db.snapshot(), expected);
  EXPECT_TRUE(db_logs().empty()) << db_logs().front();
  expect_file_matches(db);
}

// Folds write the whole document: one bound crossing gives one fold, however
// many saves ask for it while the fold runs, and a document larger than the
// bound is folded once the journal holds about as much as it.
TEST_F(Store, FoldsComeOncePerJournalAsLargeAsTheBound) {
  struct Reset {
    ~Reset() { Database::set_journal_bounds(8u << 20, 5000); }
  } reset;
  std::mutex mu;
  std::condition_variable cv;
  bool hold = false, held = false;
  std::atomic<int> folds{0};
  Database::set_save_step_hook([&](std::string_view s) {
    if (s == "journal_replaced") ++folds;
    if (s != "written") return;
    std::unique_lock l(mu);
    if (!hold) return;
    held = true;
    cv.notify_all();
    cv.wait(l, [&] { return !hold; });
  });
  auto settled = [&](int want) {
    // A second fold would start at once; give it the time to show.
    qvtest::wait_for([&] { return folds.load() >= want; }, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return folds.load();
  };

  {
    // Saves from four threads while the fold writes: each one finds the old
    // journal still over the bound.
    Database::set_journal_bounds(1u << 20, 40);
    Database db(doc());
    const int start = folds.load();
    {
      std::lock_guard l(mu);
      hold = true;
    }
    for (int i = 0; i <= 40; ++i) db.tx([&](Json& d) { d["n"] = i; });
    {
      std::unique_lock l(mu);
      ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return held; }));
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
      writers.emplace_back([&, t] {
        for (int i = 0; i < 4; ++i) db.tx([&](Json& d) { d["stats"]["t" + std::to_string(t)] = i; });
      });
    for (auto& w : writers) w.join();
    {
      std::lock_guard l(mu);
      hold = false;
    }
    cv.notify_all();
    EXPECT_EQ(settled(start + 1) - start, 1) << "folds for one bound crossing";
    expect_file_matches(db);
  }

  // 10 records or 8 KB a fold, and a document of about 40 KB: five times as much.
  Database::set_journal_bounds(8 << 10, 10);
  {
    Json d = minimal();
    d["notes"] = std::string(40 << 10, 'x');
    put_doc(d);
  }
  Database db(doc());
  db.fold();
  const int start = folds.load();
  for (int i = 0; i < 30; ++i) db.tx([&](Json& d) { d["n"] = i; });
  EXPECT_EQ(settled(start) - start, 0) << "folds after 30 records on a 40 KB document";
  for (int i = 0; i < 40; ++i) db.tx([&](Json& d) { d["n"] = 100 + i; });
  EXPECT_EQ(settled(start + 1) - start, 1) << "folds after 70 records on a 40 KB document";
  expect_file_matches(db);
}

}  // namespace
