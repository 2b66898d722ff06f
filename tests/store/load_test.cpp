// Loading: new documents, damaged and unreadable files, private copies kept
// aside, values of the wrong type, private files, hostile content, a full disk.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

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
  Json s = qv::new_document_settings();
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

// A damaged document's journal is replayed onto what replaces it only when its
// records belong there (its header or a fold marker names that document).
// Otherwise its acknowledged records are not in the live account: an error line,
// which the error indicators of the panel and the window count, says how many
// were set aside and where their copy is.
TEST_F(Store, DamagedDocumentsJournalIsReplayedOntoItsOwnDocumentOrSetAsideAsAnError) {
  const auto [doc_text, journal_text] = files_with_three_records();
  const std::string damaged = "{not json";
  Json older = minimal();
  older["n"] = 0;
  const std::string older_text = older.dump();
  // A journal begun on `base` (seq 10), a fold marker naming `folded` (seq 11),
  // then one more change.
  auto folded_journal = [](const std::string& base, const std::string& folded) {
    const std::uint32_t crc = crc_of(base);
    return journal_header(base, 10) + journal_record(crc, 11, R"({"ops":[{"k":"n","v":1}]})") +
           journal_record(crc, 11,
                          R"({"fold":{"size":)" + std::to_string(folded.size()) + R"(,"crc":)" +
                              std::to_string(crc_of(folded)) + R"(,"seq":11}})") +
           journal_record(crc, 12, R"({"ops":[{"k":"n","v":2}]})");
  };
  const std::string of = "error: The journal of bot_data.json of account acc ";
  struct Case {
    const char* name;
    std::optional<std::string> bak;
    std::string journal;
    int n;             // what loads (-1: no "n")
    std::string line;  // the journal's log line starts with this (empty: none)
  };
  const std::vector<Case> cases = {
      {"the journal of the damaged document, a backup", older_text, journal_text, 0,
       of + "does not belong to bot_data.json.bak, which replaced the damaged document: its 3 "
            "records were set aside, not replayed. Copy saved: "},
      {"the journal of the damaged document, no backup", std::nullopt, journal_text, -1,
       of + "does not belong to the new document that replaced the damaged one: its 3 records "
            "were set aside, not replayed. Copy saved: "},
      {"a journal that names the damaged bytes", older_text,
       journal_header(damaged, 0) +
           journal_record(crc_of(damaged), 1, R"({"ops":[{"k":"n","v":7}]})"),
       0,
       of + "does not belong to bot_data.json.bak, which replaced the damaged document: its 1 "
            "record was set aside, not replayed. Copy saved: "},
      {"the journal of the backup", doc_text, journal_text, 3, ""},
      {"a fold marker naming the backup", older_text, folded_journal(doc_text, older_text), 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "acc");
    fs::remove_all(tmp_ / "backups");
    put(damaged);
    if (c.bak) qvtest::write_file(bak(), *c.bak);
    qvtest::write_file(journal(), c.journal);
    log_mark_ = qv::log_book().last_id();
    const std::int64_t errors = qv::log_book().counts().errors;
    Database db(doc());
    EXPECT_EQ(db.snapshot().value("n", Json(-1)), c.n);
    expect_file_matches(db);
    // The damaged document's line and, with a backup, the line of the restore.
    auto logs = db_logs();
    ASSERT_GE(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("error: bot_data.json of account acc was damaged (", 0), 0u) << logs[0];
    logs.erase(logs.begin());
    if (c.bak) {
      ASSERT_GE(logs.size(), 1u);
      EXPECT_EQ(logs[0], "warn: Data restored from bot_data.json.bak of account acc");
      logs.erase(logs.begin());
    }
    std::vector<fs::path> journal_copies;
    for (const auto& p : damaged_copies())
      if (p.filename().string().starts_with("bot_data.journal-")) journal_copies.push_back(p);
    if (c.line.empty()) {
      EXPECT_TRUE(logs.empty()) << logs[0];
      EXPECT_TRUE(journal_copies.empty());
      EXPECT_EQ(qv::log_book().counts().errors - errors, 1) << "the damaged document only";
      continue;
    }
    if (logs.size() != 1u || journal_copies.size() != 1u) {
      ADD_FAILURE() << logs.size() << " journal lines, " << journal_copies.size() << " copies";
      continue;
    }
    EXPECT_EQ(logs[0].rfind(c.line, 0), 0u) << logs[0];
    EXPECT_EQ(logs[0].substr(std::min(c.line.size(), logs[0].size())), journal_copies[0].string());
    EXPECT_TRUE(qvtest::read_file(journal_copies[0]) == c.journal);
    EXPECT_EQ(qv::log_book().counts().errors - errors, 2) << "the document and the journal";
  }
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
