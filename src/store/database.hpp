#pragma once
// One account's JSON document (bot_data.json) and its store.
//
// Writers use tx: the block gets the live document; when it ends normally the
// document is trimmed and saved, and tx returns once a save holding the change is
// on disk. When the block throws, the document is put back exactly as it was
// before the transaction (in memory and on disk) and the exception goes on.
// Readers use snapshot, or read() for a short look under the lock.
//
// A save costs what changed: the store remembers the saved text of every member
// record, list item and map entry, and appends only the values a transaction
// changed, as one checksummed record, to a journal beside the document
// ("bot_data.json.journal"), synced before the callers return. Saves are shared:
// the transactions that finish while one record is on its way to disk all go
// into the next one (group commit). When a save fails, the document goes back
// to the last state on disk and every transaction that save covered fails.
//
// bot_data.json stays whole and loadable on its own. A full save (temp file,
// fsync, the previous file kept as ".bak", rename) folds the journal in: at
// start-up, when the journal grows past its bounds (in the background, while
// transactions go on), after replace_all, on fold(), and at a clean shutdown.
// The journal names the document it belongs to by its size and CRC-32: records
// are replayed only onto that document, and a full save first appends a marker
// naming the new document, so a crash between the steps replays exactly the
// records the new file does not hold yet. A file once saved is never written
// again: whoever opened it reads a whole state.
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace qv {

namespace store {
struct ListLayout;
struct Entry;
struct Item;
using Block = std::vector<Item>;
using EntryPtr = std::shared_ptr<const Entry>;
using State = std::vector<EntryPtr>;
using StatePtr = std::shared_ptr<const State>;
}  // namespace store
class SavedState;

// A new account document: every top-level key in order, the sample rule, the
// default settings in the current interface language, and the counters.
Json default_db();
// The settings of a new document: DEFAULT_SETTINGS with the language-following
// texts in the current interface language.
Json new_document_settings();

// What a transaction throws when the save that should hold its change failed
// (the change is taken back): the store logs such failures once per spell.
struct SaveFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
  SaveFailed(const std::string& what, bool kept) : std::runtime_error(what), inner_kept(kept) {}
  // The failed transaction's inner transactions had saved, and taking that back
  // failed too: their part stays in memory and on disk until a later transaction
  // takes it back.
  bool inner_kept = false;
};

class Database {
 public:
  // Loads the document at `file` (repairing it, or recovering from ".bak" or
  // defaults as needed), replays its journal and saves it whole at once. Throws
  // when the file cannot be read for a reason of the operating system (it is
  // never overwritten then), when the document is missing but a journal is
  // there, or when the first save fails for any reason but a full disk (the
  // files as they are are served then, and the save is tried again later).
  explicit Database(std::filesystem::path file);
  // Folds the journal into the document (a clean shutdown leaves one whole file).
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  template <class F>
  auto tx(F&& fn) -> std::invoke_result_t<F, Json&>;

  // A deep copy of the document, free to keep and change (never saved).
  Json snapshot() const;

  // Calls fn(const Json&) on the live document under the lock and returns its
  // result: for short reads that need no copy. Do not keep references past it.
  template <class F>
  decltype(auto) read(F&& fn) const {
    std::lock_guard lock(mu_);
    // A const look still passes the library's non-const lookups; a read changes
    // nothing, so they must not count as changes.
    JsonQuietReads quiet;
    return std::forward<F>(fn)(static_cast<const Json&>(data_));
  }

  // Replaces the whole document (restore, import): repaired, trimmed and saved
  // whole (the journal folded in).
  void replace_all(Json doc);

  // Writes the document whole with every saved change in it and empties the
  // journal: call before anything copies or reads the account's files from
  // outside the store. Throws when the save fails (the journal stays valid).
  void fold();

  std::recursive_mutex& mutex() const { return mu_; }
  const std::filesystem::path& path() const { return path_; }
  // The journal beside the document.
  std::filesystem::path journal_path() const;

  // The store whose live document `d` is, or nullptr (a copy, a plain value).
  static const Database* owner_of(const Json& d);
  // Under the lock, for the store's live document `d`: the position in
  // registered_users of the first record whose `jid` is exactly `jid`
  // (exact = true) or whose ids (member_ids) include the bare id `jid`; -1 when
  // none. Found through an index of the ids, checked against the records
  // changed since it was brought up to date.
  std::ptrdiff_t find_member(const Json& d, std::string_view jid, bool exact) const;
  // Inside a transaction, for the store's live document `d`: the member record at
  // `at` of registered_users, to change, without the list counting as reached:
  // the save checks that record's place instead of the whole list. nullptr when
  // there is no such map, no transaction, or many records were handed out
  // already: reach it through the list then.
  Json* member_for_change(Json& d, std::size_t at) const;
  // The same by walking every record (any document).
  static std::ptrdiff_t find_member_scan(const Json& d, std::string_view jid, bool exact);

