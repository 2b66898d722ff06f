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
    // Its level: records kept from the live account are an error, which the
    // error indicators of the panel and the window count.
    std::string level = "error";
  };
  const std::string of = "The journal of bot_data.json of account acc ";
  const std::vector<Case> cases = {
      {"torn last record", [](std::string&, std::string& j) { j.resize(j.size() - 5); }, false, 2,
       false, of + "ends early (the last record is incomplete)", "warn"},
      {"bad checksum in the middle", [&](std::string&, std::string& j) { j[second + 20] ^= 1; },
       false, 1, true,
       of + "is damaged (a record fails its checksum at byte " + std::to_string(second) +
           "); 2 records from there on were not replayed"},
      {"journal of another base", [](std::string& d, std::string&) { d += "\n"; }, false, -2, true,
       of + "belongs to another version of the document; it was not replayed (its 3 records "
            "are set aside)"},
      {"empty journal", [](std::string&, std::string& j) { j.clear(); }, false, -2, false, ""},
      {"damaged header, records still check", [](std::string&, std::string& j) { j[9] ^= 1; },
       false, 3, true, of + "has a damaged header; its records check against the document", "warn"},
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
    const std::int64_t errors = qv::log_book().counts().errors;
    if (c.n == -1) {
      EXPECT_THROW(Database db(doc()), std::runtime_error);
      EXPECT_EQ(qvtest::read_file(journal()), j) << "the journal is left as it was";
      if (!d.empty()) {
        EXPECT_EQ(file(), d) << "the document is left as it was";
      }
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
      EXPECT_EQ(logs[0].rfind(c.level + ": ", 0), 0u) << logs[0];
      EXPECT_EQ(qv::log_book().counts().errors - errors, c.level == "error" ? 1 : 0);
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

// Where two documents first differ, in the order of their keys ("" when they
// are the same, order included): "key" or "key (place)".
std::string first_difference(const Json& a, const Json& b) {
  if (!a.is_object() || !b.is_object()) return a == b ? "" : "the whole document";
  auto x = a.items().begin(), y = b.items().begin();
  for (; x != a.items().end() && y != b.items().end(); ++x, ++y) {
    if (x.key() != y.key()) return x.key() + " (place)";
    if (x.value() != y.value()) return x.key() + ": " + x.value().dump().substr(0, 80);
  }
  if (x != a.items().end()) return x.key() + " (added)";
  if (y != b.items().end()) return y.key() + " (missing)";
  return "";
}

// A journal damaged in the middle is replayed up to the damage, and what was not
// replayed is counted from the records' own framing: the records after the
// damage are found by their checksums, never by walking the damaged lengths.
// Where the damage hides how many records it took, the line says so instead.
TEST_F(Store, DamagedJournalsCountWhatWasNotReplayedFromTheRecordsThemselves) {
  std::string doc_text, journal_text;
  {
    Database db(doc());
    for (int i = 1; i <= 8; ++i) db.tx([&](Json& d) { d["n"] = i; });
    doc_text = file();
    journal_text = qvtest::read_file(journal());
  }
  const std::vector<std::size_t> at = record_starts(journal_text);
  ASSERT_EQ(at.size(), 8u);
  auto set_length = [](std::string& j, std::size_t rec, std::uint32_t len) {
    for (int i = 0; i < 4; ++i) j[rec + i] = static_cast<char>((len >> (8 * i)) & 0xFF);
  };
  auto length = [&](std::size_t rec) { return le<std::uint32_t>(journal_text, rec); };
  const std::string of = "error: The journal of bot_data.json of account acc is damaged (";
  const std::string third = std::to_string(at[2]);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    int n;             // what loads
    std::string line;  // the log line starts with this
  };
  const std::vector<Case> cases = {
      {"a length made longer", [&](std::string& j) { set_length(j, at[2], length(at[2]) + 40); }, 2,
       of + "the length of the record at byte " + third +
           " is damaged); 6 records from there on were not replayed. Copy saved: "},
      {"a length made shorter", [&](std::string& j) { set_length(j, at[2], length(at[2]) - 3); }, 2,
       of + "the length of the record at byte " + third +
           " is damaged); 6 records from there on were not replayed. Copy saved: "},
      {"a length past the end", [&](std::string& j) { set_length(j, at[2], 1u << 20); }, 2,
       of + "the length of the record at byte " + third +
           " is damaged); 6 records from there on were not replayed. Copy saved: "},
      {"a length past any record", [&](std::string& j) { set_length(j, at[2], 0xFFFFFFFFu); }, 2,
       of + "the length of the record at byte " + third +
           " is damaged); 6 records from there on were not replayed. Copy saved: "},
      {"a length and its payload",
       [&](std::string& j) {
         set_length(j, at[2], length(at[2]) + 40);
         j[at[2] + 20] ^= 1;
       },
       2,
       of + "a record fails its checksum at byte " + third +
           "); the rest of the journal from there on was not replayed. Copy saved: "},
      {"two records",
       [&](std::string& j) {
         j[at[2] + 20] ^= 1;
         j[at[5] + 20] ^= 1;
       },
       2,
       of + "a record fails its checksum at byte " + third +
           "); 6 records from there on were not replayed. Copy saved: "},
      {"the last record's length", [&](std::string& j) { set_length(j, at[7], length(at[7]) - 3); },
       7,
       of + "the length of the record at byte " + std::to_string(at[7]) +
           " is damaged); 1 record from there on was not replayed. Copy saved: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "acc");
    fs::remove_all(tmp_ / "backups");
    std::string j = journal_text;
    c.damage(j);
    put(doc_text);
    qvtest::write_file(journal(), j);
    log_mark_ = qv::log_book().last_id();
    Database db(doc());
    EXPECT_EQ(db.snapshot()["n"], c.n);
    expect_file_matches(db);
    auto logs = db_logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.size(), 1u) << logs[1];
    EXPECT_EQ(logs[0].rfind(c.line, 0), 0u) << logs[0];
    auto copies = damaged_copies();
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_TRUE(!copies.empty() && qvtest::read_file(copies[0]) == j)
        << "the copy is the whole journal";
  }
}

// A record is applied whole or not at all: one whose operations fail part way
// (at a later operation, or inside one) leaves nothing of itself in the loaded
// document or in the state read from the files, and it and the records after
// it are kept aside.
TEST_F(Store, ARecordThatFailsPartWayLeavesNothingOfItself) {
  Json start = minimal();
  start["stats"] = Json{{"a", 1}, {"b", 2}, {"c", 3}};
  start["blocked_users"] = Json::array({"1@s", "2@s"});
  put_doc(start);
  std::string doc_text, journal_text;
  {
    Database db(doc());
    for (int i = 1; i <= 3; ++i) db.tx([&](Json& d) { d["n"] = i; });
    doc_text = file();
    journal_text = qvtest::read_file(journal());
  }
  const std::uint32_t base = le<std::uint32_t>(journal_text, 16);
  const std::uint64_t seq = le<std::uint64_t>(journal_text, record_starts(journal_text).back() + 8);
  // What the files hold without the failing record, as read and as loaded.
  qvtest::write_file(journal(), journal_text);
  const Json raw = saved();
  Json loaded;
  {
    Database db(doc());
    loaded = db.snapshot();
  }
  ASSERT_EQ(raw["n"], 3);
  // Every top-level key of the file but one, last first (the order drops the rest).
  std::string reversed;
  const Json in_file = Json::parse(doc_text);
  for (const auto& [k, v] : in_file.items())
    if (k != "blocked_users") reversed = "\"" + k + "\"" + (reversed.empty() ? "" : ",") + reversed;
  const std::string fails = R"({"k":"faqs","p":[9],"v":1})";
  struct Case {
    const char* name;
    std::string ops;
  };
  const std::vector<Case> cases = {
      {"a top-level value", R"({"k":"n","v":99},)" + fails},
      {"a new top-level key", R"({"k":"fresh","v":1},)" + fails},
      {"a nested value", R"({"k":"settings","p":["bot_name"],"v":"X"},)" + fails},
      {"an item put in place", R"({"k":"blocked_users","i":0,"v":"9@s"},)" + fails},
      {"an item added", R"({"k":"blocked_users","i":2,"v":"9@s"},)" + fails},
      {"a stretch of a list",
       R"({"k":"blocked_users","at":0,"del":1,"ins":["7@s","8@s"]},)" + fails},
      {"map entries dropped and set",
       R"({"k":"stats","drop":["a","b"],"set":{"b":20,"z":26}},{"k":"stats","p":["c"],"v":30},)" +
           fails},
      {"the keys put in another order", R"({"order":[)" + reversed + "]}," + fails},
      {"several changes to one list",
       R"({"k":"blocked_users","i":2,"v":"9@s"},{"k":"blocked_users","at":1,"del":2,"ins":[]},)"
       R"({"k":"blocked_users","i":0,"v":"0@s"},)" +
           fails},
      {"inside a drop", R"({"k":"stats","drop":["a",5]})"},
      {"inside a stretch", R"({"k":"blocked_users","at":0,"del":1,"ins":5})"},
      {"an unknown operation", R"({"k":"n","v":99},{"k":"stats","what":1})"},
      {"an unknown key in an order", R"({"k":"n","v":99},{"order":["n","nope"]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "backups");
    put(doc_text);
    qvtest::write_file(journal(),
                       journal_text + journal_record(base, seq + 1, R"({"ops":[)" + c.ops + "]}") +
                           journal_record(base, seq + 2, R"({"ops":[{"k":"n","v":50}]})"));
    log_mark_ = qv::log_book().last_id();
    Json on_disk;
    EXPECT_NO_THROW(on_disk = saved());
    EXPECT_EQ(first_difference(on_disk, raw), "") << "read from the files";
    Database db(doc());
    EXPECT_EQ(first_difference(db.snapshot(), loaded), "") << "loaded";
    expect_file_matches(db);
    auto logs = db_logs();
    if (logs.size() != 1u) {
      ADD_FAILURE() << logs.size() << " log lines";
      continue;
    }
    EXPECT_EQ(logs[0].rfind("error: The journal of bot_data.json of account acc holds a record "
                            "that could not be applied (",
                            0),
              0u)
        << logs[0];
    EXPECT_NE(logs[0].find("; 2 records from there on were not replayed. Copy saved: "),
              std::string::npos)
        << logs[0];
    EXPECT_EQ(damaged_copies().size(), 1u);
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
  Database::repair_document(expected);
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
        for (int i = 0; i < 4; ++i)
          db.tx([&](Json& d) { d["stats"]["t" + std::to_string(t)] = i; });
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

// A reader that follows the files reads what saved_state reads after every change:
// records appended, folds, a whole replacement, a failed block's take-back, a
// journal cut short and one that no longer belongs to the document.
TEST_F(Store, AReaderFollowingTheFilesReadsWhatALoadWould) {
  Database db(doc());
  qv::SavedStateReader reader(doc());
  auto agree = [&](const char* after) {
    const Json* read = reader.read();
    ASSERT_TRUE(read) << after;
    EXPECT_EQ(*read, saved()) << after;
    EXPECT_EQ(*read, db.snapshot()) << after;
  };
  agree("the first save");
  for (int i = 0; i < 5; ++i) {
    db.tx([&](Json& d) { d["stats"]["n" + std::to_string(i)] = i; });
    agree("a change");
  }
  try {
    db.tx([&](Json& d) {
      d["stats"]["lost"] = true;
      throw std::runtime_error("no");
    });
  } catch (const std::runtime_error&) {
  }
  agree("a failed block");
  db.fold();
  agree("a fold");
  db.tx([&](Json& d) { d["registered_users"].push_back({{"jid", "1@lid"}}); });
  agree("a change after the fold");
  db.replace_all(Json{{"stats", {{"x", 1}}}});
  agree("a whole replacement");
  db.tx([&](Json& d) { d["stats"]["y"] = 2; });
  db.tx([&](Json& d) { d["stats"]["z"] = 3; });
  agree("two more changes");

  // The files changed from outside: the reader goes by the files alone.
  const std::string j = qvtest::read_file(journal());
  const std::string doc_text = file();
  db.fold();
  for (const auto& [document, journal_text] :
       {std::pair{doc_text, j.substr(0, j.size() - 1)}, std::pair{doc_text, j},
        std::pair{doc_text, std::string()}, std::pair{doc_text, j}}) {
    put(document);
    qvtest::write_file(journal(), journal_text);
    const Json* read = reader.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, saved()) << journal_text.size() << " bytes of journal";
  }
  fs::remove(doc());
  EXPECT_EQ(reader.read(), nullptr);
}

}  // namespace
