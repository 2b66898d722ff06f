// The store itself: transactions, shared saves (group commit), failed saves and
// their revert, whole saves and folds. Loading, the journal, change tracking,
// the document's own rules and the member index are in the files beside it.
#include "store/database.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/fileio.hpp"
#include "base/log.hpp"
#include "store/files.hpp"
#include "store/journal.hpp"
#include "store/member_index.hpp"
#include "store/tracking.hpp"

namespace qv {

namespace fs = std::filesystem;
using namespace store;

namespace {

std::atomic<std::size_t> g_bound_bytes{8u << 20};
std::atomic<std::size_t> g_bound_records{5000};
std::atomic<std::int64_t> g_gather_quiet_us{300};
std::atomic<std::int64_t> g_gather_most_us{2000};

// Why a save failed, in the owner's words, for the errors a full or failing
// disk gives; empty for others.
// Added to a failed transaction's error when what its inner transactions saved
// could not be taken back either.
constexpr const char* kInnerKept =
    "; what its inner steps had saved could not be undone and stays saved until the next "
    "change";

std::string cause_of(const std::error_code& code) {
  if (code == std::errc::no_space_on_device) return "the disk is full";
  if (code.value() == EDQUOT && code.category() == std::generic_category())
    return "the disk quota is used up";
  if (code == std::errc::io_error) return "an I/O error";
  return {};
}

}  // namespace

void Database::set_journal_bounds(std::size_t bytes, std::size_t records) {
  g_bound_bytes = bytes;
  g_bound_records = records;
}

void Database::set_gather_waits(std::chrono::microseconds quiet, std::chrono::microseconds most) {
  g_gather_quiet_us = quiet.count();
  g_gather_most_us = most.count();
}

// ---- the store ------------------------------------------------------------

Database::Database(fs::path file) : path_(std::move(file)), who_(account_label(path_)) {
  std::error_code ec;
  if (!path_.parent_path().empty()) create_private_dirs(path_.parent_path(), ec);
  data_ = load_document();
  {
    std::lock_guard lock(mu_);
    std::string ops;
    sync_locked(ops);
    reset_marks_locked();
    disk_ = head_;
  }
  last_ticket_ = saved_ticket_ = pending_ticket_;
  {
    std::unique_lock w(wmu_);
    take_turn(w);
  }
  bool saved = true;
  try {
    full_save(head_, saved_ticket_, ".tmp");
  } catch (const std::system_error& e) {
    const bool full = e.code() == std::errc::no_space_on_device || e.code().value() == EDQUOT;
    if (!full) {
      give_turn();
      if (jfd_ >= 0) ::close(jfd_);
      throw;
    }
    // What loaded is on disk (the document and a valid journal): the account is
    // served, and the next save writes the document whole, since the repaired
    // state may differ from the files. The folder tries again meanwhile.
    saved = false;
    jbroken_ = true;
    fold_owed_ = true;
    add_log("db",
            "bot_data.json of " + who_ +
                " was loaded but cannot be saved whole: the disk is full (" + e.what() +
                "). The account is served from its files; the save is tried again later.",
            "warn");
  } catch (...) {
    give_turn();
    if (jfd_ >= 0) ::close(jfd_);
    throw;
  }
  give_turn();
  // A document written before files were made private keeps its old mode in the
  // ".bak" copy the first save made of it.
  fs::path bak = path_;
  bak += ".bak";
  narrow_to_owner(path_);
  narrow_to_owner(bak);
  // The old file, now the backup copy, held a secret in the clear: the repaired
  // document becomes the backup as well.
  if (plain_secrets_loaded_ && saved) keep_backup_copy(path_);
  // The folder starts when a fold is first wanted: most stores never outgrow
  // their journal's bounds between the folds their callers ask for.
  if (fold_owed_) {
    std::lock_guard f(fmu_);
    start_folder_locked();
  }
}

void Database::start_folder_locked() {
  if (folder_.joinable() || stopping_) return;
  try {
    folder_ = std::thread([this] { fold_loop(); });
  } catch (const std::system_error& e) {
    // Folded later: at the next fold asked for, or at the close.
    add_log("db", "The journal of " + who_ + " cannot be folded in the background: " + e.what(),
            "warn");
  }
}

Database::~Database() {
  {
    std::lock_guard f(fmu_);
    stopping_ = true;
  }
  fold_cv_.notify_all();
  if (folder_.joinable()) folder_.join();
  {
    std::lock_guard w(wmu_);
    if (spell_failures_)
      add_log("db",
              "Saving bot_data.json of " + who_ + " was still failing at the stop, after " +
                  std::to_string(spell_failures_) + " failed saves that refused " +
                  std::to_string(spell_refused_) + " changes.",
              "error");
  }
  try {
    fold_now();
  } catch (const std::exception& e) {
    add_log("db", "Folding the journal into bot_data.json of " + who_ + " failed: " + e.what(),
            "error");
  }
  if (jfd_ >= 0) ::close(jfd_);
}

Database::StatePtr Database::saved_text() const {
  std::lock_guard lock(mu_);
  return head_;
}

Json Database::snapshot() const {
  std::lock_guard lock(mu_);
  return data_;
}

void Database::replace_all(Json doc) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mu_);
    repair_document(doc);
    data_ = std::move(doc);
    takeback_.reset();  // nothing of the old document is left to take back
    ticket = stage_locked(depth_ == 0);
  }
  wait_saved(ticket);
  fold_now();
}