  // The document as the files on disk hold it (bot_data.json and its journal),
  // read without repairing or writing anything; nullopt without a document.
  static std::optional<Json> saved_state(const std::filesystem::path& file);

  // Fault injection for tests: called at each step of every save ("appended",
  // "written", "synced", "backed_up", "replaced", "journal_replaced"); it may
  // throw or end the process.
  static void set_save_step_hook(std::function<void(std::string_view step)> hook);
  // When a journal is folded in: past `bytes` bytes or `records` records.
  static void set_journal_bounds(std::size_t bytes, std::size_t records);
  // How long a save waits for callers it released to come back with their next
  // change: `quiet` without one, `most` in all (300 us and 2 ms unless set).
  static void set_gather_waits(std::chrono::microseconds quiet, std::chrono::microseconds most);

  // The repair every loaded or restored document passes; returns `d`. The keys
  // whose values of the wrong type were replaced (empty ones aside) are added
  // to `replaced`.
  static Json& repair_document(Json& d, std::vector<std::string>* replaced = nullptr);
  // The trimming of every save (spam log, pending verifications, history, stats).
  static void trim_document(Json& d);

 private:
  // Readers outside the store see the saved text through store/saved_view.hpp.
  friend class SavedState;

  // The live document: only inside tx and read, or the store's own code holding
  // mutex().
  Json& data() { return data_; }
  const Json& data() const { return data_; }

  // The saved text of the document, entry by entry: a state of the document. Its
  // tree is the store's own (store/saved_tree.hpp).
  using Entry = store::Entry;
  using Item = store::Item;
  using Block = store::Block;
  using EntryPtr = store::EntryPtr;
  using State = store::State;
  using StatePtr = store::StatePtr;
  // The saved text of the live document as the last change left it. It never
  // changes afterwards, so it may be read without the lock; an entry or item text
  // that is the same object as in an earlier state holds the same value.
  StatePtr saved_text() const;

  // What a transaction that staged its change still has to know while it waits.
  struct TxEnd {
    std::uint64_t ticket = 0;
    bool nested = false;
    bool inner_saved = false;  // a save of something staged inside it went through
    std::uint64_t mark = 0;    // the newest ticket when it began
    StatePtr base;             // where its take-back goes
  };

  // Holds the lock for one transaction and puts the document back when the block
  // throws.
  class TxScope {
   public:
    explicit TxScope(Database& db);
    ~TxScope();
    TxScope(const TxScope&) = delete;
    TxScope& operator=(const TxScope&) = delete;
    // Trims the document and stages its changes; returns the save ticket to wait for.
    TxEnd commit();
    // The block threw: the document goes back to where this transaction began
    // and, when an inner transaction had saved part of it, that save is taken
    // back before the caller hears of it. Throws SaveFailed when it cannot be.
    void abandon();

   private:
    friend class Database;
    // Puts the document back; the ticket of a take-back save to wait for, or 0.
    std::uint64_t unwind();
    void close();
    Database& db_;
    // The document at entry, or as a failed save left it since: what this
    // transaction goes back to. Once an inner transaction saved, it is kept,
    // the disk holding it whole.
    StatePtr base_;
    bool inner_saved_ = false;
    std::string kept_;  // the take-back could not even be staged: the save's error
    JsonChangeLog* outer_log_ = nullptr;
    std::uint64_t ticket_mark_ = 0;
    bool done_ = false;
    bool closed_ = false;
    bool opening_ = true;  // counted in the store's opening_ until staged or ended
  };
  // Transactions open on the lock-holding thread, outermost first.
  std::vector<TxScope*> scopes_;
  // Waits for a staged transaction's save; after a failed one, takes back what
  // its inner transactions had saved.
  void finish_tx(const TxEnd& end);

  // The part an outer transaction's inner transactions saved, to take back when
  // the outer fails: the document goes back to `target`. `origin` is the failed
  // transaction's ticket, `ticket` the take-back's own once staged; `armed` when
  // it still has to be staged (its save failed, or the outer's did).
  struct TakeBack {
    StatePtr target;
    std::uint64_t origin = 0;
    std::uint64_t ticket = 0;
    bool armed = false;
  };
  std::optional<TakeBack> takeback_;  // under mu_
  // Stages an armed take-back; returns its ticket (claimed when `claim`), or 0.
  std::uint64_t apply_takeback_locked(bool claim);

