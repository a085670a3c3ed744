#include "work/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "work/ordered_batch.h"

namespace work {
namespace {

TEST(RunParts, RunsEveryPartOnceAndReturnsWhenAllHaveEnded) {
  for (std::size_t threads : {0, 1, 4}) {
    Pool pool(threads);
    for (std::size_t count : {0, 1, 2, 7, 64}) {
      std::vector<std::atomic<int>> runs(count);
      pool.runParts(count, [&](std::size_t part) {
        if (part % 3 == 0) std::this_thread::yield();
        runs[part].fetch_add(1);
      });
      for (std::size_t part = 0; part < count; ++part)
        EXPECT_EQ(runs[part].load(), 1) << threads << " " << part;
    }
  }
}

TEST(RunParts, RaisesTheFailureOfTheLowestPartAfterAllHaveEnded) {
  for (std::size_t threads : {0, 4}) {
    Pool pool(threads);
    std::atomic<int> ended{0};
    try {
      pool.runParts(8, [&](std::size_t part) {
        ended.fetch_add(1);
        if (part == 3 || part == 6) throw std::runtime_error("part " + std::to_string(part));
      });
      ADD_FAILURE() << "no failure raised";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "part 3");
    }
    // Run one by one, the parts after the failure do not start.
    EXPECT_EQ(ended.load(), threads == 0 ? 4 : 8);
  }
}

// Every job of a batch forks, on every worker at once: nothing waits on a thread that is busy, and no
// thread is added to the pool's and the taker's.
TEST(RunParts, CalledFromJobsOnEveryWorkerNeitherDeadlocksNorAddsThreads) {
  Pool pool(3);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  OrderedBatch<std::size_t> batch(pool, 200, 16, [&](std::size_t i, std::size_t, std::size_t& result) {
    std::vector<std::size_t> parts(5);
    pool.runParts(parts.size(), [&](std::size_t part) {
      parts[part] = i + part;
      const std::lock_guard lock(mutex);
      seen.insert(std::this_thread::get_id());
    });
    result = 0;
    for (std::size_t value : parts) result += value;
  });
  for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(batch.take(), 5 * i + 10);
  EXPECT_LE(seen.size(), pool.threads() + 1);
}

}  // namespace
}  // namespace work
