#pragma once
// Only src/net includes this. The threads that run the HTTP server's handlers
// (WorkerPool), and the shared state of a parked request's wake (HttpWake::State)
// that a connection sets its callback on. http_workers.cpp defines both, with
// HttpWake and HttpResponse::park.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "net/http_message.hpp"

namespace qv {

// What an HttpWake points at. fire() sets `fired` and takes `on_fire` under `mu`;
// a parked connection sets `on_fire` while it waits and clears it when it ends.
struct HttpWake::State {
  std::mutex mu;
  bool fired = false;
  std::function<void()> on_fire;  // set while a server waits on it
};

namespace http_detail {

// Threads that run handlers, ended after `idle` without work. A couple of workers take
// jobs at once; past them, one more worker joins only when jobs are still queued after
// `grow_after` and the running ones have not even started one job each meanwhile (they
// are held up in long handlers), and the most recently idle worker is the one called.
// So bursts of short jobs (parked polls looking at their chats again, all at about the
// same time) are done by the same few threads while the rest sit idle and end. Up to
// `max` workers run at once; further jobs wait in the queue.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
 public:
  // Workers that take a job without the wait.
  static constexpr std::size_t kPrompt = 2;

  WorkerPool(std::size_t max, std::chrono::milliseconds idle,
             std::chrono::milliseconds grow_after = std::chrono::milliseconds(5))
      : max_(std::max<std::size_t>(1, max)), idle_time_(idle), grow_after_(grow_after) {}

  // Queues a job; a worker runs it when one is free (jobs catch their own errors).
  void submit(std::function<void()> job);

  // Workers alive now, busy or idle.
  std::size_t threads() const;

  // Lets the workers end once the queue is empty, and waits for them.
  void finish();

 private:
  struct Waiter {
    std::condition_variable cv;
    bool woken = false;
    bool watch = false;
  };

  // Calls the most recently idle worker, else starts one; `watch`: it first waits
  // to see whether the queue is still waiting.
  void activate_locked(bool watch);

  // One worker's life: jobs while there are any, then idle until called or timed out.
  void work(bool watch);

  mutable std::mutex mu_;
  std::condition_variable watch_cv_, done_cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<Waiter*> idle_;  // the most recently idle last
  const std::size_t max_;
  const std::chrono::milliseconds idle_time_, grow_after_;
  std::size_t threads_ = 0;
  std::size_t running_ = 0;       // workers not idle: running a job, about to, or watching
  std::uint64_t started_ = 0;     // jobs taken so far
  std::uint64_t watch_mark_ = 0;  // started_ when the watch began
  bool watching_ = false;
  bool closing_ = false;
};

}  // namespace http_detail
}  // namespace qv
