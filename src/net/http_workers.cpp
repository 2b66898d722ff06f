// The worker pool and parking (http_workers.hpp): the threads that run
// handlers and continuations, grown on demand and ended when idle; the wake that
// ends a parked request's wait, and the park answer that holds it.
#include "net/http_workers.hpp"

#include <exception>
#include <stdexcept>
#include <thread>

namespace qv {

// ---------------------------------------------------------------- parking

HttpWake HttpWake::make() {
  HttpWake w;
  w.s_ = std::make_shared<State>();
  return w;
}

void HttpWake::fire() const {
  if (!s_) return;
  std::function<void()> f;
  {
    std::lock_guard lock(s_->mu);
    if (s_->fired) return;
    s_->fired = true;
    f = std::move(s_->on_fire);
  }
  if (f) f();
}

bool HttpWake::fired() const {
  if (!s_) return false;
  std::lock_guard lock(s_->mu);
  return s_->fired;
}

HttpResponse HttpResponse::park(std::chrono::steady_clock::time_point deadline, HttpWake wake,
                                HttpContinuation then) {
  if (!wake.state() || !then) throw std::invalid_argument("a park needs a wake and a continuation");
  HttpResponse r(200);
  r.park_ = std::make_shared<Park>(Park{deadline, std::move(wake), std::move(then)});
  return r;
}

// ---------------------------------------------------------------- worker pool

namespace http_detail {

void WorkerPool::submit(std::function<void()> job) {
  std::lock_guard lock(mu_);
  jobs_.push_back(std::move(job));
  if (closing_) return;
  if (running_ < std::min(kPrompt, max_)) return activate_locked(false);
  if (!watching_ && running_ < max_) activate_locked(true);
}

std::size_t WorkerPool::threads() const {
  std::lock_guard lock(mu_);
  return threads_;
}

void WorkerPool::finish() {
  std::unique_lock lock(mu_);
  closing_ = true;
  for (Waiter* w : idle_) {
    ++running_;  // it takes what is left in the queue, then ends
    w->woken = true;
    w->watch = false;
    w->cv.notify_one();
  }
  idle_.clear();
  watch_cv_.notify_all();
  done_cv_.wait(lock, [this] { return threads_ == 0; });
}

void WorkerPool::activate_locked(bool watch) {
  ++running_;
  if (watch) {
    watching_ = true;
    watch_mark_ = started_;
  }
  if (!idle_.empty()) {
    Waiter* w = idle_.back();
    idle_.pop_back();
    w->woken = true;
    w->watch = watch;
    w->cv.notify_one();
    return;
  }
  ++threads_;
  try {
    std::thread([self = shared_from_this(), watch] { self->work(watch); }).detach();
  } catch (const std::exception&) {
    --threads_;  // the queued job waits for a worker that exists
    --running_;
    if (watch) watching_ = false;
  }
}

void WorkerPool::work(bool watch) {
  std::unique_lock lock(mu_);
  Waiter me;
  while (true) {
    bool take = true;
    if (watch) {
      watch = false;
      watch_cv_.wait_for(lock, grow_after_, [this] { return closing_; });
      watching_ = false;
      const std::size_t others = running_ - 1;
      take = closing_ || others == 0 || started_ - watch_mark_ < others;
      if (!take && !jobs_.empty()) {
        // The others keep the queue moving for now; look again after the next wait.
        watch = watching_ = true;
        watch_mark_ = started_;
        continue;
      }
    }
    if (take && !jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      ++started_;
      if (!jobs_.empty() && !watching_ && running_ < max_ && !closing_) activate_locked(true);
      lock.unlock();
      job();  // jobs catch their own errors
      job = nullptr;
      lock.lock();
      continue;
    }
    --running_;
    if (closing_) break;
    me.woken = false;
    idle_.push_back(&me);
    if (!me.cv.wait_for(lock, idle_time_, [&] { return me.woken; })) {
      idle_.erase(std::find(idle_.begin(), idle_.end(), &me));
      break;
    }
    watch = me.watch;
  }
  --threads_;
  done_cv_.notify_all();
}

}  // namespace http_detail
}  // namespace qv
