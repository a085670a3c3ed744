/*
 * Runs small jobs through OrderedWork and checks what take() hands the consuming thread: results
 * in job order, a bounded lead over the consumer, and a job's exception at that job's turn. Each
 * test gives a job count, a worker count and a window, then calls take() once per result.
 */
#include "report/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace report {
namespace {

TEST(OrderedWork, ResultsComeInJobOrderWhateverTheWorkers) {
  for (std::size_t workers : {1, 2, 8}) {
    OrderedWork<std::string> work(100, workers, 4, [](std::size_t i, std::size_t) {
      if (i % 7 == 0) std::this_thread::yield();
      return std::to_string(i * i);
    });
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(work.take(), std::to_string(i * i)) << workers;
  }
}

TEST(OrderedWork, FewerJobsThanWorkers) {
  for (std::size_t count : {0, 1, 3}) {
    OrderedWork<std::size_t> work(count, 8, 8, [](std::size_t i, std::size_t worker) {
      EXPECT_LT(worker, 8u);
      return i + 1;
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(work.take(), i + 1) << count;
  }
}

TEST(OrderedWork, EachJobIsToldItsWorker) {
  OrderedWork<std::size_t> work(64, 3, 6, [](std::size_t, std::size_t worker) { return worker; });
  for (int i = 0; i < 64; ++i) EXPECT_LT(work.take(), 3u);
}

TEST(OrderedWork, NeverRunsMoreThanTheWindowAhead) {
  std::atomic<std::size_t> highest{0};
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> overran{false};
  constexpr std::size_t kWindow = 6;
  OrderedWork<std::size_t> work(200, 4, kWindow, [&](std::size_t i, std::size_t) {
    if (i > taken.load() + kWindow) overran = true;  // taking job t lets job t + window start
    std::size_t seen = highest.load();
    // A failed exchange reloads seen, so the loop ends once this job has stored i or another has
    // stored a higher value.
    while (i > seen && !highest.compare_exchange_weak(seen, i)) {
    }
    return i;
  });
  for (std::size_t i = 0; i < 200; ++i) {
    EXPECT_EQ(work.take(), i);
    // Stored after take() returns, so it can lag by one: with job 0 taken but 0 still stored here,
    // job 6 may start, and 6 > 0 + 6 is false.
    taken = i + 1;
  }
  EXPECT_FALSE(overran.load());
  EXPECT_EQ(highest.load(), 199u);
}

TEST(OrderedWork, AFailureSurfacesAtItsOwnTurn) {
  OrderedWork<int> work(50, 4, 8, [](std::size_t i, std::size_t) {
    // Job 9 may throw before job 5 is taken, as the window is 8; take() must still raise job 5's
    // failure first.
    if (i == 5 || i == 9) throw std::runtime_error("job " + std::to_string(i));
    return static_cast<int>(i);
  });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(work.take(), i);
  EXPECT_THROW(
      {
        try {
          work.take();
        } catch (const std::runtime_error& failure) {
          EXPECT_STREQ(failure.what(), "job 5");
          throw;
        }
      },
      std::runtime_error);
  // Leaving with jobs still queued or running must neither hang nor crash.
}

}  // namespace
}  // namespace report
