#pragma once
// The store's test fixture: a temporary data folder with a pinned clock, the
// document's files, the store's log lines and the damaged copies kept aside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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

#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "records/faq_record.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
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

// The journal's bytes, written here on their own so the tests pin its format:
// little-endian numbers; a 32-byte header ("QVJ1", CRC-32 of the next 24 bytes,
// the document's size and CRC-32, 4 zero bytes, its sequence number); records of
// payload length, CRC-32 over the document's CRC, the sequence number and the
// payload, sequence number, payload.
template <class T>
T le(std::string_view bytes, std::size_t at) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<T>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}
template <class T>
void put_le(std::string& out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline std::uint32_t crc_of(std::string_view bytes, uLong crc = crc32(0L, Z_NULL, 0)) {
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}
inline std::string journal_header(std::string_view base_doc, std::uint64_t seq) {
  std::string body;
  put_le<std::uint64_t>(body, base_doc.size());
  put_le(body, crc_of(base_doc));
  put_le<std::uint32_t>(body, 0);
  put_le(body, seq);
  std::string out = "QVJ1";
  put_le(out, crc_of(body));
  return out + body;
}
inline std::string journal_record(std::uint32_t base_crc, std::uint64_t seq,
                                  std::string_view payload) {
  std::string head;
  put_le(head, base_crc);
  put_le(head, seq);
  std::string out;
  put_le(out, static_cast<std::uint32_t>(payload.size()));
  put_le(out, crc_of(payload, crc_of(head)));
  put_le(out, seq);
  out += payload;
  return out;
}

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
