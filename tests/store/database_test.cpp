// The account store: load and repair, trimming, transactions with rollback,
// journal appends and whole saves that survive a crash at any step, and shared
// saves.
#include "store/database.hpp"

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
#include "store/members.hpp"
#include "support/test_support.hpp"

namespace {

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

Json minimal() { return qv::default_db(); }

// Waits for a forked child; one that hangs is killed so the test fails instead.
int finish(pid_t pid) {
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

// ---- new documents and loading ---------------------------------------------

TEST_F(Store, MissingFileGivesTheDefaultDocumentOnDisk) {
  Database db(doc());
  Json d = db.snapshot();
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"faqs",
                                            "delay_seconds",
                                            "spam_delay",
                                            "spam_logs",
                                            "registered_users",
                                            "pending_verifications",
                                            "blocked_users",
                                            "pending_outgoing_messages",
                                            "outgoing_history",
                                            "settings",
                                            "stats",
                                            "broadcast_lists",
                                            "wa_broadcast_lists",
                                            "campaigns",
                                            "pending_contact_saves",
                                            "web_blocked",
                                            "complaints",
                                            "credit_log",
                                            "orders",
                                            "topic_rules",
                                            "wa_admins",
                                            "web_sessions",
                                            "web_chats",
                                            "app"}));
  ASSERT_EQ(d["faqs"].size(), 1u);
  EXPECT_EQ(d["faqs"][0].size(), qv::FAQ_FIELDS.size());
  EXPECT_EQ(d["faqs"][0]["question"], "Sample Question");
  EXPECT_EQ(d["app"], (Json{{"installed_at", "03/03/2025 02:05:09 PM"}, {"customer_seq", 0}}));
  EXPECT_FALSE(d.contains("jid_alias"));
  EXPECT_EQ(d["settings"].size(), 155u);
  expect_file_matches(db);
  EXPECT_FALSE(fs::exists(bak()));
  EXPECT_TRUE(db_logs().empty());
}

TEST_F(Store, NewDocumentTakesTheInterfaceLanguageTexts) {
  qv::set_new_document_texts([](Json& d) { d["settings"]["welcome_msg"] = "Khush amdeed"; });
  Json s = qv::_lang_settings();
  qv::set_new_document_texts({});
  EXPECT_EQ(s["welcome_msg"], "Khush amdeed");
  EXPECT_EQ(s["thanks_msg"], qv::DEFAULT_SETTINGS["thanks_msg"]);
}

TEST_F(Store, DamagedFileRestoresFromBackup) {
  Json good = minimal();
  good["delay_seconds"] = 9;
  put("{not json");
  qvtest::write_file(bak(), good.dump());
  Database db(doc());
  EXPECT_EQ(db.snapshot()["delay_seconds"], 9);
  auto copies = damaged_copies();
  ASSERT_EQ(copies.size(), 1u);
  // The account (here the folder's name, as no account is bound) names the copy.
  EXPECT_EQ(copies[0].filename(), "bot_data.corrupt-20250303-" +
                                      qv::format_datetime(qv::machine_now(), "%H%M%S") +
                                      "-acc.json");
  EXPECT_EQ(qvtest::read_file(copies[0]), "{not json");
  auto logs = db_logs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].rfind("error: bot_data.json of account acc was damaged (", 0), 0u) << logs[0];
  EXPECT_NE(logs[0].find("). Copy saved: " + copies[0].string()), std::string::npos) << logs[0];
  EXPECT_EQ(logs[1], "warn: Data restored from bot_data.json.bak of account acc");
  // The first save keeps the file as it stood as the backup copy.
  EXPECT_EQ(qvtest::read_file(bak()), "{not json");
  expect_file_matches(db);
}

