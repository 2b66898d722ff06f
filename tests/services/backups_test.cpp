// Backup files and restores on a real account store in a temp data folder.
#include "services/backups.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "bot/chain/brain.hpp"
#include "shop/outgoing.hpp"
#include "store/database.hpp"
#include "support/bot_account_test.hpp"
#include "support/runtime_fixtures.hpp"
#include "support/test_support.hpp"
#include "text/strings.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;

// Checks backups, restores, the list of saved files and the lookup of one by name, on a real store
// in a temporary folder. A backup holds the document with an empty message queue and a _backup
// entry at its end. A restore takes the rules from the file, keeps the live queue and leaves a
// before-restore- copy of the old data in the backup folder. The tests compare the document, the
// files and the log lines after a mark. The Urdu answer shows that text is written as it is,
// without escapes.
const std::string URDU = "سلام، آپ کا آرڈر تیار ہے";

class Backups : public qvtest::BotAccountTest {
 protected:
  void SetUp() override {
    BotAccountTest::SetUp();
    edit([](Json& d) {
      d["faqs"] = Json::array({{{"question", "hours"}, {"answer", URDU}}});
      qv::queue_message(d, "923001112222@s.whatsapp.net", "first");
    });
    // Taken after the document is filled, so the tests see only the log lines of their own steps.
    mark = qv::log_book().last_id();
  }
  void TearDown() override {
    // Hooks set by the tests refer to their locals, so the hook must be gone before anything later
    // saves.
    qv::Database::set_save_step_hook({});
    BotAccountTest::TearDown();
  }
  // Takes the words of a queue entry from message, or from text when there is no message. An entry
  // with neither gives an empty string.
  static std::vector<std::string> texts(const Json& queue) {
    std::vector<std::string> out;
    for (const Json& m : queue) out.push_back(m.value("message", m.value("text", std::string())));
    return out;
  }
  fs::path bdir() const { return qv::paths().BACKUP_DIR; }
  std::vector<std::string> copies() {
    std::vector<std::string> out;
    // With an error code a missing backup folder gives an empty list and does not throw.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(bdir(), ec))
      if (e.path().filename().string().rfind("before-restore-", 0) == 0)
        out.push_back(e.path().filename().string());
    // A folder is listed in no fixed order, so the names are sorted to be comparable.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> lines(const char* kind) {
    std::vector<std::string> out;
    for (auto& e : qv::log_book().entries_after(kind, mark)) out.push_back(e.message);
    return out;
  }

  std::int64_t mark = 0;
};

