/*
 * Drives a LogBook through its public calls and checks the two places an entry ends up: the
 * in-memory ring of its kind and the log file on disk. The fixture gives each test a fresh folder,
 * a pinned clock and a fixed zone, so whole lines can be compared byte for byte. Its tests cover
 * how an entry gets its kind, id, text and line, then clearing, rotation and file modes. The later
 * tests build their own books for what the fixture would hide: a zone lookup that reads the rings,
 * files that cannot be opened or written, and two books sharing one folder.
 */
#include "base/log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/unicode.hpp"
#include "support/runtime_fixtures.hpp"
#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using qv::LogBook;
using qvtest::read_file;

// Machine clock UTC, business zone +05:00: log files show machine time, rings the business time.
constexpr const char* kStamp = "2025-03-05 14:07:09,123 ";
// Day first, then month, on a 12-hour clock: 14:07:09 UTC plus five hours is 19:07:09, shown as
// 07:07:09 PM.
constexpr const char* kRingTime = "05/03/2025 07:07:09 PM";

// Members are built in the order they are declared and destroyed in reverse. The book therefore
// goes before the clock and the zones it reads, and before the folder that holds its files.
class LogBookTest : public ::testing::Test {
 protected:
  void SetUp() override { book.open_files(dir.path()); }

  std::string file(const std::string& name) const { return read_file(dir / name); }
  bool exists(const std::string& name) const { return fs::exists(dir / name); }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next call on the book looks at the file.
  void append_to(const std::string& name, const std::string& data) const {
    std::ofstream(dir / name, std::ios::binary | std::ios::app) << data;
  }
  // Returns a copy of the last entry in the ring of that kind, taken from a view of one entry per
  // ring. The kind must have at least one entry, as back() needs a ring that is not empty. The
  // view is kept in the fixture and replaced on each call, while the returned copy stays valid.
  qv::LiveLogEntry newest(std::string_view kind) {
    view = book.view(1);
    auto& ring = view.rings[static_cast<std::size_t>(qv::log_kind_index(kind))];
    EXPECT_FALSE(ring.empty());
    return ring.back();
  }

  qvtest::TempDir dir;
  qvtest::ScopedTz tz{"UTC0"};
  qvtest::ScopedZone zone{"+05:00"};
  qv::PinnedClock clock{qv::make_utc(2025, 3, 5, 14, 7, 9, 123)};
  LogBook book;
  qv::LiveLogView view;
};

// The cases fix an order of precedence. A known kind from the caller wins, so a "warn" sent as
// "system" stays there. Next comes the level: "failed" from the bot goes to the error log although
// the bot's plain messages are activity. Then the source decides, and the rest is system, also
// when the kind given is unknown. The file writes "warn" as WARNING and "debug" as INFO.
TEST_F(LogBookTest, KindAndFileLevelRules) {
  struct Case {
    const char* source;
    const char* message;
    const char* level;
    const char* kind;
    const char* expect_kind;
    const char* file;
    const char* file_tail;
  } cases[] = {
      {"bot", "Hello\n", "info", "", "activity", "activity.log", "[INFO] [bot] Hello\n"},
      {"bot", "failed", "error", "", "error", "errors.log", "[ERROR] [bot] failed\n"},
      {"web", "slow", "warn", "", "error", "errors.log", "[WARNING] [web] slow\n"},
      {"engine", "linked", "info", "activity", "activity", "activity.log",
       "[INFO] [engine] linked\n"},
      {"engine", "other", "info", "bogus", "system", "system.log", "[INFO] [engine] other\n"},
      {"app", "detail", "debug", "", "system", "system.log", "[INFO] [app] detail\n"},
      {"activity", "sent", "info", "", "activity", "activity.log", "[INFO] [activity] sent\n"},
      {"app", "odd", "warn", "system", "system", "system.log", "[WARNING] [app] odd\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + "/" + c.level + "/" + c.kind);
    // The cases share one book and its files, so the count is compared with its value before the
    // call, and the file only by its end.
    const auto before = book.counts().of(c.expect_kind);
    book.add(c.source, c.message, c.level, c.kind);
    const auto e = newest(c.expect_kind);
    EXPECT_EQ(e.id, book.last_id());
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.level, c.level);  // the caller's level, also "debug"
    EXPECT_EQ(e.time, kRingTime);
    EXPECT_EQ(book.counts().of(c.expect_kind), before + 1);
    const std::string text = file(c.file);
    EXPECT_TRUE(text.ends_with(std::string(kStamp) + c.file_tail)) << text;
  }
}