TEST_F(Store, DamagedFileWithoutUsableBackupStartsOver) {
  struct Case {
    const char* name;
    std::optional<std::string> bak;
    std::size_t logs;
  };
  for (const Case& c : {Case{"no backup", std::nullopt, 1}, Case{"backup not JSON", "[1,", 1},
                        Case{"backup not an object", "[]", 2}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "acc");
    put("\xff\xfe not utf-8");
    if (c.bak) qvtest::write_file(bak(), *c.bak);
    log_mark_ = qv::log_book().last_id();
    Database db(doc());
    EXPECT_EQ(db.snapshot()["faqs"][0]["question"], "Sample Question");
    EXPECT_EQ(db_logs().size(), c.logs);
  }
}

// A parsed value that is no object is damage too: kept, logged, backup tried.
TEST_F(Store, DocumentThatIsNotAnObjectCountsAsDamaged) {
  for (const char* text : {"[]", "null", "42"}) {
    SCOPED_TRACE(text);
    fs::remove_all(tmp_ / "acc");
    fs::remove_all(tmp_ / "backups");
    put(text);
    Json good = minimal();
    good["spam_delay"] = 33;
    qvtest::write_file(bak(), good.dump());
    log_mark_ = qv::log_book().last_id();
    Database db(doc());
    EXPECT_EQ(db.snapshot()["spam_delay"], 33);
    ASSERT_EQ(damaged_copies().size(), 1u);
    EXPECT_EQ(qvtest::read_file(damaged_copies()[0]), text);
    EXPECT_EQ(db_logs().size(), 2u);
  }
}

TEST_F(Store, DamagedCopiesInTheSameSecondKeepBoth) {
  for (const char* acc : {"a", "a", "b"}) {
    fs::path p = tmp_ / acc / "bot_data.json";
    qvtest::write_file(p, std::string("broken ") + acc);
    Database db(p);
  }
  const std::string stem =
      "bot_data.corrupt-" + qv::format_datetime(qv::machine_now(), "%Y%m%d-%H%M%S");
  EXPECT_EQ(damaged_copies().size(), 3u);
  EXPECT_EQ(qvtest::read_file(tmp_ / "backups" / (stem + "-a.json")), "broken a");
  EXPECT_EQ(qvtest::read_file(tmp_ / "backups" / (stem + "-a-2.json")), "broken a");
  EXPECT_EQ(qvtest::read_file(tmp_ / "backups" / (stem + "-b.json")), "broken b");
}

// A file the system refuses to read is never replaced by defaults.
TEST_F(Store, UnreadableFileFailsTheLoadAndStaysUntouched) {
  fs::create_directories(doc());  // reading a folder fails with an I/O error
  EXPECT_THROW(Database db(doc()), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(doc()));
  EXPECT_TRUE(damaged_copies().empty());
  auto logs = db_logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].rfind("error: bot_data.json of account acc could not be read", 0), 0u)
      << logs[0];
}

