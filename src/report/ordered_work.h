// Ordered work: jobs 0..count-1 run on a pool of threads, and their results are taken in job order. A job
// is told which worker (0..workers-1) runs it, so that it can use working memory of that worker's own.
//
// At most `window` jobs are queued or running ahead of the one taken last, so memory stays bounded by the
// window times the largest result, whatever the number of jobs. A job that raises hands its failure to
// the taker through its future: take() raises it when that job's turn comes, so the first failure in job
// order surfaces exactly where a sequential loop would have met it. Destroying the object drops the jobs
// not yet started and waits for the running ones.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace report {

template <typename Result>
class OrderedWork {
 public:
  OrderedWork(std::size_t count, std::size_t workers, std::size_t window,
              std::function<Result(std::size_t index, std::size_t worker)> job)
      : count_(count), job_(std::move(job)) {
    if (workers == 0) workers = 1;
    if (window < workers) window = workers;
    while (submitted_ < count_ && submitted_ < window) submitNext();
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, i] { serve(i); });
  }

  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  ~OrderedWork() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Whether the next result can be taken without waiting.
  bool nextIsReady() const {
    return results_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // The result of the next job in order; raises what that job raised. Call at most count times.
  Result take() {
    std::future<Result> next = std::move(results_.front());
    results_.pop_front();
    if (submitted_ < count_) submitNext();
    return next.get();
  }

 private:
  void submitNext() {
    std::packaged_task<Result(std::size_t)> task(
        [this, index = submitted_](std::size_t worker) { return job_(index, worker); });
    results_.push_back(task.get_future());
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    ++submitted_;
  }

  void serve(std::size_t worker) {
    for (;;) {
      std::packaged_task<Result(std::size_t)> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task(worker);
    }
  }

  const std::size_t count_;
  const std::function<Result(std::size_t, std::size_t)> job_;
  std::size_t submitted_ = 0;                // touched by the taker only
  std::deque<std::future<Result>> results_;  // the taker's, in job order
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<Result(std::size_t)>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace report