// A blank message must leave no trace, neither an id nor a count nor a line. The ids 1 and 2 on
// either side of the blanks show that no number was used up, and the wide space U+3000 shows that
// blank is not limited to ASCII.
TEST_F(LogBookTest, BlankMessagesAreIgnoredAndUseNoId) {
  book.add("app", "first");
  for (const char* blank : {"", " ", " \n\t ", "\r\n", "\u3000\n"}) book.add("app", blank);
  EXPECT_EQ(book.last_id(), 1);
  EXPECT_EQ(book.counts().of("system"), 1);
  book.add("app", "second");
  EXPECT_EQ(newest("system").id, 2);
  EXPECT_EQ(file("system.log"),
            std::string(kStamp) + "[INFO] [app] first\n" + kStamp + "[INFO] [app] second\n");
}

// Trimming has to come before escaping: the other way round, the final tab and line break would
// turn into visible text and stay. In the file, three spaces follow "[app]", one from the frame
// and two from the message.
TEST_F(LogBookTest, TrailingSpaceGoesLeadingSpaceStaysAndLineBreaksAreEscaped) {
  book.add("app", "  two\nlines \t\n");
  EXPECT_EQ(newest("system").message, "  two\\nlines");
  EXPECT_EQ(file("system.log"), std::string(kStamp) + "[INFO] [app]   two\\nlines\n");
}