// A damaged document is replaced only once its bytes are safely kept: when the
// copy cannot be made (the backups folder in the way, a short write), the
// account is not loaded and every file stays as it was.
TEST_F(Store, DamagedFileWhoseCopyCannotBeKeptIsLeftUntouched) {
  Json d = minimal();
  for (int i = 0; i < 50; ++i)
    d["registered_users"].push_back({{"jid", std::to_string(i) + "@s"}, {"name", "M"}});
  const std::string whole = d.dump(4);
  const std::string truncated = whole.substr(0, whole.size() / 2);
  put(truncated);
  qvtest::write_file(tmp_ / "backups", "a file where the folder should be");
  EXPECT_THROW(Database db(doc()), std::runtime_error);
  EXPECT_EQ(file(), truncated);
  EXPECT_FALSE(fs::exists(bak()));
  auto logs = db_logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].rfind("error: bot_data.json of account acc was damaged (", 0), 0u) << logs[0];
  EXPECT_NE(logs[0].find("The account is not loaded; its file is left untouched"),
            std::string::npos)
      << logs[0];
  EXPECT_EQ(logs[0].find("Copy saved"), std::string::npos) << logs[0];

  // A copy cut short by the file system counts as no copy, and none is left.
  fs::remove(tmp_ / "backups");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      Database db(doc());
    } catch (const std::runtime_error&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = finish(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(file(), truncated);
  EXPECT_FALSE(fs::exists(bak()));
  EXPECT_TRUE(damaged_copies().empty());
}

TEST_F(Store, WrongTypeEntriesAreKeptInACopyAndNamed) {
  Json d = minimal();
  d["registered_users"] = Json{{"1@s", {{"jid", "1@s"}}}};  // a member list stored as a map
  d["settings"] = Json::array({"x"});                       // settings as a list
  d["stats"] = Json::array();                               // empty: nothing to keep
  put_doc(d);
  const std::string before = file();
  { Database db(doc()); }
  auto copies = damaged_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(qvtest::read_file(copies[0]), before);
  const std::string tail =
      "\" held a value of the wrong type and was reset to its default. Copy saved: " +
      copies[0].string();
  EXPECT_EQ(db_logs(), (std::vector<std::string>{
                           "warn: bot_data.json of account acc: \"registered_users" + tail,
                           "warn: bot_data.json of account acc: \"settings" + tail}));

  // Loaded again, the repaired document needs no copy and no warning.
  log_mark_ = qv::log_book().last_id();
  { Database db(doc()); }
  EXPECT_EQ(damaged_copies().size(), 1u);
  EXPECT_TRUE(db_logs().empty());

  // Without room for the copy the values are not thrown away either.
  put_doc(d);
  fs::remove_all(tmp_ / "backups");
  qvtest::write_file(tmp_ / "backups", "in the way");
  EXPECT_THROW(Database db(doc()), std::runtime_error);
  EXPECT_EQ(file(), before);
}

// The document holds customers' numbers and the owner's keys: every file and
// folder the store makes is private, and an older, wider document is narrowed.
TEST_F(Store, FilesAndFoldersArePrivate) {
  auto mode = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  put("{damaged");
  qvtest::write_file(bak(), minimal().dump());
  ::chmod(doc().c_str(), 0644);
  ::chmod(bak().c_str(), 0644);
  {
    Database db(doc());
    db.tx([](Json& d) { d["delay_seconds"] = 3; });
  }
  EXPECT_EQ(mode(doc()), 0600u);
  EXPECT_EQ(mode(bak()), 0600u);
  ASSERT_EQ(damaged_copies().size(), 1u);
  EXPECT_EQ(mode(damaged_copies()[0]), 0600u);
  EXPECT_EQ(mode(tmp_ / "backups"), 0700u);

  const fs::path fresh = tmp_ / "new" / "deep" / "bot_data.json";
  { Database db(fresh); }
  EXPECT_EQ(mode(tmp_ / "new"), 0700u);
  EXPECT_EQ(mode(fresh.parent_path()), 0700u);
  EXPECT_EQ(mode(fresh), 0600u);
}

TEST_F(Store, HostileContentIsRefusedOrRepairedNeverACrash) {
  // Too deep to copy or write safely: damaged.
  put(std::string(200000, '[') + std::string(200000, ']'));
  {
    Database db(doc());
    EXPECT_EQ(damaged_copies().size(), 1u);
  }
  // Numbers past 64 bits and wrong types everywhere load and repair.
  put(R"({"delay_seconds": 123456789012345678901234567890, "spam_delay": -1e300,
          "settings": {"bot_name": {"a": [1, 2]}}, "faqs": [5, {"question": 7}],
          "registered_users": [{"jid": "x", "name": [1]}], "app": {"customer_seq": "abc"},
          "campaigns": [3, {"recipients": [1, {"status": "queued", "msg_id": {"x": 1}}]}],
          "stats": [1], "pending_verifications": {"a": 1}})");
  Database db(doc());
  Json d = db.snapshot();
  EXPECT_EQ(d["delay_seconds"], 5);  // a float: not an integer, so the initial value
  EXPECT_EQ(d["spam_delay"], 15);
  EXPECT_EQ(d["faqs"].size(), 1u);
  EXPECT_EQ(d["faqs"][0]["question"], "7");
  EXPECT_EQ(d["registered_users"][0]["name"], "Customer 1");
  EXPECT_EQ(d["registered_users"][0]["wa_name"], Json::array({1}));
  EXPECT_EQ(d["app"]["customer_seq"], 1);
  EXPECT_EQ(d["campaigns"][1]["recipients"][1]["status"], "unknown");
  EXPECT_TRUE(d["stats"].is_object());
  EXPECT_TRUE(d["pending_verifications"].empty());
  expect_file_matches(db);
}