TEST_F(Backups, RoundTripKeepsTheLiveQueueAndACopyOfThePreviousData) {
  const fs::path file = tmp / "shop.json";
  auto saved = qv::svc_backup_to(file);
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.message, "Backup saved.");
  // The queue is emptied in the file only. The live document keeps its message.
  EXPECT_EQ(texts(doc()["pending_outgoing_messages"]), std::vector<std::string>{"first"});

  const std::string text = qvtest::read_file(file);
  // Fixes the layout of the file: two spaces of indent and, by the next check, no line break at
  // the end.
  EXPECT_EQ(text.rfind("{\n  \"", 0), 0u);
  EXPECT_EQ(text.back(), '}');
  EXPECT_NE(text.find("\"answer\": \"" + URDU + "\""), std::string::npos);
  Json b = Json::parse(text);
  EXPECT_EQ(b["pending_outgoing_messages"], Json::array());
  // The object keeps its keys in the order they were added, so back() is the entry written last.
  const auto& entries = b.get_ref<const Json::object_t&>();
  EXPECT_EQ(entries.back().first, "_backup");
  std::vector<std::string> keys;
  for (auto& [k, v] : b["_backup"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "created", "number"}));
  EXPECT_EQ(b["_backup"]["number"], acc->name());
  // The document's own key order, then _backup.
  Json live = doc();
  std::vector<std::string> live_keys, file_keys;
  for (auto& [k, v] : live.items()) live_keys.push_back(k);
  for (auto& [k, v] : b.items()) file_keys.push_back(k);
  live_keys.push_back("_backup");
  EXPECT_EQ(file_keys, live_keys);
  EXPECT_TRUE(lines("activity") == std::vector<std::string>{"Backup saved: " + file.string()});

  // Change the data and the queue, then restore.
  b["pending_outgoing_messages"] = Json::array({{{"jid", "x"}, {"message", "from the file"}}});
  // The file now has a queued message of its own, which must not appear after the restore. The
  // queue stays first and second, as in the live document.
  qvtest::write_file(file, b.dump());
  edit([](Json& d) {
    d["faqs"] = Json::array();
    qv::queue_message(d, "923001112222@s.whatsapp.net", "second");
  });
  mark = qv::log_book().last_id();
  auto r = qv::svc_restore_from(file);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Backup restored.");
  Json now = doc();
  EXPECT_FALSE(now.contains("_backup"));
  EXPECT_EQ(now["faqs"][0]["answer"], URDU);
  EXPECT_EQ(texts(now["pending_outgoing_messages"]), (std::vector<std::string>{"first", "second"}));

  auto c = copies();
  ASSERT_EQ(c.size(), 1u);
  // The name carries the clock's date and time, here 2025-03-03 10:00:00, so the test needs a
  // clock that stands still.
  EXPECT_EQ(c[0], "before-restore-20250303-100000.json");
  Json before = Json::parse(qvtest::read_file(bdir() / c[0]));
  EXPECT_EQ(before["faqs"], Json::array());
  EXPECT_EQ(texts(before["pending_outgoing_messages"]),
            (std::vector<std::string>{"first", "second"}));
  // The copy is the bare document without a _backup entry, and it can still be restored further
  // down.
  EXPECT_FALSE(before.contains("_backup"));
  EXPECT_TRUE(lines("activity") ==
              std::vector<std::string>{"Backup restored from " + file.string()});
  bool db_line = false;
  for (auto& e : qv::log_book().entries_after("system", mark))
    db_line |= e.source == "db" &&
               e.message == "Backup restored. Previous data saved to " + (bdir() / c[0]).string();
  EXPECT_TRUE(db_line);

  // Plain copies of a document restore as well as a backup does.
  fs::copy_file(acc->db().path(), tmp / "plain.json");
  EXPECT_TRUE(qv::svc_restore_from(tmp / "plain.json").ok);
  EXPECT_TRUE(qv::svc_restore_from(bdir() / c[0]).ok);
  // The copy was made while the rules were empty, so restoring it empties them again.
  EXPECT_EQ(doc()["faqs"], Json::array());
}

TEST_F(Backups, BadFilesChangeNothing) {
  const Json before = doc();
  // Brackets that match but are nested 100000 deep. Such a file must end in a failed result with a
  // message and not bring the program down.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  // Each case has a label that also names the file, the content, and the start of the expected
  // message. No content means the file is not created. The case with only faqs and notes shows
  // that a rules list alone is not enough: the small files that other tests restore also have a
  // _backup entry or a message queue.
  const std::vector<std::tuple<std::string, std::optional<std::string>, std::string>> cases = {
      {"missing", std::nullopt, "Could not read the backup file: "},
      {"empty", "", qv::tr("m_restore_not_json")},
      {"not json", "{faqs: []",
       qv::tr("m_restore_not_json")},  // the program's words, not the parser's
      {"not utf-8", "{\"faqs\": [], \"x\": \"\xff\xfe\"}", qv::tr("m_restore_not_json")},
      {"rules only", "{\"faqs\": [], \"notes\": []}", qv::tr("m_restore_not_backup")},
      {"deep", "{\"faqs\": " + deep + "}", "Could not read the backup file: "},
      {"list", "[{\"faqs\": []}]", "This does not look like a backup file (no rules list found)."},
      {"no faqs", "{\"members\": []}",
       "This does not look like a backup file (no rules list found)."},
      {"faqs object", "{\"faqs\": {}}",
       "This does not look like a backup file (no rules list found)."},
  };
  for (const auto& [label, content, want] : cases) {
    SCOPED_TRACE(label);
    fs::path file = tmp / (label + ".json");
    if (content) qvtest::write_file(file, *content);
    auto r = qv::svc_restore_from(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind(want, 0), 0u) << r.message;
    // An expected text that ends in a space is only the start of a message, so a reason has to
    // follow it.
    if (want.back() == ' ') {
      EXPECT_GT(r.message.size(), want.size());  // the platform's reason
    }
  }
  // The copy of the old data belongs to a restore that goes ahead, so a refused file leaves none
  // behind.
  EXPECT_TRUE(copies().empty());
  EXPECT_TRUE(lines("activity").empty());
  EXPECT_TRUE(lines("system").empty());
  EXPECT_EQ(doc(), before);
}