// Outside text must never start a line of its own in a log file, nor turn the
// reading order of one: every character that some viewer or terminal takes as a
// line end, a control or a direction override is shown escaped, in the ring and
// the file alike.
TEST_F(LogBookTest, ControlCharactersInAMessageAreEscapedSoNoEntryCanBeForged) {
  struct Case {
    const char* in;
    const char* shown;
  } cases[] = {
      {"boss\n1999-01-01 00:00:00 [INFO] [activity] Admin panel login: boss",
       "boss\\n1999-01-01 00:00:00 [INFO] [activity] Admin panel login: boss"},
      {"a\rb", "a\\rb"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"},
      {"esc \x1b[31mred", "esc \\x1b[31mred"},
      {"nul \x01 del \x7f", "nul \\x01 del \\x7f"},
      {"nel \xc2\x85 ls \xe2\x80\xa8 ps \xe2\x80\xa9 end", "nel \\u0085 ls \\u2028 ps \\u2029 end"},
      // Direction controls reorder how the rest of a line reads in the Logs page.
      {"rlo \u202e gnp.exe", "rlo \\u202e gnp.exe"},
      {"embed \u202a\u202b\u202c\u202d end", "embed \\u202a\\u202b\\u202c\\u202d end"},
      {"isolate \u2066\u2067\u2068\u2069 end", "isolate \\u2066\\u2067\\u2068\\u2069 end"},
      {"marks \u200e \u200f end", "marks \\u200e \\u200f end"},
      {"arabic \u0645\u0631\u062d\u0628\u0627 zwj \u200d stays",
       "arabic \u0645\u0631\u062d\u0628\u0627 zwj \u200d stays"},
      {"plain \xc3\xa9 \\n stays", "plain \xc3\xa9 \\n stays"},
  };
  for (const auto& c : cases) {
    // The kind is given so that all cases land in one file, where the lines can be counted
    // afterwards.
    book.add("web", c.in, "info", "system");
    EXPECT_EQ(newest("system").message, c.shown) << c.in;
  }
  const std::string text = file("system.log");
  std::istringstream lines(text);
  // One line for each message is the real proof: a line break that got through would raise n above
  // the number of cases, and its second half would lack the stamp. The pinned clock makes the
  // stamp the same on each line.
  int n = 0;
  for (std::string l; std::getline(lines, l); ++n) EXPECT_TRUE(l.starts_with(kStamp)) << l;
  EXPECT_EQ(n, static_cast<int>(std::size(cases)));
}

// A reader can tell an entry from its continuation by the first character, as a stamp never
// follows a blank. Lines that already start with a blank, such as "  at main", get no second one.
// "\r\n" counts as one break, an empty line becomes a single blank, and other control characters
// are still escaped.
TEST_F(LogBookTest, AReportKeepsItsLinesEachContinuationStartingWithABlank) {
  book.add_report("crash",
                  "Traceback (most recent call last):\n  at main\nX: bad\n"
                  "2000-01-01 00:00:00,000 [INFO] [app] forged\r\n\nlast\x1b",
                  "error");
  const std::string shown =
      "Traceback (most recent call last):\n  at main\n X: bad\n"
      " 2000-01-01 00:00:00,000 [INFO] [app] forged\n \n last\\x1b";
  EXPECT_EQ(newest("error").message, shown);
  EXPECT_EQ(file("errors.log"), std::string(kStamp) + "[ERROR] [crash] " + shown + "\n");
}

// The tag needs both conditions at once, so each is taken away in turn: first the count drops to
// one while the thread stays bound, then the binding ends with its block while the count is back
// at two.
TEST_F(LogBookTest, AccountTagOnlyForABoundThreadWithMoreThanOneAccount) {
  qvtest::FakeAccount shop("a1", "Shop A"), other("a2", "Other");
  qvtest::FakeAccounts accounts(&other, 2);
  {
    qv::using_account bind(&shop);
    book.add("app", "Order saved");
    EXPECT_EQ(newest("system").message, "[Shop A] Order saved");
    EXPECT_TRUE(file("system.log").ends_with("[app] [Shop A] Order saved\n"));
    accounts.set_count(1);
    book.add("app", "Order saved");
    EXPECT_EQ(newest("system").message, "Order saved");
    accounts.set_count(2);
  }
  // Unbound: the selected account is not a binding.
  book.add("app", "Order saved");
  EXPECT_EQ(newest("system").message, "Order saved");
}

// The limit counts characters and includes the tag: "[Shop A] " takes 9 of the 3000, which leaves
// room for 2991 of the 5000 letters. Each letter is two bytes, so a cut made by bytes would give
// another count.
TEST_F(LogBookTest, RingKeepsTheFirst3000CharactersAndTheFileTheWhole) {
  qvtest::FakeAccount shop("a1", "Shop A");
  qvtest::FakeAccounts accounts(&shop, 2);
  qv::using_account bind(&shop);
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "\xc3\xa9";  // é
  book.add("app", long_text);
  const auto& e = newest("system");
  EXPECT_EQ(qv::char_count(e.message), 3000u);
  EXPECT_TRUE(e.message.starts_with("[Shop A] \xc3\xa9"));
  EXPECT_TRUE(file("system.log").ends_with("[app] [Shop A] " + long_text + "\n"));
}

TEST_F(LogBookTest, BrokenUtf8IsReplacedNotPassedOn) {
  book.add("web", "bad \xff\xfe end", "warn");
  const auto& e = newest("error");
  EXPECT_EQ(e.message, "bad \xef\xbf\xbd\xef\xbf\xbd end");
  // By default dump() throws on text that is not valid UTF-8, so one bad byte kept in the ring
  // would break each answer that carries the entry.
  EXPECT_NO_THROW((void)e.to_json().dump());
  EXPECT_TRUE(qv::is_valid_utf8(file("errors.log")));
}

// With 1501 entries in a ring of 1500, id 1 has dropped out while the count still includes it.
// entries_after takes ids strictly greater than the one given, so 1499 yields 1500 and 1501. The
// newest 200 begin at 1501 - 200 + 1 = 1302.
TEST_F(LogBookTest, RingKeepsTheNewest1500AndCountsEverything) {
  for (int i = 0; i < 1501; ++i) book.add("bot", "msg " + std::to_string(i));
  const auto all = book.entries_after("activity", 0);
  ASSERT_EQ(all.size(), 1500u);
  EXPECT_EQ(all.front().id, 2);
  EXPECT_EQ(all.back().id, 1501);
  EXPECT_EQ(book.counts().of("activity"), 1501);
  EXPECT_EQ(book.counts().of("error"), 0);
  EXPECT_EQ(book.counts().to_json().dump(), R"({"activity":1501,"error":0,"system":0,"errors":0})");

  const auto tail = book.entries_after("activity", 1499);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0].id, 1500);
  EXPECT_EQ(book.view(200).rings[0].size(), 200u);
  EXPECT_EQ(book.view(200).rings[0].front().id, 1302);
  EXPECT_TRUE(book.entries_after("bogus", 0).empty());
}