void Database::fold() { fold_now(); }

const Database* Database::owner_of(const Json& d) {
  if (!d.is_object()) return nullptr;
  const JsonMapTouches* marks = d.get_ref<const Json::object_t&>().touches();
  return marks ? static_cast<const Database*>(marks->owner) : nullptr;
}

std::uint64_t Database::stage_locked(bool outermost, bool claim) {
  clean_doc(data_, &clean_scan_);
  sync_locked(carry_);
  if (outermost) reset_marks_locked();
  {
    // Whether a save failed and the ticket are taken under one hold: a save
    // that fails after this either covers the ticket or came after it, so no
    // change built on a failed state ever gets a ticket of its own.
    std::lock_guard w(wmu_);
    if (!revert_pending_) {
      if (!carry_.empty()) {
        last_ticket_ = ++pending_ticket_;
        queue_.push_back(Staged{last_ticket_, std::move(carry_), head_});
        carry_.clear();
        staged_cv_.notify_all();
      }
      // Claimed here, not when its caller starts waiting: until then the failed
      // range holding it must be kept.
      if (claim) waiting_.push_back(last_ticket_);
      return last_ticket_;
    }
  }
  // The block ran on changes a failed save took back: it fails with them.
  revert_if_failed_locked();
  std::lock_guard w(wmu_);
  ++spell_refused_;
  throw SaveFailed(failed_error_);
}

void Database::take_turn(std::unique_lock<std::mutex>& w) {
  saved_cv_.wait(w, [&] { return !writing_; });
  writing_ = true;
}

void Database::give_turn() {
  const int retired = take_retired();  // still the turn's: nobody else touches it
  {
    std::lock_guard w(wmu_);
    writing_ = false;
  }
  saved_cv_.notify_all();
  if (retired >= 0) ::close(retired);
}

