// Failed saves: every transaction a failed save covered fails and its change is
// gone from memory and disk, with any number of writers; the spell is logged once.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

// A save that fails (a full disk) fails every transaction it covered, and the
// document goes back to what the disk holds: nothing reaches the file later.
TEST_F(Store, FailedSaveFailsTheCallerAndTheChangeIsGoneEverywhere) {
  Database db(doc());
  const Json before = db.snapshot();
  for (const char* step : {"appended", "written"}) {
    SCOPED_TRACE(step);
    std::string when = step;
    Database::set_save_step_hook([when](std::string_view s) {
      if (s == when) throw std::runtime_error("No space left on device");
    });
    if (when == "appended") {
      EXPECT_THROW(db.tx([](Json& d) {
        d["spam_delay"] = 50;
        d["registered_users"].push_back({{"jid", "5@s"}, {"wa_name", "x"}});
      }),
                   std::runtime_error);
      EXPECT_EQ(db.snapshot(), before) << "memory goes back to the state on disk";
    } else {
      // A whole save that fails leaves the journal in charge.
      db.tx([](Json& d) { d["delay_seconds"] = 7; });
      EXPECT_THROW(db.fold(), std::runtime_error);
      EXPECT_EQ(db.snapshot()["delay_seconds"], 7);
    }
    Database::set_save_step_hook({});
    EXPECT_EQ(saved(), db.snapshot());
  }
  db.tx([](Json& d) { d["delay_seconds"] = 6; });
  Json now = saved();
  EXPECT_EQ(now["delay_seconds"], 6);
  EXPECT_EQ(now["spam_delay"], 15) << "a failed change is never saved later";
  EXPECT_EQ(now["registered_users"].size(), 0u);
  expect_file_matches(db);
}

// Transactions waiting on a save that fails all fail with it, each with its
// change taken back; the ones after it save normally.
TEST_F(Store, EveryTransactionAFailedSaveCoveredFails) {
  Database db(doc());
  std::atomic<bool> fail{true};
  std::atomic<int> appends{0};
  Database::set_save_step_hook([&](std::string_view s) {
    if (s != "appended") return;
    ++appends;
    // The first append waits until every thread has staged its change.
    if (fail) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      throw std::runtime_error("No space left on device");
    }
  });
  constexpr int kThreads = 6;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      try {
        db.tx([&](Json& d) { d["stats"]["t" + std::to_string(t)] = 1; });
      } catch (const std::runtime_error&) {
        ++failed;
      }
    });
  for (auto& th : threads) th.join();
  fail = false;
  Database::set_save_step_hook({});
  Json mem = db.snapshot();
  int kept = 0;
  for (int t = 0; t < kThreads; ++t) kept += mem["stats"].contains("t" + std::to_string(t));
  EXPECT_GE(failed.load(), 1);
  EXPECT_EQ(kept + failed.load(), kThreads) << "each change is either kept or its caller failed";
  expect_file_matches(db);
  db.tx([](Json& d) { d["stats"]["after"] = 1; });
  expect_file_matches(db);
}

// Each complaint id in a document's list against the acknowledged ones (id to
// text): what is missing, what is there twice, what holds another text, what
// failed and is there anyway.
std::string tally(const Json& d, const std::map<std::string, std::string>& acked) {
  std::map<std::string, int> seen;
  int wrong = 0, extra = 0;
  if (d.contains("complaints") && d["complaints"].is_array())
    for (const Json& c : d["complaints"]) {
      const std::string id = c.value("id", std::string("?"));
      ++seen[id];
      auto it = acked.find(id);
      if (it == acked.end())
        ++extra;
      else if (c.value("text", std::string()) != it->second)
        ++wrong;
    }
  int lost = 0, twice = 0;
  for (const auto& [id, text] : acked) {
    auto it = seen.find(id);
    if (it == seen.end())
      ++lost;
    else if (it->second > 1)
      ++twice;
  }
  return "lost " + std::to_string(lost) + ", twice " + std::to_string(twice) + ", other text " +
         std::to_string(wrong) + ", not acknowledged " + std::to_string(extra);
}

enum Mode { kHead, kTail, kMixed };

