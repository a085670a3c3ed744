// The pool of worker threads of a run, and the two shapes of work that run on it: ordered batches of jobs
// (ordered_batch.h), whose results are taken in job order, and fork-join calls (runParts).
//
// The threads start once and serve every batch and call alive at the time; what they run is found in
// two small tables of enrolled sources, fork-join calls before batches, because a call's caller is
// waiting on it. A thread that finds nothing sleeps until a source is enrolled or a batch makes room.
// Nothing here asks for a thread beyond those of the pool: a fork-join call's caller runs parts itself
// until none is left, and a batch that no thread serves is run by its taker. So work goes on with as many
// threads as could be started, none included, and nesting (a job that forks, lists that open inside
// lists) never waits on a thread that is not there: the pool's threads wait only for pieces that are
// running. When a table is full, the batch or call simply runs on the thread that asked for it.
//
// Why no queue or mutex: jobs are short (a small script is read and searched in tens of microseconds),
// and a wake-up per job, or one mutex that every worker and the taker fight over, made the hand-over the
// pace of the whole run. Sources hand out their pieces by compare-and-swap or fetch-and-add; a table
// entry counts the threads inside its source, so that withdrawing it waits for them and no more. Nobody
// is woken who is not asleep.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "work/run_parts.h"
#include "work/wakeup.h"

namespace work {

// How the pool starts a thread: raises std::system_error when it cannot.
using ThreadStart = std::function<std::jthread(std::function<void(std::stop_token)>)>;

// Work of which the pool's threads take pieces.
class Source {
 public:
  // Runs one piece on this worker and returns true, or returns false when no piece is free now.
  virtual bool runOne(std::size_t worker) = 0;

 protected:
  ~Source() = default;
};

class Pool {
 public:
  // Starts up to `threads` threads; a thread that cannot start ends the starting, and the pool works with
  // those that did, down to none.
  explicit Pool(std::size_t threads, const ThreadStart& start = platform::startThread);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The threads that started.
  std::size_t threads() const { return threads_.size(); }
  // Every worker number is below this: one per thread, and callerWorker() for the thread outside the pool
  // that takes a batch's results (and may run its jobs).
  std::size_t workers() const { return threads_.size() + 1; }
  std::size_t callerWorker() const { return threads_.size(); }

  // RunParts on the pool's threads, the calling thread taking part. Raises what the lowest-numbered part
  // that raised raised, after all have ended.
  void runParts(std::size_t count, const std::function<void(std::size_t part)>& part);
  RunParts partsRunner() {
    return [this](std::size_t count, const std::function<void(std::size_t)>& part) { runParts(count, part); };
  }

  // For batches. enroll offers the source to the threads and returns its entry, or kNotEnrolled when the
  // table is full; withdraw takes it back and waits until no thread is inside it.
  static constexpr std::size_t kNotEnrolled = SIZE_MAX;
  std::size_t enroll(Source& source);
  void withdraw(std::size_t entry);
  // Wakes the sleeping threads, if any, after a source has made room.
  void wakeIdle();
  bool hasIdle() const { return idle_.load() > 0; }

 private:
  struct alignas(64) Entry {
    std::atomic<Source*> source{nullptr};
    std::atomic<std::uint32_t> inside{0};  // threads that may be inside source
    std::atomic<bool> taken{false};        // from enroll until withdraw has ended
  };
  // Lists nest a few levels deep, and at most every thread and the caller fork at once.
  using Batches = std::array<Entry, 32>;
  using PartCalls = std::array<Entry, 64>;

  template <std::size_t N>
  std::size_t enrollIn(std::array<Entry, N>& table, Source& source);
  void withdrawEntry(Entry& entry);
  template <std::size_t N>
  bool runFrom(std::array<Entry, N>& table, std::size_t worker);
  bool runSomething(std::size_t worker);
  void serve(std::size_t worker, const std::stop_token& stop);

  Batches batches_;
  PartCalls partCalls_;
  std::atomic<std::size_t> openPartCalls_{0};
  std::atomic<std::size_t> idle_{0};    // threads asleep, or about to be
  std::atomic<std::uint32_t> wake_{0};  // bumped to wake them
  Wakeup wakeup_;
  Wakeup left_;  // a thread has left a source
  std::vector<std::jthread> threads_;
};

// The run's pool, started on first use with a thread per processor the process may use.
Pool& sharedPool();

// The pool for work done on up to `jobs` threads as -j counts them, the calling one included: for N, a
// pool of its own with N - 1 threads, which exist only as long as this does; for 0, the shared pool.
class JobsPool {
 public:
  explicit JobsPool(std::size_t jobs) {
    if (jobs > 0) own_ = std::make_unique<Pool>(jobs - 1);
  }
  Pool& pool() { return own_ ? *own_ : sharedPool(); }

 private:
  std::unique_ptr<Pool> own_;
};

}  // namespace work