void Database::wait_saved(std::uint64_t ticket) {
  // Callers that a save just released usually come back with their next change
  // within a moment; the next save waits that moment for them (at most 2 ms) so
  // one write carries them all instead of every other one.
  std::unique_lock w(wmu_);
  auto leave = [&] { waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket)); };
  auto failed = [&] {
    for (const auto& [from, to] : failed_ranges_)
      if (ticket > from && ticket <= to) return true;
    return false;
  };
  for (;;) {
    if (failed()) {
      leave();
      ++spell_refused_;
      std::string error = failed_error_;
      w.unlock();
      {
        std::lock_guard lock(mu_);
        revert_if_failed_locked();
      }
      throw SaveFailed(error);
    }
    if (saved_ticket_ >= ticket) return leave();
    if (writing_) {
      saved_cv_.wait(w);
      continue;
    }
    // Nobody is writing: this caller saves every staged change, its own among them.
    writing_ = true;
    // Stop early once they are all in, or once none came for a short while.
    // A caller that is not inside a transaction or waiting for one is busy
    // elsewhere (an admin reading members ahead, a lookup): not waited for.
    const std::chrono::microseconds quiet{g_gather_quiet_us.load()};
    for (auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(g_gather_most_us);
         pending_ticket_ < gather_until_ && opening_ > 0 &&
         std::chrono::steady_clock::now() < end;) {
      std::uint64_t seen = pending_ticket_;
      staged_cv_.wait_for(w, quiet, [&] { return pending_ticket_ != seen || opening_ == 0; });
      if (pending_ticket_ == seen) break;
    }
    if (queue_.empty()) {  // not expected: the ticket was staged, so saved or failed
      writing_ = false;
      saved_cv_.notify_all();
      saved_cv_.wait_for(w, std::chrono::milliseconds(10));
      continue;
    }
    std::vector<Staged> group;
    group.swap(queue_);
    const std::uint64_t t = group.back().ticket;
    StatePtr state = group.back().state;
    std::string payload = "{\"ops\":[";
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i) payload += ',';
      payload += group[i].ops;
    }
    payload += "]}";
    const bool whole = jbroken_ || jfd_ < 0;
    w.unlock();
    std::string error, cause;
    try {
      if (whole)
        full_save(state, t, ".tmp");
      else
        append_record(t, payload);
    } catch (const std::system_error& e) {
      error = e.what();
      cause = cause_of(e.code());
    } catch (const std::exception& e) {
      error = e.what();
    }
    const int retired = take_retired();  // closed below, once the turn is given back
    if (!error.empty()) {
      fail_staged(error, cause);
      if (retired >= 0) ::close(retired);
      w.lock();
      continue;
    }
    w.lock();
    if (spell_failures_) {
      add_log("db",
              "Saving bot_data.json of " + who_ + " works again, after " +
                  std::to_string(spell_failures_) + " failed saves that refused " +
                  std::to_string(spell_refused_) + " changes.",
              "warn");
      spell_failures_ = 0;
      spell_refused_ = 0;
    }
    writing_ = false;
    saved_ticket_ = std::max(saved_ticket_, t);
    disk_ = std::move(state);
    // Every caller this save covers (this one too) may come back at once.
    std::uint64_t released = 0;
    for (auto other : waiting_)
      if (other <= t) ++released;
    gather_until_ = pending_ticket_ + released;
    const bool fold_due = fold_due_locked();
    saved_cv_.notify_all();
    if (fold_due) {
      std::lock_guard f(fmu_);
      fold_wanted_ = true;
      start_folder_locked();
      fold_cv_.notify_all();
    }
    if (retired >= 0) {
      w.unlock();
      ::close(retired);
      w.lock();
    }
  }
}

bool Database::fold_due_locked() const {
  // A fold writes the whole document, so a document larger than the bound waits
  // until the journal holds about as much as it: a busy shop's large document is
  // not written again for every few megabytes of changes, and replaying the
  // journal at start costs about what loading the document does.
  const std::size_t bytes = g_bound_bytes, records = g_bound_records;
  const double scale =
      bytes ? std::max(1.0, static_cast<double>(jbase_size_) / static_cast<double>(bytes)) : 1.0;
  return static_cast<double>(jsize_) > static_cast<double>(bytes) * scale ||
         static_cast<double>(jrecords_) > static_cast<double>(records) * scale;
}