// Writers that insert at the head, append at the tail or edit their own items
// of the list `list_of` finds in the document, `each` changes apiece; every
// change whose transaction returned goes into `acked` (id to text).
void run_writers(Database& db, int writers, Mode mode, int each,
                 const std::function<Json&(Json&)>& list_of,
                 std::map<std::string, std::string>& acked, std::atomic<int>& failed) {
  std::mutex acked_mu;
  std::vector<std::thread> threads;
  for (int t = 0; t < writers; ++t)
    threads.emplace_back([&, t] {
      std::vector<std::string> mine;  // this thread's acknowledged items
      for (int i = 0; i < each; ++i) {
        const int kind = mode == kMixed ? i % 3 : mode;
        const bool edit = kind == 2 && !mine.empty();
        const std::string id = edit ? mine[static_cast<std::size_t>(i) % mine.size()]
                                    : "t" + std::to_string(t) + "-" + std::to_string(i);
        const std::string text = (edit ? "edited " : "complaint ") + std::to_string(i);
        try {
          db.tx([&](Json& d) {
            Json& list = list_of(d);
            if (edit) {
              for (Json& item : list)
                if (item["id"] == id) item["text"] = text;
            } else if (kind == kHead) {
              list.insert(list.begin(), Json{{"id", id}, {"text", text}});
            } else {
              list.push_back({{"id", id}, {"text", text}});
            }
          });
          if (!edit) mine.push_back(id);
          std::lock_guard lock(acked_mu);
          acked[id] = text;
        } catch (const std::runtime_error&) {
          ++failed;
        }
      }
    });
  for (auto& th : threads) th.join();
}