// ---- repair ---------------------------------------------------------------

TEST_F(Store, DelaysAreRepaired) {
  struct Case {
    Json value;
    int delay, spam;
  };
  for (const Case& c :
       {Case{-3, 0, 0}, Case{true, 1, 1}, Case{2.5, 5, 15}, Case{"7", 5, 15}, Case{12, 12, 12}}) {
    SCOPED_TRACE(c.value.dump());
    Json d = minimal();
    d["delay_seconds"] = c.value;
    d["spam_delay"] = c.value;
    Database::_normalize(d);
    EXPECT_EQ(d["delay_seconds"], c.delay);
    EXPECT_EQ(d["spam_delay"], c.spam);
  }
}

TEST_F(Store, SettingsAreCompletedWithPlainDefaults) {
  qv::set_new_document_texts([](Json& d) { d["settings"]["thanks_msg"] = "Shukriya (lang)"; });
  Json d = minimal();
  d["settings"] = Json{{"bot_name", "Zoya"},
                       {"web_otp_msg",
                        "🔐 *{site}* website login code: *{otp}*\n\nYeh code kisi ko na batayein. "
                        "10 minute mein expire ho jayega."}};
  Database::_normalize(d);
  EXPECT_EQ(d["settings"]["bot_name"], "Zoya");
  EXPECT_EQ(d["settings"]["thanks_msg"], qv::DEFAULT_SETTINGS["thanks_msg"]);
  EXPECT_EQ(d["settings"]["web_otp_msg"], qv::DEFAULT_SETTINGS["web_otp_msg"]);
  EXPECT_EQ(d["settings"].size(), 155u);

  Json e = minimal();
  e["settings"] = 5;
  Database::_normalize(e);
  EXPECT_EQ(e["settings"]["thanks_msg"], "Shukriya (lang)");  // a new document's settings
  qv::set_new_document_texts({});

  Json f = minimal();
  f["settings"]["web_otp_msg"] = "my own text";
  Database::_normalize(f);
  EXPECT_EQ(f["settings"]["web_otp_msg"], "my own text");
}

TEST_F(Store, MembersGetAutomaticNamesOnceAndBadEntriesGo) {
  Json d = minimal();
  d["app"]["customer_seq"] = 4;
  d["registered_users"] = Json::array({
      {{"jid", "1@s"}, {"name", "Ali"}},
      {{"jid", "2@s"}},
      {{"jid", ""}},
      {{"name", "no jid"}},
      "text",
      {{"jid", "3@s"}, {"name", "Sara"}},
      {{"jid", "4@s"}, {"name", "Kept"}, {"wa_name", "K"}},
  });
  d["faqs"] = Json::array({{{"question", "   "}}, 3, {{"question", " Hours? "}}});
  d["blocked_users"] = Json::array({"9@s", 12, nullptr});
  d["jid_alias"] = Json{{"x@lid", "1@s"}};
  Database::_normalize(d);
  const Json& m = d["registered_users"];
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0]["name"], "Customer 5");
  EXPECT_EQ(m[0]["wa_name"], "Ali");
  EXPECT_EQ(m[1]["name"], "Customer 6");
  EXPECT_EQ(m[1]["wa_name"], "");
  EXPECT_EQ(m[2]["name"], "Customer 7");
  EXPECT_EQ(m[3]["name"], "Kept");
  EXPECT_EQ(d["app"]["customer_seq"], 7);
  EXPECT_EQ(d["faqs"].size(), 1u);
  EXPECT_EQ(d["faqs"][0]["question"], "Hours?");
  EXPECT_EQ(d["blocked_users"], Json::array({"9@s"}));
  EXPECT_EQ(d["jid_alias"], (Json{{"x@lid", "1@s"}}));

  Json again = d;
  Database::_normalize(again);
  EXPECT_EQ(again, d);
}