void Database::fail_staged(const std::string& error, const std::string& cause) {
  // Every change staged so far was built on the one that failed: they all fail,
  // and the document goes back to what the disk holds before any caller hears
  // of it (revert_if_failed_locked, by whoever holds the lock next).
  std::lock_guard w(wmu_);
  // A full disk fails every save for as long as it lasts: said once per spell,
  // then counted (the line when saves work again gives the count).
  if (spell_failures_++ == 0)
    add_log("db",
            "Saving bot_data.json of " + who_ +
                " failed: " + (cause.empty() ? error : cause + " (" + error + ")") +
                ". Changes are refused until a save succeeds; further failures are counted.",
            "error");
  failed_ranges_.emplace_back(saved_ticket_, pending_ticket_);
  std::uint64_t lowest = UINT64_MAX;
  for (auto t : waiting_) lowest = std::min(lowest, t);
  failed_ranges_.erase(std::remove_if(failed_ranges_.begin(), failed_ranges_.end() - 1,
                                      [&](const auto& r) { return r.second < lowest; }),
                       failed_ranges_.end() - 1);
  failed_error_ = error;
  queue_.clear();
  revert_pending_ = true;
  writing_ = false;
  saved_cv_.notify_all();
}

void Database::revert_if_failed_locked() {
  StatePtr disk;
  std::uint64_t saved;
  {
    std::lock_guard w(wmu_);
    if (!revert_pending_) return;
    revert_pending_ = false;
    disk = disk_;
    last_ticket_ = saved = saved_ticket_;
  }
  try {
    std::string scratch;
    restore_locked(disk, scratch);
  } catch (const std::exception& e) {
    add_log("db", std::string("Undoing a failed save of bot_data.json failed: ") + e.what(),
            "error");
  }
  carry_.clear();
  // The failed save covered an outer transaction whose inner ones had saved, or
  // a take-back itself: the disk still holds that part.
  if (takeback_ && !takeback_->armed) {
    if (takeback_->ticket > saved)
      takeback_->armed = true;
    else
      takeback_.reset();  // saved long since
  }
  // Inside a transaction the block goes on from here: it builds on the part taken
  // back, so nothing saved later rests on what is to be undone.
  if (depth_ > 0) apply_takeback_locked(false);
  // The open transactions' changes so far are gone with the failed save: they go
  // back to here, unless an inner one's save already holds their start.
  for (TxScope* s : scopes_) {
    if (s->inner_saved_) continue;
    s->base_ = head_;
    s->ticket_mark_ = last_ticket_;
  }
  if (depth_ == 0) reset_marks_locked();
}

std::uint64_t Database::apply_takeback_locked(bool claim) {
  if (!takeback_ || !takeback_->armed) return 0;
  try {
    restore_locked(takeback_->target, carry_);
    // Between transactions (or before a block runs) the marks are reset as at any
    // transaction's end; inside one, its block goes on with them.
    takeback_->ticket = stage_locked(scopes_.empty(), claim);
    takeback_->armed = false;
    return takeback_->ticket;
  } catch (const SaveFailed&) {
    throw;
  } catch (const std::exception& e) {
    add_log("db",
            "Taking back a failed change of bot_data.json of " + who_ + " failed: " + e.what(),
            "error");
    takeback_.reset();
    return 0;
  }
}