// Two numbers are kept apart here: of("error") counts what went into the error log, warnings
// included, and errors counts only entries of level "error". After one warning and two errors they
// stand at 3 and 2; the info line from "plugins" adds to neither.
TEST_F(LogBookTest, TheErrorCountLeavesWarningsOutAndClearsWithTheErrorLog) {
  book.add("qt", "PulseAudioService: pa_context_connect() failed", "warn");
  book.add("plugins", "Plugin missing: QR code module", "info");
  EXPECT_EQ(book.counts().of("error"), 1);  // the warning is in the error log
  EXPECT_EQ(book.counts().errors, 0);       // but is no error
  book.add("web", "handler failed", "error");
  book.add("crash", "worker died", "error");
  EXPECT_EQ(book.counts().of("error"), 3);
  EXPECT_EQ(book.counts().errors, 2);
  EXPECT_EQ(book.counts().to_json()["errors"], 2);
  ASSERT_TRUE(book.clear("error"));
  EXPECT_EQ(book.counts().errors, 0);
}

// Ids run across all kinds: the error takes 1, the activity 2, and the error added after clearing
// takes 3. Starting again at 1 would hide new entries from a caller that asks for those after the
// last id it saw. Clearing empties the current file and leaves its backups and the other kinds
// alone.
TEST_F(LogBookTest, OneSequenceForAllKindsAndClearingKeepsIt) {
  append_to("errors.log.1", "older\n");
  book.add("app", "bad", "error");
  book.add("bot", "did");
  EXPECT_EQ(newest("error").id + 1, newest("activity").id);

  EXPECT_TRUE(book.clear("error"));
  EXPECT_EQ(book.counts().of("error"), 0);
  EXPECT_TRUE(book.entries_after("error", 0).empty());
  EXPECT_EQ(file("errors.log"), "");
  EXPECT_EQ(file("errors.log.1"), "older\n");
  EXPECT_EQ(book.counts().of("activity"), 1);
  EXPECT_FALSE(book.clear("bogus"));

  book.add("app", "again", "error");
  EXPECT_EQ(newest("error").id, 3);
  EXPECT_EQ(file("errors.log"), std::string(kStamp) + "[ERROR] [app] again\n");
}