  // One group of changes waiting to be appended.
  struct Staged {
    std::uint64_t ticket;
    std::string ops;  // the changes as journal operations, comma-separated
    StatePtr state;   // the document after them
  };
  struct MemberIds;

  // What the last trimming of the live document saw (see clean_doc): a list is
  // looked at again when a transaction reaches it or its oldest entry is due.
  struct CleanScan {
    const void* root = nullptr;            // the document the marks below are of
    const void* map = nullptr;             // pending_verifications at the last full look
    std::int64_t oldest = INT64_MAX;       // the oldest pending verification kept then
    std::int64_t spam_oldest = INT64_MIN;  // the oldest spam log entry kept then
  };
  CleanScan clean_scan_;
  static void clean_doc(Json& d, CleanScan* scan);

  Json load_document();
  bool plain_secrets_loaded_ = false;  // the file read held a secret in the clear
  // Replays the journal onto the document just read from `path_` (or left
  // without a file); opens it for the next appends when it belongs there.
  // `bytes` are what the document was read from (null for a new one) and
  // `instead`, when they are not the file's own, what took its place.
  void replay_journal(Json& doc, const std::string* bytes, const std::string& instead);
  // Under the lock: brings the saved text up to the live document, appending the
  // changes as journal operations to `ops`. True when anything changed.
  bool sync_locked(std::string& ops);
  class DirtySet;
  struct SyncPass;
  EntryPtr sync_entry(const std::string& key, Json& value, const EntryPtr* prev, SyncPass& pass,
                      std::string& ops);
  // Nested maps whose marks the last sync read: forgotten with the top level's.
  std::vector<const void*> marked_;
  // Under the lock: trims, brings the text up to date and stages the changes;
  // returns the ticket of the state, which the caller must pass to wait_saved
  // (unless `claim` is false: then nobody waits for it and the next save takes it).
  std::uint64_t stage_locked(bool outermost, bool claim = true);
  // Forgets what the finished outermost transaction reached.
  void reset_marks_locked();
  // Puts the document back to `target` (under the lock); the operations that
  // take the saved text there are appended to `ops`.
  void restore_locked(const StatePtr& target, std::string& ops);
  // Blocks until the state of `ticket` (or a later one) is on disk; throws the
  // save's error when the save that covered it failed.
  void wait_saved(std::uint64_t ticket);
  // After a failed save: every staged change fails and the document goes back to
  // the state on disk.
  void fail_staged(const std::string& error, const std::string& cause);
  // Under the lock: carries out the going back a failed save left pending.
  void revert_if_failed_locked();
  // Appends one record to the journal and syncs it.
  void append_record(std::uint64_t seq, const std::string& payload);
  // A whole document written and synced under a temporary name.
  struct DocFile {
    std::filesystem::path tmp;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
  };
  DocFile write_doc(const State& state, const char* tmp_suffix);
  // Makes the written file the document (of ticket `seq`) and starts a new
  // journal holding the records after it. The caller holds the writer's turn.
  void install_doc(const DocFile& f, std::uint64_t seq);
  void full_save(const StatePtr& state, std::uint64_t seq, const char* tmp_suffix);
  // Writes the durable state whole (waits for the writer's turn around the swap).
  void fold_now();
  void fold_loop();
  void start_folder_locked();  // with fmu_ held; no thread once stopping
  // Takes / gives back the writer's turn (under wmu_); giving it back closes the journal
  // a new document retired, outside the turn.
  void take_turn(std::unique_lock<std::mutex>& w);
  void give_turn();

  std::filesystem::path path_;
  std::string who_;  // the account, for log lines
  mutable std::recursive_mutex mu_;
  Json data_;
  int depth_ = 0;  // transactions open on the lock-holding thread

  // Under mu_: the saved text of the live document as of the last sync, the
  // operations synced but not staged yet, and what the open transaction reached.
  const void* tracked_root_ = nullptr;
  StatePtr head_;
  std::string carry_;
  JsonChangeLog log_;
  std::uint64_t last_ticket_ = 0;  // newest state staged
  // Positions of map entries in head_'s entries, per top-level key.
  struct KeyPos {
    const Entry* entry = nullptr;
    std::unordered_map<std::string, std::size_t> pos;
  };
  std::unordered_map<std::string, KeyPos> key_pos_;
  const KeyPos& key_pos(const Entry& e);
  mutable std::unique_ptr<MemberIds> members_;
  // Records member_for_change handed out in this transaction: (place, map).
  mutable std::vector<std::pair<std::size_t, const void*>> handed_;
  // Mends the member index after registered_users changed from `old` to `now`.
  void mend_members(const Entry* old, const Entry& now, const Json& users);

