#pragma once
// One account's JSON document (bot_data.json) and its store.
//
// Writers use tx: the block gets the live document; when it ends normally the
// document is trimmed and saved, and tx returns once a save holding the change is
// on disk. When the block throws, the document is put back exactly as it was
// before the transaction (in memory and on disk) and the exception goes on.
// Readers use snapshot, or read() for a short look under the lock.
//
// Saves are atomic (a new temp file, fsync, rename; the previous file kept as
// ".bak") and shared: while one save is on its way to disk, the transactions that
// finish meanwhile are all covered by the next one (group commit). The file on
// disk is always one of the states the transactions produced, in their order. A
// file once saved is never written again: whoever opened it reads a whole state.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.hpp"

namespace qv {

// A new account document: every top-level key in order, the sample rule, the
// default settings in the current interface language, and the counters.
Json default_db();
// The settings of a new document: DEFAULT_SETTINGS with the language-following
// texts in the current interface language.
Json _lang_settings();

class Database {
 public:
  // Loads the document at `file` (repairing it, or recovering from ".bak" or
  // defaults as needed) and saves it at once. Throws when the file cannot be read
  // for a reason of the operating system (it is never overwritten then), or when
  // the first save fails.
  explicit Database(std::filesystem::path file);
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
    // A const look still passes the library's non-const lookups, which mark
    // entries for the next save; a read changes nothing, so the marks go back.
    ReadMarks keep(data_);
    return std::forward<F>(fn)(static_cast<const Json&>(data_));
  }

  // Replaces the whole document (restore, import): repaired, trimmed and saved.
  void replace_all(Json doc);

  std::recursive_mutex& mutex() const { return mu_; }
  const std::filesystem::path& path() const { return path_; }

  // The live document. Only while holding mutex() (inside tx or read).
  Json& data() { return data_; }
  const Json& data() const { return data_; }

  // Fault injection for tests: called at each step of every save ("written",
  // "synced", "backed_up", "replaced"); it may throw or end the process.
  static void set_save_step_hook(std::function<void(std::string_view step)> hook);

  // The repair every loaded or restored document passes; returns `d`. The keys
  // whose values of the wrong type were replaced (empty ones aside) are added
  // to `replaced`.
  static Json& _normalize(Json& d, std::vector<std::string>* replaced = nullptr);
  // The trimming of every save (spam log, pending verifications, history, stats).
  static void _clean(Json& d);

 private:
  // Puts the root's write marks back as they were (see read()).
  class ReadMarks {
   public:
    explicit ReadMarks(const Json& doc)
        : marks_(doc.is_object() ? doc.get_ref<const Json::object_t&>().touches() : nullptr) {
      if (marks_) saved_ = *marks_;
    }
    ~ReadMarks() {
      if (marks_) *marks_ = std::move(saved_);
    }
    ReadMarks(const ReadMarks&) = delete;
    ReadMarks& operator=(const ReadMarks&) = delete;

   private:
    JsonMapTouches* marks_;
    JsonMapTouches saved_;
  };

  // The saved form of one top-level entry: `    "key": value` as it stands in
  // the file. A state of the document is the list of its entries' chunks; a save
  // re-serialises only the entries a transaction reached and reuses the rest.
  struct Chunk {
    std::string key;
    std::string text;
    std::size_t value_at = 0;  // where the value starts in `text`
  };
  using Rope = std::vector<std::shared_ptr<const Chunk>>;
  using RopePtr = std::shared_ptr<const Rope>;

  // Holds the lock for one transaction and puts the document back when the block
  // throws.
  class TxScope {
   public:
    explicit TxScope(Database& db);
    ~TxScope();
    TxScope(const TxScope&) = delete;
    TxScope& operator=(const TxScope&) = delete;
    // Trims and serialises the document; returns the save ticket to wait for.
    std::uint64_t commit();

   private:
    Database& db_;
    RopePtr base_;  // the document at entry
    bool done_ = false;
  };

  Json _load();
  bool plain_secrets_loaded_ = false;  // the file read held a secret in the clear
  // Under the lock: the document's current text, reusing the chunks of entries
  // nobody reached since the last outermost save.
  RopePtr build_rope_locked();
  // Under the lock: trims, serialises and queues the document; returns its ticket.
  std::uint64_t stage_locked(bool outermost);
  // Queues a serialised state (under the lock); the same state again gets the
  // ticket it already has.
  std::uint64_t stage_rope_locked(RopePtr rope);
  // Puts the document back to `base` (under the lock).
  void restore_locked(const RopePtr& base);
  // Blocks until the state of `ticket` (or a later one) is on disk; throws the
  // save's error when the save that covered it failed.
  void wait_saved(std::uint64_t ticket);
  void _write(const Rope& rope);

  std::filesystem::path path_;
  mutable std::recursive_mutex mu_;
  Json data_;
  int depth_ = 0;  // transactions open on the lock-holding thread

  // Under mu_: the newest text built (valid for every entry not reached since)
  // and the state last handed to the savers with its ticket.
  const void* tracked_root_ = nullptr;
  RopePtr cache_;
  RopePtr last_;
  std::uint64_t last_ticket_ = 0;

  // Saving side, under wmu_. Whoever waits while nobody writes becomes the writer.
  std::mutex wmu_;
  std::condition_variable saved_cv_;
  std::condition_variable staged_cv_;   // a new state was staged
  std::vector<std::uint64_t> waiting_;  // tickets of the callers waiting
  std::uint64_t gather_until_ = 0;      // the next save waits briefly for this ticket
  RopePtr pending_;                     // newest staged state
  std::uint64_t pending_ticket_ = 0;
  std::uint64_t saved_ticket_ = 0;   // newest state on disk
  std::uint64_t failed_ticket_ = 0;  // newest state whose save failed
  std::string failed_error_;
  bool writing_ = false;
};

template <class F>
auto Database::tx(F&& fn) -> std::invoke_result_t<F, Json&> {
  using R = std::invoke_result_t<F, Json&>;
  std::uint64_t ticket = 0;
  if constexpr (std::is_void_v<R>) {
    {
      TxScope scope(*this);
      std::forward<F>(fn)(data_);
      ticket = scope.commit();
    }
    wait_saved(ticket);
  } else {
    R result = [&]() -> R {
      TxScope scope(*this);
      R r = std::forward<F>(fn)(data_);
      ticket = scope.commit();
      return r;
    }();
    wait_saved(ticket);
    return result;
  }
}

}  // namespace qv