// Many writers insert at the head, append at the tail or edit their own items
// of a long list while about a quarter of the saves fail: memory, the files, a
// fresh load and the folded document hold exactly the acknowledged items, each
// once, with their last acknowledged text.
TEST_F(Store, FailedSavesUnderManyWritersKeepExactlyTheAcknowledgedItems) {
  struct Case {
    int threads;
    Mode mode;
    const char* name;
  };
  const std::string want = "lost 0, twice 0, other text 0, not acknowledged 0";
  for (Case c : {Case{2, kHead, "2 threads, head"}, Case{4, kHead, "4 threads, head"},
                 Case{2, kTail, "2 threads, tail"}, Case{4, kTail, "4 threads, tail"},
                 Case{4, kMixed, "4 threads, head, tail and edits"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "acc");
    Database::set_journal_bounds(256 << 10, 40);  // folds happen during the run too
    std::map<std::string, std::string> acked;
    {
      Database db(doc());
      db.tx([&](Json& d) {
        for (int i = 0; i < 1000; ++i)
          d["complaints"].push_back({{"id", "s" + std::to_string(i)}, {"text", "seed"}});
      });
      for (int i = 0; i < 1000; ++i) acked["s" + std::to_string(i)] = "seed";
      std::atomic<int> appends{0};
      Database::set_save_step_hook([&](std::string_view s) {
        if (s == "appended" && ++appends % 4 == 0)
          throw std::runtime_error("No space left on device");
      });
      std::atomic<int> failed{0};
      run_writers(
          db, c.threads, c.mode, 120, [](Json& d) -> Json& { return d["complaints"]; }, acked,
          failed);
      Database::set_save_step_hook({});
      EXPECT_GT(failed.load(), 0);
      EXPECT_EQ(tally(db.snapshot(), acked), want) << "in memory";
      EXPECT_EQ(tally(saved(), acked), want) << "in the saved state";
      db.tx([](Json& d) { d["spam_delay"] = 3; });  // a save after the spell
      EXPECT_EQ(tally(saved(), acked), want) << "after the next save";
      expect_file_matches(db);
    }
    EXPECT_EQ(tally(Json::parse(file()), acked), want) << "in the folded file";
    Database again(doc());
    EXPECT_EQ(tally(again.snapshot(), acked), want) << "after a reload";
    Database::set_journal_bounds(8u << 20, 5000);
  }
}

// The same inside a large record (a campaign's recipients, kept item by item):
// writers insert at the head, append and edit the inner list while saves fail;
// what memory, the files and a reload hold is exactly what was acknowledged.
TEST_F(Store, FailedSavesInsideALargeRecordKeepExactlyTheAcknowledgedItems) {
  Database::set_journal_bounds(256 << 10, 40);
  auto inner = [](const Json& d) { return Json{{"complaints", d["campaigns"][0]["recipients"]}}; };
  const std::string want = "lost 0, twice 0, other text 0, not acknowledged 0";
  std::map<std::string, std::string> acked;
  {
    Database db(doc());
    db.tx([&](Json& d) {
      Json rs = Json::array();
      for (int i = 0; i < 2000; ++i)
        rs.push_back({{"id", "s" + std::to_string(i)}, {"text", "seed"}});
      d["campaigns"].push_back({{"id", "c1"}, {"sent", 0}, {"recipients", std::move(rs)}});
    });
    for (int i = 0; i < 2000; ++i) acked["s" + std::to_string(i)] = "seed";
    std::atomic<int> appends{0};
    Database::set_save_step_hook([&](std::string_view s) {
      if (s == "appended" && ++appends % 4 == 0)
        throw std::runtime_error("No space left on device");
    });
    std::atomic<int> failed{0};
    run_writers(
        db, 4, kMixed, 90, [](Json& d) -> Json& { return d["campaigns"][0]["recipients"]; }, acked,
        failed);
    Database::set_save_step_hook({});
    EXPECT_GT(failed.load(), 0);
    EXPECT_EQ(tally(inner(db.snapshot()), acked), want) << "in memory";
    EXPECT_EQ(tally(inner(saved()), acked), want) << "in the saved state";
    db.tx([](Json& d) { d["spam_delay"] = 3; });
    EXPECT_EQ(tally(inner(saved()), acked), want) << "after the next save";
    expect_file_matches(db);
    expect_text_matches(db);
  }
  Database again(doc());
  EXPECT_EQ(tally(inner(again.snapshot()), acked), want) << "after a reload";
  Database::set_journal_bounds(8u << 20, 5000);
}

// A failed save that covered two writers' edits reads the items back one by
// one; the maps read back take the addresses of the ones just freed, and the
// saved text must still follow each item, through the next save and a fold.
TEST_F(Store, ItemsReadBackAfterAFailedSaveKeepTheirOwnText) {
  Database db(doc());
  db.tx([](Json& d) {
    for (int i = 0; i < 300; ++i)
      d["complaints"].push_back({{"id", i}, {"text", "item " + std::to_string(i)}});
  });
  std::atomic<bool> second_ran{false};
  Database::set_save_step_hook([&](std::string_view s) {
    if (s != "appended") return;
    // The failing save waits until the other writer changed the document too.
    qvtest::wait_for([&] { return second_ran.load(); }, std::chrono::seconds(10));
    throw std::runtime_error("No space left on device");
  });
  auto edit = [&](int from, bool last) {
    EXPECT_THROW(db.tx([&](Json& d) {
      for (int i = from; i < from + 40; ++i)
        d["complaints"][i]["text"] = "failed " + std::to_string(i);
      if (last) second_ran = true;
    }),
                 std::runtime_error);
  };
  std::thread first([&] { edit(0, false); });
  // The first edit is in memory and on its way to disk.
  qvtest::wait_for(
      [&] { return db.read([](const Json& d) { return d["complaints"][0]["text"] != "item 0"; }); },
      std::chrono::seconds(10));
  std::thread second([&] { edit(100, true); });
  first.join();
  second.join();
  Database::set_save_step_hook({});
  db.tx([](Json& d) { d["spam_delay"] = 4; });
  db.fold();
  Json on_disk = Json::parse(file());
  int wrong = 0;
  for (int i = 0; i < 300; ++i)
    wrong += on_disk["complaints"][i]["text"] != "item " + std::to_string(i);
  EXPECT_EQ(wrong, 0) << "items holding another item's text in the folded file";
  EXPECT_TRUE(saved() == db.snapshot()) << "the files hold another document than memory";
}

// Saves failing for a while are logged once, with the cause, and once more
// with a count when a save works again, not once per refused change.
TEST_F(Store, AFailingSpellIsLoggedOnceWithItsCauseAndCount) {
  struct Case {
    int err;
    const char* cause;
  };
  for (Case c : {Case{ENOSPC, "the disk is full"}, Case{EDQUOT, "the disk quota is used up"},
                 Case{EIO, "an I/O error"}}) {
    SCOPED_TRACE(c.cause);
    fs::remove_all(tmp_ / "acc");
    Database db(doc());
    log_mark_ = qv::log_book().last_id();
    Database::set_save_step_hook([&](std::string_view s) {
      if (s == "appended") throw std::system_error(c.err, std::generic_category(), "cannot write");
    });
    for (int i = 0; i < 5; ++i) EXPECT_THROW(db.tx([&](Json& d) { d["n"] = i; }), qv::SaveFailed);
    Database::set_save_step_hook({});
    db.tx([](Json& d) { d["n"] = 7; });
    db.tx([](Json& d) { d["n"] = 8; });
    auto logs = db_logs();
    ASSERT_EQ(logs.size(), 2u) << logs[0];
    EXPECT_EQ(logs[0].rfind(std::string("error: Saving bot_data.json of account acc failed: ") +
                                c.cause + " (cannot write: ",
                            0),
              0u)
        << logs[0];
    EXPECT_EQ(logs[1],
              "warn: Saving bot_data.json of account acc works again, after 5 failed saves that "
              "refused 5 changes.");
  }
  // A spell still going at the stop gives its count then.
  {
    Database db(doc());
    Database::set_save_step_hook([](std::string_view s) {
      if (s == "appended") throw std::system_error(ENOSPC, std::generic_category(), "cannot write");
    });
    for (int i = 0; i < 2; ++i) EXPECT_THROW(db.tx([&](Json& d) { d["n"] = i; }), qv::SaveFailed);
    log_mark_ = qv::log_book().last_id();
  }
  Database::set_save_step_hook({});
  auto logs = db_logs();
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs[0],
            "error: Saving bot_data.json of account acc was still failing at the stop, after 2 "
            "failed saves that refused 2 changes.");
}

}  // namespace