  // Saving side, under wmu_. Whoever waits while nobody writes becomes the writer.
  std::mutex wmu_;
  std::condition_variable saved_cv_;
  std::condition_variable staged_cv_;   // a new state was staged
  std::vector<std::uint64_t> waiting_;  // tickets of the callers waiting
  std::uint64_t gather_until_ = 0;      // the next save waits briefly for this ticket
  // Outermost transactions begun (waiting for the lock or inside it) and not yet
  // staged or ended: the only changes a save could still gather. Lowered under wmu_.
  std::atomic<std::size_t> opening_{0};
  void opened_done();                 // one of them staged or ended
  std::vector<Staged> queue_;         // staged, not yet on disk
  std::uint64_t pending_ticket_ = 0;  // newest ticket given out
  std::uint64_t saved_ticket_ = 0;    // newest state on disk
  StatePtr disk_;                     // that state
  std::vector<std::pair<std::uint64_t, std::uint64_t>> failed_ranges_;  // (after, up to]
  std::string failed_error_;
  bool revert_pending_ = false;       // a save failed; memory still to go back
  std::uint64_t spell_failures_ = 0;  // failed saves since the last one that worked
  std::uint64_t spell_refused_ = 0;   // changes those refused
  bool writing_ = false;

  // The journal (the writer's turn holds it).
  int jfd_ = -1;
  std::uint32_t jbase_crc_ = 0;
  std::uint64_t jbase_size_ = 0;  // bytes of the document file it builds on
  std::uint64_t jsize_ = 0;       // bytes of whole records and header
  std::size_t jrecords_ = 0;
  bool jbroken_ = false;  // its end is unknown after a failed write: save whole next
  // The journal a new document replaced: closing it frees its blocks, which takes
  // milliseconds for a large one, so it is closed once the turn is given back
  // (give_turn, or the writer in wait_saved through take_retired).
  int retired_jfd_ = -1;
  int take_retired() { return std::exchange(retired_jfd_, -1); }
  bool fold_due_locked() const;                                   // under wmu_ while nobody writes
  std::vector<std::pair<std::uint64_t, std::string>> jpayloads_;  // its records since the base

  // Background folding.
  std::mutex fmu_;
  std::condition_variable fold_cv_;
  bool fold_wanted_ = false;
  bool stopping_ = false;
  bool fold_owed_ = false;  // the start-up save failed on a full disk: retried now and then
  std::thread folder_;      // started by start_folder_locked, under fmu_
  std::mutex fold_run_mu_;  // one fold at a time
};

// What the files of one document hold, read as Database::saved_state reads them,
// for checks that look after every change (the tests): while the document file's
// bytes stay as they were, only the journal records past those replayed at the
// last read are parsed and applied.
class SavedStateReader {
 public:
  explicit SavedStateReader(std::filesystem::path file);
  // The state the files hold, or nullptr without a document; valid until the next
  // read. Throws as saved_state does.
  const Json* read();
  // The state of the last read, moved out.
  Json take() && { return std::move(state_); }

 private:
  std::filesystem::path file_;
  bool known_ = false;     // state_ was read from doc_bytes_
  std::string doc_bytes_;  // the document file as last read
  std::uint32_t doc_crc_ = 0;
  Json state_;                      // its state with the records in tried_ replayed
  std::vector<std::string> tried_;  // the records replayed, in order, the failed one last
  bool stopped_ = false;            // the last in tried_ failed: the replay stops there
};

template <class F>
auto Database::tx(F&& fn) -> std::invoke_result_t<F, Json&> {
  using R = std::invoke_result_t<F, Json&>;
  TxEnd end;
  if constexpr (std::is_void_v<R>) {
    {
      TxScope scope(*this);
      try {
        std::forward<F>(fn)(data_);
      } catch (...) {
        scope.abandon();
        throw;
      }
      end = scope.commit();
    }
    finish_tx(end);
  } else {
    R result = [&]() -> R {
      TxScope scope(*this);
      R r = [&]() -> R {
        try {
          return std::forward<F>(fn)(data_);
        } catch (...) {
          scope.abandon();
          throw;
        }
      }();
      end = scope.commit();
      return r;
    }();
    finish_tx(end);
    return result;
  }
}

}  // namespace qv