TEST_F(Backups, ListingSizesOrderAndWhatIsLeftOut) {
  fs::remove_all(bdir());
  EXPECT_EQ(qv::saved_backups(), Json::array());
  fs::create_directories(bdir());
  // Sets the file's age in seconds by hand, because files written in quick succession could not be
  // told apart reliably by time.
  auto put = [&](const std::string& name, size_t size, int age_s) {
    qvtest::write_file(bdir() / name, std::string(size, 'x'));
    fs::last_write_time(bdir() / name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(age_s));
  };
  // Pairs of bytes and expected size_kb. The size is rounded down but is at least 1: 0 and 1023
  // bytes give 1, 2047 gives 1 and 2048 gives 2.
  const std::vector<std::pair<size_t, int>> sizes = {{0, 1},    {1, 1},    {1023, 1}, {1024, 1},
                                                     {2047, 1}, {2048, 2}, {3072, 3}};
  for (size_t i = 0; i < sizes.size(); ++i)
    put("s" + std::to_string(i) + ".json", sizes[i].first, 100 + int(i));
  put("UPPER.JSON", 5, 50);
  put("notes.txt", 5, 1);
  fs::create_directories(bdir() / "d.json");
  fs::create_symlink(tmp / "quelvane" / "app_settings.json", bdir() / "link.json");
  Json rows = qv::saved_backups();
  // The extra row is UPPER.JSON, so the extension counts in either case. The text file, the folder
  // d.json and the symbolic link are left out.
  ASSERT_EQ(rows.size(), sizes.size() + 1);
  // The newest file comes first: this one is 50 seconds old, s0.json is 100 and each later one is
  // a second older.
  EXPECT_EQ(rows[0]["name"], "UPPER.JSON");
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i].first);
    EXPECT_EQ(rows[i + 1]["name"], "s" + std::to_string(i) + ".json");
    EXPECT_EQ(rows[i + 1]["size_kb"], sizes[i].second);
  }
  std::vector<std::string> keys;
  for (auto& [k, v] : rows[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "size_kb", "time"}));
  EXPECT_EQ(rows[0]["time"].get<std::string>().size(),
            std::string("03/03/2025 10:00:00 AM").size());

  fs::remove_all(bdir());
  // A higher number means a younger file, from 1000 seconds for b0 down to 851 for b149. The list
  // stops at 100 rows, so it runs from b149 to b50.
  for (int i = 0; i < 150; ++i) put("b" + std::to_string(i) + ".json", 10, 1000 - i);
  rows = qv::saved_backups();
  ASSERT_EQ(rows.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rows[i]["name"], "b" + std::to_string(149 - i) + ".json");
}

TEST_F(Backups, SavedBackupNamesStayInTheFolder) {
  fs::create_directories(bdir() / "d.json");
  // 120 characters before the extension are accepted and 121 are refused, so this name sits right
  // on the limit.
  const std::string stem120(120, 'a');
  // These files all exist, so a refusal below comes from the name and not from a missing file.
  for (const char* n : {"x.json", "x.JSON", "x+y.json", "é.json"})
    qvtest::write_file(bdir() / n, "{}");
  qvtest::write_file(bdir() / (stem120 + ".json"), "{}");
  qvtest::write_file(bdir() / (stem120 + "a.json"), "{}");
  // The link below points to this real file, so it is refused for being a link and not for a
  // missing target.
  qvtest::write_file(tmp / "quelvane" / "outside.json", "{}");
  fs::create_symlink(tmp / "quelvane" / "outside.json", bdir() / "link.json");
  // Only the last part of a path counts: ../x.json and a/x.json both give x.json inside the
  // folder. A name that ends in a slash has an empty last part and gives nothing.
  const std::vector<std::pair<Json, std::optional<std::string>>> cases = {
      {"x.json", "x.json"},
      {"../x.json", "x.json"},
      {"a/x.json", "x.json"},
      {"../../outside.json", {}},
      {"x.JSON", {}},
      {"x+y.json", {}},
      {"é.json", {}},
      {stem120 + ".json", stem120 + ".json"},
      {stem120 + "a.json", {}},
      {"", {}},
      {Json(), {}},
      {Json(5), {}},
      {"d.json", {}},
      {"link.json", {}},
      {"none.json", {}},
      {".json", {}},
      {"x.json/", {}},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name.dump());
    auto got = qv::saved_backup_path(name);
    if (!want) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, bdir() / *want);
    }
  }
}