void Database::append_record(std::uint64_t seq, const std::string& payload) {
  const fs::path jp = journal_path();
  const std::string rec = journal_record(jbase_crc_, seq, payload);
  try {
    pwrite_all(jfd_, rec, jsize_, jp);
    save_step("appended");
    if (::fdatasync(jfd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
      throw std::system_error(errno, std::generic_category(), "cannot flush " + jp.string());
  } catch (...) {
    // The record must not stay half there: a later one would sit behind it.
    if (::ftruncate(jfd_, static_cast<off_t>(jsize_)) != 0 || ::fdatasync(jfd_) != 0)
      jbroken_ = true;
    throw;
  }
  jsize_ += rec.size();
  if (payload.rfind("{\"ops\":", 0) == 0) {
    ++jrecords_;
    jpayloads_.emplace_back(seq, payload);
  }
}

void Database::full_save(const StatePtr& state, std::uint64_t seq, const char* tmp_suffix) {
  install_doc(write_doc(*state, tmp_suffix), seq);
}

Database::DocFile Database::write_doc(const State& state, const char* tmp_suffix) {
  DocFile f;
  f.tmp = path_;
  f.tmp += tmp_suffix;
  // Every save writes a new file. A file that has been the document (now the
  // backup copy) is never written again: a reader that opened it, in this
  // process or another, must go on reading the whole state it opened.
  ::unlink(f.tmp.c_str());  // left by a save that did not finish
  int fd = ::open(f.tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + f.tmp.string());
  try {
    Pieces p = pieces_of(state);
    write_parts(fd, p.parts, f.tmp);
    f.size = p.size;
    f.crc = static_cast<std::uint32_t>(p.crc);
    save_step("written");
    // A file system without fsync still gets the save; a real failure to reach
    // the disk stops it, so the old file stays the document.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
      throw std::system_error(errno, std::generic_category(), "cannot flush " + f.tmp.string());
    if (::close(fd) != 0) {
      fd = -1;
      throw std::system_error(errno, std::generic_category(), "cannot write " + f.tmp.string());
    }
    fd = -1;
    save_step("synced");
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(f.tmp.c_str());
    throw;
  }
  return f;
}

void Database::install_doc(const DocFile& f, std::uint64_t seq) {
  // The journal first learns which file is coming: a crash after the rename
  // then still finds the records the new file does not hold.
  if (jfd_ >= 0 && !jbroken_) {
    try {
      append_record(seq, "{\"fold\":{\"size\":" + std::to_string(f.size) + ",\"crc\":" +
                             std::to_string(f.crc) + ",\"seq\":" + std::to_string(seq) + "}}");
    } catch (...) {
      ::unlink(f.tmp.c_str());
      throw;
    }
  }
  // The file as it stands becomes the backup copy.
  if (::access(path_.c_str(), F_OK) == 0) keep_backup_copy(path_);
  save_step("backed_up");
  if (::rename(f.tmp.c_str(), path_.c_str()) != 0) {
    int err = errno;
    ::unlink(f.tmp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot replace " + path_.string());
  }
  save_step("replaced");
  sync_dir(path_);

  // A new journal for the new file, holding the records it does not have yet.
  // If that fails the old journal goes on: its marker names the new file.
  const fs::path jp = journal_path();
  fs::path jtmp = jp;
  jtmp += ".tmp";
  try {
    std::vector<std::pair<std::uint64_t, std::string>> keep;
    for (auto& r : jpayloads_)
      if (r.first > seq) keep.push_back(r);
    std::string bytes = journal_header(f.size, f.crc, seq);
    for (const auto& [s, payload] : keep) bytes += journal_record(f.crc, s, payload);
    ::unlink(jtmp.c_str());
    int fd = ::open(jtmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
      throw std::system_error(errno, std::generic_category(), "cannot write " + jtmp.string());
    try {
      pwrite_all(fd, bytes, 0, jtmp);
      if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
        throw std::system_error(errno, std::generic_category(), "cannot flush " + jtmp.string());
      if (::rename(jtmp.c_str(), jp.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot replace " + jp.string());
    } catch (...) {
      ::close(fd);
      ::unlink(jtmp.c_str());
      throw;
    }
    sync_dir(jp);
    if (jfd_ >= 0) {
      if (retired_jfd_ >= 0) ::close(retired_jfd_);
      retired_jfd_ = jfd_;
    }
    jfd_ = fd;
    jbase_crc_ = f.crc;
    jbase_size_ = f.size;
    jsize_ = bytes.size();
    jrecords_ = keep.size();
    jpayloads_ = std::move(keep);
    jbroken_ = false;
    save_step("journal_replaced");
  } catch (const std::exception& e) {
    add_log("db", "Starting a new journal for bot_data.json of " + who_ + " failed: " + e.what(),
            "error");
  }
}

void Database::fold_now() {
  std::lock_guard run(fold_run_mu_);
  StatePtr state;
  std::uint64_t seq;
  {
    std::unique_lock w(wmu_);
    take_turn(w);
    const bool nothing = jfd_ >= 0 && !jbroken_ && jrecords_ == 0;  // the document holds it all
    state = disk_;
    seq = saved_ticket_;
    writing_ = false;
    saved_cv_.notify_all();
    if (nothing) return;
  }
  // The long part (writing the whole document) runs while appends go on.
  DocFile f = write_doc(*state, ".fold.tmp");
  {
    std::unique_lock w(wmu_);
    take_turn(w);
  }
  try {
    install_doc(f, seq);
  } catch (...) {
    give_turn();
    throw;
  }
  give_turn();
}

void Database::fold_loop() {
  // A start-up save the full disk refused is tried again this often.
  constexpr auto kRetry = std::chrono::seconds(10);
  std::unique_lock f(fmu_);
  for (;;) {
    auto due = [&] { return fold_wanted_ || stopping_; };
    if (fold_owed_)
      fold_cv_.wait_for(f, kRetry, due);
    else
      fold_cv_.wait(f, due);
    if (stopping_) return;
    fold_wanted_ = false;
    const bool retry = fold_owed_;
    f.unlock();
    try {
      fold_now();
      // Saves during the fold asked for another while the old journal was still
      // long; the new one is short unless much came meanwhile.
      std::unique_lock w(wmu_);
      saved_cv_.wait(w, [&] { return !writing_; });  // the journal's size is the writer's
      f.lock();
      if (!fold_due_locked()) fold_wanted_ = false;
      w.unlock();
      fold_owed_ = false;
      continue;
    } catch (const std::exception& e) {
      // While the start-up save is owed its failure was said once already.
      if (!retry)
        add_log("db", "Folding the journal into bot_data.json of " + who_ + " failed: " + e.what(),
                "error");
    }
    f.lock();
  }
}

// ---- transactions ---------------------------------------------------------

void Database::opened_done() {
  {
    std::lock_guard w(wmu_);
    --opening_;
  }
  staged_cv_.notify_all();
}

Database::TxScope::TxScope(Database& db) : db_(db) {
  ++db_.opening_;  // counted while it waits for the lock too
  try {
    db_.mu_.lock();
  } catch (...) {
    db_.opened_done();
    throw;
  }
  ++db_.depth_;
  if (db_.depth_ > 1) {
    --db_.opening_;  // the outer transaction is counted already
    opening_ = false;
  }
  try {
    if (db_.depth_ == 1) {
      db_.revert_if_failed_locked();
      // What an earlier failed transaction's inner ones saved goes first.
      db_.apply_takeback_locked(false);
      db_.log_.generation = ++g_generation;
      db_.log_.maps.clear();
      outer_log_ = json_marks::log;
      json_marks::log = &db_.log_;
    } else {
      // The outer block's changes so far become the point this one goes back to.
      db_.sync_locked(db_.carry_);
    }
    ticket_mark_ = db_.last_ticket_;
    base_ = db_.head_;
    db_.scopes_.push_back(this);
  } catch (...) {
    if (db_.depth_ == 1) json_marks::log = outer_log_;
    --db_.depth_;
    db_.mu_.unlock();
    if (opening_) db_.opened_done();
    throw;
  }
}

Database::TxEnd Database::TxScope::commit() {
  TxEnd end;
  end.nested = db_.depth_ > 1;
  end.ticket = db_.stage_locked(!end.nested);
  done_ = true;
  end.inner_saved = inner_saved_;
  end.mark = ticket_mark_;
  if (inner_saved_) end.base = base_;
  if (!end.nested && inner_saved_) {
    // Should this save fail, the disk keeps what the inner transactions saved:
    // whoever takes the lock next takes it back first.
    db_.takeback_ = TakeBack{base_, end.ticket, end.ticket, false};
  }
  if (opening_) {
    opening_ = false;
    db_.opened_done();
  }
  return end;
}

std::uint64_t Database::TxScope::unwind() {
  done_ = true;
  const bool outermost = db_.depth_ == 1;
  std::uint64_t resave = 0;
  try {
    db_.restore_locked(base_, db_.carry_);
    if (outermost) {
      if (!inner_saved_) {
        db_.carry_.clear();  // nothing of it left memory
      } else if (!db_.carry_.empty()) {
        // An inner transaction saved meanwhile: the disk goes back too, and until
        // that save is through, a failure of it is taken back again.
        db_.takeback_ = TakeBack{base_, 0, 0, true};
        resave = db_.stage_locked(true);
        db_.takeback_ = TakeBack{base_, resave, resave, false};
      }
      db_.reset_marks_locked();
    }
  } catch (const SaveFailed& e) {
    kept_ = e.what();  // the take-back waits for the next transaction
  } catch (const std::exception& e) {
    add_log("db", std::string("Undoing a failed change of bot_data.json failed: ") + e.what(),
            "error");
  }
  return resave;
}

void Database::TxScope::close() {
  if (closed_) return;
  closed_ = true;
  const bool outermost = db_.depth_ == 1;
  if (!db_.scopes_.empty() && db_.scopes_.back() == this) db_.scopes_.pop_back();
  if (outermost) {
    if (outer_log_) {
      // A transaction of another store around this one: it must see these changes too.
      outer_log_->maps.insert(outer_log_->maps.end(), db_.log_.maps.begin(), db_.log_.maps.end());
    }
    json_marks::log = outer_log_;
  }
  --db_.depth_;
  db_.mu_.unlock();
  if (opening_) {
    opening_ = false;
    db_.opened_done();
  }
}

void Database::TxScope::abandon() {
  const std::uint64_t resave = done_ ? 0 : unwind();
  close();
  if (!kept_.empty()) throw SaveFailed(kept_ + kInnerKept, true);
  if (!resave) return;
  try {
    db_.wait_saved(resave);
  } catch (const SaveFailed& e) {
    throw SaveFailed(std::string(e.what()) + kInnerKept, true);
  }
}

Database::TxScope::~TxScope() {
  if (closed_) return;
  std::uint64_t resave = done_ ? 0 : unwind();
  close();
  if (resave) {
    try {
      db_.wait_saved(resave);
    } catch (const std::exception&) {
      // Logged by the save; the caller already has its own error.
    }
  }
}

void Database::finish_tx(const TxEnd& end) {
  try {
    wait_saved(end.ticket);
  } catch (const SaveFailed& failed) {
    if (!end.inner_saved) throw;
    // An inner transaction saved part of this one: that part is taken back
    // before the caller hears, so the answer is the truth about the disk.
    std::uint64_t back = 0;
    try {
      std::lock_guard lock(mu_);
      revert_if_failed_locked();
      if (end.nested) {
        // The outer transaction holds the lock throughout: nobody else builds on it.
        restore_locked(end.base, carry_);
        if (!carry_.empty()) back = stage_locked(false);
      } else if (takeback_ && takeback_->origin == end.ticket) {
        if (takeback_->armed) {
          back = apply_takeback_locked(true);
        } else {
          std::lock_guard w(wmu_);
          if (takeback_->ticket > saved_ticket_) {
            back = takeback_->ticket;
            waiting_.push_back(back);
          }
        }
      }
    } catch (const SaveFailed&) {
      // Another save failed before the take-back could be staged: the next
      // transaction stages it.
      throw SaveFailed(std::string(failed.what()) + kInnerKept, true);
    }
    if (back) {
      try {
        wait_saved(back);
      } catch (const SaveFailed&) {
        throw SaveFailed(std::string(failed.what()) + kInnerKept, true);
      }
    }
    throw;
  }
  if (end.nested && end.ticket > end.mark) {
    // Its save holds the outer transactions' changes so far as well.
    std::lock_guard lock(mu_);
    for (TxScope* s : scopes_) s->inner_saved_ = true;
  }
}

}  // namespace qv