// A counter that cannot go on (past the 64-bit range, at its end, negative, not
// a number) goes on from the highest automatic name in use, so names stay unique.
TEST_F(Store, UnusableCustomerCounterGoesOnFromTheNamesInUse) {
  const std::string members = R"([{"jid": "1@s", "name": "Customer 3", "wa_name": "a"},
      {"jid": "2@s", "name": "Customer 12", "wa_name": "b"},
      {"jid": "3@s", "name": "Customer 99999999999999999999", "wa_name": "c"},
      {"jid": "4@s", "name": "Customer 7x", "wa_name": "d"},
      {"jid": "5@s", "name": "Zed"}])";
  struct Case {
    std::string seq, users;
    std::string name;
    std::int64_t after;
  };
  for (const Case& c : {Case{"123456789012345678901234567890", members, "Customer 13", 13},
                        Case{"9223372036854775807", members, "Customer 13", 13},
                        Case{"18446744073709551615", members, "Customer 13", 13},
                        Case{"-4", members, "Customer 13", 13},
                        Case{"\"abc\"", R"([{"jid": "5@s", "name": "Zed"}])", "Customer 1", 1},
                        Case{"5", members, "Customer 6", 6}}) {
    SCOPED_TRACE(c.seq);
    Json d = Json::parse(R"({"registered_users": )" + c.users + R"(, "app": {"customer_seq": )" +
                         c.seq + "}}");
    Database::_normalize(d);
    EXPECT_EQ(d["registered_users"].back()["name"], c.name);
    EXPECT_EQ(d["app"]["customer_seq"], c.after);
  }
}

TEST_F(Store, CampaignsAreCompletedAndStaleQueuedRecipientsMarked) {
  Json d = minimal();
  d["pending_outgoing_messages"] = Json::array({{{"id", "m1"}}});
  d["campaigns"] = Json::array({{{"recipients", Json::array({
                                                    {{"status", "queued"}, {"msg_id", "m1"}},
                                                    {{"status", "queued"}, {"msg_id", "m2"}},
                                                    {{"status", "sent"}, {"msg_id", "m3"}},
                                                    {{"status", "queued"}},
                                                })}},
                                {{"kind", "broadcast"}, {"month", "2024-12"}}});
  Database::_normalize(d);
  const Json& r = d["campaigns"][0]["recipients"];
  EXPECT_EQ(r[0]["status"], "queued");
  EXPECT_EQ(r[1]["status"], "unknown");
  EXPECT_EQ(r[2]["status"], "sent");
  EXPECT_EQ(r[3]["status"], "unknown");
  EXPECT_EQ(d["campaigns"][0]["kind"], "send_all");
  EXPECT_EQ(d["campaigns"][0]["month"], qv::format_datetime(qv::machine_now(), "%Y-%m"));
  EXPECT_EQ(d["campaigns"][1]["kind"], "broadcast");
  EXPECT_EQ(d["campaigns"][1]["month"], "2024-12");
}

TEST_F(Store, SecondLoadChangesNothing) {
  Json d = minimal();
  d["registered_users"] = Json::array({{{"jid", "1@s"}, {"name", "Ali"}}});
  d["faqs"].push_back({{"question", "Q"}, {"source", "ftp"}});
  put_doc(d);
  { Database db(doc()); }
  std::string first = file();
  clock_.advance(std::chrono::hours(1));
  { Database db(doc()); }
  EXPECT_EQ(file(), first);
}

// ---- trimming ---------------------------------------------------------------