TEST_F(Backups, TwoRestoresInOneSecondKeepBothCopies) {
  qvtest::write_file(tmp / "a.json", R"({"faqs": [{"question": "a"}], "_backup": {}})");
  qvtest::write_file(tmp / "b.json", R"({"faqs": [{"question": "b"}], "_backup": {}})");
  ASSERT_TRUE(qv::svc_restore_from(tmp / "a.json").ok);
  ASSERT_TRUE(qv::svc_restore_from(tmp / "b.json").ok);
  // The copy with -2 was made second but sorts first, because a hyphen comes before a dot.
  EXPECT_EQ(copies(), (std::vector<std::string>{"before-restore-20250303-100000-2.json",
                                                "before-restore-20250303-100000.json"}));
  auto second = qv::saved_backup_path("before-restore-20250303-100000-2.json");
  ASSERT_TRUE(second.has_value());
  // The second copy holds what the first restore had put in place, which is the rule from a.json.
  EXPECT_EQ(Json::parse(qvtest::read_file(*second))["faqs"][0]["question"], "a");
  EXPECT_TRUE(qv::saved_backup_path("before-restore-20250303-100000.json").has_value());
}

TEST_F(Backups, MessagesQueuedDuringARestoreAreAllKept) {
  qvtest::write_file(tmp / "a.json", R"({"faqs": [], "pending_outgoing_messages": []})");
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::set<std::string> sent;
  // The expected messages run from t0-0 to t7-24, 200 in all. The one queued in SetUp is added
  // later and makes 201.
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 25; ++i) sent.insert("t" + std::to_string(t) + "-" + std::to_string(i));
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      qv::using_account b(acc);
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 25; ++i)
        acc->db().tx([&](Json& d) {
          qv::queue_message(d, "923001112222@s.whatsapp.net",
                            "t" + std::to_string(t) + "-" + std::to_string(i));
        });
    });
  // Releases the waiting threads just before the restore starts, so that their messages can arrive
  // while it runs.
  go = true;
  EXPECT_TRUE(qv::svc_restore_from(tmp / "a.json").ok);
  for (auto& th : threads) th.join();
  // The threads write in no fixed order, so sets are compared and not lists.
  std::set<std::string> got;
  for (const auto& m : texts(doc()["pending_outgoing_messages"])) got.insert(m);
  sent.insert("first");
  EXPECT_EQ(got, sent);
}

TEST_F(Backups, ASaveFailingMidRestoreKeepsTheOldDocument) {
  const Json before = doc();
  qvtest::write_file(tmp / "a.json", R"({"faqs": [{"question": "new"}], "_backup": {}})");
  std::atomic<int> fails{1};
  qv::Database::set_save_step_hook([&](std::string_view step) {
    // The count goes down only at the synced step. The first one sees 1 and throws, the later ones
    // see 0 or less and pass.
    if (step == "synced" && fails-- > 0) throw std::runtime_error("disk full");
  });
  // A failed save reaches the caller as an exception and not as a result with ok set to false.
  EXPECT_THROW(qv::svc_restore_from(tmp / "a.json"), std::exception);
  qv::Database::set_save_step_hook({});
  // The old rules (the store may fill in their default fields) and queue.
  auto rules = [](const Json& d) {
    std::vector<std::string> out;
    for (const Json& f : d["faqs"])
      out.push_back(f.value("question", "") + "=" + f.value("answer", ""));
    return out;
  };
  EXPECT_EQ(rules(doc()), rules(before));
  EXPECT_EQ(rules(doc()), std::vector<std::string>{"hours=" + URDU});
  EXPECT_EQ(doc()["pending_outgoing_messages"], before["pending_outgoing_messages"]);
  // A second store opened on the same path reads what is on disk, so the old rules are proved
  // there as well as in memory.
  qv::Database reread(acc->db().path());
  EXPECT_EQ(rules(reread.snapshot()), rules(before));
  EXPECT_TRUE(lines("activity").empty());
}

TEST_F(Backups, ABackupThatCannotBeWrittenLeavesNothing) {
  EXPECT_THROW(qv::svc_backup_to(tmp / "no-such-folder" / "b.json"), std::exception);
  // The missing parent folder must not be created by the failed attempt.
  EXPECT_FALSE(fs::exists(tmp / "no-such-folder"));
  // A failed write keeps the file that was there: the target is a folder here.
  fs::create_directories(tmp / "taken.json" / "x");
  EXPECT_THROW(qv::svc_backup_to(tmp / "taken.json"), std::exception);
  EXPECT_TRUE(fs::exists(tmp / "taken.json" / "x"));
  // The temporary file next to the target must not stay behind either.
  EXPECT_FALSE(fs::exists(tmp / "taken.json.tmp"));
  EXPECT_TRUE(lines("activity").empty());
}

}  // namespace