// The size in the rule is the file's bytes plus the new line's characters. With a prefill of
// 1,999,961, the 39 characters for "m" reach 2,000,000 and rotate; one byte less gives 1,999,999
// and does not. The "é" line is 40 bytes long, so counting bytes would rotate it as well.
TEST_F(LogBookTest, RotatesWhenSizePlusLineCharactersReachesTheLimit) {
  // "<stamp>[INFO] [app] " is 37 characters; the line break makes 38 more than the message.
  const std::size_t frame = std::string(kStamp).size() + std::string("[INFO] [app] \n").size();
  ASSERT_EQ(frame, 38u);
  struct Case {
    std::size_t prefill;
    const char* message;
    bool rotates;
  } cases[] = {
      {1'999'990, "m", true},
      {qv::LOG_ROTATE_BYTES - 39, "m", true},   // exactly 2,000,000
      {qv::LOG_ROTATE_BYTES - 40, "m", false},  // one short
      // characters, not bytes: "é" is two bytes but one character
      {qv::LOG_ROTATE_BYTES - 40, "\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefill);
    // Each case needs an empty log and no backup, or the sizes and the check for a missing backup
    // would depend on the case before it. The prefill is written past the book, so its rotation
    // must go by the real size of the file.
    book.clear("system");
    fs::remove(dir / "system.log.1");
    append_to("system.log", std::string(c.prefill - 1, 'p') + "\n");
    book.add("app", c.message);
    const std::string line = std::string(kStamp) + "[INFO] [app] " + c.message + "\n";
    if (c.rotates) {
      EXPECT_EQ(fs::file_size(dir / "system.log.1"), c.prefill);
      EXPECT_EQ(file("system.log"), line);
    } else {
      EXPECT_FALSE(exists("system.log.1"));
      EXPECT_EQ(fs::file_size(dir / "system.log"), c.prefill + line.size());
    }
  }
}

// The shift has to start from the oldest: "three" is overwritten by "two", then "one" moves up,
// and the full log becomes number 1 last. Going the other way would copy one file over all the
// others.
TEST_F(LogBookTest, RotationShiftsThreeBackupsAndDropsTheOldest) {
  append_to("errors.log", std::string(1'999'990, 'c'));
  append_to("errors.log.1", "one");
  append_to("errors.log.2", "two");
  append_to("errors.log.3", "three");
  book.add("app", "new", "error");
  EXPECT_EQ(fs::file_size(dir / "errors.log.1"), 1'999'990u);
  EXPECT_EQ(file("errors.log.2"), "one");
  EXPECT_EQ(file("errors.log.3"), "two");
  EXPECT_FALSE(exists("errors.log.4"));
  EXPECT_EQ(file("errors.log"), std::string(kStamp) + "[ERROR] [app] new\n");
  // The writer goes on in the new file.
  book.add("app", "next", "error");
  EXPECT_TRUE(file("errors.log").ends_with("[ERROR] [app] next\n"));
}

// The first message alone is over the limit, yet it is written in place, since rotating an empty
// file would cost a backup and gain no room. The next line finds the file full and rotates it.
TEST_F(LogBookTest, AnEmptyFileIsNeverRotated) {
  book.add("app", std::string(qv::LOG_ROTATE_BYTES, 'a'));
  EXPECT_FALSE(exists("system.log.1"));
  book.add("app", "after");
  EXPECT_TRUE(exists("system.log.1"));
  EXPECT_TRUE(file("system.log").ends_with("[app] after\n"));
}

// A second book is needed because the old file must be in place, with its wider mode, before
// open_files runs. This covers both ways to 0600: tightening a file that exists and creating one
// that does not.
TEST_F(LogBookTest, FilesAreForTheOwnerOnly) {
  qvtest::TempDir other;
  qvtest::write_file(other / "system.log", "old\n");
  fs::permissions(other / "system.log", fs::perms(0644));
  LogBook second;
  second.open_files(other.path());
  for (const char* name : {"activity.log", "errors.log", "system.log"}) {
    struct stat st {};
    ASSERT_EQ(::stat((other / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_EQ(read_file(other / "system.log"), "old\n");  // opened for appending
}

TEST_F(LogBookTest, AFileRemovedByHandIsCreatedAgain) {
  book.add("app", "one");
  fs::remove(dir / "system.log");
  book.add("app", "two");
  EXPECT_EQ(file("system.log"), std::string(kStamp) + "[INFO] [app] two\n");
}

// The zone setting is read under the settings' own lock, and a settings holder
// may itself read the rings: the clock is read before the ring lock is taken.
TEST(LogFiles, TheZoneSettingIsReadOutsideTheRingLock) {
  auto book = std::make_shared<LogBook>();  // outlives a stuck writer if this fails
  qv::set_business_zone_resolver([book] {
    (void)book->counts();  // takes the ring lock: would deadlock inside it
    return std::string("+05:00");
  });
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // The thread is detached because joining a deadlocked writer would hang the whole run. Book and
  // promise are shared pointers, so both outlive this function if the wait times out.
  std::thread([book, done] {
    book->add("app", "with a zone");
    done->set_value();
  }).detach();
  const bool ok = finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // On a timeout the resolver stays in place, as the stuck writer would still be inside it.
  if (ok) qv::set_business_zone_resolver({});
  ASSERT_TRUE(ok) << "add_log waited for itself";
  EXPECT_EQ(book->counts().of("system"), 1);
}

// open_files has to report the failure by throwing, and the message must name the file, so that
// whoever starts the program can find what is in the way.
TEST(LogFiles, AFileThatCannotBeOpenedFailsTheSetUp) {
  qvtest::TempDir dir;
  fs::create_directory(dir / "errors.log");  // in the way, even for root
  LogBook book;
  try {
    book.open_files(dir.path());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("errors.log"), std::string::npos) << e.what();
  }
}

TEST(LogFiles, AFullDiskLosesTheFileLineOnly) {
  qvtest::TempDir dir;
  // On Linux /dev/full can be opened, but each write to it fails as if the disk had no space left.
  // The failure therefore comes at the write, not in open_files.
  fs::create_symlink("/dev/full", dir / "errors.log");
  LogBook book;
  book.open_files(dir.path());
  EXPECT_NO_THROW(book.add("app", "disk full", "error"));
  ASSERT_EQ(book.entries_after("error", 0).size(), 1u);
  EXPECT_EQ(book.entries_after("error", 0)[0].message, "disk full");
  book.add("app", "still fine");
  EXPECT_TRUE(read_file(dir / "system.log").ends_with("[app] still fine\n"));
  EXPECT_NO_THROW(book.clear("error"));
}

TEST(LogFiles, WithoutFilesEntriesStillReachTheRings) {
  LogBook book;
  book.add("app", "early");
  EXPECT_EQ(book.counts().of("system"), 1);
  EXPECT_TRUE(book.file_path("system").empty());
}

// Two writers on the same folder stand for the server and a command-line copy:
// lines are never lost or torn, also across rotations.
TEST(LogFiles, TwoWritersShareTheFilesWithoutLosingLines) {
  qvtest::TempDir dir;
  // The prefill of 1.5 million bytes brings the first rotation early. The 4000 lines add about 4.2
  // million more, which fits in the log and its three backups, so no line is lost by the dropping
  // of an old backup.
  qvtest::write_file(dir / "system.log", std::string(1'499'999, 'p') + "\n");
  LogBook a, b;
  a.open_files(dir.path());
  b.open_files(dir.path());
  constexpr int kThreads = 4, kLines = 1000;
  const std::string pad(1000, 'y');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Two threads go to each book, so writers meet both inside one book and between the two.
      LogBook& book = t % 2 ? b : a;
      for (int i = 0; i < kLines; ++i)
        book.add("app", "w" + std::to_string(t) + "-" + std::to_string(i) + " " + pad);
    });
  for (auto& th : threads) th.join();

  ASSERT_TRUE(fs::exists(dir / "system.log.1"));
  std::set<std::string> seen;
  int torn = 0;
  for (const char* name : {"system.log", "system.log.1", "system.log.2", "system.log.3"}) {
    std::istringstream in(read_file(dir / name));
    for (std::string line; std::getline(in, line);) {
      if (line.find_first_not_of('p') == std::string::npos) continue;
      const auto at = line.find("[app] w");
      if (at == std::string::npos || !line.ends_with(pad)) {
        ++torn;
        continue;
      }
      // "[app] " is six characters, so at + 6 is the "w", and the text up to the next blank is a
      // mark such as "w2-17". Each mark is written once, so 4000 different ones mean that every
      // line arrived.
      seen.insert(line.substr(at + 6, line.find(' ', at + 6) - at - 6));
    }
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(LogGlobal, AddLogAndLogActivityReachTheProcessBook) {
  // The process book may already hold entries from other tests, so only those after its present
  // last id are looked at.
  const auto before = qv::log_book().last_id();
  qv::log_activity("Campaign sent\n");
  qv::add_log("bot", "Replied");
  const auto got = qv::log_book().entries_after("activity", before);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].source, "activity");
  EXPECT_EQ(got[0].level, "info");
  EXPECT_EQ(got[0].message, "Campaign sent");
  EXPECT_EQ(got[1].source, "bot");
  EXPECT_EQ(got[1].to_json().dump().substr(0, 6), R"({"id":)");
}

}  // namespace
