// An ordered batch: jobs 0..count-1 run on the pool's threads, and their results are taken in job order.
// A job is told which worker (below the pool's workers()) runs it, so that it can use working memory of
// that worker's own.
//
// At most `window` jobs, the one taken last among them, are running or done and not yet let go, so memory
// stays bounded by the window times the largest result, whatever the number of jobs. A job that raises
// leaves its failure in its slot beside what it had made so far, and the taker meets it when that job's
// turn comes, so the first failure in job order surfaces exactly where a sequential loop would have met
// it. Destroying the batch drops the jobs not yet started and waits for the running ones.
//
// Threads claim the next index with a compare-and-swap and fill a ring of window slots, each with its own
// ready flag. The taker is woken only when it waits on the very slot that is filled; threads that found
// the window full only once a quarter of it has come free. A batch that no thread serves (none started,
// or the pool's table of batches full) is run by its taker, each job at its turn, so it still ends. The
// taker runs nothing otherwise: taking up a job whenever the next one was not yet claimed held the
// writing up behind searches, and made a run at 50,000 scripts twice as slow.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "work/pool.h"
#include "work/wakeup.h"

namespace work {

// Result must be default-constructible and movable; a job fills the one it is given.
template <typename Result>
class OrderedBatch final : private Source {
 public:
  using Job = std::function<void(std::size_t index, std::size_t worker, Result& result)>;

  OrderedBatch(Pool& pool, std::size_t count, std::size_t window, Job job)
      : pool_(pool), count_(count), job_(std::move(job)) {
    window_ = std::max<std::size_t>(window, 1);
    slots_ = std::make_unique<Slot[]>(window_);
    wakeRoom_ = std::max<std::size_t>(1, window_ / 4);
    if (count_ > 0) entry_ = pool_.enroll(*this);
  }

  OrderedBatch(const OrderedBatch&) = delete;
  OrderedBatch& operator=(const OrderedBatch&) = delete;

  ~OrderedBatch() {
    stopping_.store(true);
    if (entry_ != Pool::kNotEnrolled) pool_.withdraw(entry_);
  }

  // Whether the next result can be taken without waiting.
  bool nextIsReady() const { return slotOf(next_).ready.load() != 0; }

  // What the next job in order left: its result as far as it got, and what it raised (null when it
  // completed), for a taker that acts on a part result before it raises. Call at most count times. The
  // result stays in its slot until the next call (or the end), and a thread frees it when it reuses the
  // slot: freed by the taker, memory that the threads allocated made the taker slow.
  struct Outcome {
    Result& result;
    std::exception_ptr failure;
  };
  Outcome takeOutcome() {
    const std::size_t index = next_;
    if (index > 0) {
      slotOf(index - 1).ready.store(0);
      taken_.store(index);
      // A batch the threads do not serve has nobody to wake: waking them would only cost them a look.
      if (entry_ != Pool::kNotEnrolled && index - lastWake_ >= wakeRoom_ && pool_.hasIdle()) wakeThreads();
    }
    Slot& slot = slotOf(index);
    if (slot.ready.load() == 0) {
      if (entry_ == Pool::kNotEnrolled) {
        claimed_.store(index + 1);
        run(index, pool_.callerWorker());
      } else {
        // Threads asleep on a full window may not have seen the room made since the last wake.
        if (pool_.hasIdle()) wakeThreads();
        takerWakeup_.waitWhile(slot.ready, 0);
      }
    }
    ++next_;
    return {slot.result, slot.failure};
  }

  // The next job's result, which the taker may move from; raises what that job raised.
  Result& take() {
    const Outcome outcome = takeOutcome();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    return outcome.result;
  }

 private:
  struct Slot {
    Result result;
    std::exception_ptr failure;
    std::atomic<std::uint32_t> ready{0};  // 1 from the job's end until the result after it is taken
  };

  Slot& slotOf(std::size_t index) const { return slots_[index % window_]; }

  void wakeThreads() {
    lastWake_ = next_;
    pool_.wakeIdle();
  }

  bool runOne(std::size_t worker) override {
    if (stopping_.load()) return false;
    std::size_t next = claimed_.load();
    while (next < count_ && next < taken_.load() + window_) {
      if (claimed_.compare_exchange_weak(next, next + 1)) {
        run(next, worker);
        return true;
      }
    }
    return false;
  }

  void run(std::size_t index, std::size_t worker) {
    Slot& slot = slotOf(index);
    slot.result = Result{};
    slot.failure = nullptr;
    // Kept, not handled: the taker raises it at this job's turn.
    try {
      job_(index, worker, slot.result);
    } catch (...) {
      slot.failure = std::current_exception();
    }
    slot.ready.store(1);
    takerWakeup_.wakeAll();
  }

  Pool& pool_;
  const std::size_t count_;
  const Job job_;
  std::size_t window_ = 1;
  std::size_t wakeRoom_ = 1;
  std::unique_ptr<Slot[]> slots_;  // job i in slots_[i % window_] from its claim until it is taken
  std::size_t entry_ = Pool::kNotEnrolled;
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> taken_{0};  // results released: taken, and the taker past them
  Wakeup takerWakeup_;
  std::atomic<bool> stopping_{false};
  std::size_t next_ = 0;      // the taker's: the next job to take
  std::size_t lastWake_ = 0;  // the taker's: next_ when it last woke the threads
};

}  // namespace work