TEST_F(Store, TrimmingLimitsAtTheirBoundaries) {
  const std::int64_t cutoff = kNow - kDay;
  Json d = minimal();
  for (int i = 0; i < 2001; ++i) d["spam_logs"].push_back({{"timestamp", kNow - 1000}, {"n", i}});
  Database::_clean(d);
  ASSERT_EQ(d["spam_logs"].size(), 2000u);
  EXPECT_EQ(d["spam_logs"][1999]["n"], 1999);

  d["spam_logs"] = Json::array({{{"timestamp", cutoff}, {"n", "at"}},
                                {{"timestamp", cutoff - 1}, {"n", "older"}},
                                {{"n", "none"}},
                                {{"timestamp", "not a time"}}});
  d["pending_verifications"] = Json{{"none", Json::object()},
                                    {"at", {{"created", cutoff}}},
                                    {"older", {{"created", cutoff - 1}}},
                                    {"bad", 5}};
  for (int i = 0; i < 301; ++i) d["outgoing_history"].push_back(i);
  Database::_clean(d);
  EXPECT_EQ(d["spam_logs"], Json::array({{{"timestamp", cutoff}, {"n", "at"}}}));
  EXPECT_EQ(d["pending_verifications"].size(), 2u);
  EXPECT_TRUE(d["pending_verifications"].contains("none"));
  EXPECT_TRUE(d["pending_verifications"].contains("at"));
  EXPECT_EQ(d["outgoing_history"].size(), 300u);
  EXPECT_EQ(d["outgoing_history"].back(), 299);

  Json stats = Json::object();
  for (int i = 60; i >= 0; --i) {  // written newest first: the order of the keys does not matter
    char day[32];
    std::snprintf(day, sizeof day, "2025-%02d-%02d", 1 + i / 28, 1 + i % 28);
    stats[day] = {{"incoming", i}};
  }
  d["stats"] = stats;
  d["stats"].erase("2025-01-01");
  Database::_clean(d);
  EXPECT_EQ(d["stats"].size(), 60u);
  d["stats"] = stats;
  Database::_clean(d);
  EXPECT_EQ(d["stats"].size(), 60u);
  EXPECT_FALSE(d["stats"].contains("2025-01-01"));
}

// ---- transactions -------------------------------------------------------------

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

// ---- saving -----------------------------------------------------------------

TEST_F(Store, BackupCopyFailingDoesNotStopTheSave) {
  Database db(doc());
  fs::remove(bak());
  qvtest::write_file(bak() / "blocker", "x");  // a folder where the copy should go
  db.tx([](Json& d) { d["spam_delay"] = 44; });
  db.fold();
  EXPECT_EQ(Json::parse(file())["spam_delay"], 44);
}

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

