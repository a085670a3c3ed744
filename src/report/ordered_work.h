// Ordered work: jobs 0..count-1 run on a pool of threads, and their results are taken in job order. A job
// is told which worker (0..workers-1) runs it, so that it can use working memory of that worker's own.
//
// At most `window` jobs, the one taken last among them, are running or done and not yet let go, so memory
// stays bounded by the window times the largest result, whatever the number of jobs. A job that raises hands
// its failure to the taker: take() raises it when that job's turn comes, so the first failure in job order
// surfaces exactly where a sequential loop would have met it. Destroying the object drops the jobs not yet
// started and waits for the running ones.
//
// Why no queue or mutex: jobs are short (a small script is read and searched in tens of
// microseconds), and a wake-up per job, or one mutex that every worker and the taker fight over, made
// the hand-over the pace of the whole run. Here workers claim the next index with a compare-and-swap and
// leave each job's future in a ring of window slots, each with its own ready flag; the job runs as a
// packaged task on its worker, so that what it raises reaches the taker without being caught here.
// Nobody is woken who is not asleep: the taker only when it waits on the very slot that is filled, and
// workers that found the window full only once a quarter of it has come free, or when the taker is about
// to wait (so that no job it needs is left unclaimed).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace report {

// Sleeping until an atomic leaves a value, and waking the sleepers, with a mutex and a condition variable
// that only sleepers and those who wake them take. Not std::atomic::wait: in mingw-w64's GCC 12 its
// notify can fall between a waiter's last look and its sleep, and that waiter then sleeps for ever.
class Wakeup {
 public:
  template <typename T>
  void waitWhile(const std::atomic<T>& value, std::type_identity_t<T> old) {
    if (value.load() != old) return;
    std::unique_lock lock(mutex_);
    // Counted before the look under the lock, so that a waker that stored the new value after that look
    // sees a sleeper, and takes the lock, which this thread gives up only inside wait.
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] { return value.load() != old; });
    sleepers_.fetch_sub(1);
  }

  // After the store that sleepers wait for.
  void wakeAll() {
    if (sleepers_.load() == 0) return;
    { const std::lock_guard lock(mutex_); }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<std::size_t> sleepers_{0};
};

// Result must be movable.
template <typename Result>
class OrderedWork {
 public:
  OrderedWork(std::size_t count, std::size_t workers, std::size_t window,
              std::function<Result(std::size_t index, std::size_t worker)> job)
      : count_(count), job_(std::move(job)) {
    if (workers == 0) workers = 1;
    window_ = std::max(window, workers);
    slots_ = std::make_unique<Slot[]>(window_);
    wakeRoom_ = std::max<std::size_t>(1, window_ / 4);
    // More threads than jobs would only wait.
    workers = std::min(workers, count);
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { serve(i); });
  }

  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  ~OrderedWork() {
    stopping_.store(true);
    wakeWorkers();
    for (std::thread& thread : threads_) thread.join();
  }

  // Whether the next result can be taken without waiting.
  bool nextIsReady() const { return slotOf(next_).ready.load(); }

  // The result of the next job in order; raises what that job raised. Call at most count times. The
  // result stays in its slot until the next call (or the end), and a worker frees it when it reuses the
  // slot: freed by the taker, memory that the workers' threads allocated made the taker slow.
  const Result& take() {
    const std::size_t index = next_;
    if (index > 0) {
      slotOf(index - 1).ready.store(0);
      taken_.store(index);
      if (idle_.load() > 0 && index - lastWake_ >= wakeRoom_) wakeWorkers();
    }
    Slot& slot = slotOf(index);
    if (!slot.ready.load()) {
      // The job may not even be claimed yet, by workers asleep until more room comes free.
      if (idle_.load() > 0) wakeWorkers();
      takerWakeup_.waitWhile(slot.ready, 0);
    }
    ++next_;
    return slot.outcome.get();
  }

 private:
  // The job's result, or what it raised, travels in the future of a task run on the worker.
  struct Slot {
    std::shared_future<Result> outcome;
    std::atomic<std::uint32_t> ready{0};  // 1 from the job's end until the result after it is taken
  };

  Slot& slotOf(std::size_t index) const { return slots_[index % window_]; }

  // Called by the taker and the destructor only.
  void wakeWorkers() {
    lastWake_ = taken_.load(std::memory_order_relaxed);
    wake_.fetch_add(1);
    workerWakeup_.wakeAll();
  }

  // The next index for this worker, or count_ when it should stop. Sleeps while the window is full.
  std::size_t claim() {
    for (;;) {
      const std::uint32_t wake = wake_.load();
      if (stopping_.load()) return count_;
      std::size_t next = claimed_.load();
      while (next < count_ && next < taken_.load() + window_) {
        if (claimed_.compare_exchange_weak(next, next + 1)) return next;
      }
      if (next >= count_) return count_;
      // Counted as idle before the window is looked at again, so that a taker that frees room either
      // is seen here or sees this worker idle (both are sequentially consistent).
      idle_.fetch_add(1);
      if (claimed_.load() >= taken_.load() + window_ && !stopping_.load())
        workerWakeup_.waitWhile(wake_, wake);
      idle_.fetch_sub(1);
    }
  }

  void serve(std::size_t worker) {
    for (std::size_t index = claim(); index < count_; index = claim()) {
      Slot& slot = slotOf(index);
      std::packaged_task<Result()> task([this, index, worker] { return job_(index, worker); });
      slot.outcome = task.get_future().share();
      task();
      slot.ready.store(1);
      takerWakeup_.wakeAll();
    }
  }

  const std::size_t count_;
  const std::function<Result(std::size_t, std::size_t)> job_;
  std::size_t window_ = 1;
  std::size_t wakeRoom_ = 1;
  std::unique_ptr<Slot[]> slots_;  // job i in slots_[i % window_] from its claim until it is taken
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> taken_{0};   // results released: taken, and the taker past them
  std::atomic<std::size_t> idle_{0};    // workers asleep, or about to be, on a full window
  std::atomic<std::uint32_t> wake_{0};  // bumped to wake them
  Wakeup workerWakeup_, takerWakeup_;
  std::atomic<bool> stopping_{false};
  std::size_t next_ = 0;      // the taker's: the next job to take
  std::size_t lastWake_ = 0;  // the taker's: taken_ when it last woke the workers
  std::vector<std::thread> threads_;
};

}  // namespace report