// A process killed at any step of a save leaves a document that loads as one
// of the two states, never as damage; a change whose transaction returned is
// always there.
TEST_F(Store, CrashAtEveryStepOfASaveLeavesALoadableDocument) {
  for (const char* step : {"appended", "written", "synced", "backed_up", "replaced",
                           "journal_replaced"}) {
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
      EXPECT_NE(line.find("ends early (the last record is incomplete)"), std::string::npos)
          << line;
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

// The saved text reuses what no transaction reached; whatever path a change
// takes, the file must still be exactly the document.
TEST_F(Store, SavedTextFollowsEveryKindOfChange) {
  // Small bounds: the journal is folded in the background now and then as well.
  Database::set_journal_bounds(4096, 20);
  Database db(doc());
  std::mt19937 rng(11);
  auto key = [&] { return "k" + std::to_string(rng() % 6); };
  for (int round = 0; round < 300; ++round) {
    int kind = static_cast<int>(rng() % 17);
    auto block = [&](Json& d) {
      Json& users = d["registered_users"];
      const std::size_t pick = users.empty() ? 0 : rng() % users.size();
      switch (kind) {
        case 0:
          d[key()] = round;
          break;
        case 1:
          d.erase(key());
          break;
        case 2:
          d["settings"]["bot_name"] = std::to_string(round);
          break;
        case 3: {
          auto it = d.find("registered_users");
          it->push_back({{"jid", std::to_string(round)}});
          break;
        }
        case 4:
          for (auto& [k, v] : d.items())
            if (k == "stats") v["d" + std::to_string(round % 70)] = Json::object();
          break;
        case 5:
          d.at("app")["customer_seq"] = round;
          break;
        case 6: {
          Json& users = d["registered_users"];
          db.tx([&](Json& inner) { inner["delay_seconds"] = round % 9; });
          users.push_back({{"jid", "n" + std::to_string(round)}});
          break;
        }
        case 7:
          d.update(Json{{key(), Json::array({round})}});
          break;
        case 8:
          d.front() = Json::array({round});
          break;  // faqs
        case 9: {
          Json copy = d;
          copy["spam_delay"] = round;
          d = std::move(copy);
          break;
        }
        case 10:
          std::swap(d["orders"], d["complaints"]);
          break;
        case 12:  // one field of one member, as a message does
          if (!users.empty()) users[pick]["credits"] = round;
          break;
        case 13:  // a member leaves from the middle
          if (!users.empty()) users.erase(users.begin() + static_cast<std::ptrdiff_t>(pick));
          break;
        case 14: {  // map entries removed and added again (they move to the end)
          Json& alias = d["jid_alias"];
          alias["a" + std::to_string(round % 7)] = round;
          if (alias.size() > 3) alias.erase(alias.begin());
          break;
        }
        case 15:  // a block that fails after changing things
          users.push_back({{"jid", "gone"}});
          if (!users.empty()) users[pick]["credits"] = -1;
          d["stats"]["x"] = 1;
          throw std::runtime_error("boom");
        default:
          d["/web_chats/x"_json_pointer].push_back(round);
          break;
      }
    };
    try {
      db.tx(block);
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(saved(), db.snapshot()) << "round " << round << " kind " << kind;
    if (round % 50 == 49) expect_text_matches(db);
  }
  Database::set_journal_bounds(8u << 20, 5000);
}

}  // namespace

namespace {

// Member lookups through the store's index answer exactly as a walk of every
// record does, whatever a transaction did to the list before asking.
TEST_F(Store, MemberLookupsAgreeWithAFullWalkAfterAnyChange) {
  Database db(doc());
  std::mt19937 rng(5);
  auto id = [&](int n) { return "9230" + std::to_string(n) + "@s.whatsapp.net"; };
  auto lid = [&](int n) { return std::to_string(n) + "@lid"; };
  db.tx([&](Json& d) {
    for (int i = 0; i < 300; ++i)
      d["registered_users"].push_back({{"jid", id(i)}, {"lid", i % 3 ? "" : lid(i)}});
  });
  auto check = [&](const Json& d, const char* when) {
    for (int n = 0; n < 40; ++n) {
      int k = static_cast<int>(rng() % 330);
      for (const std::string& key : {id(k), lid(k)})
        for (bool exact : {true, false})
          ASSERT_EQ(qv::member_position(d, key, exact), Database::find_member_scan(d, key, exact))
              << when << " " << key << " exact " << exact;
    }
  };
  for (int round = 0; round < 120; ++round) {
    int kind = static_cast<int>(rng() % 7);
    auto change = [&](Json& d) {
      Json& users = d["registered_users"];
      std::size_t pick = rng() % users.size();
      int k = static_cast<int>(rng() % 330);
      switch (kind) {
        case 0:
          users[pick]["jid"] = id(k);  // an id moves to another record
          break;
        case 1:
          users.push_back({{"jid", id(k)}});
          break;
        case 2:
          users.erase(users.begin() + static_cast<std::ptrdiff_t>(pick));
          break;
        case 3:
          users[pick] = Json{{"jid", id(k)}, {"lid", lid(k)}};
          break;
        case 4:
          std::swap(users[pick], users[rng() % users.size()]);
          break;
        case 5:
          qv::member_of(d, id(k)) ? (void)((*qv::member_of(d, id(k)))["lid"] = lid(k + 1))
                                  : (void)0;
          break;
        default:
          users.insert(users.begin(), Json{{"jid", id(k)}});
          break;
      }
    };
    db.tx([&](Json& d) {
      change(d);
      check(d, "inside the transaction");
    });
    db.read([&](const Json& d) { check(d, "after it"); });
  }
}

}  // namespace

namespace {

// Saves look only at the pending verifications a transaction reached, yet one
// that ages past a day is still gone at the first save after, as is one that
// arrives already too old.
TEST_F(Store, PendingVerificationsAgeOutAtTheFirstSaveAfterADay) {
  Database db(doc());
  db.tx([](Json& d) {
    for (int i = 0; i < 50; ++i)
      d["pending_verifications"]["p" + std::to_string(i)] = {{"created", kNow + i * 1000}};
  });
  clock_.advance(std::chrono::milliseconds(kDay + 10'500));  // p0..p10 are past the day now
  db.tx([](Json& d) {
    d["spam_delay"] = 9;
    d["pending_verifications"]["late"] = {{"created", kNow - 5}};  // too old already
    d["pending_verifications"]["new"] = {{"created", kNow + kDay}};
  });
  Json pv = db.snapshot()["pending_verifications"];
  EXPECT_EQ(pv.size(), 40u);
  EXPECT_FALSE(pv.contains("p10"));
  EXPECT_TRUE(pv.contains("p11"));
  EXPECT_FALSE(pv.contains("late"));
  EXPECT_TRUE(pv.contains("new"));
  expect_file_matches(db);
}

}  // namespace

namespace {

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

// Many writers insert at the head, append at the tail or edit their own items
// of a long list while about a quarter of the saves fail: memory, the files, a
// fresh load and the folded document hold exactly the acknowledged items, each
// once, with their last acknowledged text.
TEST_F(Store, FailedSavesUnderManyWritersKeepExactlyTheAcknowledgedItems) {
  enum Mode { kHead, kTail, kMixed };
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
    std::mutex acked_mu;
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
      constexpr int kEach = 120;
      std::atomic<int> failed{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < c.threads; ++t)
        threads.emplace_back([&, t] {
          std::vector<std::string> mine;  // this thread's acknowledged items
          for (int i = 0; i < kEach; ++i) {
            const int kind = c.mode == kMixed ? i % 3 : c.mode;
            const bool edit = kind == 2 && !mine.empty();
            const std::string id = edit ? mine[static_cast<std::size_t>(i) % mine.size()]
                                        : "t" + std::to_string(t) + "-" + std::to_string(i);
            const std::string text = (edit ? "edited " : "complaint ") + std::to_string(i);
            try {
              db.tx([&](Json& d) {
                Json& list = d["complaints"];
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

}  // namespace

namespace {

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

}  // namespace

namespace {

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

}  // namespace

namespace {

// A start on a full disk serves what loads, leaves the files as they are and
// says so once; the first save once there is room writes the document whole.
// Other errors still stop the load.
TEST_F(Store, StartOnAFullDiskServesTheAccount) {
  const auto [doc_text, journal_text] = files_with_three_records();
  for (int err : {ENOSPC, EDQUOT, EIO}) {
    SCOPED_TRACE(std::strerror(err));
    put(doc_text);
    qvtest::write_file(journal(), journal_text);
    log_mark_ = qv::log_book().last_id();
    Database::set_save_step_hook([err](std::string_view s) {
      if (s == "written") throw std::system_error(err, std::generic_category(), "cannot write");
    });
    if (err == EIO) {
      EXPECT_THROW(Database db(doc()), std::system_error);
      Database::set_save_step_hook({});
      continue;
    }
    Database db(doc());
    EXPECT_EQ(db.snapshot()["n"], 3);
    EXPECT_EQ(file(), doc_text);
    EXPECT_TRUE(qvtest::read_file(journal()) == journal_text);
    auto logs = db_logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("bot_data.json of account acc was loaded but cannot be saved whole: "
                           "the disk is full"),
              std::string::npos)
        << logs[0];
    EXPECT_THROW(db.tx([](Json& d) { d["n"] = 9; }), std::runtime_error);
    EXPECT_EQ(db.snapshot()["n"], 3);
    Database::set_save_step_hook({});
    db.tx([](Json& d) { d["n"] = 4; });
    EXPECT_EQ(Json::parse(file())["n"], 4) << "the first save writes the document whole";
    expect_file_matches(db);
  }
}

}  // namespace

namespace {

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
